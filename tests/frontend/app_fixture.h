// The program's windows, menus and dialogs without a display: the library
// started headless with the resources appended to the test program (as the
// program loads them), `screen` an 8-bit memory bitmap of 640 x 480, and the
// machine at power-on; the desktop, the CPC Screen window, the file selector
// and the dialogs made once, as start-up makes them.
//
// The keyboard is a queue the test fills with keys and with actions of the
// mouse (run in the poll, in the key's place). A modal dialog left open once
// the queue is empty gets what a user would give it: the file selector ESC, a
// message box a click on its first button (its text is recorded first).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct Window;

// Where a window stands in its parent's client area, and how large it is.
struct Geometry {
    Window *w;
    int x, y, width, height;
};
void expect_geometry(const std::vector<Geometry> &windows);

class AppWindows : public ::testing::Test {
public:
    // Queues one key (scancode << 8 | character), the characters of a text,
    // or an action.
    static void key(int scancode, int character = 0);
    static void type(const std::string &text);
    static void act(std::function<void()> action);
    // Each entry gives the key it stands for (0 for an action).
    static std::deque<std::function<int()>> &keys();
    // The texts of the message boxes shown, in order.
    static std::vector<std::string> &alerts();

protected:
    static void SetUpTestSuite();
    // The machine at power-on with both drives empty, Access Side 2 off.
    static void power_on();
    void SetUp() override;
    void TearDown() override;
};
