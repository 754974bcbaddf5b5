// Joystick mapping: up to two host joysticks onto the CPC's joystick rows of
// the keyboard matrix, once a frame (the frame loops call poll_joysticks
// while joy_config is non-zero). joy_config bit 0 puts the library's joystick
// 0 on row 9, bit 1 its joystick 1 on row 6 (whose bits are also the keys 6,
// 5, R, T, G and F).
//
// Bits: 0 up, 1 down, 2 left, 3 right, 4 the host's first button (fire 2),
// 5 its second (fire 1); bits 6 and 7 are never touched. Each bit is pressed
// and released on its own, as the keyboard callback (on another thread) does,
// so keys held on the same rows are kept; a bit the stick lets go of is
// released even if a key still holds it, until that key's next press.
#pragma once

#include <cstdint>

// The matrix bits each stick held down at its last poll (1 = held).
extern uint8_t joy_held_0;
extern uint8_t joy_held_1;

void poll_joysticks();
