#include <gtest/gtest.h>

#include <cstring>

#include "core/z80.h"

namespace {

uint8_t ram[4][0x4000];
uint8_t rom[0x4000];

TEST(PageMaps, RomReadsWhileWritesLandInRamBeneath) {
    for (unsigned p = 0; p < 4; ++p) {
        z80_map_page(read_page_map, p, ram[p]);
        z80_map_page(write_page_map, p, ram[p]);
    }
    std::memset(rom, 0xC9, sizeof rom);
    z80_map_page(read_page_map, 0, rom);
    z80_write_byte(0x0100, 0x42);
    EXPECT_EQ(z80_peek(0x0100), 0xC9);
    EXPECT_EQ(ram[0][0x100], 0x42);
    EXPECT_EQ(rom[0x100], 0xC9);
    z80_map_page(read_page_map, 0, ram[0]);
    EXPECT_EQ(z80_peek(0x0100), 0x42);
}

TEST(PageMaps, PeekTakesTheAddressModulo64K) {
    for (unsigned p = 0; p < 4; ++p) z80_map_page(read_page_map, p, ram[p]);
    ram[0][0x1234] = 0x5A;
    ram[3][0x3FFF] = 0xA5;
    EXPECT_EQ(z80_peek(0x11234), 0x5A);
    EXPECT_EQ(z80_peek(0xFFFF), 0xA5);
    EXPECT_EQ(z80_peek(0x1FFFF), 0xA5);
}

}  // namespace
