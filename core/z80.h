// The Z80 core's contract with the rest of the machine: the register file, the
// variables that start, stop and pace a run, the page maps every memory access
// goes through, and the three hooks the hardware implements.
#pragma once

#include <cstdint>

// Every field is a 32-bit word with the bits above its value zero. Two
// encodings are deliberate and relied on by the snapshot mapping and the
// register dump: A sits in the LOW byte of `af` (F in bits 8-15), and `r` is
// stored doubled (bits 1-7 = R bits 0-6, bit 8 = R bit 7, bit 0 always 0).
// The interrupt flip-flops hold 0 or 4, the value of F's P/V bit.
struct Z80Regs {
    uint32_t af, bc, de, hl, pc, sp;
    uint32_t af_alt, bc_alt, de_alt, hl_alt;
    uint32_t ix, iy;
    uint32_t i, r, im, iff1, iff2;
};

// While z80_execute runs, A, F, BC, DE, HL, PC and the low byte of R live in
// the core's working variables and these fields are stale; read or replace
// the record only between runs.
extern Z80Regs z80_regs;

// T-state balance. The core subtracts each cost as it charges it;
// video_update adds 4 per character while the balance is not positive.
extern int32_t z80_cycles;
extern uint8_t z80_int_request;   // 1 = maskable interrupt pending
extern uint32_t z80_ei_delay;     // instructions before an EI takes effect
extern uint8_t z80_halted;        // 1 while a HALT repeats
extern uint8_t z80_stop;          // 1 = end the run at the next boundary
extern uint32_t z80_breakpoint;   // 0xFFFFFFFF = none
extern uint8_t z80_single_step;   // 1 = stop after one instruction

constexpr uint32_t Z80_NO_BREAKPOINT = 0xFFFFFFFFu;

// One entry per 16 KB page: the base of the host block mapped there. A Z80
// address a is served by map[a >> 14][a & 0x3FFF], so no pointer ever leaves
// its block. The write map always designates RAM; the read map may designate
// a ROM image, in which case writes land in the RAM beneath.
extern uint8_t *read_page_map[4];
extern uint8_t *write_page_map[4];

// The one way to change a page-map entry (gate array, upper-ROM select,
// Multiface). `block` must be a 16 KB host block.
inline void z80_map_page(uint8_t *map[4], unsigned page, uint8_t *block) { map[page & 3] = block; }

inline uint8_t z80_read_byte(uint32_t a) { return read_page_map[(a >> 14) & 3][a & 0x3FFF]; }
inline void z80_write_byte(uint32_t a, uint8_t v) { write_page_map[(a >> 14) & 3][a & 0x3FFF] = v; }

// The state before the first run: every register zero, nothing pending,
// halted or stopping, no breakpoint and no single step. The page maps are
// the hardware's and stay as they are.
void z80_power_on();

// Runs until the stop flag, a breakpoint or a single step ends the run.
void z80_execute();

// The byte a Z80 read of `address` (taken modulo 0x10000) would see.
uint8_t z80_peek(int address);

// Hooks the hardware implements. video_update runs after every instruction,
// after every interrupt acceptance and inside every I/O instruction just
// before its port access; it returns at once while z80_cycles > 0, otherwise
// runs the hardware a character (4 T-states) at a time until the balance is
// zero or above. z80_port_in gets the A register so a device that drives
// nothing can hand it back.
void video_update();
void z80_port_out(uint32_t port, uint8_t value);
uint8_t z80_port_in(uint32_t port, uint8_t a);
