// Whole frames of a busy machine: the Z80 copying screen memory in mode 1
// with interrupts on, the wide renderers and doubled lines, as the frame
// loop runs them. Prints emulated frames per host second.
//   bench_video [frames]   default 20000
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/z80.h"
#include "hardware/gate_array.h"
#include "hardware/renderers.h"
#include "hardware/video.h"
#include "tests/support/files.h"
#include "tests/support/machine.h"

int main(int argc, char **argv) {
    long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    if (frames <= 0) {
        std::fprintf(stderr, "bench_video: the number of frames must be positive\n");
        return 2;
    }

    const Bytes rom = read_file(VIDEO_BENCH_BIN);
    if (rom.empty()) {
        std::fprintf(stderr, "bench_video: cannot read %s\n", VIDEO_BENCH_BIN);
        return 2;
    }
    std::memcpy(system_rom, rom.data(), std::min(rom.size(), sizeof system_rom));

    power_on_machine();
    std::vector<uint8_t> bitmap(BITMAP_WIDTH * BITMAP_HEIGHT, 0);
    renderers_attach_bitmap(bitmap.data(), 1, 1);

    auto frame = [] {
        frame_lines = 0;
        z80_execute();
        return frame_lines;
    };
    for (int i = 0; i < 50; ++i) frame();  // past the first long run and the set-up

    uint64_t lines = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) lines += frame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("bench_video: %ld frames (%.1f lines each) in %.3f s\n", frames, double(lines) / frames, seconds);
    std::printf("  %.0f frames per second, %.1f times real time (target 2000 fps)\n", frames / seconds,
                frames / seconds / 50.0);
    std::printf("  interrupts counted by the program: %u\n", unsigned(cpc_ram[2 * CPC_BLOCK_SIZE]));
    return 0;
}
