// What the tests of orvix-headless share: a scratch folder for each test and
// a run of the driver that keeps its exit status and what it printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

class HeadlessTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path dir{scratch.path};

    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

    // Runs the driver with `args`, each passed as one word.
    RunResult run(const std::vector<std::string> &args) const { return run_program(ORVIX_HEADLESS, args, dir.string()); }
};
