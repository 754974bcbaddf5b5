// Memory through the page maps, and the R register's counting.
#include "tests/core/z80_fixture.h"

namespace {

using PageMaps = Z80Test;

TEST_F(PageMaps, RomReadsWhileWritesLandInRamBeneath) {
    map_rom(0);
    set_af(0x42, 0);
    load(0x8000, {0x32, 0x00, 0x01});   // LD (0x0100),A
    step();
    EXPECT_EQ(ram_at(0x0100), 0x42);
    EXPECT_EQ(rom[0x100], rom_byte(0x100));
    EXPECT_EQ(z80_peek(0x0100), rom_byte(0x100));
    unmap_rom(0);
    EXPECT_EQ(z80_peek(0x0100), 0x42);
}

TEST_F(PageMaps, PeekTakesTheAddressModulo64K) {
    ram_at(0x1234) = 0x5A;
    ram_at(0xFFFF) = 0xA5;
    EXPECT_EQ(z80_peek(0x11234), 0x5A);
    EXPECT_EQ(z80_peek(0x1FFFF), 0xA5);
    EXPECT_EQ(z80_peek(-1), 0xA5);
}

TEST_F(PageMaps, WordsSpanPagesAndWrapAt64K) {
    map_rom(0);
    ram_at(0x4000) = 0x99;
    load(0x8000, {0x2A, 0xFF, 0x3F,    // LD HL,(0x3FFF): L from the ROM, H from RAM page 1
                  0x22, 0xFF, 0xFF});  // LD (0xFFFF),HL: H lands at 0x0000
    step();
    EXPECT_EQ(z80_regs.hl, static_cast<uint32_t>(0x99 << 8 | rom_byte(0x3FFF)));
    step();
    EXPECT_EQ(ram_at(0xFFFF), rom_byte(0x3FFF));
    EXPECT_EQ(ram_at(0x0000), 0x99);
}

TEST_F(PageMaps, OperandsAcrossTheTopOfMemoryComeFromAddressZero) {
    ram_at(0x0000) = 0x77;
    load(0xFFFF, {0x3E});   // LD A,n with n at 0x0000
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(a(), 0x77);
    EXPECT_EQ(z80_regs.pc, 0x0001u);
}

TEST_F(PageMaps, APortWriteThatRemapsTakesEffectAtTheNextFetch) {
    hooks::on_output = [](uint32_t, uint8_t) { map_rom(0); };
    load(0x0000, {0xD3, 0x00, 0x00});   // OUT (0),A; then a NOP in RAM, ROM's 0x0F (RRCA) beneath
    ASSERT_EQ(rom_byte(2), 0x0F);
    set_af(0x01, 0);
    step();
    step();
    EXPECT_EQ(a(), 0x80) << "the byte at 0x0002 was not fetched from the ROM";
}

// R counts in 7 bits at every opcode fetch; bit 7 only changes by LD R,A.
TEST_F(PageMaps, RefreshCounterKeepsBitSeven) {
    struct Case {
        uint8_t r;
        int fetches;
        uint8_t expect;
    } cases[] = {{0xFF, 1, 0x80}, {0xFF, 128, 0xFF}, {0x7F, 1, 0x00}, {0x00, 3, 0x03}};
    for (const Case &c : cases) {
        SetUp();
        z80_regs.r = static_cast<uint32_t>(c.r) << 1;
        load(0x8000, {});
        hooks::stop_at = 4 * c.fetches;
        z80_execute();   // a NOP sled
        EXPECT_EQ(z80_regs.r, static_cast<uint32_t>(c.expect) << 1) << "from R=" << int(c.r);
    }
}

}  // namespace
