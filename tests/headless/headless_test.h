// What the tests of orvix-headless share: a scratch folder for each test and
// a run of the driver that keeps its exit status and what it printed.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

struct RunResult {
    int status;   // the exit status; -1 when the driver did not exit
    std::string out, err;
};

class HeadlessTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path dir{scratch.path};

    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }

    // Runs the driver with `args`, each passed as one word.
    RunResult run(const std::vector<std::string> &args) const {
        std::string cmd = quoted(ORVIX_HEADLESS);
        for (const std::string &a : args) cmd += " " + quoted(a);
        const fs::path out = dir / "stdout", err = dir / "stderr";
        cmd += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
        const int raw = std::system(cmd.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const Bytes o = read_file(out.string()), e = read_file(err.string());
        r.out.assign(o.begin(), o.end());
        r.err.assign(e.begin(), e.end());
        return r;
    }

private:
    static std::string quoted(const std::string &s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
};
