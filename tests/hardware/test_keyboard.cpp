// Host key map, matrix updates and the 50 Hz tick, driven as the library's
// callbacks would drive them, with no library started.
#include <allegro.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>

#include "hardware/keyboard.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { keyboard_release_all(); }
    void TearDown() override { keyboard_release_all(); }

    static void expect_only(int row, int bit) {
        for (int r = 0; r < 16; ++r) {
            uint8_t want = r == row ? static_cast<uint8_t>(~(1u << bit)) : 0xFF;
            EXPECT_EQ(keyboard_read_row(r), want) << "row " << r;
        }
    }
    static void expect_all_up() {
        for (int r = 0; r < 16; ++r) EXPECT_EQ(keyboard_read_row(r), 0xFF) << "row " << r;
    }
};

struct KeyCase {
    int code;
    const char *name;
    int row, bit;
};

// Every modifier (numbered past 112 by this library), the joystick block,
// both backslash keys, the keypad's function keys and a few plain keys.
const KeyCase key_cases[] = {
    {KEY_LSHIFT, "LSHIFT", 2, 5},     {KEY_RSHIFT, "RSHIFT", 2, 5},
    {KEY_LCONTROL, "LCONTROL", 2, 7}, {KEY_RCONTROL, "RCONTROL", 9, 4},
    {KEY_ALT, "ALT", 1, 1},           {KEY_ALTGR, "ALTGR", 2, 6},
    {KEY_CAPSLOCK, "CAPSLOCK", 8, 6}, {KEY_A, "A", 8, 5},
    {KEY_SPACE, "SPACE", 5, 7},       {KEY_UP, "UP", 0, 0},
    {KEY_ENTER, "ENTER", 2, 2},       {KEY_ENTER_PAD, "ENTER_PAD", 0, 6},
    {KEY_DEL_PAD, "DEL_PAD", 0, 7},   {KEY_0_PAD, "0_PAD", 1, 7},
    {KEY_BACKSLASH, "BACKSLASH", 2, 3}, {KEY_BACKSLASH2, "BACKSLASH2", 2, 3},
    {KEY_QUOTE, "QUOTE", 3, 4},       {KEY_COLON, "COLON", 3, 5},
    {KEY_EQUALS, "EQUALS", 3, 0},     {KEY_OPENBRACE, "OPENBRACE", 3, 2},
    {KEY_HOME, "HOME", 9, 0},         {KEY_PGUP, "PGUP", 9, 5},
    {KEY_BACKSPACE, "BACKSPACE", 9, 7}, {KEY_ESC, "ESC", 8, 2},
    {KEY_Z, "Z", 8, 7},               {KEY_X, "X", 7, 7},
};

TEST_F(Keyboard, EachKeyPressesAndReleasesItsMatrixBit) {
    for (const KeyCase &k : key_cases) {
        SCOPED_TRACE(k.name);
        key_event_callback(k.code);
        expect_only(k.row, k.bit);
        key_event_callback(k.code | 0x80);
        expect_all_up();
    }
    EXPECT_EQ(key_scancode_map[KEY_A], 0x85);
    EXPECT_EQ(key_scancode_map[KEY_SPACE], 0x57);
    EXPECT_EQ(key_scancode_map[KEY_UP], 0x00);
}

// Hot keys, keys the CPC lacks, code 0 and codes past the library's last key
// reach no matrix bit, pressed or released.
TEST_F(Keyboard, KeysWithoutCpcKeyChangeNothing) {
    const int codes[] = {0,          KEY_F1,       KEY_F5,       KEY_F12,     KEY_TILDE,
                         KEY_SLASH_PAD, KEY_ASTERISK, KEY_MINUS_PAD, KEY_PLUS_PAD, KEY_PRTSCR,
                         KEY_PAUSE,  KEY_LWIN,     KEY_RWIN,     KEY_MENU,    KEY_SCRLOCK,
                         KEY_NUMLOCK, 127};
    for (int c : codes) {
        key_event_callback(c);
        expect_all_up();
        key_event_callback(c | 0x80);
        expect_all_up();
    }
}

// Each of the 79 CPC keys and joystick lines is reachable from a host key,
// and row 9 bit 6 and rows 10-15 from none.
TEST_F(Keyboard, MapReachesEveryMatrixPosition) {
    std::set<std::pair<int, int>> reached;
    for (unsigned code = 0; code < KEY_TABLE_SIZE; ++code) {
        uint8_t v = key_scancode_map[code];
        if (v == KEY_NONE) continue;
        ASSERT_LT(v >> 4, 10) << "code " << code;
        ASSERT_LT(v & 0x0F, 8) << "code " << code;
        reached.insert({v >> 4, v & 0x0F});
    }
    EXPECT_EQ(reached.size(), 79u);
    EXPECT_EQ(reached.count({9, 6}), 0u);
}

TEST_F(Keyboard, SharedBitIsReleasedByEitherKey) {
    key_event_callback(KEY_LSHIFT);
    key_event_callback(KEY_RSHIFT);
    key_event_callback(KEY_RSHIFT | 0x80);
    EXPECT_EQ(keyboard_read_row(2), 0xFF);   // released while LSHIFT is still down
}

TEST_F(Keyboard, ReleaseWithoutPressAndRepeatedPressesAreHarmless) {
    key_event_callback(KEY_Q | 0x80);
    expect_all_up();
    key_event_callback(KEY_A);
    key_event_callback(KEY_A);   // auto-repeat
    key_event_callback(KEY_S);
    EXPECT_EQ(keyboard_read_row(8), 0xDF);
    EXPECT_EQ(keyboard_read_row(7), 0xEF);
    key_event_callback(KEY_A | 0x80);
    EXPECT_EQ(keyboard_read_row(8), 0xFF);
    EXPECT_EQ(keyboard_read_row(7), 0xEF);
}

// The key callback and the joystick mapping write bits of one row from two
// threads; neither may lose the other's changes.
TEST_F(Keyboard, ConcurrentWritersOnOneRowKeepEachOthersBits) {
    constexpr int rounds = 200000;
    std::thread keys([] {
        for (int i = 0; i < rounds; ++i) {
            key_event_callback(KEY_6);          // row 6 bit 0
            key_event_callback(KEY_6 | 0x80);
        }
        key_event_callback(KEY_V);              // row 6 bit 7 stays down
    });
    std::thread joystick([] {
        for (int i = 0; i < rounds; ++i) {
            keyboard_press(6, 4);
            keyboard_release(6, 4);
        }
        keyboard_press(6, 2);                   // stays down
    });
    keys.join();
    joystick.join();
    EXPECT_EQ(keyboard_read_row(6), 0x7B);
}

TEST(Tick, FrameRateIsTakenEveryFiftyTicksAndTicksWrap) {
    timer_power_on();
    frame_counter = 7;
    for (int i = 0; i < 49; ++i) timer_callback();
    EXPECT_EQ(fps_count.load(), 0u);
    EXPECT_EQ(frame_counter.load(), 7u);
    timer_callback();
    EXPECT_EQ(fps_count.load(), 7u);
    EXPECT_EQ(frame_counter.load(), 0u);
    EXPECT_EQ(timer_ticks.load(), 50);

    frame_counter = 3;
    for (int i = 0; i < 50; ++i) timer_callback();
    EXPECT_EQ(fps_count.load(), 3u);

    timer_ticks = 255;
    timer_callback();
    EXPECT_EQ(timer_ticks.load(), 0);
    timer_callback();
    EXPECT_EQ(timer_ticks.load(), 1);
    timer_power_on();
}

}  // namespace
