// The CB page and the indexed bit operations behind DD CB and FD CB.
#include "tests/core/z80_fixture.h"

namespace {

// Adds a helper that runs one CB instruction on a chosen operand. The low three bits of the code
// select B, C, D, E, H, L, (HL) or A, and reg8 and set_reg8 take the same numbers.
class BitPages : public Z80Test {
protected:
    // Runs CB op on its operand holding v, with F = flags before; (HL) is 0x9000.
    static void run_cb(uint8_t op, uint8_t v, uint8_t flags) {
        // The order matters. HL must point at 0x9000 before set_reg8 stores through it for operand
        // 6, and set_af clears A, so it has to come before set_reg8 puts v into A for operand 7.
        // For operands 4 and 5, v replaces half of HL, which those forms do not use as an address.
        z80_regs.hl = 0x9000;
        set_af(0, flags);
        set_reg8(op & 7, v);
        load(0x8000, {0xCB, op});
        step();
    }
};

struct ShiftCase {
    const char *what;
    // Goes into bits 5 to 3 of the code, so the code is y * 8 + operand: SRA on (HL) is 5 * 8 + 6
    // = 0x2E.
    int y;            // RLC RRC RL RR SLA SRA SLL SRL
    uint8_t v, f;     // operand and flags before
    uint8_t result, f_after;
};

// Each case runs on all eight operands: the operand field decodes the same
// for every operation.
TEST_F(BitPages, ShiftsAndRotatesRebuildF) {
    // F is built from the result and the bit shifted out, with H, N and bits 5 and 3 clear. SRA
    // 0x81 keeps the sign and gives 0xC0: S (0x80), even parity (0x04) and C from the old bit 0
    // make 0x85. SLL shifts a 1 into bit 0, so 0x00 becomes 0x01.
    const ShiftCase cases[] = {
        {"RLC 0x80", 0, 0x80, 0x00, 0x01, 0x01},
        {"RLC 0x80 clears bits 5 and 3", 0, 0x80, 0xFF, 0x01, 0x01},
        {"RRC 0x01", 1, 0x01, 0x00, 0x80, 0x81},
        {"RL 0x80 without carry", 2, 0x80, 0x00, 0x00, 0x45},
        {"RR 0x00 with carry", 3, 0x00, 0x01, 0x80, 0x80},
        {"SLA 0x81", 4, 0x81, 0x00, 0x02, 0x01},
        {"SRA 0x81", 5, 0x81, 0x00, 0xC0, 0x85},
        {"SLL 0x00", 6, 0x00, 0x00, 0x01, 0x00},
        {"SLL 0xFF", 6, 0xFF, 0x00, 0xFF, 0x85},
        {"SRL 0x80 with carry", 7, 0x80, 0x01, 0x40, 0x00},
    };
    for (const ShiftCase &c : cases) {
        for (int z = 0; z < 8; ++z) {
            SetUp();
            run_cb(static_cast<uint8_t>(c.y * 8 + z), c.v, c.f);
            EXPECT_EQ(reg8(z), c.result) << c.what << " operand " << z;
            EXPECT_EQ(f(), c.f_after) << c.what << " operand " << z;
        }
    }
}

TEST_F(BitPages, BitTestsWriteNothing) {
    // BIT keeps C, sets H and clears N; a clear bit sets both Z and P/V, and S is set only when
    // bit 7 is tested and found set. BIT 0 on 0xFE with C set gives 0x40 + 0x10 + 0x04 + 0x01 =
    // 0x55.
    struct Case {
        const char *what;
        int b;
        uint8_t v, f, f_after;
    } cases[] = {
        {"BIT 7 on 0x80", 7, 0x80, 0xFF, 0x91},
        {"BIT 0 on 0xFE", 0, 0xFE, 0x01, 0x55},
        {"BIT 7 on 0x7F", 7, 0x7F, 0x00, 0x54},
        {"BIT 3 on 0x08", 3, 0x08, 0x00, 0x10},
    };
    for (const Case &c : cases) {
        for (int z = 0; z < 8; ++z) {
            SetUp();
            run_cb(static_cast<uint8_t>(0x40 + c.b * 8 + z), c.v, c.f);
            EXPECT_EQ(f(), c.f_after) << c.what << " operand " << z;
            EXPECT_EQ(reg8(z), c.v) << c.what << " operand " << z;
        }
    }
}

TEST_F(BitPages, ResAndSetLeaveEveryFlagBit) {
    for (int b = 0; b < 8; ++b) {
        for (int z = 0; z < 8; ++z) {
            SetUp();
            // Starting from 0xFF for RES and 0x00 for SET makes a change to a wrong bit visible.
            // The F value 0x28 holds just bits 5 and 3, which the shifts would clear.
            run_cb(static_cast<uint8_t>(0x80 + b * 8 + z), 0xFF, 0x28);
            EXPECT_EQ(reg8(z), static_cast<uint8_t>(~(1 << b))) << "RES " << b << "," << z;
            EXPECT_EQ(f(), 0x28);
            SetUp();
            run_cb(static_cast<uint8_t>(0xC0 + b * 8 + z), 0x00, 0xFF);
            EXPECT_EQ(reg8(z), 1 << b) << "SET " << b << "," << z;
            EXPECT_EQ(f(), 0xFF);
        }
    }
}

// A ROM mapped at HL is the operand; the result goes to the RAM beneath.
TEST_F(BitPages, MemoryFormsUnderRom) {
    struct Case {
        uint8_t op;
        uint8_t result;
    } cases[] = {
        {0x86, static_cast<uint8_t>(rom_byte(0x10) & ~1)},
        {0xFE, static_cast<uint8_t>(rom_byte(0x10) | 0x80)},
        {0x06, static_cast<uint8_t>(rom_byte(0x10) << 1 | rom_byte(0x10) >> 7)},
    };
    for (const Case &c : cases) {
        SetUp();
        map_rom(0);
        z80_regs.hl = 0x0010;
        // A value in the RAM beneath shows which of the two was read: an operation on 0x5A instead
        // of the ROM byte would leave a different result.
        ram_at(0x0010) = 0x5A;
        load(0x8000, {0xCB, c.op});
        step();
        EXPECT_EQ(z80_peek(0x0010), rom_byte(0x10));
        EXPECT_EQ(ram_at(0x0010), c.result) << int(c.op);
    }
}

// The fetch of the second byte must wrap from 0xFFFF to 0x0000, and PC must end at 0x0001 within
// 16 bits. R is stored doubled, so 4 stands for two fetches.
TEST_F(BitPages, SecondByteAcrossTheTopOfMemory) {
    ram_at(0x0000) = 0xC7;   // SET 0,A
    load(0xFFFF, {0xCB});
    step();
    EXPECT_EQ(a(), 0x01);
    EXPECT_EQ(z80_regs.pc, 0x0001u);
    EXPECT_EQ(z80_regs.r, 4u);
}

// ---- DD CB d op and FD CB d op ----

TEST_F(BitPages, IndexedEffectiveAddressWraps) {
    // The displacement is signed and the sum is cut to 16 bits: 0x1000 + 0x80 is 0x1000 - 128 =
    // 0x0F80, and 0x0000 + 0xFF is -1, or 0xFFFF.
    struct Case {
        uint32_t ix;
        uint8_t d;
        uint16_t address;
    } cases[] = {{0xFFFF, 0x01, 0x0000}, {0x0000, 0xFF, 0xFFFF}, {0x1000, 0x80, 0x0F80}, {0x1000, 0x7F, 0x107F}};
    for (const Case &c : cases) {
        for (uint8_t prefix : {0xDD, 0xFD}) {
            SetUp();
            (prefix == 0xDD ? z80_regs.ix : z80_regs.iy) = c.ix;
            load(0x8000, {prefix, 0xCB, c.d, 0xC6});   // SET 0,(IX+d)
            step();
            EXPECT_EQ(ram_at(c.address), 1) << std::hex << c.address;
            EXPECT_EQ(z80_regs.pc, 0x8004u);
            // Four bytes are read, but only the two prefixes count in R; the displacement and the
            // final code do not.
            EXPECT_EQ(z80_regs.r, 4u);
        }
    }
}

// Every code but BIT gives the CB page's result and flags for the same
// value; a register form also copies the result into its register, and
// every other register keeps its value.
TEST_F(BitPages, IndexedFormsMatchTheCbPageAndCopyIntoTheirRegister) {
    const uint8_t values[] = {0x80, 0x01, 0x5A};
    for (int op = 0; op < 256; ++op) {
        if ((op & 0xC0) == 0x40) continue;
        for (uint8_t v : values) {
            SetUp();
            // The reference run uses the same operation with operand 7, so its result lands in A.
            // Both values must be saved before the next SetUp, and both runs start with only C set
            // so that RL and RR agree.
            run_cb(static_cast<uint8_t>((op & 0xF8) | 7), v, 0x01);
            uint8_t want = a(), want_f = f();

            SetUp();
            z80_regs.ix = 0x9000;
            z80_regs.bc = 0x1122;
            z80_regs.de = 0x3344;
            z80_regs.hl = 0x5566;
            set_af(0x77, 0x01);
            ram_at(0x9005) = v;
            load(0x8000, {0xDD, 0xCB, 0x05, static_cast<uint8_t>(op)});
            EXPECT_EQ(step(), 28);
            EXPECT_EQ(ram_at(0x9005), want) << "op " << op;
            // Only codes 0x00 to 0x3F, the shifts and rotates, write flags; RES and SET keep the
            // 0x01 from before.
            EXPECT_EQ(f(), (op & 0xC0) == 0 ? want_f : 0x01) << "op " << op;
            EXPECT_EQ(z80_regs.ix, 0x9000u);
            // Index 6 is a filler, since operand 6 names memory and copies into no register.
            uint8_t regs[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0x77};
            int z = op & 7;
            if (z != 6) regs[z] = want;
            EXPECT_EQ(z80_regs.bc, static_cast<uint32_t>(regs[0] << 8 | regs[1])) << "op " << op;
            EXPECT_EQ(z80_regs.de, static_cast<uint32_t>(regs[2] << 8 | regs[3])) << "op " << op;
            EXPECT_EQ(z80_regs.hl, static_cast<uint32_t>(regs[4] << 8 | regs[5])) << "op " << op;
            EXPECT_EQ(a(), regs[7]) << "op " << op;
        }
    }
}

TEST_F(BitPages, IndexedBitTestsShareOneRoutinePerBit) {
    // The eight codes differ only in the register field, which a bit test ignores: each tests bit
    // 0 of 0xFE at 0x9003, finds it clear and gives Z, H and P/V, 0x54. BC and A show that nothing
    // is copied.
    for (int op = 0x40; op < 0x48; ++op) {
        SetUp();
        z80_regs.iy = 0x9000;
        z80_regs.bc = 0x1122;
        set_af(0x77, 0x00);
        ram_at(0x9003) = 0xFE;
        load(0x8000, {0xFD, 0xCB, 0x03, static_cast<uint8_t>(op)});
        EXPECT_EQ(step(), 24);
        EXPECT_EQ(f(), 0x54) << op;
        EXPECT_EQ(z80_regs.bc, 0x1122u);
        EXPECT_EQ(a(), 0x77);
        EXPECT_EQ(ram_at(0x9003), 0xFE);
    }
}

TEST_F(BitPages, IndexedSetUnderUpperRom) {
    // Slot 3 puts the ROM at 0xC000, so IY + 2 = 0xC012 reads ROM offset 0x12, while the store
    // goes to RAM.
    map_rom(3);
    z80_regs.iy = 0xC010;
    load(0x8000, {0xFD, 0xCB, 0x02, 0xC6});
    step();
    EXPECT_EQ(z80_peek(0xC012), rom_byte(0x12));
    EXPECT_EQ(ram_at(0xC012), rom_byte(0x12) | 1);
}

}  // namespace
