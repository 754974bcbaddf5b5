// CPC keyboard matrix, the host keyboard callback that keeps it current, and
// the 50 Hz tick that paces the frame loop.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// One byte per matrix row, a 0 bit for a key held down. Rows 0-9 carry the
// keyboard and both joysticks; rows 10-15 stay 0xFF. The host keyboard
// callback and the joystick mapping run on other threads than the emulation,
// so every writer changes single bits with an atomic and/or: two writers on
// one row then never lose each other's changes.
extern std::atomic<uint8_t> keyboard_matrix[16];

inline void keyboard_press(unsigned row, unsigned bit) {
    keyboard_matrix[row & 15].fetch_and(static_cast<uint8_t>(~(1u << (bit & 7))), std::memory_order_relaxed);
}
inline void keyboard_release(unsigned row, unsigned bit) {
    keyboard_matrix[row & 15].fetch_or(static_cast<uint8_t>(1u << (bit & 7)), std::memory_order_relaxed);
}
inline uint8_t keyboard_read_row(unsigned row) { return keyboard_matrix[row & 15].load(std::memory_order_relaxed); }

// Every key up: the machine reset and the dialogs that take the keyboard away.
void keyboard_release_all();

// Host key code -> CPC key, (row << 4) | bit, or KEY_NONE. Indexed by the
// library's key code AND 0x7F; the library numbers its keys 1-126 (the
// modifiers 115-126), so the table has an entry for every 7-bit code. Defined
// with the library's key names in keytable.cpp, the one file of the machine
// that sees the library's headers.
constexpr uint8_t KEY_NONE = 0xFF;
constexpr unsigned KEY_TABLE_SIZE = 128;
extern const std::array<uint8_t, KEY_TABLE_SIZE> key_scancode_map;

// The library's low-level keyboard hook: the key code, plus 0x80 on release.
// Two host keys on one CPC key share its bit with no count of keys held, so
// releasing either releases the CPC key.
void key_event_callback(int code);

// 50 Hz tick, called every 20 ms on the library's timer thread.
extern std::atomic<uint8_t> timer_ticks;      // +1 per tick, wrapping; only its change matters
extern uint8_t timer_countdown;               // ticks left to the next frame-rate update; tick thread only
extern std::atomic<uint32_t> fps_count;       // frames ended during the last 50 ticks
extern std::atomic<uint32_t> frame_counter;   // frames ended since the last update; the video timing's frame end adds 1

void timer_callback();

// Tick counters back to their values before the tick was installed (tests, start-up).
void timer_power_on();
