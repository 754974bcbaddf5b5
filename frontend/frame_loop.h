// The frame loop: each pass lets the toolkit deliver the user's input, runs
// the machine for one video frame, writes the frame rate into the picture,
// shows it in the CPC Screen window and waits for the next 50 Hz tick; the
// full-screen loop shows the picture alone on the screen, without the toolkit.
//
// The 50 Hz tick, the keyboard hook and the window's callbacks run on the
// library's threads; they share with the loop only atomics.
#pragma once

#include <atomic>
#include <cstdint>

struct FONT;

// speed_flags (hardware/settings.h): the waits after each frame, and Original
// Speed switched off (the waits' bits then moved up by 2, out of the way).
constexpr int32_t SPEED_TICK_WAIT = 0x01;
constexpr int32_t SPEED_RETRACE_WAIT = 0x02;
constexpr int32_t SPEED_ORIGINAL_OFF = 0x80;

// The main loop repeats while non-zero; Exit sets 0.
extern int32_t running;
// While non-zero no frame is emulated; Pause toggles it between 0 and 1.
extern int32_t paused;
// The frame-rate font (the resources' FNT_TINY).
extern FONT *tiny_font;

// Presses of the full-screen key seen by the keyboard hook (a key held down
// counts once, however often the keyboard repeats it).
extern std::atomic<uint32_t> full_screen_presses;
// Set by the window's close button; the main loop takes it as Exit.
extern std::atomic<bool> close_requested;

// The library's hooks, installed at start-up: the machine's 50 Hz tick that
// also wakes a pacing wait; the machine's keyboard callback that also counts
// the full-screen key; the close button; the window losing the keyboard
// focus, which releases every CPC key (a key held while switching windows
// would otherwise stay down in the machine).
void frontend_tick();
void frontend_key_event(int code);
void frontend_close_button();
void frontend_focus_lost();

// Runs passes until `running` is 0.
void main_loop();
// One pass: the desktop's poll, then (unless paused) one frame shown in the
// CPC Screen window.
void main_loop_pass();
// The picture alone, centred on a black screen, until the full-screen key is
// pressed again (or the window's close button is used); then the desktop is
// painted again. Runs inside the hot-key handler.
void run_full_screen();

// Steps 3-7 of a pass: the frame emulated, its frame rate written into the
// picture, the retrace waited for when the speed setting asks for it.
// Returns the tick count read right after the emulation.
uint8_t emulate_frame();
// Steps 9-12: the wait for the tick after `t`, the drift control, the
// joysticks and the capture log, each as the settings ask.
void finish_frame(uint8_t t);

// Sleeps until the 50 Hz tick count differs from `t`: at once when a tick
// came since t was read, else at the next tick.
void wait_for_tick(uint8_t t);

// A pass with nothing to emulate (paused, or a modal dialog's loop) sleeps
// this long, so an idle emulator costs no processor time.
void idle_briefly();
