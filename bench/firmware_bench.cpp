// Whole frames of a machine idle at the firmware's prompt (firmware_bench.asm):
// mode 1, six interrupts a frame with a keyboard scan at the frame flyback, a
// flashing cursor and a foreground loop of far calls, with the wide renderers,
// doubled lines and the sound at 22,050 Hz, as a user runs the emulator with
// Original Speed off. Prints emulated frames per host second.
//   bench_firmware [frames]   default 20000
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

namespace {

// The program's counters in RAM (firmware_bench.asm).
constexpr uint32_t TICKS = 0xB000, FLYBACKS = 0xB002;

unsigned word_at(uint32_t address) { return cpc_ram[address] | cpc_ram[address + 1] << 8; }

}  // namespace

int main(int argc, char **argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    if (frames <= 0) {
        std::fprintf(stderr, "bench_firmware: the number of frames must be positive\n");
        return 2;
    }
    const Bytes rom = read_file(FIRMWARE_BENCH_BIN);
    if (rom.size() != sizeof system_rom) {
        std::fprintf(stderr, "bench_firmware: cannot read the 32 KB ROM %s\n", FIRMWARE_BENCH_BIN);
        return 2;
    }
    std::memcpy(system_rom, rom.data(), sizeof system_rom);

    power_on_machine();
    std::vector<uint8_t> bitmap(BITMAP_WIDTH * BITMAP_HEIGHT, 0);
    renderers_attach_bitmap(bitmap.data(), 1, 1);
    attach_sound(22050);

    auto frame = [] {
        frame_lines = 0;
        z80_execute();
        return frame_lines;
    };
    for (int i = 0; i < 50; ++i) frame();  // past the first long run and the set-up

    // The program's 16-bit counters, taken after every frame.
    unsigned ticks = word_at(TICKS), flybacks = word_at(FLYBACKS);
    uint64_t lines = 0, run_ticks = 0, run_flybacks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        lines += frame();
        run_ticks += (word_at(TICKS) - ticks) & 0xFFFF;
        run_flybacks += (word_at(FLYBACKS) - flybacks) & 0xFFFF;
        ticks = word_at(TICKS);
        flybacks = word_at(FLYBACKS);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("bench_firmware: %ld frames (%.1f lines each) in %.3f s\n", frames, double(lines) / frames, seconds);
    std::printf("  %.0f frames per second, %.1f times real time\n", frames / seconds, frames / seconds / 50.0);
    std::printf("  per frame: %.2f interrupts, %.2f keyboard scans\n", double(run_ticks) / frames,
                double(run_flybacks) / frames);
    // Measured on anything else, the figure would mean nothing.
    if (run_ticks != 6 * uint64_t(frames) || run_flybacks != uint64_t(frames)) {
        std::fprintf(stderr, "bench_firmware: the program did not run as at the firmware's prompt\n");
        return 1;
    }
    return 0;
}
