// The ED page: ports through BC, 16-bit arithmetic with carry, NEG, the
// interrupt returns and modes, I and R, RRD/RLD and the undefined codes.
#include <set>

#include "core/z80_tables.h"
#include "tests/core/z80_fixture.h"

namespace {

using EdPage = Z80Test;

TEST_F(EdPage, InputThroughBcSetsFlagsFromTheByteAndKeepsCarry) {
    // S, Z and parity come from the byte, H, N and bits 5 and 3 are cleared, and C is kept. 0x03
    // has even parity, so F = 0xFF becomes 0x04 + 0x01 = 0x05.
    struct Case {
        uint8_t in, f, f_after;
    } cases[] = {{0x00, 0x01, 0x45}, {0x80, 0x00, 0x80}, {0x03, 0xFF, 0x05}};
    for (int r = 0; r < 8; ++r) {
        for (const Case &c : cases) {
            SetUp();
            uint8_t in = c.in;
            hooks::input = [in](uint32_t) { return in; };
            z80_regs.bc = 0x7FCC;
            z80_regs.de = 0x1122;
            z80_regs.hl = 0x3344;
            set_af(0x99, c.f);
            load(0x8000, {0xED, static_cast<uint8_t>(0x40 + 8 * r)});
            EXPECT_EQ(step(), 16);
            ASSERT_EQ(hooks::ports.size(), 1u);
            EXPECT_EQ(hooks::ports[0].port, 0x7FCCu);   // BC before the load
            // For IN A,(C) the access comes before the load, so the hook must still see the old A.
            EXPECT_EQ(hooks::ports[0].a, 0x99);
            EXPECT_EQ(f(), c.f_after) << "IN " << r << " of " << int(c.in);
            if (r == 6) {   // IN (C): flags only
                EXPECT_EQ(z80_regs.bc, 0x7FCCu);
                EXPECT_EQ(z80_regs.de, 0x1122u);
                EXPECT_EQ(z80_regs.hl, 0x3344u);
                EXPECT_EQ(a(), 0x99);
            } else {
                EXPECT_EQ(reg8(r), c.in) << "IN " << r;
            }
        }
    }
}

TEST_F(EdPage, OutputThroughBcLeavesFlags) {
    for (int r = 0; r < 8; ++r) {
        SetUp();
        z80_regs.bc = 0x7FCC;
        z80_regs.de = 0x1122;
        z80_regs.hl = 0x3344;
        set_af(0x99, 0xA5);
        load(0x8000, {0xED, static_cast<uint8_t>(0x41 + 8 * r)});
        EXPECT_EQ(step(), 16);
        ASSERT_EQ(hooks::ports.size(), 1u);
        EXPECT_EQ(hooks::ports[0].port, 0x7FCCu);
        // Code 6 sends 0. It needs its own case because reg8(6) would give the byte at HL.
        EXPECT_EQ(hooks::ports[0].value, r == 6 ? 0 : reg8(r)) << "OUT (C)," << r;
        EXPECT_EQ(f(), 0xA5);
    }
}

TEST_F(EdPage, SixteenBitArithmeticWithCarry) {
    // H is the carry or borrow at bit 12, P/V is signed overflow, and Z covers all 16 bits. 0x7FFF
    // + 0 + 1 = 0x8000 sets S, H and P/V, 0x94. 0x8000 - 1 = 0x7FFF sets H, P/V and N, 0x16.
    struct Case {
        const char *what;
        uint8_t op;
        uint16_t hl, operand;
        uint8_t f;
        uint16_t result;
        uint8_t f_after;
    } cases[] = {
        {"SBC HL,BC borrows from bit 12", 0x42, 0x1000, 0x0001, 0x00, 0x0FFF, 0x12},
        {"ADC HL,DE with carry overflows", 0x5A, 0x7FFF, 0x0000, 0x01, 0x8000, 0x94},
        {"SBC HL,HL with carry", 0x62, 0x1234, 0x1234, 0x01, 0xFFFF, 0x93},
        {"SBC HL,HL without carry", 0x62, 0x1234, 0x1234, 0xFE, 0x0000, 0x42},
        {"ADC HL,HL on 0x8000", 0x6A, 0x8000, 0x8000, 0x00, 0x0000, 0x45},
        {"SBC HL,SP overflows", 0x72, 0x8000, 0x0001, 0x00, 0x7FFF, 0x16},
        {"ADC HL,BC clears bits 5 and 3", 0x4A, 0x0001, 0x0001, 0x28, 0x0002, 0x00},
    };
    for (const Case &c : cases) {
        SetUp();
        z80_regs.hl = c.hl;
        // All three pairs get the operand, so the code alone decides which one is used. The HL,HL
        // cases take both sides from HL, and their operand column just repeats it.
        z80_regs.bc = z80_regs.de = z80_regs.sp = c.operand;
        set_af(0, c.f);
        load(0x8000, {0xED, c.op});
        step();
        EXPECT_EQ(z80_regs.hl, c.result) << c.what;
        EXPECT_EQ(f(), c.f_after) << c.what;
    }
}

TEST_F(EdPage, NegOnEveryDuplicate) {
    // NEG is 0 - A with fresh flags. 0x80 has no positive counterpart, so it stays 0x80 and sets
    // S, P/V, N and C, 0x87. 0x10 gives 0xF0 without H because its low digit is 0. C is clear only
    // for A = 0.
    struct Case {
        uint8_t a, result, f_after;
    } cases[] = {{0x00, 0x00, 0x42}, {0x80, 0x80, 0x87}, {0x01, 0xFF, 0x93}, {0x10, 0xF0, 0x83}};
    for (uint8_t op : {0x44, 0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C}) {
        for (const Case &c : cases) {
            SetUp();
            set_af(c.a, 0x28);
            load(0x8000, {0xED, op});
            EXPECT_EQ(step(), 8);
            EXPECT_EQ(a(), c.result) << int(op);
            EXPECT_EQ(f(), c.f_after) << int(op) << " on " << int(c.a);
        }
    }
}

TEST_F(EdPage, ReturnsCopyIff2IntoIff1) {
    for (uint8_t op : {0x45, 0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D, 0x4D}) {
        // Both states of IFF2 are tried, since a return that always enabled or always disabled
        // interrupts would pass with one of them.
        for (uint32_t iff2 : {0u, 4u}) {
            SetUp();
            z80_regs.iff2 = iff2;
            z80_regs.sp = 0x9000;
            poke(0x9000, {0x00, 0xA0});
            load(0x8000, {0xED, op});
            EXPECT_EQ(step(), 16);
            EXPECT_EQ(z80_regs.pc, 0xA000u);
            EXPECT_EQ(z80_regs.sp, 0x9002u);
            EXPECT_EQ(z80_regs.iff1, iff2) << int(op);
        }
    }
}

// Enabled again at once: a pending request is taken right after the return.
TEST_F(EdPage, ReturnEnablesWithoutDelay) {
    z80_regs.iff2 = 4;
    z80_int_request = 1;
    z80_regs.sp = 0x9000;
    poke(0x9000, {0x00, 0xA0});
    load(0x8000, {0xED, 0x4D});
    // The step covers the return and the interrupt entry after it. The return pops 0xA000 and
    // leaves SP at 0x9002, then the entry pushes 0xA000 into the same two bytes and goes to 0x38.
    EXPECT_EQ(step(), 16 + 20);
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    EXPECT_EQ(ram_at(0x9000), 0x00);
    EXPECT_EQ(ram_at(0x9001), 0xA0);
}

TEST_F(EdPage, InterruptModes) {
    struct Case {
        uint8_t op;
        uint32_t im;
    } cases[] = {{0x46, 1}, {0x4E, 1}, {0x66, 1}, {0x6E, 1}, {0x56, 1}, {0x76, 1}, {0x5E, 2}, {0x7E, 2}};
    for (const Case &c : cases) {
        SetUp();
        // Starting from 0, a mode that no listed code sets here, shows that each code really
        // writes im.
        z80_regs.im = 0;
        load(0x8000, {0xED, c.op});
        step();
        EXPECT_EQ(z80_regs.im, c.im) << int(c.op);
    }
    SetUp();
    load(0x8000, {0xED, 0x46, 0x00});   // IM 0, then a restart at 0x38
    step();
    z80_regs.iff1 = z80_regs.iff2 = 4;
    z80_int_request = 1;
    // The NOP at 0x8002 runs first and the request is taken at its end, so one step costs both.
    EXPECT_EQ(step(), 4 + 20);
    EXPECT_EQ(z80_regs.pc, 0x0038u);
}

TEST_F(EdPage, RefreshAndVectorRegisters) {
    // R is stored doubled, so 0xFF becomes 0x1FE. The two fetches of LD A,R carry the low seven
    // bits from 0x7F to 0x01, while bit 7 stays as loaded: A reads 0x81. Its sign gives F = 0x80,
    // and P/V is clear because IFF2 is 0.
    set_af(0xFF, 0x00);
    load(0x8000, {0xED, 0x4F, 0xED, 0x5F});   // LD R,A; LD A,R
    step();
    EXPECT_EQ(z80_regs.r, 0x1FEu);
    step();
    EXPECT_EQ(a(), 0x81);
    EXPECT_EQ(f(), 0x80);

    struct Case {
        uint32_t iff2;
        uint8_t i, f, f_after;
    } cases[] = {{4, 0x00, 0x01, 0x45}, {0, 0x80, 0xFF, 0x81},
                 // A flip-flop value from outside the core's 0/4 sets P/V and nothing else.
                 {0xFC, 0x20, 0x00, 0x04}};
    for (const Case &c : cases) {
        SetUp();
        set_af(0x20, 0);
        z80_regs.iff2 = c.iff2;
        load(0x8000, {0xED, 0x47, 0xED, 0x57});   // LD I,A; LD A,I
        step();
        EXPECT_EQ(z80_regs.i, 0x20u);
        z80_regs.i = c.i;
        set_af(0, c.f);
        step();
        EXPECT_EQ(a(), c.i);
        EXPECT_EQ(f(), c.f_after) << "iff2 " << c.iff2;
    }
}

TEST_F(EdPage, DigitRotatesThroughMemory) {
    // The low digit of A and the two digits of the byte rotate; the high digit of A stays. With A
    // = 0x12 and 0x34 in memory, RRD moves 4 into A and 2 to the top of the byte, giving 0x14 and
    // 0x23. Flags follow the new A: 0x14 has even parity, which with C kept makes 0x05, and 0x13
    // has odd parity, 0x01.
    struct Case {
        uint8_t op, a_after, m_after, f_after;
    } cases[] = {{0x67, 0x14, 0x23, 0x05}, {0x6F, 0x13, 0x42, 0x01}};
    for (const Case &c : cases) {
        SetUp();
        set_af(0x12, 0x01);
        z80_regs.hl = 0x9000;
        ram_at(0x9000) = 0x34;
        load(0x8000, {0xED, c.op});
        EXPECT_EQ(step(), 20);
        EXPECT_EQ(a(), c.a_after);
        EXPECT_EQ(ram_at(0x9000), c.m_after);
        EXPECT_EQ(f(), c.f_after);
    }
}

TEST_F(EdPage, SixteenBitLoadsThroughMemory) {
    z80_regs.bc = 0x1111;
    z80_regs.de = 0x2222;
    z80_regs.hl = 0x3333;
    z80_regs.sp = 0x4444;
    // BC, DE, HL and SP are stored at 0x9000, 0x9002, 0x9004 and 0x9006 and then loaded in reverse
    // order. Each register ends with another one's value, so a load that did nothing would show.
    load(0x8000, {0xED, 0x43, 0x00, 0x90, 0xED, 0x53, 0x02, 0x90, 0xED, 0x63, 0x04, 0x90, 0xED, 0x73, 0x06, 0x90,
                  0xED, 0x4B, 0x06, 0x90, 0xED, 0x5B, 0x04, 0x90, 0xED, 0x6B, 0x02, 0x90, 0xED, 0x7B, 0x00, 0x90});
    for (int i = 0; i < 8; ++i) step();
    EXPECT_EQ(z80_regs.bc, 0x4444u);
    EXPECT_EQ(z80_regs.de, 0x3333u);
    EXPECT_EQ(z80_regs.hl, 0x2222u);
    EXPECT_EQ(z80_regs.sp, 0x1111u);
}

// Every code without an instruction, the prefixes included, is a two-byte
// no-operation of 8 T-states.
TEST_F(EdPage, UndefinedCodesDoNothing) {
    std::set<int> defined;
    for (int i = 0x40; i < 0x80; ++i) defined.insert(i);
    // Rows 4 to 7 are defined except for 0x77 and 0x7F: 62 codes, and the 16 block instructions
    // make 78, which leaves 256 - 78 = 178.
    defined.erase(0x77);
    defined.erase(0x7F);
    for (int i : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB})
        defined.insert(i);
    int undefined = 0;
    for (int op = 0; op < 256; ++op) {
        if (defined.count(op)) continue;
        ++undefined;
        SetUp();
        z80_regs.bc = 0x1234;
        z80_regs.hl = 0x5678;
        set_af(0x9A, 0xBC);
        load(0x8000, {0xED, static_cast<uint8_t>(op), 0x00});
        EXPECT_EQ(step(), 8) << op;
        EXPECT_EQ(z80_regs.pc, 0x8002u) << op;
        EXPECT_EQ(z80_regs.r, 4u) << op;
        // AF is held with F in the high byte and A in the low one, so A = 0x9A and F = 0xBC read
        // as 0xBC9A.
        EXPECT_EQ(z80_regs.af, 0xBC9Au) << op;
        EXPECT_EQ(z80_regs.bc, 0x1234u) << op;
        EXPECT_EQ(z80_regs.hl, 0x5678u) << op;
        // All undefined codes must point at the one routine that 0x00 uses.
        EXPECT_EQ(z80_ed_table[op], z80_ed_table[0x00]) << op;
    }
    EXPECT_EQ(undefined, 178);
}

}  // namespace
