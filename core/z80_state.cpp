/*
 * Holds the Z80's shared state, with a power-on reset that leaves the page maps and z80_work as
 * they were.
 */
#include "core/z80.h"
#include "core/z80_internal.h"

Z80Regs z80_regs;

int32_t z80_cycles;
uint8_t z80_int_request;
uint32_t z80_ei_delay;
uint8_t z80_halted;
uint8_t z80_stop;
uint32_t z80_breakpoint = Z80_NO_BREAKPOINT;
uint8_t z80_single_step;

uint8_t *read_page_map[4];
uint8_t *write_page_map[4];

Z80Work z80_work;
uint8_t z80_prefix_redundant;

void z80_power_on() {
    z80_regs = Z80Regs{};
    z80_cycles = 0;
    z80_int_request = 0;
    z80_ei_delay = 0;
    z80_halted = 0;
    z80_stop = 0;
    z80_breakpoint = Z80_NO_BREAKPOINT;
    z80_single_step = 0;
}

// The mask wraps: 0x10000 reads 0x0000 and -1 reads 0xFFFF.
uint8_t z80_peek(int address) { return z80_read_byte(static_cast<uint32_t>(address) & 0xFFFF); }
