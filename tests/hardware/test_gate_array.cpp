/*
 * Checks how bytes written to the gate array and ROM-select ports change what the processor sees
 * in memory, the next renderer, the interrupt counter and the palette. Memory tests do not inspect
 * the mapping itself: they write or read through a Z80 address and find out which of the eight 16K
 * RAM blocks answered. Port writes build on one another, since RAM configuration, ROM enables and
 * ROM selection are separate state that combine into one map. Inks differ in timing: they wait for
 * the next character, so a test has to advance the video before it looks at the palette.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/z80.h"
#include "hardware/gate_array.h"
#include "hardware/ports.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "video_harness.h"

namespace {

using GateArray = VideoHarness;

// Which RAM block a Z80 write to `address` lands in, found by a marker.
int block_written_at(uint32_t address) {
    // The marker is cleared from the block where it is found, so that a later call at the same
    // offset cannot meet an old one. The result is -1 when no block took the write.
    const uint8_t marker = 0xE7;
    z80_write_byte(address, marker);
    int found = -1;
    for (unsigned b = 0; b < 8; ++b) {
        if (ram_block(b)[address & 0x3FFF] == marker) {
            found = static_cast<int>(b);
            ram_block(b)[address & 0x3FFF] = 0;
        }
    }
    return found;
}

// Which RAM block a Z80 read at `address` sees (-1: none of them).
int block_read_at(uint32_t address) {
    // Each block gets its own label, 0xB0 to 0xB7, at this offset, so the byte read names its
    // block; a ROM byte outside that range gives -1. The labels are then zeroed, which destroys
    // whatever RAM held there.
    for (unsigned b = 0; b < 8; ++b) ram_block(b)[address & 0x3FFF] = static_cast<uint8_t>(0xB0 + b);
    uint8_t v = z80_peek(static_cast<int>(address));
    for (unsigned b = 0; b < 8; ++b) ram_block(b)[address & 0x3FFF] = 0;
    return (v >= 0xB0 && v < 0xB8) ? v - 0xB0 : -1;
}

TEST_F(GateArray, PowerOnMapsLowerRomBasicAndBaseRam) {
    system_rom[0x0010] = 0x5A;
    basic_rom[0x0010] = 0xBA;
    EXPECT_EQ(z80_peek(0x0010), 0x5A);
    EXPECT_EQ(block_read_at(0x4010), 1);
    EXPECT_EQ(block_read_at(0x8010), 2);
    EXPECT_EQ(z80_peek(0xC010), 0xBA);
    // Pages 0 and 3 show ROM when read, yet writes to them land in RAM blocks 0 and 3.
    for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(block_written_at(p * 0x4000 + 0x10), static_cast<int>(p));
}

TEST_F(GateArray, RamConfigurationsOfThe6128) {
    // Rows are the low three bits of the configuration byte, columns the four 16K pages. Row 2
    // swaps in all of blocks 4 to 7, while rows 4 to 7 change only page 1.
    const int expect[8][4] = {{0, 1, 2, 3}, {0, 1, 2, 7}, {4, 5, 6, 7}, {0, 3, 2, 7},
                              {0, 4, 2, 3}, {0, 5, 2, 3}, {0, 6, 2, 3}, {0, 7, 2, 3}};
    out(0x7F00, 0x8C);  // both ROMs off, so reads show RAM too
    for (uint8_t n = 0; n < 8; ++n) {
        out(0x7F00, 0xC0 + n);
        EXPECT_EQ(ga_ram_config, 0xC0 + n);
        for (unsigned p = 0; p < 4; ++p) {
            EXPECT_EQ(block_written_at(p * 0x4000 + 0x123), expect[n][p]) << "config " << int(n) << " page " << p;
            EXPECT_EQ(block_read_at(p * 0x4000 + 0x123), expect[n][p]) << "config " << int(n) << " page " << p;
        }
    }
    // Bits 3-5 of the byte choose nothing more.
    out(0x7F00, 0xFA);
    // 0xFA has low bits 010, so it acts as configuration 2 and puts block 4 in page 0.
    EXPECT_EQ(block_written_at(0x0000), 4);
}

TEST_F(GateArray, The464And664HaveOnlyTheBase64K) {
    for (int model : {0, 1}) {
        cpc_model = model;
        for (uint8_t n = 0; n < 8; ++n) {
            out(0x7F00, 0xC0 + n);
            // The byte is still recorded on these models; only the mapping ignores it.
            EXPECT_EQ(ga_ram_config, 0xC0 + n);
            for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(block_written_at(p * 0x4000), static_cast<int>(p));
        }
    }
}

TEST_F(GateArray, RomsShowForReadingWhileWritesReachTheRamBeneath) {
    static uint8_t rom7[CPC_BLOCK_SIZE];
    std::memset(rom7, 0x77, sizeof rom7);
    std::memset(system_rom, 0x11, sizeof system_rom);
    // The slot holds a pointer to the array, which is static so that the pointer stays valid after
    // the test returns.
    rom_slots[7] = rom7;
    out(0xDF00, 7);
    // Configuration 3 puts block 3 in page 1 and block 7 in page 3, so the RAM under the upper ROM
    // is block 7 and not the usual 3.
    out(0x7F00, 0xC3);
    out(0x7F00, 0x80);  // mode 0, lower and upper ROM on
    EXPECT_EQ(z80_peek(0x0000), 0x11);
    EXPECT_EQ(block_written_at(0x0000), 0);
    EXPECT_EQ(block_read_at(0x4000), 3);
    EXPECT_EQ(block_written_at(0x4000), 3);
    EXPECT_EQ(z80_peek(0xC000), 0x77);
    EXPECT_EQ(block_written_at(0xC000), 7);
    EXPECT_EQ(rom7[0], 0x77);
    EXPECT_EQ(system_rom[0], 0x11);

    out(0x7F00, 0x8C);  // both off: the configuration's pages 0 and 3
    EXPECT_EQ(block_read_at(0x0000), 0);
    EXPECT_EQ(block_read_at(0xC000), 7);
    EXPECT_EQ(renderer_next, renderer_table[0]);

    // Bit 2 set keeps the lower ROM off and bit 3 clear turns the upper one on. Slot 7 returns
    // without another write to 0xDF00.
    out(0x7F00, 0x84);  // upper ROM back on: the ROM selected before
    EXPECT_EQ(z80_peek(0xC000), 0x77);
}

TEST_F(GateArray, RamConfigurationKeepsTheRomEnables) {
    std::memset(system_rom, 0x11, sizeof system_rom);
    basic_rom[5] = 0xBB;
    out(0x7F00, 0x88);  // lower on, upper off
    out(0x7F00, 0xC2);
    EXPECT_EQ(z80_peek(0x0000), 0x11);
    EXPECT_EQ(block_read_at(0xC005), 7);
    out(0x7F00, 0x80);
    EXPECT_EQ(z80_peek(0xC005), 0xBB);
    // The upper ROM stays visible while the RAM beneath it changes to block 7, which only a write
    // can show.
    out(0x7F00, 0xC1);
    EXPECT_EQ(z80_peek(0xC005), 0xBB);
    EXPECT_EQ(block_written_at(0xC005), 7);
}

TEST_F(GateArray, ModeAndInterruptReset) {
    struct Case { uint8_t value; unsigned mode_entry; };
    // Bits 0 and 1 choose the mode, and bit 4 clears both the pending interrupt and the line
    // count. Only 0x9D has bit 4 set: 40 lines become 0 there and stay 40 in the other cases.
    const Case cases[] = {{0x8C, 0}, {0x9D, 1}, {0x8E, 2}, {0x83, 3}, {0xAA, 2}};
    for (const Case &c : cases) {
        z80_int_request = 1;
        ga_line_count = 40;
        out(0x7F00, c.value);
        EXPECT_EQ(ga_rom_config, c.value);
        EXPECT_EQ(renderer_next, renderer_table[c.mode_entry]) << std::hex << int(c.value);
        bool cleared = c.value & 0x10;
        EXPECT_EQ(z80_int_request, cleared ? 0 : 1) << std::hex << int(c.value);
        EXPECT_EQ(ga_line_count, cleared ? 0 : 40) << std::hex << int(c.value);
    }
    EXPECT_EQ(renderer_table[3], renderer_table[0]);
}

TEST_F(GateArray, PenSelectAndDeferredInk) {
    // Bit 4 selects the border, entry 16, and the low four bits are then ignored, as in 0x3A.
    // Without it they are the pen, so 0x2F is pen 15.
    const std::pair<uint8_t, int> pens[] = {{0x00, 0}, {0x0F, 15}, {0x2F, 15}, {0x10, 16}, {0x1F, 16}, {0x3A, 16}};
    for (auto [v, pen] : pens) {
        ga_select_pen(v);
        EXPECT_EQ(ga_pen_ptr, &ga_palette[pen]) << std::hex << int(v);
    }

    ga_select_pen(0x03);
    ga_set_ink(0x5F);
    // The low five bits of the ink plus 0x10, repeated in four bytes: 0x5F gives 0x1F, then 0x2F.
    // The palette entry stays at 0 until a character passes.
    EXPECT_EQ(ga_ink_value, 0x2F2F2F2Fu);
    EXPECT_EQ(ga_palette[3], 0u);
    // A second ink before the next character replaces the first, and a pen
    // select in between sends it to the new pen.
    ga_set_ink(0x41);
    ga_select_pen(0x05);
    advance(1);
    EXPECT_EQ(ga_ink_pending, 0);
    EXPECT_EQ(ga_palette[3], 0u);
    EXPECT_EQ(ga_palette[5], 0x11111111u);
}

TEST_F(GateArray, ResetKeepsPaletteAndRomSelection) {
    static uint8_t rom7[CPC_BLOCK_SIZE];
    rom7[0] = 0x77;
    rom_slots[7] = rom7;
    out(0x7F00, 0x04);
    out(0x7F00, 0x55);
    // The ink is only pending until a character goes by; it has to reach the palette before the
    // reset for this test to see it kept.
    advance(1);
    out(0x7F00, 0x81);
    out(0xDF00, 7);
    out(0x7F00, 0xC2);
    ga_reset();
    EXPECT_EQ(ga_pen_ptr, &ga_palette[0]);
    EXPECT_EQ(ga_palette[4], 0x25252525u);
    EXPECT_EQ(ga_rom_config, 0x89);
    EXPECT_EQ(ga_ram_config, 0xC0);
    // Page 0 is left out because 0x89 keeps the lower ROM on there. Its bit 3 turns the upper ROM
    // off, so page 3 does show RAM.
    for (unsigned p = 1; p < 4; ++p) EXPECT_EQ(block_read_at(p * 0x4000), static_cast<int>(p));
    out(0x7F00, 0x81);
    EXPECT_EQ(z80_peek(0xC000), 0x77);
}

}  // namespace
