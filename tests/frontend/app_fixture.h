// The program's windows, menus and dialogs without a display: the library
// started headless with the resources appended to the test program (as the
// program loads them), `screen` an 8-bit memory bitmap of 640 x 480, and the
// machine at power-on; the desktop, the CPC Screen window and the dialogs
// made once, as start-up makes them.
#pragma once

#include <gtest/gtest.h>

class AppWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
};
