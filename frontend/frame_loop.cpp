#include "frontend/frame_loop.h"

#include <allegro.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/z80.h"
#include "frontend/capture.h"
#include "frontend/joystick.h"
#include "frontend/menus.h"
#include "frontend/screen_window.h"
#include "frontend/sound_output.h"
#include "frontend/startup.h"
#include "hardware/keyboard.h"
#include "hardware/settings.h"
#include "hardware/video.h"
#include "toolkit/toolkit.h"

int32_t running = 0;
int32_t paused = 0;
FONT *tiny_font = nullptr;
std::atomic<uint32_t> full_screen_presses{0};
std::atomic<bool> close_requested{false};

namespace {

constexpr int IDLE_PASS_MS = 5;

// A pacing wait sleeps on this until the tick wakes it.
std::mutex tick_mutex;
std::condition_variable tick_wakeup;

std::atomic<bool> full_screen_key_down{false};

}  // namespace

void frontend_tick() {
    timer_callback();
    // Taking the mutex orders the new count before the wake-up: a waiter that
    // saw the old count is asleep by the time the notification comes.
    { std::lock_guard<std::mutex> hold(tick_mutex); }
    tick_wakeup.notify_all();
}

void frontend_key_event(int code) {
    key_event_callback(code);
    // The library reports every second press of Pause as its release (the
    // key sends no release of its own on a PC keyboard) and buffers only the
    // others; those presses go into the key buffer too, so that each press
    // reaches the hot keys.
    if (code == (KEY_PAUSE | 0x80)) simulate_keypress(KEY_PAUSE << 8);
    if ((code & 0x7F) != KEY_TILDE) return;
    if (code & 0x80)
        full_screen_key_down = false;
    else if (!full_screen_key_down.exchange(true))
        ++full_screen_presses;
}

void frontend_close_button() { close_requested = true; }

void frontend_focus_lost() { keyboard_release_all(); }

void wait_for_tick(uint8_t t) {
    std::unique_lock<std::mutex> hold(tick_mutex);
    // The timeout only guards against a tick that never comes; every tick
    // wakes the wait itself.
    while (timer_ticks.load() == t) tick_wakeup.wait_for(hold, std::chrono::milliseconds(50));
}

void idle_briefly() { rest(IDLE_PASS_MS); }

uint8_t emulate_frame() {
    frame_lines = 0;
    z80_execute();
    const uint8_t t = timer_ticks.load();
    const int fps = int(fps_count.load());
    // Into the picture itself, so that one copy shows picture and text together.
    textprintf_ex(emu_bitmap, tiny_font, view_src_x + 8, view_src_y + 8, -1, -1, "FPS %d %d%%", fps, fps * 2);
    if (speed_flags & SPEED_RETRACE_WAIT) vsync();
    return t;
}

void finish_frame(uint8_t t) {
    if (speed_flags & SPEED_TICK_WAIT) wait_for_tick(t);
    if (emulate_AY && !(speed_flags & SPEED_ORIGINAL_OFF)) sound_drift_control();
    if (joy_config) poll_joysticks();
    if (capture_file) capture_sound_frame();
}

void main_loop_pass() {
    win_group_poll(&desktop->group);
    if (close_requested.exchange(false)) menu_exit();
    if (paused) {
        idle_briefly();
        return;
    }
    const uint8_t t = emulate_frame();
    win_paint_with(screen_window->window, -1, draw_screen_client);
    finish_frame(t);
}

void main_loop() {
    while (running) main_loop_pass();
}

void run_full_screen() {
    clear_keybuf();
    // The press that started this loop is counted already: the loop ends at
    // the next one.
    const uint32_t entered_with = full_screen_presses.load();
    win_hide_pointer();   // the toolkit shows it again at its next paint
    set_clip_rect(screen, 0, 0, SCREEN_W - 1, SCREEN_H - 1);
    rectfill(screen, 0, 0, SCREEN_W, SCREEN_H, 0);
    const int x = (SCREEN_W - view_width) / 2;
    const int y = (SCREEN_H - view_height) / 2;
    while (full_screen_presses.load() == entered_with && !close_requested.load()) {
        if (paused) {
            idle_briefly();
            continue;
        }
        const uint8_t t = emulate_frame();
        blit(emu_bitmap, screen, view_src_x, view_src_y, x, y, view_width, view_height);
        finish_frame(t);
    }
    win_redraw(desktop->window);
    clear_keybuf();
}
