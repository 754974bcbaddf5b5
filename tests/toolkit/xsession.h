// A real 8-bit window under the X server of the test run (DISPLAY), driven
// with xdotool as a user would. Each step waits until the program has seen
// its effect, however long a busy machine takes, so nothing depends on how
// the test's threads, xdotool and the server happen to be scheduled.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "toolkit/toolkit.h"

namespace tktest {

// How long any one step may take before the test gives up on it.
constexpr int kStepDeadlineMs = 60000;

// Asks done() every interval_ms until it holds; false once deadline_ms have
// passed without it.
bool wait_until(const std::function<bool()> &done, int interval_ms, int deadline_ms = kStepDeadlineMs);

class XSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Takes the toolkit's timer off and starts its times from 0: the flows
    // do not depend on time, and with the real timer a rest falling due while
    // a busy machine delays a step would swallow the motion after it.
    void stop_toolkit_time();

    // Runs "xdotool <args>" and waits for it; "W" in args stands for the
    // window's id, so positions are inside the window.
    bool xdotool(const std::string &args);
    // Polls the group every 5 ms until done() holds; false when the deadline
    // passes first.
    bool poll_until(WinGroup **g, const std::function<bool()> &done, int deadline_ms = kStepDeadlineMs);
    // The pointer moved to (x, y) in the window, a button pressed or released:
    // each returns once a poll of g has sampled the new state (and so
    // dispatched its events), false when xdotool fails or the deadline passes.
    bool move(WinGroup **g, int x, int y);
    bool press(WinGroup **g);
    bool release(WinGroup **g);

    std::string window_id;
};

}  // namespace tktest
