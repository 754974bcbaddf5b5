// A real 8-bit window under the X server of the test run (DISPLAY), driven
// with xdotool as a user would: press, short pause, release.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "toolkit/toolkit.h"

namespace tktest {

class XSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs "xdotool <args>" on a thread of its own; "W" in args stands for
    // the window's id, so positions are inside the window.
    void xdotool(const std::string &args);
    // Polls the group every 5 ms until done() holds or the time runs out;
    // false on timeout. The xdotool thread is joined afterwards.
    bool poll_until(WinGroup **g, const std::function<bool()> &done, int timeout_ms = 8000);
    void join();

    std::string window_id;
    std::thread runner;
};

}  // namespace tktest
