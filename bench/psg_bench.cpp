// Synthesis cost of one emulated frame (312 scan lines) with every generator
// busy: three tones, noise and a fast envelope. Real time needs 50 frames a
// second; the figure to watch is the time per frame.
#include <benchmark/benchmark.h>

#include "hardware/psg.h"
#include "hardware/settings.h"
#include "tests/support/machine.h"

namespace {

void reg(unsigned r, uint8_t v) {
    psg_regs[r] = v;
    psg_recompute_register(r);
}

void frame(benchmark::State &state) {
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    psg_power_on();
    stereo = static_cast<int32_t>(state.range(1));
    const uint32_t per_frame = attach_sound(rate);
    const uint8_t regs[14] = {100, 0, 37, 1, 250, 0, 3, 0x30, 15, 0x10, 12, 2, 0, 14};
    for (unsigned r = 0; r < 14; ++r) reg(r, regs[r]);
    for (auto _ : state) {
        psg_line_pos = line_sample_table;
        for (int line = 0; line < 312; ++line) psg_render_line();
        benchmark::DoNotOptimize(sound_buf_write);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * per_frame);
    emulate_AY = 0;
}

}  // namespace

BENCHMARK(frame)->Args({22050, 0})->Args({44100, 1})->Args({88200, 1});
