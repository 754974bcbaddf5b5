// Joystick mapping onto the keyboard rows 9 and 6, with keys held on the same
// rows at the same time. Without a joystick driver poll_joystick leaves the
// library's joy[] alone, so the tests set the sticks there.
#include <allegro.h>

#include <atomic>
#include <thread>

#include "frontend/joystick.h"
#include "frontend_test.h"
#include "hardware/keyboard.h"
#include "hardware/settings.h"

namespace {

enum Input : unsigned { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, BUTTON0 = 16, BUTTON1 = 32 };

void set_stick(int n, unsigned inputs) {
    JOYSTICK_INFO &j = joy[n];
    j.stick[0].axis[1].d1 = (inputs & UP) != 0;
    j.stick[0].axis[1].d2 = (inputs & DOWN) != 0;
    j.stick[0].axis[0].d1 = (inputs & LEFT) != 0;
    j.stick[0].axis[0].d2 = (inputs & RIGHT) != 0;
    j.button[0].b = (inputs & BUTTON0) != 0;
    j.button[1].b = (inputs & BUTTON1) != 0;
}

class Joystick : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        joy_held_0 = joy_held_1 = 0;
        set_stick(0, 0);
        set_stick(1, 0);
    }
    void TearDown() override {
        set_stick(0, 0);
        set_stick(1, 0);
        FrontendTest::TearDown();
    }
};

TEST_F(Joystick, SticksPressAndReleaseTheirBitsBesideTheKeys) {
    struct Step {
        const char *what;
        int32_t config;
        unsigned stick0, stick1;
        int key_row, key_bit;   // a key pressed (bit >= 0) or released (bit ~b) before the poll; row -1: none
        uint8_t row9, row6;
    };
    const Step steps[] = {
        {"right and the first button", 1, RIGHT | BUTTON0, 0, -1, 0, 0xE7, 0xFF},
        {"back to the centre", 1, 0, 0, -1, 0, 0xFF, 0xFF},
        {"a key on row 9 (Home: up) with the stick idle", 1, 0, 0, 9, 0, 0xFE, 0xFF},
        {"the stick up as well", 1, UP, 0, -1, 0, 0xFE, 0xFF},
        {"the stick lets go: up released though the key is down", 1, 0, 0, -1, 0, 0xFF, 0xFF},
        {"the key's next press", 1, 0, 0, 9, 0, 0xFE, 0xFF},
        {"the key released", 1, 0, 0, 9, ~0, 0xFF, 0xFF},
        {"bit 6 is the keyboard's alone", 1, DOWN | BUTTON1, 0, 9, 6, 0x9D, 0xFF},
        {"the stick idle keeps bit 6", 1, 0, 0, -1, 0, 0xBF, 0xFF},
        {"bit 6 released", 1, 0, 0, 9, ~6, 0xFF, 0xFF},
        {"only the second stick is mapped", 2, UP, LEFT | BUTTON1, -1, 0, 0xFF, 0xDB},
        {"a letter key on row 6 (bit 3) beside it", 2, UP, LEFT | BUTTON1, 6, 3, 0xFF, 0xD3},
        {"both sticks", 3, UP | BUTTON0, LEFT, -1, 0, 0xEE, 0xF3},
        {"the second stick lets go; the key stays", 3, UP | BUTTON0, 0, -1, 0, 0xEE, 0xF7},
        {"nothing mapped leaves everything", 0, 0, 0, -1, 0, 0xEE, 0xF7},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.key_row >= 0) {
            if (s.key_bit >= 0)
                keyboard_press(s.key_row, s.key_bit);
            else
                keyboard_release(s.key_row, ~s.key_bit);
        }
        joy_config = s.config;
        set_stick(0, s.stick0);
        set_stick(1, s.stick1);
        if (joy_config) poll_joysticks();
        EXPECT_EQ(keyboard_read_row(9), s.row9);
        EXPECT_EQ(keyboard_read_row(6), s.row6);
        for (unsigned row : {0u, 1u, 5u, 7u, 8u}) EXPECT_EQ(keyboard_read_row(row), 0xFF) << "row " << row;
    }
}

// The keyboard callback runs on its own thread. Every key it changes on the
// joystick rows must read back as it left it, however the polls fall.
TEST_F(Joystick, KeysChangedWhileTheSticksArePolledAreNeverLost) {
    joy_config = 3;
    std::atomic<bool> done{false};
    std::atomic<int> lost{0};
    std::thread keyboard([&] {
        for (unsigned i = 0; !done; ++i) {
            const bool down = i & 1;
            for (unsigned row : {9u, 6u}) {
                if (down)
                    keyboard_press(row, 7);
                else
                    keyboard_release(row, 7);
                if (((keyboard_read_row(row) >> 7) & 1) != (down ? 0 : 1)) ++lost;
            }
        }
    });
    for (unsigned i = 0; i < 200000; ++i) {
        set_stick(0, i & 3 ? unsigned{RIGHT} : 0u);
        set_stick(1, i & 5 ? unsigned{UP | BUTTON0} : 0u);
        poll_joysticks();
    }
    done = true;
    keyboard.join();
    EXPECT_EQ(lost.load(), 0);
}

}  // namespace
