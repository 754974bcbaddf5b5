/*
 * Stands in for the hardware around the Z80 core, so that a test can run single instructions and
 * count their T-states. The core charges time by lowering z80_cycles; video_update pays it back in
 * units of 4 and adds the same amount to hooks::ticks, from which step and run_for work out a
 * cost. Port accesses are recorded and passed on to whatever functions a test has installed. All
 * of this state is global, so SetUp has to run before each independent case, also inside a loop.
 */
#include "tests/core/z80_fixture.h"

#include <cstring>

#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/multiface.h"

namespace hooks {
std::vector<PortAccess> ports;
std::function<uint8_t(uint32_t)> input;
std::function<void(uint32_t, uint8_t)> on_output;
std::function<void()> on_video;
int64_t ticks;
int64_t stop_at;
int video_calls;
// A catch-up adds the same amount to both terms and leaves the difference alone: ticks 100 with a
// balance of -8 is 108, and so is 108 with 0.
int64_t charged() { return ticks - z80_cycles; }
}  // namespace hooks

// The contract of the real video update: nothing while the balance is
// positive, otherwise one character (4 T-states) at a time until it is zero
// or above, so a balance of exactly 0 runs one character ahead.
void video_update() {
    // Counted before the early return, so calls that find a positive balance count too.
    ++hooks::video_calls;
    if (z80_cycles > 0) return;
    do {
        z80_cycles += 4;
        hooks::ticks += 4;
    } while (z80_cycles < 0);
    // Looked at after a catch-up, so the stop can come later than stop_at, and a negative stop_at
    // switches it off.
    if (hooks::stop_at >= 0 && hooks::ticks >= hooks::stop_at) z80_stop = 1;
    if (hooks::on_video) hooks::on_video();
}

void z80_port_out(uint32_t port, uint8_t value) {
    // Recorded before the hook runs, so the entry shows the time and balance at the access itself.
    hooks::ports.push_back({true, port, value, 0, hooks::charged(), z80_cycles});
    if (hooks::on_output) hooks::on_output(port, value);
}

uint8_t z80_port_in(uint32_t port, uint8_t a) {
    uint8_t v = hooks::input ? hooks::input(port) : 0xFF;
    hooks::ports.push_back({false, port, v, a, hooks::charged(), z80_cycles});
    return v;
}

uint8_t Z80Test::ram[4][0x4000];
uint8_t Z80Test::rom[0x4000];

void Z80Test::SetUp() {
    std::memset(ram, 0, sizeof ram);
    // Filled again each time, so a stray write into the ROM array cannot reach the next case.
    for (unsigned o = 0; o < 0x4000; ++o) rom[o] = rom_byte(static_cast<uint16_t>(o));
    for (unsigned p = 0; p < 4; ++p) {
        z80_map_page(read_page_map, p, ram[p]);
        z80_map_page(write_page_map, p, ram[p]);
    }
    z80_power_on();
    // Tests rely on this value: the first push lands at 0xEFFF and 0xEFFE.
    z80_regs.sp = 0xF000;
    fdc_overrun_timer = 0;
    fdc_flags = 0;
    ga_line_count = 0;
    multiface_enabled = 0;
    multiface_state = 0;
    hooks::ports.clear();
    hooks::input = nullptr;
    hooks::on_output = nullptr;
    hooks::on_video = nullptr;
    hooks::ticks = 0;
    hooks::stop_at = -1;
    hooks::video_calls = 0;
}

void Z80Test::TearDown() {
    hooks::input = nullptr;
    hooks::on_output = nullptr;
    hooks::on_video = nullptr;
}

void Z80Test::poke(uint16_t a, std::initializer_list<uint8_t> bytes) {
    // The 16-bit address wraps from 0xFFFF to 0x0000.
    for (uint8_t b : bytes) ram_at(a++) = b;
}

// Changes the read map alone, so writes still reach ram[page].
void Z80Test::map_rom(unsigned page) { z80_map_page(read_page_map, page, rom); }
void Z80Test::unmap_rom(unsigned page) { z80_map_page(read_page_map, page, ram[page]); }

void Z80Test::load(uint16_t pc, std::initializer_list<uint8_t> bytes) {
    poke(pc, bytes);
    z80_regs.pc = pc;
}

uint8_t Z80Test::reg8(int r) {
    switch (r) {
    case 0: return static_cast<uint8_t>(z80_regs.bc >> 8);
    case 1: return static_cast<uint8_t>(z80_regs.bc);
    case 2: return static_cast<uint8_t>(z80_regs.de >> 8);
    case 3: return static_cast<uint8_t>(z80_regs.de);
    case 4: return static_cast<uint8_t>(z80_regs.hl >> 8);
    case 5: return static_cast<uint8_t>(z80_regs.hl);
    case 6: return ram_at(static_cast<uint16_t>(z80_regs.hl));
    default: return a();
    }
}

void Z80Test::set_reg8(int r, uint8_t v) {
    switch (r) {
    case 0: z80_regs.bc = (z80_regs.bc & 0x00FF) | v << 8; break;
    case 1: z80_regs.bc = (z80_regs.bc & 0xFF00) | v; break;
    case 2: z80_regs.de = (z80_regs.de & 0x00FF) | v << 8; break;
    case 3: z80_regs.de = (z80_regs.de & 0xFF00) | v; break;
    case 4: z80_regs.hl = (z80_regs.hl & 0x00FF) | v << 8; break;
    case 5: z80_regs.hl = (z80_regs.hl & 0xFF00) | v; break;
    case 6: ram_at(static_cast<uint16_t>(z80_regs.hl)) = v; break;
    default: set_af(v, f()); break;
    }
}

int64_t Z80Test::elapsed() { return hooks::charged(); }

int Z80Test::step() {
    int64_t before = elapsed();
    z80_breakpoint = Z80_NO_BREAKPOINT;
    z80_single_step = 1;
    z80_execute();
    EXPECT_EQ(z80_single_step, 0) << "the step did not end at the breakpoint";
    // Leaves no breakpoint behind that could end a later run_for early.
    z80_breakpoint = Z80_NO_BREAKPOINT;
    return static_cast<int>(elapsed() - before);
}

int64_t Z80Test::run_for(int64_t tstates) {
    int64_t before = elapsed();
    // Counted from ticks, and the instruction under way is finished, so the result can exceed
    // tstates: 12 for LD BC,nn when 4 were asked for.
    hooks::stop_at = hooks::ticks + tstates;
    z80_execute();
    // Disarmed, or the catch-ups of later steps would keep raising z80_stop.
    hooks::stop_at = -1;
    return elapsed() - before;
}
