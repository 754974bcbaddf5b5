// What the core's own source files share: the working registers of a run,
// memory access through the page maps, and the flag rules. Not for use
// outside core/.
#pragma once

#include <array>
#include <cstdint>

#include "core/z80.h"
#include "core/z80_tables.h"

// The six most used registers live here while z80_execute runs, with the
// low byte of the doubled R, which counts at every opcode fetch; z80_regs
// holds them between runs. 16-bit fields make every PC, BC, DE and HL update
// wrap at 0x10000 by construction.
struct Z80Work {
    uint16_t pc, bc, de, hl;
    uint8_t a, f;
    uint8_t r;   // bits 0-7 of z80_regs.r; bit 8 (R's bit 7) stays there
};
extern Z80Work z80_work;

// Set by the DD and FD dispatch when the byte after the prefix is another
// DD or FD: the earlier prefix is then finished on its own (it only cost its
// 4 T-states and an R count), and the loop lets the hardware catch up and
// looks at the stop flag before it decodes the next prefix. This keeps a run
// of prefixes from starving the frame end and from nesting calls.
extern uint8_t z80_prefix_redundant;

// F register bits.
constexpr uint8_t FLAG_S = 0x80;
constexpr uint8_t FLAG_Z = 0x40;
constexpr uint8_t FLAG_H = 0x10;
constexpr uint8_t FLAG_PV = 0x04;
constexpr uint8_t FLAG_N = 0x02;
constexpr uint8_t FLAG_C = 0x01;
// The two undocumented bits: no operation produces them, the ones that
// change only some flags keep them.
constexpr uint8_t FLAG_53 = 0x28;

// S and Z of every byte value, and the same with P/V set for even parity.
// Bits 5 and 3 are never taken from the value.
constexpr std::array<uint8_t, 256> make_sz_table(bool parity) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        uint8_t f = (v & 0x80) ? FLAG_S : 0;
        if (v == 0) f |= FLAG_Z;
        if (parity) {
            int bits = 0;
            for (int b = 0; b < 8; ++b) bits += (v >> b) & 1;
            if ((bits & 1) == 0) f |= FLAG_PV;
        }
        t[v] = f;
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> sz_flags = make_sz_table(false);
inline constexpr std::array<uint8_t, 256> szp_flags = make_sz_table(true);

// ---- memory: every byte through the page entry of its own address ----

// The core's own addresses are 16-bit, so the page masks of z80.h fold away.
inline uint8_t mem_read(uint16_t a) { return z80_read_byte(a); }
inline void mem_write(uint16_t a, uint8_t v) { z80_write_byte(a, v); }
inline uint16_t mem_read16(uint16_t a) {
    uint8_t lo = mem_read(a);
    return static_cast<uint16_t>(lo | mem_read(static_cast<uint16_t>(a + 1)) << 8);
}
inline void mem_write16(uint16_t a, uint16_t v) {
    mem_write(a, static_cast<uint8_t>(v));
    mem_write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
}

// Operand bytes at PC, low byte first.
inline uint8_t fetch8() { return mem_read(z80_work.pc++); }
inline uint16_t fetch16() {
    uint8_t lo = fetch8();
    return static_cast<uint16_t>(lo | fetch8() << 8);
}
// A displacement byte at PC added to a 16-bit base.
inline uint16_t fetch_displaced(uint32_t base) {
    return static_cast<uint16_t>(base + static_cast<int8_t>(fetch8()));
}

inline void push16(uint16_t v) {
    z80_regs.sp = (z80_regs.sp - 2) & 0xFFFF;
    mem_write16(static_cast<uint16_t>(z80_regs.sp), v);
}
inline uint16_t pop16() {
    uint16_t v = mem_read16(static_cast<uint16_t>(z80_regs.sp));
    z80_regs.sp = (z80_regs.sp + 2) & 0xFFFF;
    return v;
}

// R is stored doubled: the 7-bit counter sits in bits 1-7 and counts by 2
// within the low byte, so bit 8 (R's bit 7) never changes by counting.
inline void count_r() { z80_work.r = static_cast<uint8_t>(z80_work.r + 2); }

// ---- 8-bit register operands, by the names the opcode fields use ----

inline uint8_t get_b() { return static_cast<uint8_t>(z80_work.bc >> 8); }
inline uint8_t get_c() { return static_cast<uint8_t>(z80_work.bc); }
inline uint8_t get_d() { return static_cast<uint8_t>(z80_work.de >> 8); }
inline uint8_t get_e() { return static_cast<uint8_t>(z80_work.de); }
inline uint8_t get_h() { return static_cast<uint8_t>(z80_work.hl >> 8); }
inline uint8_t get_l() { return static_cast<uint8_t>(z80_work.hl); }
inline uint8_t get_a() { return z80_work.a; }
inline uint8_t get_mhl() { return mem_read(z80_work.hl); }
inline void set_b(uint8_t v) { z80_work.bc = static_cast<uint16_t>((z80_work.bc & 0x00FF) | v << 8); }
inline void set_c(uint8_t v) { z80_work.bc = static_cast<uint16_t>((z80_work.bc & 0xFF00) | v); }
inline void set_d(uint8_t v) { z80_work.de = static_cast<uint16_t>((z80_work.de & 0x00FF) | v << 8); }
inline void set_e(uint8_t v) { z80_work.de = static_cast<uint16_t>((z80_work.de & 0xFF00) | v); }
inline void set_h(uint8_t v) { z80_work.hl = static_cast<uint16_t>((z80_work.hl & 0x00FF) | v << 8); }
inline void set_l(uint8_t v) { z80_work.hl = static_cast<uint16_t>((z80_work.hl & 0xFF00) | v); }
inline void set_a(uint8_t v) { z80_work.a = v; }
inline void set_mhl(uint8_t v) { mem_write(z80_work.hl, v); }

// ---- flag rules shared by every page ----

// Addition (ADD, ADC): H from bit 3, P/V on signed overflow, C from bit 7.
inline uint8_t alu_add(uint8_t a, uint8_t s, unsigned cin) {
    unsigned r = a + s + cin;
    z80_work.f = static_cast<uint8_t>(sz_flags[r & 0xFF] | ((a ^ s ^ r) & FLAG_H) |
                                      (((a ^ r) & (s ^ r) & 0x80) >> 5) | (r >> 8));
    return static_cast<uint8_t>(r);
}
// Subtraction (SUB, SBC, CP, NEG): H and C are the borrows out of bits 3
// and 7.
inline uint8_t alu_sub(uint8_t a, uint8_t s, unsigned cin) {
    unsigned r = a - s - cin;
    z80_work.f = static_cast<uint8_t>(sz_flags[r & 0xFF] | ((a ^ s ^ r) & FLAG_H) |
                                      (((a ^ s) & (a ^ r) & 0x80) >> 5) | FLAG_N | ((r >> 8) & 1));
    return static_cast<uint8_t>(r);
}
inline void alu_and(uint8_t s) {
    z80_work.a &= s;
    z80_work.f = szp_flags[z80_work.a] | FLAG_H;
}
inline void alu_xor(uint8_t s) {
    z80_work.a ^= s;
    z80_work.f = szp_flags[z80_work.a];
}
inline void alu_or(uint8_t s) {
    z80_work.a |= s;
    z80_work.f = szp_flags[z80_work.a];
}
// INC and DEC keep C.
inline uint8_t alu_inc(uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | sz_flags[r] | ((r & 0x0F) == 0 ? FLAG_H : 0) |
                                      (r == 0x80 ? FLAG_PV : 0));
    return r;
}
inline uint8_t alu_dec(uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | FLAG_N | sz_flags[r] |
                                      ((r & 0x0F) == 0x0F ? FLAG_H : 0) | (r == 0x7F ? FLAG_PV : 0));
    return r;
}
// ADD HL,rr and ADD IX/IY,rr: H from bit 11, C from bit 15; S, Z, P/V and
// bits 5 and 3 are kept.
inline uint16_t alu_add16(uint32_t x, uint32_t y) {
    uint32_t r = x + y;
    z80_work.f = static_cast<uint8_t>((z80_work.f & (FLAG_S | FLAG_Z | FLAG_PV | FLAG_53)) |
                                      (((x ^ y ^ r) >> 8) & FLAG_H) | (r >> 16));
    return static_cast<uint16_t>(r);
}

// The shifts and rotates of the CB page (also behind DD CB and FD CB): F is
// rebuilt whole from the result, C takes the bit shifted out.
inline uint8_t shift_result(unsigned r, unsigned carry) {
    uint8_t v = static_cast<uint8_t>(r);
    z80_work.f = static_cast<uint8_t>(szp_flags[v] | carry);
    return v;
}
inline uint8_t rot_rlc(uint8_t v) { return shift_result(v << 1 | v >> 7, v >> 7); }
inline uint8_t rot_rrc(uint8_t v) { return shift_result(v >> 1 | v << 7, v & 1); }
inline uint8_t rot_rl(uint8_t v) { return shift_result(v << 1 | (z80_work.f & FLAG_C), v >> 7); }
inline uint8_t rot_rr(uint8_t v) { return shift_result(v >> 1 | (z80_work.f & FLAG_C) << 7, v & 1); }
inline uint8_t rot_sla(uint8_t v) { return shift_result(v << 1, v >> 7); }
inline uint8_t rot_sra(uint8_t v) { return shift_result(v >> 1 | (v & 0x80), v & 1); }
inline uint8_t rot_sll(uint8_t v) { return shift_result(v << 1 | 1, v >> 7); }
inline uint8_t rot_srl(uint8_t v) { return shift_result(v >> 1, v & 1); }

// BIT b: the flags of an AND with the single-bit mask (H = 1), C kept.
inline void bit_test(unsigned b, uint8_t v) {
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | FLAG_H | szp_flags[v & (1u << b)]);
}

// Main-page routines that other pages reuse as they stand.
void op_nop();
void op_ld_mnn_hl();
void op_ld_hl_mnn();
