// The ED page: port I/O through BC, 16-bit arithmetic with carry, 16-bit
// loads through memory, NEG, RETN/RETI, interrupt modes, I and R, RRD/RLD
// and the block instructions.
#include "core/z80.h"
#include "core/z80_internal.h"

// The 0 entries are the port instructions through (C), which charge their
// 12 T-states themselves after the access.
// clang-format off
const uint8_t z80_ed_cycles[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 0x
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 1x
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 2x
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 3x
     0,  0, 12, 20,  4, 12,  4,  8,  0,  0, 12, 20,  4, 12,  4,  8,  // 4x
     0,  0, 12, 20,  4, 12,  4,  8,  0,  0, 12, 20,  4, 12,  4,  8,  // 5x
     0,  0, 12, 16,  4, 12,  4, 16,  0,  0, 12, 16,  4, 12,  4, 16,  // 6x
     0,  0, 12, 20,  4, 12,  4,  4,  0,  0, 12, 20,  4, 12,  4,  4,  // 7x
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 8x
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 9x
    16, 16, 12, 12,  4,  4,  4,  4, 16, 16, 12, 12,  4,  4,  4,  4,  // Ax
    16, 16, 12, 12,  4,  4,  4,  4, 16, 16, 12, 12,  4,  4,  4,  4,  // Bx
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // Cx
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // Dx
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // Ex
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // Fx
};
// clang-format on

namespace {

// ---- ports through BC: the hardware catches up with the ED byte's 4
// T-states before the access, the other 12 fall after it ----
inline uint8_t port_in_c() {
    video_update();
    uint8_t v = z80_port_in(z80_work.bc, z80_work.a);
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | szp_flags[v]);
    z80_cycles -= 12;
    return v;
}
inline void port_out_c(uint8_t v) {
    video_update();
    z80_port_out(z80_work.bc, v);
    z80_cycles -= 12;
}
#define PORT_C(r) \
    void ed_in_##r##_c() { set_##r(port_in_c()); } \
    void ed_out_c_##r() { port_out_c(get_##r()); }
PORT_C(b) PORT_C(c) PORT_C(d) PORT_C(e) PORT_C(h) PORT_C(l) PORT_C(a)
// IN (C): the flags only.
void ed_in_f_c() { port_in_c(); }
void ed_out_c_0() { port_out_c(0); }

// ---- 16-bit arithmetic with carry: all flags from the 16-bit result ----
inline void adc_hl(uint32_t v) {
    uint32_t hl = z80_work.hl;
    uint32_t r = hl + v + (z80_work.f & FLAG_C);
    z80_work.f = static_cast<uint8_t>(((r >> 8) & FLAG_S) | ((r & 0xFFFF) == 0 ? FLAG_Z : 0) |
                                      (((hl ^ v ^ r) >> 8) & FLAG_H) |
                                      ((((hl ^ r) & (v ^ r)) >> 13) & FLAG_PV) | ((r >> 16) & FLAG_C));
    z80_work.hl = static_cast<uint16_t>(r);
}
inline void sbc_hl(uint32_t v) {
    uint32_t hl = z80_work.hl;
    uint32_t r = hl - v - (z80_work.f & FLAG_C);
    z80_work.f = static_cast<uint8_t>(((r >> 8) & FLAG_S) | ((r & 0xFFFF) == 0 ? FLAG_Z : 0) |
                                      (((hl ^ v ^ r) >> 8) & FLAG_H) |
                                      ((((hl ^ v) & (hl ^ r)) >> 13) & FLAG_PV) | FLAG_N |
                                      ((r >> 16) & FLAG_C));
    z80_work.hl = static_cast<uint16_t>(r);
}
void ed_adc_hl_bc() { adc_hl(z80_work.bc); }
void ed_adc_hl_de() { adc_hl(z80_work.de); }
void ed_adc_hl_hl() { adc_hl(z80_work.hl); }
void ed_adc_hl_sp() { adc_hl(z80_regs.sp & 0xFFFF); }
void ed_sbc_hl_bc() { sbc_hl(z80_work.bc); }
void ed_sbc_hl_de() { sbc_hl(z80_work.de); }
void ed_sbc_hl_hl() { sbc_hl(z80_work.hl); }
void ed_sbc_hl_sp() { sbc_hl(z80_regs.sp & 0xFFFF); }

// ---- 16-bit loads through memory ----
void ed_ld_mnn_bc() { mem_write16(fetch16(), z80_work.bc); }
void ed_ld_mnn_de() { mem_write16(fetch16(), z80_work.de); }
void ed_ld_mnn_sp() { mem_write16(fetch16(), static_cast<uint16_t>(z80_regs.sp)); }
void ed_ld_bc_mnn() { z80_work.bc = mem_read16(fetch16()); }
void ed_ld_de_mnn() { z80_work.de = mem_read16(fetch16()); }
void ed_ld_sp_mnn() { z80_regs.sp = mem_read16(fetch16()); }

void ed_neg() { z80_work.a = alu_sub(0, z80_work.a, 0); }

// RETN and RETI both restore iff1 from iff2.
void ed_retn() {
    z80_work.pc = pop16();
    z80_regs.iff1 = z80_regs.iff2;
}
void ed_reti() {
    z80_work.pc = pop16();
    z80_regs.iff1 = z80_regs.iff2;
}

// IM 0 is stored as mode 1: on this machine both restart at 0x0038.
void ed_im_0() { z80_regs.im = 1; }
void ed_im_1() { z80_regs.im = 1; }
void ed_im_2() { z80_regs.im = 2; }

void ed_ld_i_a() { z80_regs.i = z80_work.a; }
// R = A: the refresh counter takes bits 0-6, bit 7 stays apart.
void ed_ld_r_a() {
    z80_regs.r = static_cast<uint32_t>(z80_work.a << 1) & 0x100;
    z80_work.r = static_cast<uint8_t>(z80_work.a << 1);
}
// P/V shows whether interrupts are enabled; tested as non-zero, so a stray
// flip-flop value from outside cannot leak into the other flag bits.
inline void ld_a_special(uint8_t v) {
    z80_work.a = v;
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | sz_flags[v] | (z80_regs.iff2 != 0 ? FLAG_PV : 0));
}
void ed_ld_a_i() { ld_a_special(static_cast<uint8_t>(z80_regs.i)); }
void ed_ld_a_r() { ld_a_special(static_cast<uint8_t>(((z80_regs.r & 0x100) | z80_work.r) >> 1)); }

void ed_rrd() {
    uint16_t hl = z80_work.hl;
    uint8_t m = mem_read(hl);
    uint8_t a = z80_work.a;
    mem_write(hl, static_cast<uint8_t>((a << 4) | (m >> 4)));
    z80_work.a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | szp_flags[z80_work.a]);
}
void ed_rld() {
    uint16_t hl = z80_work.hl;
    uint8_t m = mem_read(hl);
    uint8_t a = z80_work.a;
    mem_write(hl, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
    z80_work.a = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | szp_flags[z80_work.a]);
}

// ---- block instructions: one pass per dispatch; a repeat moves PC back
// onto the ED byte and the next pass is a new instruction ----
inline void block_repeat() {
    z80_work.pc = static_cast<uint16_t>(z80_work.pc - 2);
    z80_cycles -= 4;
}

constexpr uint8_t KEEP_SZC53 = FLAG_S | FLAG_Z | FLAG_C | FLAG_53;

template <int STEP> inline void ld_pass() {
    mem_write(z80_work.de, mem_read(z80_work.hl));
    z80_work.hl = static_cast<uint16_t>(z80_work.hl + STEP);
    z80_work.de = static_cast<uint16_t>(z80_work.de + STEP);
    --z80_work.bc;
}
void ed_ldi() {
    ld_pass<1>();
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZC53) | (z80_work.bc != 0 ? FLAG_PV : 0));
}
void ed_ldd() {
    ld_pass<-1>();
    z80_work.f = static_cast<uint8_t>((z80_work.f & KEEP_SZC53) | (z80_work.bc != 0 ? FLAG_PV : 0));
}
// The repeating forms leave P/V clear on every pass.
void ed_ldir() {
    ld_pass<1>();
    z80_work.f &= KEEP_SZC53;
    if (z80_work.bc != 0) block_repeat();
}
void ed_lddr() {
    ld_pass<-1>();
    z80_work.f &= KEEP_SZC53;
    if (z80_work.bc != 0) block_repeat();
}

// H is the half-borrow of A minus the byte, as in CP.
template <int STEP> inline void cp_pass() {
    uint8_t a = z80_work.a;
    uint8_t m = mem_read(z80_work.hl);
    uint8_t r = static_cast<uint8_t>(a - m);
    z80_work.hl = static_cast<uint16_t>(z80_work.hl + STEP);
    --z80_work.bc;
    z80_work.f = static_cast<uint8_t>((z80_work.f & FLAG_C) | sz_flags[r] | ((a ^ m ^ r) & FLAG_H) | FLAG_N |
                                      (z80_work.bc != 0 ? FLAG_PV : 0));
}
void ed_cpi() { cp_pass<1>(); }
void ed_cpd() { cp_pass<-1>(); }
void ed_cpir() {
    cp_pass<1>();
    if (z80_work.bc != 0 && !(z80_work.f & FLAG_Z)) block_repeat();
}
void ed_cpdr() {
    cp_pass<-1>();
    if (z80_work.bc != 0 && !(z80_work.f & FLAG_Z)) block_repeat();
}

// Flags of a block transfer through a port, from the byte moved.
inline uint8_t io_block_flags(uint8_t v) {
    return static_cast<uint8_t>((z80_work.f & FLAG_C) | (szp_flags[v] & (FLAG_S | FLAG_PV)) | FLAG_N);
}
// The port is read with B as it was before the pass.
template <int STEP> inline void in_pass() {
    video_update();
    uint8_t v = z80_port_in(z80_work.bc, z80_work.a);
    mem_write(z80_work.hl, v);
    z80_work.f = io_block_flags(v);
    z80_work.hl = static_cast<uint16_t>(z80_work.hl + STEP);
    set_b(static_cast<uint8_t>(get_b() - 1));
    z80_cycles -= 4;
}
// B counts down before the write, so the port carries the new B.
template <int STEP> inline void out_pass() {
    video_update();
    uint8_t v = mem_read(z80_work.hl);
    z80_work.f = io_block_flags(v);
    set_b(static_cast<uint8_t>(get_b() - 1));
    z80_port_out(z80_work.bc, v);
    z80_work.hl = static_cast<uint16_t>(z80_work.hl + STEP);
    z80_cycles -= 4;
}
inline void io_single_z() {
    if (get_b() == 0) z80_work.f |= FLAG_Z;
}
// The repeating I/O forms report Z set on every pass.
inline void io_repeat() {
    z80_work.f |= FLAG_Z;
    if (get_b() != 0) block_repeat();
}
void ed_ini() {
    in_pass<1>();
    io_single_z();
}
void ed_ind() {
    in_pass<-1>();
    io_single_z();
}
void ed_inir() {
    in_pass<1>();
    io_repeat();
}
void ed_indr() {
    in_pass<-1>();
    io_repeat();
}
void ed_outi() {
    out_pass<1>();
    io_single_z();
}
void ed_outd() {
    out_pass<-1>();
    io_single_z();
}
void ed_otir() {
    out_pass<1>();
    io_repeat();
}
void ed_otdr() {
    out_pass<-1>();
    io_repeat();
}

}  // namespace

// clang-format off
#define NOP8 op_nop, op_nop, op_nop, op_nop, op_nop, op_nop, op_nop, op_nop
#define NOP16 NOP8, NOP8
#define NOP64 NOP16, NOP16, NOP16, NOP16
constexpr std::array<Z80Op, 256> z80_ed_table = {
    // 0x-3x
    NOP64,
    // 4x
    ed_in_b_c, ed_out_c_b, ed_sbc_hl_bc, ed_ld_mnn_bc, ed_neg, ed_retn, ed_im_0, ed_ld_i_a,
    ed_in_c_c, ed_out_c_c, ed_adc_hl_bc, ed_ld_bc_mnn, ed_neg, ed_reti, ed_im_0, ed_ld_r_a,
    // 5x
    ed_in_d_c, ed_out_c_d, ed_sbc_hl_de, ed_ld_mnn_de, ed_neg, ed_retn, ed_im_1, ed_ld_a_i,
    ed_in_e_c, ed_out_c_e, ed_adc_hl_de, ed_ld_de_mnn, ed_neg, ed_retn, ed_im_2, ed_ld_a_r,
    // 6x
    ed_in_h_c, ed_out_c_h, ed_sbc_hl_hl, op_ld_mnn_hl, ed_neg, ed_retn, ed_im_0, ed_rrd,
    ed_in_l_c, ed_out_c_l, ed_adc_hl_hl, op_ld_hl_mnn, ed_neg, ed_retn, ed_im_0, ed_rld,
    // 7x
    ed_in_f_c, ed_out_c_0, ed_sbc_hl_sp, ed_ld_mnn_sp, ed_neg, ed_retn, ed_im_1, op_nop,
    ed_in_a_c, ed_out_c_a, ed_adc_hl_sp, ed_ld_sp_mnn, ed_neg, ed_retn, ed_im_2, op_nop,
    // 8x-9x
    NOP16, NOP16,
    // Ax
    ed_ldi, ed_cpi, ed_ini, ed_outi, op_nop, op_nop, op_nop, op_nop,
    ed_ldd, ed_cpd, ed_ind, ed_outd, op_nop, op_nop, op_nop, op_nop,
    // Bx
    ed_ldir, ed_cpir, ed_inir, ed_otir, op_nop, op_nop, op_nop, op_nop,
    ed_lddr, ed_cpdr, ed_indr, ed_otdr, op_nop, op_nop, op_nop, op_nop,
    // Cx-Fx
    NOP64,
};
// clang-format on

void z80_prefix_ed() {
    uint8_t op = fetch8();
    count_r();
    z80_cycles -= z80_ed_cycles[op];
    z80_ed_table[op]();
}
