// The unprefixed page, and the DD and FD pages built over it.
#include "core/z80.h"
#include "core/z80_internal.h"

// clang-format off
const uint8_t z80_op_cycles[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4, 12,  8,  8,  4,  4,  8,  4,  4, 12,  8,  8,  4,  4,  8,  4,  // 0x
    12, 12,  8,  8,  4,  4,  8,  4, 12, 12,  8,  8,  4,  4,  8,  4,  // 1x
     8, 12, 20,  8,  4,  4,  8,  4,  8, 12, 20,  8,  4,  4,  8,  4,  // 2x
     8, 12, 16,  8, 12, 12, 12,  4,  8, 12, 16,  8,  4,  4,  8,  4,  // 3x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 4x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 5x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 6x
     8,  8,  8,  8,  8,  8,  4,  8,  4,  4,  4,  4,  4,  4,  8,  4,  // 7x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 8x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 9x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // Ax
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // Bx
     8, 12, 12, 12, 12, 16,  8, 16,  8, 12, 12,  4, 12, 20,  8, 16,  // Cx
     8, 12, 12,  4, 12, 16,  8, 16,  8,  4, 12,  4, 12,  4,  8, 16,  // Dx
     8, 12, 12, 24, 12, 16,  8, 16,  8,  4, 12,  4, 12,  4,  8, 16,  // Ex
     8, 12, 12,  4, 12, 16,  8, 16,  8,  8, 12,  4, 12,  4,  8, 16,  // Fx
};

// As z80_op_cycles but for the 25 indexed memory forms, which read a
// displacement.
const uint8_t z80_idx_cycles[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4, 12,  8,  8,  4,  4,  8,  4,  4, 12,  8,  8,  4,  4,  8,  4,  // 0x
    12, 12,  8,  8,  4,  4,  8,  4, 12, 12,  8,  8,  4,  4,  8,  4,  // 1x
     8, 12, 20,  8,  4,  4,  8,  4,  8, 12, 20,  8,  4,  4,  8,  4,  // 2x
     8, 12, 16,  8, 20, 20, 20,  4,  8, 12, 16,  8,  4,  4,  8,  4,  // 3x
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // 4x
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // 5x
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // 6x
    16, 16, 16, 16, 16, 16,  4, 16,  4,  4,  4,  4,  4,  4, 16,  4,  // 7x
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // 8x
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // 9x
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // Ax
     4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,  4, 16,  4,  // Bx
     8, 12, 12, 12, 12, 16,  8, 16,  8, 12, 12,  4, 12, 20,  8, 16,  // Cx
     8, 12, 12,  4, 12, 16,  8, 16,  8,  4, 12,  4, 12,  4,  8, 16,  // Dx
     8, 12, 12, 24, 12, 16,  8, 16,  8,  4, 12,  4, 12,  4,  8, 16,  // Ex
     8, 12, 12,  4, 12, 16,  8, 16,  8,  8, 12,  4, 12,  4,  8, 16,  // Fx
};
// clang-format on

namespace {

// ---- conditions ----
inline bool cond_nz() { return !(z80_work.f & FLAG_Z); }
// The mask gives 0 or 0x40 and the bool return turns either into false or true, so a flag in a
// high bit is not lost. The suffix of each name here is the token that BRANCHES and JR_CC paste
// after cond_, so renaming one breaks the macros.
inline bool cond_z() { return z80_work.f & FLAG_Z; }
inline bool cond_nc() { return !(z80_work.f & FLAG_C); }
inline bool cond_c() { return z80_work.f & FLAG_C; }
inline bool cond_po() { return !(z80_work.f & FLAG_PV); }
inline bool cond_pe() { return z80_work.f & FLAG_PV; }
inline bool cond_p() { return !(z80_work.f & FLAG_S); }
inline bool cond_m() { return z80_work.f & FLAG_S; }

// The displacement is signed and counts from the byte after it, so callers fetch it first. JR at
// 0x8000 with d = 0xFE has PC at 0x8002 here, and adding -2 lands on 0x8000 again. The cast wraps
// a jump across either end of memory.
inline void jump_relative(uint8_t d) { z80_work.pc = static_cast<uint16_t>(z80_work.pc + static_cast<int8_t>(d)); }

// ---- 8-bit loads ----
#define LD_R_R(dst, src) \
    void op_ld_##dst##_##src() { set_##dst(get_##src()); }
// One destination with all eight sources. The mhl source reads memory at HL through get_mhl, so LD
// r,(HL) needs no code of its own.
#define LD_R_ALL(dst) \
    LD_R_R(dst, b) LD_R_R(dst, c) LD_R_R(dst, d) LD_R_R(dst, e) \
    LD_R_R(dst, h) LD_R_R(dst, l) LD_R_R(dst, mhl) LD_R_R(dst, a)
// mhl is not passed to LD_R_ALL, because that would also define a (HL),(HL) form; its slot in the
// opcode map, 0x76, is HALT.
LD_R_ALL(b) LD_R_ALL(c) LD_R_ALL(d) LD_R_ALL(e) LD_R_ALL(h) LD_R_ALL(l) LD_R_ALL(a)
LD_R_R(mhl, b) LD_R_R(mhl, c) LD_R_R(mhl, d) LD_R_R(mhl, e) LD_R_R(mhl, h) LD_R_R(mhl, l) LD_R_R(mhl, a)

#define LD_R_N(r) \
    void op_ld_##r##_n() { set_##r(fetch8()); }
LD_R_N(b) LD_R_N(c) LD_R_N(d) LD_R_N(e) LD_R_N(h) LD_R_N(l) LD_R_N(mhl) LD_R_N(a)

void op_ld_a_mbc() { z80_work.a = mem_read(z80_work.bc); }
void op_ld_a_mde() { z80_work.a = mem_read(z80_work.de); }
void op_ld_mbc_a() { mem_write(z80_work.bc, z80_work.a); }
void op_ld_mde_a() { mem_write(z80_work.de, z80_work.a); }
// fetch16 has moved PC past both address bytes by the time the read happens, so nothing else has
// to skip the operand.
void op_ld_a_mnn() { z80_work.a = mem_read(fetch16()); }
void op_ld_mnn_a() { mem_write(fetch16(), z80_work.a); }

// ---- 16-bit loads ----
void op_ld_bc_nn() { z80_work.bc = fetch16(); }
void op_ld_de_nn() { z80_work.de = fetch16(); }
void op_ld_hl_nn() { z80_work.hl = fetch16(); }
// SP has no copy in z80_work; it is read and written in z80_regs even during a run.
void op_ld_sp_nn() { z80_regs.sp = fetch16(); }
void op_ld_sp_hl() { z80_regs.sp = z80_work.hl; }

// ---- stack and exchanges ----
void op_push_bc() { push16(z80_work.bc); }
void op_push_de() { push16(z80_work.de); }
void op_push_hl() { push16(z80_work.hl); }
// On the stack A is the high byte and F the low one, the reverse of z80_regs.af. With A = 0x12 and
// F = 0x44 this pushes 0x1244, while store_working_registers would write 0x4412.
void op_push_af() { push16(static_cast<uint16_t>(z80_work.a << 8 | z80_work.f)); }
void op_pop_bc() { z80_work.bc = pop16(); }
void op_pop_de() { z80_work.de = pop16(); }
void op_pop_hl() { z80_work.hl = pop16(); }
// All eight bits of F come from the stack, bits 5 and 3 included, so this can set bits that the
// arithmetic helpers do not produce.
void op_pop_af() {
    uint16_t v = pop16();
    z80_work.f = static_cast<uint8_t>(v);
    z80_work.a = static_cast<uint8_t>(v >> 8);
}

// af_alt has the layout of z80_regs.af, A in the low byte and F in the high byte, so this packing
// must match load_working_registers and not the stack order of PUSH AF.
void op_ex_af_af_alt() {
    uint32_t alt = z80_regs.af_alt;
    z80_regs.af_alt = static_cast<uint32_t>(z80_work.a | z80_work.f << 8);
    z80_work.a = static_cast<uint8_t>(alt);
    z80_work.f = static_cast<uint8_t>(alt >> 8);
}
// Swaps the working pairs in z80_work with the alternates, which stay in z80_regs. AF and the
// index registers are left alone.
void op_exx() {
    uint32_t t = z80_regs.bc_alt;
    z80_regs.bc_alt = z80_work.bc;
    z80_work.bc = static_cast<uint16_t>(t);
    t = z80_regs.de_alt;
    z80_regs.de_alt = z80_work.de;
    z80_work.de = static_cast<uint16_t>(t);
    t = z80_regs.hl_alt;
    z80_regs.hl_alt = z80_work.hl;
    z80_work.hl = static_cast<uint16_t>(t);
}
void op_ex_de_hl() {
    uint16_t t = z80_work.de;
    z80_work.de = z80_work.hl;
    z80_work.hl = t;
}
// The old word is read before HL is written over it, and SP does not move. With SP at 0xFFFF the
// high byte is at 0x0000, as both helpers wrap the second address.
void op_ex_msp_hl() {
    uint16_t sp = static_cast<uint16_t>(z80_regs.sp);
    uint16_t v = mem_read16(sp);
    mem_write16(sp, z80_work.hl);
    z80_work.hl = v;
}

// ---- jumps, calls, returns ----
void op_jp_nn() { z80_work.pc = fetch16(); }
// Despite the mhl in the name, no memory is read: HL itself becomes PC.
void op_jp_mhl() { z80_work.pc = z80_work.hl; }
void op_jr() { jump_relative(fetch8()); }
// B is decremented without alu_dec, so no flag changes. Starting from B = 0 it wraps to 255 and
// jumps, which makes a loop of 256 passes.
void op_djnz() {
    // Fetched whether or not the jump is taken, because PC has to pass the displacement in both
    // cases.
    uint8_t d = fetch8();
    uint8_t b = static_cast<uint8_t>(get_b() - 1);
    set_b(b);
    if (b != 0) {
        jump_relative(d);
        // The table charges 12 T-states for opcode 0x10, the cost of falling through; a taken jump
        // comes to 16.
        z80_cycles -= 4;
    }
}
void op_call_nn() {
    // The operand is fetched before the push so that the return address is the next instruction: a
    // CALL at 0x4000 pushes 0x4003.
    uint16_t target = fetch16();
    push16(z80_work.pc);
    z80_work.pc = target;
}
void op_ret() { z80_work.pc = pop16(); }

// z80_op_cycles holds the cost of the untaken form and the taken path adds 8: a call costs 12 or
// 20, a return 8 or 16. A conditional jump costs 12 either way and so adds nothing. The target is
// fetched before the test, since an untaken jump or call must still step over its two operand
// bytes.
#define BRANCHES(cc) \
    void op_jp_##cc##_nn() { \
        uint16_t target = fetch16(); \
        if (cond_##cc()) z80_work.pc = target; \
    } \
    void op_call_##cc##_nn() { \
        uint16_t target = fetch16(); \
        if (cond_##cc()) { \
            push16(z80_work.pc); \
            z80_work.pc = target; \
            z80_cycles -= 8; \
        } \
    } \
    void op_ret_##cc() { \
        if (cond_##cc()) { \
            z80_work.pc = pop16(); \
            z80_cycles -= 8; \
        } \
    }
// The eight conditions in opcode order, two for each of Z, C, P/V and S, with the flag-clear form
// first.
BRANCHES(nz) BRANCHES(z) BRANCHES(nc) BRANCHES(c) BRANCHES(po) BRANCHES(pe) BRANCHES(p) BRANCHES(m)

#define JR_CC(cc) \
    void op_jr_##cc() { \
        uint8_t d = fetch8(); \
        if (cond_##cc()) { \
            jump_relative(d); \
            z80_cycles -= 4; \
        } \
    }
JR_CC(nz) JR_CC(z) JR_CC(nc) JR_CC(c)

#define RST(p) \
    void op_rst_##p() { \
        push16(z80_work.pc); \
        z80_work.pc = 0x##p; \
    }
RST(00) RST(08) RST(10) RST(18) RST(20) RST(28) RST(30) RST(38)

// ---- ports: the hardware catches up with the first 4 T-states before the
// access, the other 8 fall after it ----
void op_out_n_a() {
    // The loop has already taken this opcode's 4 T-states from z80_cycles, so this call lets the
    // hardware see them before the port changes.
    video_update();
    uint8_t n = fetch8();
    // A forms the upper half of the port address as well as the data: with A = 0x7F and n = 0x10
    // the port is 0x7F10 and the value 0x7F.
    z80_port_out(static_cast<uint32_t>(z80_work.a << 8 | n), z80_work.a);
    // The tables list 4 for 0xD3 and 0xDB, so with these 8 the instruction costs 12. Raising the
    // table entry would count the time twice and move the port access.
    z80_cycles -= 8;
}
void op_in_a_n() {
    video_update();
    uint8_t n = fetch8();
    // A supplies the upper address half before it is replaced by the result. F is untouched, as no
    // flag helper runs.
    z80_work.a = z80_port_in(static_cast<uint32_t>(z80_work.a << 8 | n), z80_work.a);
    z80_cycles -= 8;
}

// ---- HALT, EI, DI ----
// HALT runs again at every fetch until an interrupt moves PC past it.
void op_halt() {
    // z80_accept_interrupt tests this flag to step PC over the HALT before pushing it, so the flag
    // and the decrement below belong together.
    z80_halted = 1;
    // Puts PC back on the HALT opcode. The loop then fetches it again, so each pass costs 4
    // T-states and counts R while the hardware keeps running.
    --z80_work.pc;
}
// Enables interrupts at the end of the instruction after this one.
void op_ei() { z80_ei_delay = 2; }
void op_di() {
    z80_regs.iff1 = 0;
    z80_regs.iff2 = 0;
    // Without this, EI followed by DI would leave the delay at 1, and the end step of DI would
    // switch interrupts on again.
    z80_ei_delay = 0;
}

// ---- 8-bit arithmetic and logic ----
#define ALU_ALL(r) \
    void op_add_a_##r() { z80_work.a = alu_add(z80_work.a, get_##r(), 0); } \
    void op_adc_a_##r() { z80_work.a = alu_add(z80_work.a, get_##r(), z80_work.f & FLAG_C); } \
    void op_sub_##r() { z80_work.a = alu_sub(z80_work.a, get_##r(), 0); } \
    void op_sbc_a_##r() { z80_work.a = alu_sub(z80_work.a, get_##r(), z80_work.f & FLAG_C); } \
    void op_and_##r() { alu_and(get_##r()); } \
    void op_xor_##r() { alu_xor(get_##r()); } \
    void op_or_##r() { alu_or(get_##r()); } \
    void op_cp_##r() { alu_sub(z80_work.a, get_##r(), 0); }
// Lets ALU_ALL treat the immediate byte as one more register. Each call moves PC, so an operation
// must call it exactly once.
inline uint8_t get_n() { return fetch8(); }
// The CP forms drop the result of alu_sub and keep its flags. The carry forms pass C as an
// argument, so it is read before the helper rewrites F.
ALU_ALL(b) ALU_ALL(c) ALU_ALL(d) ALU_ALL(e) ALU_ALL(h) ALU_ALL(l) ALU_ALL(mhl) ALU_ALL(a) ALU_ALL(n)

#define INC_DEC(r) \
    void op_inc_##r() { set_##r(alu_inc(get_##r())); } \
    void op_dec_##r() { set_##r(alu_dec(get_##r())); }
INC_DEC(b) INC_DEC(c) INC_DEC(d) INC_DEC(e) INC_DEC(h) INC_DEC(l) INC_DEC(a)
// Read through the read map, written back through the write map.
void op_inc_mhl() {
    // The address is held for both accesses. Incrementing 0xFF writes 0x00 and sets Z and H, but
    // leaves C as it was.
    uint16_t a = z80_work.hl;
    mem_write(a, alu_inc(mem_read(a)));
}
void op_dec_mhl() {
    uint16_t a = z80_work.hl;
    mem_write(a, alu_dec(mem_read(a)));
}

// The 16-bit steps change no flags, so a loop counting in BC needs its own test for zero. The
// uint16_t fields wrap 0xFFFF to 0 without a mask.
void op_inc_bc() { ++z80_work.bc; }
void op_inc_de() { ++z80_work.de; }
void op_inc_hl() { ++z80_work.hl; }
// The mask gives SP in z80_regs the wrap that the pairs get from their type.
void op_inc_sp() { z80_regs.sp = (z80_regs.sp + 1) & 0xFFFF; }
void op_dec_bc() { --z80_work.bc; }
void op_dec_de() { --z80_work.de; }
void op_dec_hl() { --z80_work.hl; }
void op_dec_sp() { z80_regs.sp = (z80_regs.sp - 1) & 0xFFFF; }

void op_add_hl_bc() { z80_work.hl = alu_add16(z80_work.hl, z80_work.bc); }
void op_add_hl_de() { z80_work.hl = alu_add16(z80_work.hl, z80_work.de); }
// HL = 0x8800 doubles to 0x11000: HL becomes 0x1000, H is set by the carry out of bit 11 and C by
// the one out of bit 15.
void op_add_hl_hl() { z80_work.hl = alu_add16(z80_work.hl, z80_work.hl); }
void op_add_hl_sp() { z80_work.hl = alu_add16(z80_work.hl, z80_regs.sp); }

// ---- accumulator rotates: C and H, N change; S, Z, P/V, bits 5, 3 stay ----
constexpr uint8_t KEEP_SZP53 = FLAG_S | FLAG_Z | FLAG_PV | FLAG_53;
// Bit 7 goes both to bit 0 and to C: A = 0x81 becomes 0x03 with C set. The mask drops H and N,
// which therefore end up clear, and the old C.
void op_rlca() {
    uint8_t a = z80_work.a;
    z80_work.a = static_cast<uint8_t>(a << 1 | a >> 7);
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZP53) | a >> 7);
}
// Bit 0 goes both to bit 7 and to C: A = 0x01 becomes 0x80 with C set.
void op_rrca() {
    uint8_t a = z80_work.a;
    z80_work.a = static_cast<uint8_t>(a >> 1 | a << 7);
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZP53) | (a & 1));
}
// A nine-bit rotation through C. A = 0x80 with C clear gives A = 0 and C set, yet Z keeps its old
// value, unlike the CB page's rot_rl.
void op_rla() {
    uint8_t a = z80_work.a;
    // Must come before F is rebuilt, because it needs the old carry.
    z80_work.a = static_cast<uint8_t>(a << 1 | (z80_work.f & FLAG_C));
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZP53) | a >> 7);
}
void op_rra() {
    uint8_t a = z80_work.a;
    // FLAG_C is bit 0, so shifting it by 7 puts the old carry in bit 7: A = 0x01 with C set
    // becomes 0x80, and C stays set.
    z80_work.a = static_cast<uint8_t>(a >> 1 | (z80_work.f & FLAG_C) << 7);
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZP53) | (a & 1));
}

// ---- flag instructions ----
void op_cpl() {
    z80_work.a = static_cast<uint8_t>(~z80_work.a);
    z80_work.f |= FLAG_H | FLAG_N;
}
void op_scf() { z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZP53) | FLAG_C); }
void op_ccf() {
    uint8_t c = z80_work.f & FLAG_C;
    // Shifting by 4 moves the old carry from bit 0 to the place of H, and the XOR inverts C. With
    // C set the result has H set and C clear; with C clear, the reverse.
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZP53) | c << 4 | (c ^ FLAG_C));
}

// This machine's DAA: A is the decimal correction of the last addition or
// subtraction; H reports whether the low digit was corrected, and after a
// subtraction C is also set when a correction of the low digit borrows.
void op_daa() {
    // Every test below uses A and F as they were on entry, because z80_work.a changes between the
    // two corrections.
    uint8_t a = z80_work.a;
    uint8_t f = z80_work.f;
    // 0x15 + 0x27 gives 0x3C; its low digit is above 9, so 6 is added to make 0x42.
    bool low = (a & 0x0F) > 9 || (f & FLAG_H);
    // Compared with 0x99 and not with the high digit alone, so that 0x9A counts as high: adding 6
    // and then 0x60 gives 0x00 with C set.
    bool high = a > 0x99 || (f & FLAG_C);
    uint8_t h = 0, c;
    if (!(f & FLAG_N)) {
        if (low) {
            z80_work.a = static_cast<uint8_t>(z80_work.a + 6);
            h = FLAG_H;
        }
        // Starting from 0 loses no incoming carry: C set on entry makes `high` true, which sets it
        // again below.
        c = 0;
        if (high) {
            z80_work.a = static_cast<uint8_t>(z80_work.a + 0x60);
            c = FLAG_C;
        }
    } else {
        c = f & FLAG_C;
        if (low) {
            z80_work.a = static_cast<uint8_t>(z80_work.a - 6);
            h = FLAG_H;
            // A = 0x05 with H and N set and C clear becomes 0xFF with C set. The correction by
            // 0x60 is not applied in that case, since `high` was decided from the original A.
            if (a < 6) c = FLAG_C;
        }
        // 0x00 - 0x01 leaves 0xFF with H and C set; taking off 6 and 0x60 gives 0x99 with C set,
        // the decimal result with its borrow.
        if (high) {
            z80_work.a = static_cast<uint8_t>(z80_work.a - 0x60);
            c = FLAG_C;
        }
    }
    // P/V is the parity of the corrected A, not an overflow. N is kept, so the direction of the
    // last operation stays readable.
    z80_work.f = static_cast<uint8_t>(szp_flags[z80_work.a] | h | (f & FLAG_N) | c);
}

}  // namespace

// These three stand outside the unnamed namespace because z80_internal.h declares them for use by
// other source files.
void op_nop() {}
void op_ld_mnn_hl() { mem_write16(fetch16(), z80_work.hl); }
void op_ld_hl_mnn() { z80_work.hl = mem_read16(fetch16()); }

// clang-format off
#define LD_ROW(dst) \
    op_ld_##dst##_b, op_ld_##dst##_c, op_ld_##dst##_d, op_ld_##dst##_e, \
    op_ld_##dst##_h, op_ld_##dst##_l, op_ld_##dst##_mhl, op_ld_##dst##_a
// Sixteen entries, two operations of eight operands each. The operands follow the low three opcode
// bits, B C D E H L (HL) A, and the order must not change: 0x86 is entry 6 of its row,
// op_add_a_mhl.
#define ALU_ROW(op1, op2) \
    op_##op1##_b, op_##op1##_c, op_##op1##_d, op_##op1##_e, op_##op1##_h, op_##op1##_l, op_##op1##_mhl, op_##op1##_a, \
    op_##op2##_b, op_##op2##_c, op_##op2##_d, op_##op2##_e, op_##op2##_h, op_##op2##_l, op_##op2##_mhl, op_##op2##_a

// The position of an entry is its opcode, so one lost or added name shifts everything after it. A
// list that is too short still compiles and leaves null pointers at the end, which the loop would
// call. The prefixes are ordinary entries whose routines fetch and dispatch the next byte. It is
// constexpr so that make_index_page can copy it at compile time.
constexpr std::array<Z80Op, 256> z80_op_table = {
    // 0x
    op_nop, op_ld_bc_nn, op_ld_mbc_a, op_inc_bc, op_inc_b, op_dec_b, op_ld_b_n, op_rlca,
    op_ex_af_af_alt, op_add_hl_bc, op_ld_a_mbc, op_dec_bc, op_inc_c, op_dec_c, op_ld_c_n, op_rrca,
    // 1x
    op_djnz, op_ld_de_nn, op_ld_mde_a, op_inc_de, op_inc_d, op_dec_d, op_ld_d_n, op_rla,
    op_jr, op_add_hl_de, op_ld_a_mde, op_dec_de, op_inc_e, op_dec_e, op_ld_e_n, op_rra,
    // 2x
    op_jr_nz, op_ld_hl_nn, op_ld_mnn_hl, op_inc_hl, op_inc_h, op_dec_h, op_ld_h_n, op_daa,
    op_jr_z, op_add_hl_hl, op_ld_hl_mnn, op_dec_hl, op_inc_l, op_dec_l, op_ld_l_n, op_cpl,
    // 3x
    op_jr_nc, op_ld_sp_nn, op_ld_mnn_a, op_inc_sp, op_inc_mhl, op_dec_mhl, op_ld_mhl_n, op_scf,
    op_jr_c, op_add_hl_sp, op_ld_a_mnn, op_dec_sp, op_inc_a, op_dec_a, op_ld_a_n, op_ccf,
    // 4x-7x
    LD_ROW(b), LD_ROW(c), LD_ROW(d), LD_ROW(e), LD_ROW(h), LD_ROW(l),
    op_ld_mhl_b, op_ld_mhl_c, op_ld_mhl_d, op_ld_mhl_e, op_ld_mhl_h, op_ld_mhl_l, op_halt, op_ld_mhl_a,
    LD_ROW(a),
    // 8x-Bx
    ALU_ROW(add_a, adc_a), ALU_ROW(sub, sbc_a), ALU_ROW(and, xor), ALU_ROW(or, cp),
    // Cx
    op_ret_nz, op_pop_bc, op_jp_nz_nn, op_jp_nn, op_call_nz_nn, op_push_bc, op_add_a_n, op_rst_00,
    op_ret_z, op_ret, op_jp_z_nn, z80_prefix_cb, op_call_z_nn, op_call_nn, op_adc_a_n, op_rst_08,
    // Dx
    op_ret_nc, op_pop_de, op_jp_nc_nn, op_out_n_a, op_call_nc_nn, op_push_de, op_sub_n, op_rst_10,
    op_ret_c, op_exx, op_jp_c_nn, op_in_a_n, op_call_c_nn, z80_prefix_dd, op_sbc_a_n, op_rst_18,
    // Ex
    op_ret_po, op_pop_hl, op_jp_po_nn, op_ex_msp_hl, op_call_po_nn, op_push_hl, op_and_n, op_rst_20,
    op_ret_pe, op_jp_mhl, op_jp_pe_nn, op_ex_de_hl, op_call_pe_nn, z80_prefix_ed, op_xor_n, op_rst_28,
    // Fx
    op_ret_p, op_pop_af, op_jp_p_nn, op_di, op_call_p_nn, op_push_af, op_or_n, op_rst_30,
    op_ret_m, op_ld_sp_hl, op_jp_m_nn, op_ei, op_call_m_nn, z80_prefix_fd, op_cp_n, op_rst_38,
};
// clang-format on

// ---- the DD and FD pages: one definition per family, instantiated once
// with IX and once with IY ----

namespace {

using IndexReg = uint32_t Z80Regs::*;

// IX and IY are not among the working registers, so these accessors go to z80_regs through a
// member pointer fixed at compile time.
template <IndexReg X> uint8_t get_xh() { return static_cast<uint8_t>(z80_regs.*X >> 8); }
template <IndexReg X> uint8_t get_xl() { return static_cast<uint8_t>(z80_regs.*X); }
// Replaces bits 8-15 and clears everything above them, which keeps the register within 16 bits:
// 0x1234 with v = 0xAB becomes 0xAB34.
template <IndexReg X> void set_xh(uint8_t v) { z80_regs.*X = (z80_regs.*X & 0x00FF) | static_cast<uint32_t>(v) << 8; }
template <IndexReg X> void set_xl(uint8_t v) { z80_regs.*X = (z80_regs.*X & 0xFF00) | v; }
// The (IX+d) address: the displacement byte at PC.
template <IndexReg X> uint16_t x_address() { return fetch_displaced(z80_regs.*X); }

// Accumulator operations by operand, for the IXh, IXl and (IX+d) forms.
using AluOp = void (*)(uint8_t);
// These wrappers give all eight operations one signature, so they can be template arguments. They
// fetch the carry and store A themselves, which alu_add and alu_sub leave to the caller.
void a_add(uint8_t s) { z80_work.a = alu_add(z80_work.a, s, 0); }
void a_adc(uint8_t s) { z80_work.a = alu_add(z80_work.a, s, z80_work.f & FLAG_C); }
void a_sub(uint8_t s) { z80_work.a = alu_sub(z80_work.a, s, 0); }
void a_sbc(uint8_t s) { z80_work.a = alu_sub(z80_work.a, s, z80_work.f & FLAG_C); }
void a_and(uint8_t s) { alu_and(s); }
void a_xor(uint8_t s) { alu_xor(s); }
void a_or(uint8_t s) { alu_or(s); }
// The result is dropped, so A survives and F alone changes.
void a_cp(uint8_t s) { alu_sub(z80_work.a, s, 0); }

using Get8 = uint8_t (*)();
using Set8 = void (*)(uint8_t);

template <IndexReg X> void idx_add_x_bc() { z80_regs.*X = alu_add16(z80_regs.*X, z80_work.bc); }
template <IndexReg X> void idx_add_x_de() { z80_regs.*X = alu_add16(z80_regs.*X, z80_work.de); }
// The prefix replaces HL on both sides, so opcode 0x29 doubles the index register and does not add
// HL to it.
template <IndexReg X> void idx_add_x_x() { z80_regs.*X = alu_add16(z80_regs.*X, z80_regs.*X); }
template <IndexReg X> void idx_add_x_sp() { z80_regs.*X = alu_add16(z80_regs.*X, z80_regs.sp); }
template <IndexReg X> void idx_ld_x_nn() { z80_regs.*X = fetch16(); }
template <IndexReg X> void idx_ld_mnn_x() { mem_write16(fetch16(), static_cast<uint16_t>(z80_regs.*X)); }
template <IndexReg X> void idx_ld_x_mnn() { z80_regs.*X = mem_read16(fetch16()); }
// The whole register steps without touching flags, in contrast to the half-register forms below,
// which go through alu_inc and alu_dec.
template <IndexReg X> void idx_inc_x() { z80_regs.*X = (z80_regs.*X + 1) & 0xFFFF; }
template <IndexReg X> void idx_dec_x() { z80_regs.*X = (z80_regs.*X - 1) & 0xFFFF; }

template <IndexReg X> void idx_inc_xh() { set_xh<X>(alu_inc(get_xh<X>())); }
template <IndexReg X> void idx_dec_xh() { set_xh<X>(alu_dec(get_xh<X>())); }
// The halves are independent bytes: 0x12FF becomes 0x1200 with Z set, and nothing carries into the
// high half.
template <IndexReg X> void idx_inc_xl() { set_xl<X>(alu_inc(get_xl<X>())); }
template <IndexReg X> void idx_dec_xl() { set_xl<X>(alu_dec(get_xl<X>())); }
template <IndexReg X> void idx_ld_xh_n() { set_xh<X>(fetch8()); }
template <IndexReg X> void idx_ld_xl_n() { set_xl<X>(fetch8()); }

template <IndexReg X> void idx_inc_xd() {
    // Worked out once and kept, because x_address moves PC and a second call would eat the next
    // byte. The sum wraps: an index of 0x0005 with displacement 0xF8, which is -8, gives 0xFFFD.
    uint16_t a = x_address<X>();
    mem_write(a, alu_inc(mem_read(a)));
}
template <IndexReg X> void idx_dec_xd() {
    uint16_t a = x_address<X>();
    mem_write(a, alu_dec(mem_read(a)));
}
// The displacement comes before the immediate byte.
template <IndexReg X> void idx_ld_xd_n() {
    // Needs a statement of its own: C++ does not fix the order in which arguments are evaluated,
    // and both x_address and fetch8 advance PC.
    uint16_t a = x_address<X>();
    mem_write(a, fetch8());
}

// Register moves; SET and GET name plain registers or the index halves.
template <Set8 SET, Get8 GET> void idx_ld_r_r() { SET(GET()); }
template <IndexReg X, Set8 SET> void idx_ld_r_xd() { SET(mem_read(x_address<X>())); }
template <IndexReg X, Get8 GET> void idx_ld_xd_r() {
    uint16_t a = x_address<X>();
    mem_write(a, GET());
}

template <AluOp OP, Get8 GET> void idx_alu_r() { OP(GET()); }
template <IndexReg X, AluOp OP> void idx_alu_xd() { OP(mem_read(x_address<X>())); }

template <IndexReg X> void idx_pop_x() { z80_regs.*X = pop16(); }
template <IndexReg X> void idx_push_x() { push16(static_cast<uint16_t>(z80_regs.*X)); }
// As op_ex_msp_hl, with the index register in place of HL; the old stack word is again saved
// before the write.
template <IndexReg X> void idx_ex_msp_x() {
    uint16_t sp = static_cast<uint16_t>(z80_regs.sp);
    uint16_t v = mem_read16(sp);
    mem_write16(sp, static_cast<uint16_t>(z80_regs.*X));
    z80_regs.*X = v;
}
// Takes no displacement and reads no memory; the index register itself is the target.
template <IndexReg X> void idx_jp_x() { z80_work.pc = static_cast<uint16_t>(z80_regs.*X); }
template <IndexReg X> void idx_ld_sp_x() { z80_regs.sp = z80_regs.*X & 0xFFFF; }

// The page: the main page's routines, overridden where the prefix turns HL
// into the index register, H and L into its halves, or (HL) into (IX+d).
template <IndexReg X>
constexpr std::array<Z80Op, 256> make_index_page(Z80Op bit_operations) {
    // Opcodes not overridden below act as if unprefixed. EX DE,HL is one of them: after a prefix
    // it still swaps DE with the real HL.
    std::array<Z80Op, 256> t = z80_op_table;
    // They are constexpr because they serve as template arguments below, which must be constant
    // expressions.
    constexpr Get8 XH = get_xh<X>, XL = get_xl<X>;
    constexpr Set8 SXH = set_xh<X>, SXL = set_xl<X>;

    t[0x09] = idx_add_x_bc<X>;
    t[0x19] = idx_add_x_de<X>;
    t[0x29] = idx_add_x_x<X>;
    t[0x39] = idx_add_x_sp<X>;
    t[0x21] = idx_ld_x_nn<X>;
    t[0x22] = idx_ld_mnn_x<X>;
    t[0x2A] = idx_ld_x_mnn<X>;
    t[0x23] = idx_inc_x<X>;
    t[0x2B] = idx_dec_x<X>;
    t[0x24] = idx_inc_xh<X>;
    t[0x25] = idx_dec_xh<X>;
    t[0x2C] = idx_inc_xl<X>;
    t[0x2D] = idx_dec_xl<X>;
    t[0x26] = idx_ld_xh_n<X>;
    t[0x2E] = idx_ld_xl_n<X>;
    // The forms from here to 0x36 read a displacement, so z80_idx_cycles gives them 20 where the
    // main table has 12.
    t[0x34] = idx_inc_xd<X>;
    t[0x35] = idx_dec_xd<X>;
    t[0x36] = idx_ld_xd_n<X>;

    // LD r,IXh / LD r,IXl / LD r,(IX+d) for r = B, C, D, E, A; (IX+d) also
    // loads the real H and L.
    t[0x44] = idx_ld_r_r<set_b, XH>;
    t[0x4C] = idx_ld_r_r<set_c, XH>;
    t[0x54] = idx_ld_r_r<set_d, XH>;
    t[0x5C] = idx_ld_r_r<set_e, XH>;
    t[0x7C] = idx_ld_r_r<set_a, XH>;
    t[0x45] = idx_ld_r_r<set_b, XL>;
    t[0x4D] = idx_ld_r_r<set_c, XL>;
    t[0x55] = idx_ld_r_r<set_d, XL>;
    t[0x5D] = idx_ld_r_r<set_e, XL>;
    t[0x7D] = idx_ld_r_r<set_a, XL>;
    t[0x46] = idx_ld_r_xd<X, set_b>;
    t[0x4E] = idx_ld_r_xd<X, set_c>;
    t[0x56] = idx_ld_r_xd<X, set_d>;
    t[0x5E] = idx_ld_r_xd<X, set_e>;
    t[0x66] = idx_ld_r_xd<X, set_h>;
    t[0x6E] = idx_ld_r_xd<X, set_l>;
    t[0x7E] = idx_ld_r_xd<X, set_a>;

    // LD IXh,r and LD IXl,r, the halves standing for H and L.
    t[0x60] = idx_ld_r_r<SXH, get_b>;
    t[0x61] = idx_ld_r_r<SXH, get_c>;
    t[0x62] = idx_ld_r_r<SXH, get_d>;
    t[0x63] = idx_ld_r_r<SXH, get_e>;
    // With no memory operand in the instruction, both H and L mean index halves. This one copies a
    // half onto itself and changes nothing, while 0x65 copies the low half to the high one.
    t[0x64] = idx_ld_r_r<SXH, XH>;
    t[0x65] = idx_ld_r_r<SXH, XL>;
    t[0x67] = idx_ld_r_r<SXH, get_a>;
    t[0x68] = idx_ld_r_r<SXL, get_b>;
    t[0x69] = idx_ld_r_r<SXL, get_c>;
    t[0x6A] = idx_ld_r_r<SXL, get_d>;
    t[0x6B] = idx_ld_r_r<SXL, get_e>;
    t[0x6C] = idx_ld_r_r<SXL, XH>;
    t[0x6D] = idx_ld_r_r<SXL, XL>;
    t[0x6F] = idx_ld_r_r<SXL, get_a>;

    // LD (IX+d),r stores the real H and L.
    t[0x70] = idx_ld_xd_r<X, get_b>;
    t[0x71] = idx_ld_xd_r<X, get_c>;
    t[0x72] = idx_ld_xd_r<X, get_d>;
    t[0x73] = idx_ld_xd_r<X, get_e>;
    t[0x74] = idx_ld_xd_r<X, get_h>;
    t[0x75] = idx_ld_xd_r<X, get_l>;
    // 0x76 is passed over between this entry and the last, so it stays op_halt.
    t[0x77] = idx_ld_xd_r<X, get_a>;

    // The order is that of opcode bits 3-5, and each operation takes three slots, for low bits 4,
    // 5 and 6. Opcode 0xAD has 5 in both fields: a_xor with the low half. The other operands, the
    // immediate byte included, keep their main-page routines.
    constexpr AluOp alu[8] = {a_add, a_adc, a_sub, a_sbc, a_and, a_xor, a_or, a_cp};
    t[0x84] = idx_alu_r<alu[0], XH>;
    t[0x85] = idx_alu_r<alu[0], XL>;
    t[0x86] = idx_alu_xd<X, alu[0]>;
    t[0x8C] = idx_alu_r<alu[1], XH>;
    t[0x8D] = idx_alu_r<alu[1], XL>;
    t[0x8E] = idx_alu_xd<X, alu[1]>;
    t[0x94] = idx_alu_r<alu[2], XH>;
    t[0x95] = idx_alu_r<alu[2], XL>;
    t[0x96] = idx_alu_xd<X, alu[2]>;
    t[0x9C] = idx_alu_r<alu[3], XH>;
    t[0x9D] = idx_alu_r<alu[3], XL>;
    t[0x9E] = idx_alu_xd<X, alu[3]>;
    t[0xA4] = idx_alu_r<alu[4], XH>;
    t[0xA5] = idx_alu_r<alu[4], XL>;
    t[0xA6] = idx_alu_xd<X, alu[4]>;
    t[0xAC] = idx_alu_r<alu[5], XH>;
    t[0xAD] = idx_alu_r<alu[5], XL>;
    t[0xAE] = idx_alu_xd<X, alu[5]>;
    t[0xB4] = idx_alu_r<alu[6], XH>;
    t[0xB5] = idx_alu_r<alu[6], XL>;
    t[0xB6] = idx_alu_xd<X, alu[6]>;
    t[0xBC] = idx_alu_r<alu[7], XH>;
    t[0xBD] = idx_alu_r<alu[7], XL>;
    t[0xBE] = idx_alu_xd<X, alu[7]>;

    t[0xE1] = idx_pop_x<X>;
    t[0xE3] = idx_ex_msp_x<X>;
    t[0xE5] = idx_push_x<X>;
    t[0xE9] = idx_jp_x<X>;
    t[0xF9] = idx_ld_sp_x<X>;

    // Passed in by the caller, since each index register has its own routine. That routine starts
    // with PC on the byte after 0xCB.
    t[0xCB] = bit_operations;
    return t;
}

}  // namespace

// Both pages are built at compile time. index_prefix takes the table as a template argument, so
// its address is fixed in each instance.
constexpr std::array<Z80Op, 256> z80_dd_table = make_index_page<&Z80Regs::ix>(z80_prefix_ddcb);
constexpr std::array<Z80Op, 256> z80_fd_table = make_index_page<&Z80Regs::iy>(z80_prefix_fdcb);

namespace {

// A prefix right after this one ends this one: it is left at PC for the loop
// to fetch as the start of the instruction.
template <const std::array<Z80Op, 256> &PAGE> inline void index_prefix() {
    // Only a look: PC stays on this byte until it is known not to be another DD or FD.
    uint8_t op = mem_read(z80_work.pc);
    // 0xDD and 0xFD differ in bit 5 alone, so setting it makes one comparison cover both. 0xED
    // does not match and is dispatched through the page like an ordinary opcode.
    if ((op | 0x20) == 0xFD) {
        z80_prefix_redundant = 1;
        return;
    }
    ++z80_work.pc;
    // The second opcode byte counts R too, so a prefixed instruction adds 2 to R, stored as 4 in
    // the doubled form.
    count_r();
    // Comes on top of the 4 T-states the loop charged for the prefix: LD A,(IX+d) costs 4 + 16 =
    // 20. It has to precede the call, because a routine such as op_out_n_a runs video_update and
    // the hardware must see the time spent so far.
    z80_cycles -= z80_idx_cycles[op];
    PAGE[op]();
}

}  // namespace

// Called through the table entry for 0xDD, with PC on the byte after the prefix.
void z80_prefix_dd() { index_prefix<z80_dd_table>(); }
void z80_prefix_fd() { index_prefix<z80_fd_table>(); }
