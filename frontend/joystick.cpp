/*
 * Presses and releases CPC matrix keys from the host sticks' state, comparing each enabled stick
 * with the bits it held at its previous poll.
 */
#include "frontend/joystick.h"

#include <allegro.h>

#include "hardware/keyboard.h"
#include "hardware/settings.h"

uint8_t joy_held_0;
uint8_t joy_held_1;

namespace {

constexpr unsigned JOYSTICK_BITS = 6;

// The stick's state as a matrix row: a 0 bit for each active input.
uint8_t stick_row(const JOYSTICK_INFO &j) {
    const bool active[JOYSTICK_BITS] = {
        j.stick[0].axis[1].d1 != 0, j.stick[0].axis[1].d2 != 0,   // up, down
        j.stick[0].axis[0].d1 != 0, j.stick[0].axis[0].d2 != 0,   // left, right
        j.button[0].b != 0,         j.button[1].b != 0,
    };
    uint8_t v = 0xFF;
    for (unsigned bit = 0; bit < JOYSTICK_BITS; ++bit)
        if (active[bit]) v &= static_cast<uint8_t>(~(1u << bit));
    return v;
}

void map_stick(const JOYSTICK_INFO &j, unsigned row, uint8_t &held) {
    const uint8_t v = stick_row(j);
    // With held 0x05 (up and left) and only left still active, v is 0xFB and let_go 0x01, so up
    // alone is released. Bits the stick never held stay out of let_go, which spares keys typed on
    // the same row.
    const uint8_t let_go = held & v;
    for (unsigned bit = 0; bit < JOYSTICK_BITS; ++bit) {
        if (let_go & (1u << bit)) keyboard_release(row, bit);
        if (!(v & (1u << bit))) keyboard_press(row, bit);
    }
    held = static_cast<uint8_t>(~v);
}

}  // namespace

void poll_joysticks() {
    poll_joystick();
    if (joy_config & 1) map_stick(joy[0], 9, joy_held_0);
    if (joy_config & 2) map_stick(joy[1], 6, joy_held_1);
}
