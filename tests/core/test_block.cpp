// The block instructions: one pass per dispatch, each pass a whole
// instruction with its own end step.
#include "tests/core/z80_fixture.h"

namespace {

using Block = Z80Test;

// P/V tells whether BC is still nonzero after the count. F = 0xFF with BC = 1 loses H (0x10), P/V
// (0x04) and N (0x02), which gives 0xE9; F = 0x28 with BC = 2 gains only P/V, which gives 0x2C, so
// bits 5 and 3 must come through unchanged.
TEST_F(Block, SingleTransfersReportWhetherBcIsLeft) {
    struct Case {
        uint8_t op;
        uint16_t bc;
        uint8_t f, f_after;
        uint16_t hl_after;
    } cases[] = {
        {0xA0, 1, 0xFF, 0xE9, 0x9001},   // LDI: H, N, P/V cleared, the rest kept
        {0xA0, 2, 0x00, 0x04, 0x9001},
        {0xA8, 2, 0x28, 0x2C, 0x8FFF},   // LDD
    };
    for (const Case &c : cases) {
        // The framework runs SetUp once per test, so a loop over cases calls it again to keep one
        // case's state out of the next.
        SetUp();
        z80_regs.hl = 0x9000;
        z80_regs.de = 0xA000;
        z80_regs.bc = c.bc;
        ram_at(0x9000) = 0x5E;
        set_af(0, c.f);
        load(0x8000, {0xED, c.op});
        EXPECT_EQ(step(), 20);
        EXPECT_EQ(ram_at(0xA000), 0x5E);
        EXPECT_EQ(f(), c.f_after);
        EXPECT_EQ(z80_regs.hl, c.hl_after);
        EXPECT_EQ(z80_regs.bc, c.bc - 1u);
    }
}

// A repeating pass costs 24 and leaves PC on the ED byte, so the instruction is fetched again for
// every byte moved; the last pass costs 20 and takes PC past it.
TEST_F(Block, RepeatedMoveMakesOnePassPerInstruction) {
    z80_regs.hl = 0x9000;
    z80_regs.de = 0xA000;
    z80_regs.bc = 3;
    poke(0x9000, {1, 2, 3});
    set_af(0, 0x04);
    load(0x8000, {0xED, 0xB0});
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(z80_regs.pc, 0x8000u);
    EXPECT_EQ(f() & 0x04, 0) << "P/V stays clear on a repeating pass";
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    // R is stored doubled: two opcode fetches in each of three passes make 6, held as 12.
    EXPECT_EQ(z80_regs.r, 6u * 2);
    EXPECT_EQ(ram_at(0xA002), 3);
    EXPECT_EQ(z80_regs.bc, 0u);
}

// BC is counted down before it is tested, so 0 wraps to 0xFFFF and means 65536 passes, 65535 of
// them at 24 T-states and one at 20. HL goes full circle back to 0x9000.
TEST_F(Block, MoveWithBcZeroCoversAllOfMemory) {
    z80_regs.hl = 0x9000;
    z80_regs.de = 0x9000;   // in place, so the program survives
    z80_regs.bc = 0;
    load(0x8000, {0xED, 0xB0, 0x00});
    EXPECT_EQ(run_for(65535 * 24 + 20), 65535 * 24 + 20);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    EXPECT_EQ(z80_regs.bc, 0u);
    EXPECT_EQ(z80_regs.hl, 0x9000u);
}

// With DE one above HL, each pass reads the byte that the pass before it wrote, which spreads
// 0xAB. This needs a byte-by-byte copy in ascending order; a memmove in its place would shift the
// old bytes instead. Sixteen passes write 0x9001 to 0x9010, so 0x9011 must stay 0.
TEST_F(Block, OverlappingMoveFills) {
    z80_regs.hl = 0x9000;
    z80_regs.de = 0x9001;
    z80_regs.bc = 0x10;
    ram_at(0x9000) = 0xAB;
    load(0x8000, {0xED, 0xB0});
    run_for(15 * 24 + 20);
    for (uint16_t a = 0x9000; a <= 0x9010; ++a) EXPECT_EQ(ram_at(a), 0xAB) << a;
    EXPECT_EQ(ram_at(0x9011), 0x00);
}

TEST_F(Block, MoveUnderRomWritesTheRamBeneath) {
    map_rom(0);
    z80_regs.hl = 0x9000;
    z80_regs.de = 0x0100;
    z80_regs.bc = 2;
    poke(0x9000, {0x11, 0x22});
    load(0x8000, {0xED, 0xB0});
    run_for(44);
    EXPECT_EQ(ram_at(0x0100), 0x11);
    EXPECT_EQ(ram_at(0x0101), 0x22);
    // The processor must still read ROM at 0x0100, while ram_at looks at the RAM under it.
    EXPECT_EQ(z80_peek(0x0100), rom_byte(0x100));
}

// The third pass meets 0x42. By then HL has moved past the match to 0x9003, and BC is 10 - 3 = 7.
TEST_F(Block, CompareRepeatStopsAtTheMatch) {
    poke(0x9000, {0x01, 0x02, 0x42, 0x03});
    z80_regs.hl = 0x9000;
    z80_regs.bc = 10;
    set_af(0x42, 0x01);
    load(0x8000, {0xED, 0xB1});
    run_for(24 + 24 + 20);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    EXPECT_EQ(z80_regs.hl, 0x9003u);
    EXPECT_EQ(z80_regs.bc, 7u);
    EXPECT_EQ(f(), 0x47);   // Z, P/V (BC left), N, C kept

    SetUp();
    poke(0x9000, {0x01, 0x02, 0x03});
    z80_regs.hl = 0x9002;
    // BC equals the number of bytes searched, so the search ends on BC = 0 without a match: Z and
    // P/V are both clear and HL is one below 0x9000.
    z80_regs.bc = 3;
    set_af(0x42, 0x00);
    load(0x8000, {0xED, 0xB9});   // CPDR finding nothing
    run_for(24 + 24 + 20);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    EXPECT_EQ(z80_regs.hl, 0x8FFFu);
    EXPECT_EQ(f() & 0x44, 0);
}

// H is the half-borrow of A minus the byte.
TEST_F(Block, CompareHalfBorrow) {
    // 0x10 - 0x01 borrows from bit 4 and sets H beside N, 0x12; 0x11 - 0x01 does not, 0x02. 0x00 -
    // 0x80 sets S but leaves C clear, because a compare here keeps the old C. BC runs out in all
    // three, so P/V is clear.
    struct Case {
        uint8_t a, m, f_after;
    } cases[] = {{0x10, 0x01, 0x12}, {0x11, 0x01, 0x02}, {0x00, 0x80, 0x82}};
    for (const Case &c : cases) {
        SetUp();
        ram_at(0x9000) = c.m;
        z80_regs.hl = 0x9000;
        z80_regs.bc = 1;
        set_af(c.a, 0x28);
        load(0x8000, {0xED, 0xA1});
        step();
        EXPECT_EQ(f(), c.f_after) << int(c.a) << " - " << int(c.m);
        EXPECT_EQ(a(), c.a);
    }
}

// B counts before an output, after an input.
TEST_F(Block, PortsOfTheBlockTransfers) {
    struct Case {
        uint8_t op;
        uint32_t port;
    } cases[] = {{0xA3, 0x7E00}, {0xAB, 0x7E00}, {0xA2, 0x7F00}, {0xAA, 0x7F00}};
    for (const Case &c : cases) {
        SetUp();
        z80_regs.bc = 0x7F00;
        z80_regs.hl = 0x9000;
        load(0x8000, {0xED, c.op});
        step();
        ASSERT_EQ(hooks::ports.size(), 1u);
        EXPECT_EQ(hooks::ports[0].port, c.port) << int(c.op);
        EXPECT_EQ(z80_regs.bc, 0x7E00u);
    }
}

TEST_F(Block, TransferFlagsComeFromTheByte) {
    z80_regs.bc = 0x0210;
    z80_regs.hl = 0x9000;
    poke(0x9000, {0x00, 0x80});
    set_af(0, 0x01);
    load(0x8000, {0xED, 0xA3, 0xED, 0xA3});   // OUTI twice
    step();
    EXPECT_EQ(f(), 0x07);   // P/V from 0x00, N, C kept; B = 1 so Z clear
    step();
    EXPECT_EQ(f(), 0xC3);   // S from 0x80, odd parity, B = 0 so Z set
    EXPECT_EQ(hooks::ports[1].value, 0x80);
    // B falls from 1 to 0 before the write, so the high half of the port is 0.
    EXPECT_EQ(hooks::ports[1].port, 0x0010u);
}

TEST_F(Block, RepeatedInputWithBZeroRuns256Passes) {
    int n = 0;
    hooks::input = [&n](uint32_t) { return static_cast<uint8_t>(n++); };
    z80_regs.bc = 0x0010;
    z80_regs.hl = 0x9000;
    load(0x8000, {0xED, 0xB2});
    EXPECT_EQ(step(), 24);
    // Z is set here although B has just wrapped to 0xFF; in the single form above, Z follows B.
    EXPECT_EQ(f() & 0x42, 0x42) << "Z and N on every repeating pass";
    // One of the 256 passes is done, which leaves 254 repeating ones and the last.
    EXPECT_EQ(run_for(254 * 24 + 20), 254 * 24 + 20);
    EXPECT_EQ(n, 256);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    EXPECT_EQ(z80_regs.bc, 0x0010u);
    EXPECT_EQ(ram_at(0x90FF), 0xFF);
    EXPECT_EQ(f() & 0x40, 0x40);
}

TEST_F(Block, RepeatedOutputOfOneByte) {
    z80_regs.bc = 0x0133;
    z80_regs.hl = 0x9000;
    load(0x8000, {0xED, 0xB3});
    EXPECT_EQ(step(), 20);
    ASSERT_EQ(hooks::ports.size(), 1u);
    EXPECT_EQ(hooks::ports[0].port, 0x0033u);
    EXPECT_EQ(z80_regs.bc, 0x0033u);
    EXPECT_EQ(f() & 0x40, 0x40);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
}

// A port write that changes the maps is seen by the next pass.
TEST_F(Block, OutputRemappingMemoryAffectsTheNextPass) {
    // The hook maps the ROM during the first write, after the byte at 0x0010 has come from RAM.
    // The second pass must look the map up again to read ROM offset 0x11.
    hooks::on_output = [](uint32_t, uint8_t) { map_rom(0); };
    z80_regs.bc = 0x0200;
    z80_regs.hl = 0x0010;
    ram_at(0x0010) = 0x99;
    load(0x8000, {0xED, 0xB3});
    run_for(24 + 20);
    ASSERT_EQ(hooks::ports.size(), 2u);
    EXPECT_EQ(hooks::ports[0].value, 0x99);
    EXPECT_EQ(hooks::ports[1].value, rom_byte(0x11));
}

TEST_F(Block, FrameEndBetweenPassesResumesTheInstruction) {
    z80_regs.hl = 0x9000;
    z80_regs.de = 0xA000;
    z80_regs.bc = 5;
    load(0x8000, {0xED, 0xB0});
    // 48 T-states hold exactly two passes. Progress is held in the registers, with PC back on the
    // ED byte, so a later run can finish the other three passes.
    EXPECT_EQ(run_for(48), 48);
    EXPECT_EQ(z80_regs.pc, 0x8000u);
    EXPECT_EQ(z80_regs.bc, 3u);
    EXPECT_EQ(run_for(24 * 2 + 20), 24 * 2 + 20);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    EXPECT_EQ(z80_regs.bc, 0u);
}

// An interrupt between passes returns to the ED byte, not to a prefix
// before it.
TEST_F(Block, InterruptBetweenPassesReturnsToTheEdByte) {
    for (bool prefixed : {false, true}) {
        SetUp();
        z80_regs.hl = 0x9000;
        z80_regs.de = 0xA000;
        z80_regs.bc = 5;
        z80_regs.im = 1;
        z80_regs.iff1 = z80_regs.iff2 = 4;
        hooks::on_video = [] { z80_int_request = 1; };
        // The DD goes one byte lower so that the ED byte is at 0x8000 either way, and the same
        // return address is expected on the stack.
        if (prefixed) load(0x7FFF, {0xDD, 0xED, 0xB0});
        else load(0x8000, {0xED, 0xB0});
        step();
        EXPECT_EQ(z80_regs.pc, 0x0038u);
        EXPECT_EQ(ram_at(0xEFFE), 0x00);
        EXPECT_EQ(ram_at(0xEFFF), 0x80);
        EXPECT_EQ(z80_regs.bc, 4u);
    }
}

}  // namespace
