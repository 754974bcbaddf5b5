#include "tests/core/cpm_machine.h"

#include <chrono>
#include <cstring>

#include "core/z80.h"

namespace {

uint8_t memory[0x10000];
uint64_t ticks;          // T-states the hooks have caught up with
uint64_t end_steps;
uint64_t tick_limit;
bool warm_boot;

constexpr uint8_t EXIT_PORT = 0xFF;

}  // namespace

// Keeps the core's contract: catch up 4 T-states at a time until the
// balance is no longer negative, running at least one character when it is
// exactly zero.
void video_update() {
    ++end_steps;
    int32_t c = z80_cycles;
    if (c > 0) return;
    int32_t characters = c == 0 ? 1 : (-c + 3) / 4;
    z80_cycles = c + 4 * characters;
    ticks += 4 * static_cast<uint64_t>(characters);
    if (warm_boot || ticks >= tick_limit) z80_stop = 1;
}

void z80_port_out(uint32_t port, uint8_t) {
    if ((port & 0xFF) == EXIT_PORT) warm_boot = true;
}

uint8_t z80_port_in(uint32_t, uint8_t a) { return a; }

CpmResult cpm_run(const std::vector<uint8_t> &program, uint64_t max_tstates,
                  const std::function<void(const std::string &)> &on_line) {
    CpmResult result;
    std::memset(memory, 0, sizeof memory);
    size_t size = program.size() < 0x10000 - 0x100 - 0x200 ? program.size() : 0x10000 - 0x100 - 0x200;
    std::memcpy(memory + 0x100, program.data(), size);
    // Warm boot: OUT (0xFF),A tells the hooks to end the run.
    memory[0x0000] = 0xD3;
    memory[0x0001] = EXIT_PORT;
    // BDOS entry; the word at 0x0006 is the top of the program's memory.
    memory[0x0005] = 0xC3;
    memory[0x0006] = 0x00;
    memory[0x0007] = 0xFE;
    for (unsigned p = 0; p < 4; ++p) {
        z80_map_page(read_page_map, p, memory + p * 0x4000);
        z80_map_page(write_page_map, p, memory + p * 0x4000);
    }

    z80_power_on();
    z80_regs.pc = 0x0100;
    z80_regs.sp = 0xFE00;
    z80_breakpoint = 0x0005;
    ticks = 0;
    end_steps = 0;
    tick_limit = max_tstates;
    warm_boot = false;

    std::string line;
    auto put = [&](char ch) {
        if (ch == '\n') {
            on_line(line);
            line.clear();
        } else if (ch != '\r') {
            line += ch;
        }
    };

    auto start = std::chrono::steady_clock::now();
    while (!warm_boot && ticks < tick_limit) {
        z80_execute();
        if (z80_regs.pc != 0x0005) continue;
        // A BDOS call: serve it, then return as its RET would.
        uint8_t function = static_cast<uint8_t>(z80_regs.bc);
        if (function == 2) {
            put(static_cast<char>(z80_regs.de & 0xFF));
        } else if (function == 9) {
            for (uint32_t a = z80_regs.de, n = 0; n < 0x10000 && z80_peek(static_cast<int>(a)) != '$'; ++a, ++n)
                put(static_cast<char>(z80_peek(static_cast<int>(a))));
        }
        uint32_t sp = z80_regs.sp;
        z80_regs.pc = static_cast<uint32_t>(z80_peek(static_cast<int>(sp)) | z80_peek(static_cast<int>(sp + 1)) << 8);
        z80_regs.sp = (sp + 2) & 0xFFFF;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!line.empty()) on_line(line);
    result.finished = warm_boot;
    result.tstates = ticks;
    result.instructions = end_steps;
    return result;
}
