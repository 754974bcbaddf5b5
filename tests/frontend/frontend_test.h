// Front-end tests: the library started without a display (its configuration
// routines, samples and joystick state need none), 8-bit text as the program
// sets it, and a scratch start directory for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/media/scratch_dir.h"

// Starts the library once per process; later calls do nothing.
void start_library_headless();

// The settings, media records, expansion ROM slots, sound output and capture
// as before start-up, with start_dir at a fresh scratch directory.
class FrontendTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of `name` in the start directory.
    std::string at(const std::string &name) const { return scratch_.at(name); }

    ScratchDir scratch_;
};

// The lines of everything written to stderr while `run` ran.
template <typename Run>
std::vector<std::string> stderr_lines(Run run) {
    ::testing::internal::CaptureStderr();
    run();
    const std::string text = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}
