// The Z80 disassembler: one instruction of emulated memory as one line of
// text, read through z80_peek so that it shows what the Z80 would fetch and
// changes nothing.
#pragma once

#include <cstddef>

// Room for the longest line, "FFFF  DD CB FF 80 LD   B,RES 0,(IX+FF)", and
// its terminating NUL.
constexpr size_t Z80_DISASM_LINE = 39;

// Writes the instruction at `addr` (taken modulo 0x10000) into `out`, which
// holds at least Z80_DISASM_LINE characters: the address as four hex digits
// and two blanks, the instruction's bytes as "%02X " padded to four bytes,
// then the mnemonic. Returns the address of the next instruction, modulo
// 0x10000.
int disassemble_z80(char *out, int addr);
