// One headless machine for every core test: four RAM blocks and a ROM block
// behind the real page maps, hook stubs that keep video_update's contract,
// port spies, and a one-instruction step through z80_single_step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/z80.h"

struct PortAccess {
    bool out;
    uint32_t port;
    uint8_t value;     // the byte written, or the byte the spy returned
    uint8_t a;         // the A handed to z80_port_in
    int64_t at;        // T-states charged since the fixture started
    int32_t balance;   // z80_cycles at the access: >= 0 once the hardware caught up
};

class Z80Test : public ::testing::Test {
protected:
    static uint8_t ram[4][0x4000];
    static uint8_t rom[0x4000];   // byte at offset o holds o * 7 + 1

    void SetUp() override;
    void TearDown() override;

    // Writes bytes into the RAM beneath address `a` onwards (wrapping).
    static void poke(uint16_t a, std::initializer_list<uint8_t> bytes);
    static uint8_t &ram_at(uint16_t a) { return ram[a >> 14][a & 0x3FFF]; }
    static uint8_t rom_byte(uint16_t offset) { return static_cast<uint8_t>((offset & 0x3FFF) * 7 + 1); }
    static void map_rom(unsigned page);     // ROM for reading at `page`
    static void unmap_rom(unsigned page);   // RAM again

    // Loads `bytes` at `pc` and points PC there.
    static void load(uint16_t pc, std::initializer_list<uint8_t> bytes);
    // Runs exactly one instruction (plus an interrupt accepted after it) and
    // returns the T-states it charged.
    static int step();
    // Runs until `tstates` have been charged in all, then the stub raises
    // the stop flag; returns the T-states charged by this run.
    static int64_t run_for(int64_t tstates);

    // T-states charged so far: what video_update has caught up with, less
    // the balance it has still to catch up.
    static int64_t elapsed();

    // The 8-bit operand an opcode's register field r names: B, C, D, E, H, L,
    // (HL) as the RAM beneath HL, A.
    static uint8_t reg8(int r);
    static void set_reg8(int r, uint8_t v);

    static uint8_t a() { return static_cast<uint8_t>(z80_regs.af); }
    static uint8_t f() { return static_cast<uint8_t>(z80_regs.af >> 8); }
    static void set_af(uint8_t a, uint8_t f) { z80_regs.af = static_cast<uint32_t>(a | f << 8); }
};

// The hooks' recordings and knobs, reset by SetUp.
namespace hooks {
extern std::vector<PortAccess> ports;
extern std::function<uint8_t(uint32_t port)> input;   // what an IN reads; default 0xFF
extern std::function<void(uint32_t port, uint8_t value)> on_output;
extern std::function<void()> on_video;                 // after each catch-up
extern int64_t ticks;                                  // T-states caught up
extern int64_t stop_at;                                // raise z80_stop once ticks reach it; -1 never
extern int video_calls;
int64_t charged();   // T-states caught up, less the balance still to catch up
}  // namespace hooks
