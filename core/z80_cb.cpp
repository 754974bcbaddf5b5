// The CB page (rotates, shifts, BIT, RES, SET) and its indexed twin behind
// DD CB d and FD CB d.
#include "core/z80.h"
#include "core/z80_internal.h"

// clang-format off
const uint8_t z80_cb_cycles[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // 0x
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // 1x
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // 2x
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // 3x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 4x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 5x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 6x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,  // 7x
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // 8x
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // 9x
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // Ax
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // Bx
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // Cx
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // Dx
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // Ex
     4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  4,  4,  4,  4, 12,  4,  // Fx
};

const uint8_t z80_xcb_cycles[256] = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 0x
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 1x
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 2x
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 3x
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 4x
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 5x
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 6x
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,  // 7x
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 8x
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // 9x
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // Ax
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // Bx
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // Cx
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // Dx
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // Ex
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,  // Fx
};
// clang-format on

namespace {

// ---- CB xx: operand B, C, D, E, H, L, (HL) or A ----
#define CB_ON_ALL(DEF, ...) \
    DEF(__VA_ARGS__, b) DEF(__VA_ARGS__, c) DEF(__VA_ARGS__, d) DEF(__VA_ARGS__, e) \
    DEF(__VA_ARGS__, h) DEF(__VA_ARGS__, l) DEF(__VA_ARGS__, mhl) DEF(__VA_ARGS__, a)

#define CB_ROT(op, r) \
    void cb_##op##_##r() { set_##r(rot_##op(get_##r())); }
#define CB_BIT(n, r) \
    void cb_bit_##n##_##r() { bit_test(n, get_##r()); }
#define CB_RES(n, r) \
    void cb_res_##n##_##r() { set_##r(static_cast<uint8_t>(get_##r() & ~(1u << n))); }
#define CB_SET(n, r) \
    void cb_set_##n##_##r() { set_##r(static_cast<uint8_t>(get_##r() | 1u << n)); }
#define CB_BITS(DEF) \
    CB_ON_ALL(DEF, 0) CB_ON_ALL(DEF, 1) CB_ON_ALL(DEF, 2) CB_ON_ALL(DEF, 3) \
    CB_ON_ALL(DEF, 4) CB_ON_ALL(DEF, 5) CB_ON_ALL(DEF, 6) CB_ON_ALL(DEF, 7)

CB_ON_ALL(CB_ROT, rlc) CB_ON_ALL(CB_ROT, rrc) CB_ON_ALL(CB_ROT, rl) CB_ON_ALL(CB_ROT, rr)
CB_ON_ALL(CB_ROT, sla) CB_ON_ALL(CB_ROT, sra) CB_ON_ALL(CB_ROT, sll) CB_ON_ALL(CB_ROT, srl)
CB_BITS(CB_BIT) CB_BITS(CB_RES) CB_BITS(CB_SET)

// ---- DD CB d xx / FD CB d xx on the byte at the effective address; the
// register forms also copy the result into B, C, D, E, H, L or A ----
#define XCB_ROT(op, r) \
    void xcb_##op##_##r(uint16_t ea) { \
        uint8_t v = rot_##op(mem_read(ea)); \
        mem_write(ea, v); \
        set_##r(v); \
    }
#define XCB_ROT_ALL(op) \
    void xcb_##op(uint16_t ea) { mem_write(ea, rot_##op(mem_read(ea))); } \
    XCB_ROT(op, b) XCB_ROT(op, c) XCB_ROT(op, d) XCB_ROT(op, e) XCB_ROT(op, h) XCB_ROT(op, l) XCB_ROT(op, a)

#define XCB_CHANGE(name, n, expr, r) \
    void xcb_##name##_##n##_##r(uint16_t ea) { \
        uint8_t v = static_cast<uint8_t>(expr); \
        mem_write(ea, v); \
        set_##r(v); \
    }
#define XCB_CHANGE_ALL(name, n, expr) \
    void xcb_##name##_##n(uint16_t ea) { mem_write(ea, static_cast<uint8_t>(expr)); } \
    XCB_CHANGE(name, n, expr, b) XCB_CHANGE(name, n, expr, c) XCB_CHANGE(name, n, expr, d) \
    XCB_CHANGE(name, n, expr, e) XCB_CHANGE(name, n, expr, h) XCB_CHANGE(name, n, expr, l) \
    XCB_CHANGE(name, n, expr, a)
#define XCB_BIT(n) \
    void xcb_bit_##n(uint16_t ea) { bit_test(n, mem_read(ea)); } \
    XCB_CHANGE_ALL(res, n, mem_read(ea) & ~(1u << n)) \
    XCB_CHANGE_ALL(set, n, mem_read(ea) | 1u << n)

XCB_ROT_ALL(rlc) XCB_ROT_ALL(rrc) XCB_ROT_ALL(rl) XCB_ROT_ALL(rr)
XCB_ROT_ALL(sla) XCB_ROT_ALL(sra) XCB_ROT_ALL(sll) XCB_ROT_ALL(srl)
XCB_BIT(0) XCB_BIT(1) XCB_BIT(2) XCB_BIT(3) XCB_BIT(4) XCB_BIT(5) XCB_BIT(6) XCB_BIT(7)

}  // namespace

// clang-format off
#define CB_ROW(op) \
    cb_##op##_b, cb_##op##_c, cb_##op##_d, cb_##op##_e, cb_##op##_h, cb_##op##_l, cb_##op##_mhl, cb_##op##_a
constexpr std::array<Z80Op, 256> z80_cb_table = {
    CB_ROW(rlc), CB_ROW(rrc), CB_ROW(rl), CB_ROW(rr), CB_ROW(sla), CB_ROW(sra), CB_ROW(sll), CB_ROW(srl),
    CB_ROW(bit_0), CB_ROW(bit_1), CB_ROW(bit_2), CB_ROW(bit_3),
    CB_ROW(bit_4), CB_ROW(bit_5), CB_ROW(bit_6), CB_ROW(bit_7),
    CB_ROW(res_0), CB_ROW(res_1), CB_ROW(res_2), CB_ROW(res_3),
    CB_ROW(res_4), CB_ROW(res_5), CB_ROW(res_6), CB_ROW(res_7),
    CB_ROW(set_0), CB_ROW(set_1), CB_ROW(set_2), CB_ROW(set_3),
    CB_ROW(set_4), CB_ROW(set_5), CB_ROW(set_6), CB_ROW(set_7),
};

#define XCB_ROW(op) \
    xcb_##op##_b, xcb_##op##_c, xcb_##op##_d, xcb_##op##_e, xcb_##op##_h, xcb_##op##_l, xcb_##op, xcb_##op##_a
#define XCB_BIT_ROW(n) \
    xcb_bit_##n, xcb_bit_##n, xcb_bit_##n, xcb_bit_##n, xcb_bit_##n, xcb_bit_##n, xcb_bit_##n, xcb_bit_##n
constexpr std::array<Z80IndexedOp, 256> z80_xcb_table = {
    XCB_ROW(rlc), XCB_ROW(rrc), XCB_ROW(rl), XCB_ROW(rr), XCB_ROW(sla), XCB_ROW(sra), XCB_ROW(sll), XCB_ROW(srl),
    XCB_BIT_ROW(0), XCB_BIT_ROW(1), XCB_BIT_ROW(2), XCB_BIT_ROW(3),
    XCB_BIT_ROW(4), XCB_BIT_ROW(5), XCB_BIT_ROW(6), XCB_BIT_ROW(7),
    XCB_ROW(res_0), XCB_ROW(res_1), XCB_ROW(res_2), XCB_ROW(res_3),
    XCB_ROW(res_4), XCB_ROW(res_5), XCB_ROW(res_6), XCB_ROW(res_7),
    XCB_ROW(set_0), XCB_ROW(set_1), XCB_ROW(set_2), XCB_ROW(set_3),
    XCB_ROW(set_4), XCB_ROW(set_5), XCB_ROW(set_6), XCB_ROW(set_7),
};
// clang-format on

void z80_prefix_cb() {
    uint8_t op = fetch8();
    count_r();
    z80_cycles -= z80_cb_cycles[op];
    z80_cb_table[op]();
}

namespace {

// The displacement and the operation byte are operands: they count no R.
template <uint32_t Z80Regs::*X> inline void indexed_bit_prefix() {
    uint16_t ea = fetch_displaced(z80_regs.*X);
    uint8_t op = fetch8();
    z80_cycles -= z80_xcb_cycles[op];
    z80_xcb_table[op](ea);
}

}  // namespace

void z80_prefix_ddcb() { indexed_bit_prefix<&Z80Regs::ix>(); }
void z80_prefix_fdcb() { indexed_bit_prefix<&Z80Regs::iy>(); }
