// Synthesis cost of one emulated frame (312 scan lines) with every generator
// busy: three tones, noise and a fast envelope. Real time needs 50 frames a
// second; the figure to watch is the time per frame.
#include <benchmark/benchmark.h>

#include "hardware/psg.h"
#include "hardware/settings.h"

namespace {

void reg(unsigned r, uint8_t v) {
    psg_regs[r] = v;
    psg_recompute_register(r);
}

void frame(benchmark::State &state) {
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    psg_power_on();
    emulate_AY = 1;
    stereo = static_cast<int32_t>(state.range(1));
    psg_step = psg_step_for_rate(rate);
    const uint32_t per_frame = rate / 50;
    psg_build_line_table(per_frame, 312);
    sound_buf_start = sound_buf_write = sound_buf_storage;
    sound_buf_end = sound_buf_storage + (5 * per_frame << stereo);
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
