// The DD and FD pages: IX and IY in place of HL, their halves in place of H
// and L, (IX+d) in place of (HL). Every case runs with both prefixes.
#include "tests/core/z80_fixture.h"

namespace {

// Every test loops over both pages and calls SetUp itself, because the framework prepares one
// fresh machine per TEST_F, not one per prefix.
class IndexPages : public Z80Test {
protected:
    struct Page {
        uint8_t prefix;
        // A pointer to member lets one test body drive either index register through x().
        uint32_t Z80Regs::*reg;
    };
    static constexpr Page pages[2] = {{0xDD, &Z80Regs::ix}, {0xFD, &Z80Regs::iy}};
    // Refers to the whole 32-bit field, so comparing it with 0x1234 also fails if a carry is left
    // above bit 15.
    static uint32_t &x(const Page &p) { return z80_regs.*(p.reg); }
};

// The displacement is a signed byte and the sum is cut to 16 bits: 0xFFFF + 1 gives 0x0000, 0x0000
// - 1 gives 0xFFFF, and 0x80 counts as -128, so 0x1000 becomes 0x0F80.
TEST_F(IndexPages, DisplacementWrapsAt64K) {
    struct Case {
        uint32_t x;
        uint8_t d;
        uint16_t address;
    } cases[] = {{0xFFFF, 0x01, 0x0000}, {0x0000, 0xFF, 0xFFFF}, {0xFFF0, 0x20, 0x0010}, {0x1000, 0x80, 0x0F80}};
    for (const Page &p : pages) {
        for (const Case &c : cases) {
            // Clears the RAM and A, so a marker byte read by the previous case cannot pass for
            // this one's.
            SetUp();
            x(p) = c.x;
            ram_at(c.address) = 0xA7;
            load(0x8000, {p.prefix, 0x7E, c.d});   // LD A,(IX+d)
            EXPECT_EQ(step(), 20);
            EXPECT_EQ(a(), 0xA7) << std::hex << c.address;
        }
    }
}

// H and L stay H and L where the instruction also has a displacement.
TEST_F(IndexPages, DisplacedLoadsUseTheRealHAndL) {
    for (const Page &p : pages) {
        SetUp();
        x(p) = 0x9000;
        z80_regs.hl = 0x1234;
        ram_at(0x9001) = 0x55;
        ram_at(0x9002) = 0x66;
        // The first two loads make HL 0x5566 and the stores then write those new halves. Had the
        // prefix turned H into the index register's high half, the first load would have moved the
        // base for the three instructions after it.
        load(0x8000, {p.prefix, 0x66, 0x01,    // LD H,(IX+1)
                      p.prefix, 0x6E, 0x02,    // LD L,(IX+2)
                      p.prefix, 0x74, 0x03,    // LD (IX+3),H
                      p.prefix, 0x75, 0x04});  // LD (IX+4),L
        for (int i = 0; i < 4; ++i) step();
        EXPECT_EQ(z80_regs.hl, 0x5566u);
        EXPECT_EQ(ram_at(0x9003), 0x55);
        EXPECT_EQ(ram_at(0x9004), 0x66);
        EXPECT_EQ(x(p), 0x9000u);
    }
}

// Follows the index register through the program: 0x1234, 0x3434 once the low half is copied up,
// 0x347F, 0x3480 after INC, 0x3434 again, then 0x0134 when A = 1 goes into the high half. HL holds
// 0xAAAA throughout to show that the prefix keeps it out of play.
TEST_F(IndexPages, HalvesStandInForHAndL) {
    for (const Page &p : pages) {
        SetUp();
        x(p) = 0x1234;
        z80_regs.hl = 0xAAAA;
        z80_regs.bc = 0x0000;
        set_af(0x01, 0x00);
        load(0x8000, {p.prefix, 0x64,          // LD IXh,IXh
                      p.prefix, 0x6D,          // LD IXl,IXl
                      p.prefix, 0x44,          // LD B,IXh
                      p.prefix, 0x4D,          // LD C,IXl
                      p.prefix, 0x65,          // LD IXh,IXl
                      p.prefix, 0x2E, 0x7F,    // LD IXl,0x7F
                      p.prefix, 0x2C,          // INC IXl
                      p.prefix, 0x6C,          // LD IXl,IXh
                      p.prefix, 0x67,          // LD IXh,A
                      p.prefix, 0x85});        // ADD A,IXl
        EXPECT_EQ(step(), 8);
        EXPECT_EQ(step(), 8);
        EXPECT_EQ(x(p), 0x1234u);
        step();
        step();
        EXPECT_EQ(z80_regs.bc, 0x1234u);
        step();
        EXPECT_EQ(x(p), 0x3434u);
        // The immediate byte costs 4 T-states on top of the 8 for prefix and opcode.
        EXPECT_EQ(step(), 12);
        step();
        EXPECT_EQ(x(p), 0x3480u);
        // 0x7F + 1 sets S, H and P/V (0x80 + 0x10 + 0x04); C stays clear as set_af left it.
        EXPECT_EQ(f(), 0x94);
        step();
        EXPECT_EQ(x(p), 0x3434u);
        step();
        EXPECT_EQ(x(p), 0x0134u);
        step();
        // A is still 1 here, and the low half is 0x34.
        EXPECT_EQ(a(), 0x35);
        EXPECT_EQ(z80_regs.hl, 0xAAAAu);
    }
}

TEST_F(IndexPages, ImmediateStoreReadsTheDisplacementFirst) {
    for (const Page &p : pages) {
        SetUp();
        x(p) = 0x9080;
        // The displacement 0x80 (-128) precedes the value 0x5C, so the store goes to 0x9080 - 0x80
        // = 0x9000. Taken the other way round, 0x80 would land at 0x90DC.
        load(0x8000, {p.prefix, 0x36, 0x80, 0x5C});
        EXPECT_EQ(step(), 24);
        EXPECT_EQ(ram_at(0x9000), 0x5C);
        EXPECT_EQ(z80_regs.pc, 0x8004u);
    }
}

TEST_F(IndexPages, MemoryIncrementAndDecrementKeepCarry) {
    struct Case {
        uint8_t op, v, f, result, f_after;
    } cases[] = {{0x34, 0x7F, 0x01, 0x80, 0x95}, {0x35, 0x80, 0x01, 0x7F, 0x17}, {0x34, 0xFF, 0x00, 0x00, 0x50}};
    for (const Page &p : pages) {
        for (const Case &c : cases) {
            SetUp();
            x(p) = 0x9000;
            ram_at(0x8FFE) = c.v;
            set_af(0, c.f);
            // Displacement 0xFE is -2, hence the operand at 0x8FFE.
            load(0x8000, {p.prefix, c.op, 0xFE});
            step();
            EXPECT_EQ(ram_at(0x8FFE), c.result);
            EXPECT_EQ(f(), c.f_after);
        }
    }
}

TEST_F(IndexPages, ReadModifyWriteUnderRomWritesTheRamBeneath) {
    for (const Page &p : pages) {
        SetUp();
        map_rom(0);
        x(p) = 0x0100;
        // Puts the stack in page 0 as well, so that EX (SP) reads its word from the ROM and writes
        // to the RAM below.
        z80_regs.sp = 0x0200;
        load(0x8000, {p.prefix, 0x34, 0x05,    // INC (IX+5)
                      p.prefix, 0xE3});        // EX (SP),IX
        step();
        EXPECT_EQ(ram_at(0x0105), static_cast<uint8_t>(rom_byte(0x105) + 1));
        EXPECT_EQ(step(), 28);
        // The ROM bytes at 0x200 and 0x201 are 0x01 and 0x08, so the register becomes 0x0801 while
        // its old value 0x0100 goes to RAM, low byte first.
        EXPECT_EQ(x(p), static_cast<uint32_t>(rom_byte(0x201) << 8 | rom_byte(0x200)));
        EXPECT_EQ(ram_at(0x0200), 0x00);
        EXPECT_EQ(ram_at(0x0201), 0x01);
        EXPECT_EQ(z80_peek(0x0200), rom_byte(0x200));
    }
}

TEST_F(IndexPages, StackAndSixteenBitForms) {
    for (const Page &p : pages) {
        SetUp();
        x(p) = 0x1000;
        z80_regs.sp = 0x8100;
        poke(0x8100, {0x34, 0x12});
        load(0x8000, {p.prefix, 0xE3,                // EX (SP),IX
                      p.prefix, 0xE5,                // PUSH IX
                      p.prefix, 0xE1,                // POP IX
                      p.prefix, 0x22, 0x00, 0x90,    // LD (0x9000),IX
                      p.prefix, 0x21, 0xFF, 0x7F,    // LD IX,0x7FFF
                      p.prefix, 0x29,                // ADD IX,IX
                      p.prefix, 0x2A, 0x00, 0x90,    // LD IX,(0x9000)
                      p.prefix, 0xF9,                // LD SP,IX
                      p.prefix, 0x23,                // INC IX
                      p.prefix, 0xE9});              // JP (IX)
        step();
        EXPECT_EQ(x(p), 0x1234u);
        EXPECT_EQ(ram_at(0x8100), 0x00);
        EXPECT_EQ(ram_at(0x8101), 0x10);
        EXPECT_EQ(step(), 20);
        EXPECT_EQ(z80_regs.sp, 0x80FEu);
        step();
        EXPECT_EQ(z80_regs.sp, 0x8100u);
        step();
        EXPECT_EQ(ram_at(0x9000), 0x34);
        EXPECT_EQ(ram_at(0x9001), 0x12);
        step();
        // S, Z and P/V are set beforehand because the 16-bit ADD must keep them. 0x7FFF + 0x7FFF =
        // 0xFFFE carries out of bit 11 but not out of bit 15, so H alone joins them: 0xC4 becomes
        // 0xD4.
        set_af(0, 0xC4);
        step();
        EXPECT_EQ(x(p), 0xFFFEu);
        EXPECT_EQ(f(), 0xD4);
        step();
        EXPECT_EQ(x(p), 0x1234u);
        step();
        EXPECT_EQ(z80_regs.sp, 0x1234u);
        step();
        step();
        // The jump goes to the register's value, 0x1234 plus the INC, and not to a word stored at
        // that address.
        EXPECT_EQ(z80_regs.pc, 0x1235u);
    }
}

// Where the prefix changes nothing the main page's routine runs, at 4
// T-states more.
TEST_F(IndexPages, UnchangedInstructionsRunAsUnprefixed) {
    for (const Page &p : pages) {
        SetUp();
        x(p) = 0x4444;
        z80_regs.de = 0x1111;
        z80_regs.hl = 0x2222;
        load(0x8000, {p.prefix, 0xEB, p.prefix, 0x00, p.prefix, 0x76});
        EXPECT_EQ(step(), 8);
        EXPECT_EQ(z80_regs.de, 0x2222u);
        EXPECT_EQ(z80_regs.hl, 0x1111u);
        EXPECT_EQ(x(p), 0x4444u);
        EXPECT_EQ(step(), 8);
        step();
        EXPECT_EQ(z80_halted, 1);
        // PC rests on the HALT byte itself, past its prefix at 0x8004, so the acceptance below
        // pushes 0x8006.
        EXPECT_EQ(z80_regs.pc, 0x8005u);
        z80_regs.iff1 = z80_regs.iff2 = 4;
        z80_int_request = 1;
        step();
        EXPECT_EQ(ram_at(0xEFFE), 0x06) << "the address after the HALT byte is pushed";
    }
}

}  // namespace
