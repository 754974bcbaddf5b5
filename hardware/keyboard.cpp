#include "hardware/keyboard.h"

std::atomic<uint8_t> keyboard_matrix[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void keyboard_release_all() {
    for (auto &row : keyboard_matrix) row.store(0xFF, std::memory_order_relaxed);
}

std::atomic<uint8_t> timer_ticks;
uint8_t timer_countdown = 50;
std::atomic<uint32_t> fps_count;

void timer_callback() {
    if (--timer_countdown == 0) {
        // The exchange takes the count and clears it in one step, so a frame
        // ending on the emulation thread meanwhile is counted next second.
        fps_count.store(frame_counter.exchange(0));
        timer_countdown = 50;
    }
    timer_ticks.fetch_add(1);
}

void timer_power_on() {
    timer_ticks = 0;
    timer_countdown = 50;
    fps_count = 0;
    frame_counter = 0;
}
