// The host key map. Laid out by the library's key names, never by number: the
// numbering (of the modifiers above all) differs between library versions.
#include <allegro.h>

#include "hardware/keyboard.h"

namespace {

// One host key and the matrix position it drives. Several keys may share a position, as both Shift
// keys do, but a key listed twice would keep only its later position.
struct KeyPlace {
    int code;
    uint8_t row, bit;
};

// By matrix position, row 0 bit 0 first.
constexpr KeyPlace key_places[] = {
    {KEY_UP, 0, 0}, {KEY_RIGHT, 0, 1}, {KEY_DOWN, 0, 2}, {KEY_9_PAD, 0, 3},
    {KEY_6_PAD, 0, 4}, {KEY_3_PAD, 0, 5}, {KEY_ENTER_PAD, 0, 6}, {KEY_DEL_PAD, 0, 7},

    {KEY_LEFT, 1, 0}, {KEY_ALT, 1, 1}, {KEY_7_PAD, 1, 2}, {KEY_8_PAD, 1, 3},
    {KEY_5_PAD, 1, 4}, {KEY_1_PAD, 1, 5}, {KEY_2_PAD, 1, 6}, {KEY_0_PAD, 1, 7},

    {KEY_INSERT, 2, 0}, {KEY_CLOSEBRACE, 2, 1}, {KEY_ENTER, 2, 2}, {KEY_BACKSLASH, 2, 3},
    {KEY_BACKSLASH2, 2, 3}, {KEY_4_PAD, 2, 4}, {KEY_LSHIFT, 2, 5}, {KEY_RSHIFT, 2, 5},
    {KEY_ALTGR, 2, 6}, {KEY_LCONTROL, 2, 7},

    {KEY_EQUALS, 3, 0}, {KEY_MINUS, 3, 1}, {KEY_OPENBRACE, 3, 2}, {KEY_P, 3, 3},
    {KEY_QUOTE, 3, 4}, {KEY_COLON, 3, 5}, {KEY_SLASH, 3, 6}, {KEY_STOP, 3, 7},

    {KEY_0, 4, 0}, {KEY_9, 4, 1}, {KEY_O, 4, 2}, {KEY_I, 4, 3},
    {KEY_L, 4, 4}, {KEY_K, 4, 5}, {KEY_M, 4, 6}, {KEY_COMMA, 4, 7},

    {KEY_8, 5, 0}, {KEY_7, 5, 1}, {KEY_U, 5, 2}, {KEY_Y, 5, 3},
    {KEY_H, 5, 4}, {KEY_J, 5, 5}, {KEY_N, 5, 6}, {KEY_SPACE, 5, 7},

    {KEY_6, 6, 0}, {KEY_5, 6, 1}, {KEY_R, 6, 2}, {KEY_T, 6, 3},
    {KEY_G, 6, 4}, {KEY_F, 6, 5}, {KEY_B, 6, 6}, {KEY_V, 6, 7},

    {KEY_4, 7, 0}, {KEY_3, 7, 1}, {KEY_E, 7, 2}, {KEY_W, 7, 3},
    {KEY_S, 7, 4}, {KEY_D, 7, 5}, {KEY_C, 7, 6}, {KEY_X, 7, 7},

    {KEY_1, 8, 0}, {KEY_2, 8, 1}, {KEY_ESC, 8, 2}, {KEY_Q, 8, 3},
    {KEY_TAB, 8, 4}, {KEY_A, 8, 5}, {KEY_CAPSLOCK, 8, 6}, {KEY_Z, 8, 7},

    // Joystick 0 on the cursor block; bit 6 has no key.
    {KEY_HOME, 9, 0}, {KEY_END, 9, 1}, {KEY_DEL, 9, 2}, {KEY_PGDN, 9, 3},
    {KEY_RCONTROL, 9, 4}, {KEY_PGUP, 9, 5}, {KEY_BACKSPACE, 9, 7},
};

// A key code of 128 or more would fall on another key's entry once masked to 7 bits, and its bit 7
// would read as a release.
static_assert(KEY_MAX < static_cast<int>(KEY_TABLE_SIZE), "every key code must have an entry");

// Every entry starts as KEY_NONE because zero is a real position, row 0 bit 0, the cursor-up key.
constexpr std::array<uint8_t, KEY_TABLE_SIZE> build_key_map() {
    std::array<uint8_t, KEY_TABLE_SIZE> map{};
    for (auto &v : map) v = KEY_NONE;
    // The space bar, row 5 bit 7, is stored as 0x57. Rows stop at 9, so no real position equals
    // KEY_NONE.
    for (const KeyPlace &k : key_places) map[static_cast<unsigned>(k.code)] = static_cast<uint8_t>(k.row << 4 | k.bit);
    return map;
}

}  // namespace

const std::array<uint8_t, KEY_TABLE_SIZE> key_scancode_map = build_key_map();

// Escape's entry is 0x82, so it works on bit 2 of row 8. A repeated press clears a bit that is
// already clear and changes nothing.
void key_event_callback(int code) {
    const uint8_t v = key_scancode_map[static_cast<unsigned>(code) & 0x7F];
    // Without this test 0xFF would split into row 15, bit 7, and change a row that must stay 0xFF.
    if (v == KEY_NONE) return;
    if (code & 0x80)
        keyboard_release(v >> 4, v & 0x0F);
    else
        keyboard_press(v >> 4, v & 0x0F);
}
