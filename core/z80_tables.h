// The core's dispatch and cost tables, one pair per opcode page. The debugger
// and the tests read them; nothing outside the core calls the routines.
#pragma once

#include <array>
#include <cstdint>

// An instruction routine: entered with the opcode fetched and charged, it
// reads its operands, does its work and returns to the dispatch loop.
using Z80Op = void (*)();
// An indexed bit operation (DD CB d op, FD CB d op), given the effective
// address IX+d or IY+d.
using Z80IndexedOp = void (*)(uint16_t address);

extern const std::array<Z80Op, 256> z80_op_table;   // unprefixed
extern const std::array<Z80Op, 256> z80_cb_table;   // CB xx
extern const std::array<Z80Op, 256> z80_dd_table;   // DD xx (IX)
extern const std::array<Z80Op, 256> z80_fd_table;   // FD xx (IY)
extern const std::array<Z80Op, 256> z80_ed_table;   // ED xx
extern const std::array<Z80IndexedOp, 256> z80_xcb_table;   // DD CB d xx and FD CB d xx

// T-states charged at dispatch for the byte after the page's prefix (for the
// main page, for the opcode itself). Taken branches, the part of an I/O
// instruction after its port access and block repeats are charged by the
// routine.
extern const uint8_t z80_op_cycles[256];
extern const uint8_t z80_cb_cycles[256];
extern const uint8_t z80_idx_cycles[256];   // shared by the DD and FD pages
extern const uint8_t z80_ed_cycles[256];
extern const uint8_t z80_xcb_cycles[256];

// Prefix dispatch: the table entries that move from one page to the next.
void z80_prefix_cb();
void z80_prefix_dd();
void z80_prefix_fd();
void z80_prefix_ed();
void z80_prefix_ddcb();
void z80_prefix_fdcb();
