#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/z80.h"
#include "hardware/gate_array.h"
#include "hardware/multiface.h"
#include "machine_state.h"

namespace {

using Multiface = MachineState;

bool all_zero(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Not fitted, as in every build of the emulator: the ports and the banking
// never reach the interface.
TEST_F(Multiface, NotFittedDoesNothing) {
    out(0x7F00, 0x03);
    out(0x7F00, 0x54);
    out(0xBC00, 12);
    out(0xBD00, 0x30);
    out(0xF782, 0x82);
    out(0xFEE8, 0);
    EXPECT_EQ(multiface_state, 0);
    EXPECT_EQ(read_page_map[0], system_rom);
    EXPECT_TRUE(all_zero(multiface_memory, MULTIFACE_SIZE));

    multiface_state = 1;   // even marked paged in, no banking change maps it
    out(0x7F00, 0xC0);
    out(0x7F00, 0x89);
    EXPECT_EQ(read_page_map[0], system_rom);
    EXPECT_EQ(write_page_map[0], ram_block(0));
}

// Fitted: each OUT leaves a copy of what it wrote where the interface's
// software looks for it.
TEST_F(Multiface, ShadowCopiesOfTheWriteOnlyRegisters) {
    multiface_enabled = 1;
    struct Case {
        std::vector<std::pair<uint32_t, uint8_t>> outs;
        std::vector<std::pair<uint32_t, uint8_t>> copies;   // offset, byte
    };
    const Case cases[] = {
        {{{0x7F00, 0x03}, {0x7F00, 0x54}}, {{0x3FCF, 0x03}, {0x3F93, 0x54}}},
        {{{0x7F00, 0x10}, {0x7F00, 0x4B}}, {{0x3FCF, 0x10}, {0x3FD0, 0x4B}}},
        {{{0x7F00, 0x1F}, {0x7F00, 0x44}}, {{0x3FCF, 0x1F}, {0x3FDF, 0x44}}},
        {{{0x7F00, 0x8D}}, {{0x3FEF, 0x8D}}},
        {{{0x7F00, 0xC2}}, {{0x3FFF, 0xC2}}},
        {{{0xBC00, 12}, {0xBD00, 0x30}}, {{0x3CFF, 12}, {0x3DBC, 0x30}}},
        {{{0xBC00, 0x31}, {0xBD00, 0x30}}, {{0x3CFF, 0x31}, {0x3DC1, 0x30}}},   // select AND 0x1F = 17
        {{{0xBC00, 20}, {0xBD00, 0x30}}, {{0x3CFF, 20}}},                        // no register 20
        {{{0xDF00, 7}}, {{0x3AAC, 7}}},
        {{{0xF700, 0x82}}, {{0x37FF, 0x82}}},
        {{{0xF400, 0x0E}, {0xF600, 0xC0}}, {}},                                 // PPI ports A-C: no copy
        // One OUT, several devices.
        {{{0x1000, 0x8D}}, {{0x3CFF, 0x8D}, {0x3AAC, 0x8D}}},
        {{{0x1300, 0x8D}}, {{0x3AAC, 0x8D}, {0x37FF, 0x8D}}},
    };
    for (const Case &c : cases) {
        std::memset(multiface_memory, 0, MULTIFACE_SIZE);
        for (const auto &[port, value] : c.outs) out(port, value);
        std::vector<uint8_t> want(MULTIFACE_SIZE, 0);
        for (const auto &[at, value] : c.copies) want[at] = value;
        for (uint32_t a = 0; a < MULTIFACE_SIZE; ++a)
            EXPECT_EQ(multiface_memory[a], want[a])
                << "at 0x" << std::hex << a << " after OUT 0x" << c.outs.front().first << ",0x"
                << int(c.outs.front().second);
    }
}

// Paged in, the interface's memory stays at 0x0000-0x3FFF through every
// banking change until it is paged out again.
TEST_F(Multiface, PagingInAndOut) {
    multiface_enabled = 1;
    multiface_memory[0x0100] = 0xA1;
    multiface_memory[0x2100] = 0xB2;
    out(0xFEE8, 0);
    EXPECT_EQ(multiface_state & 1, 1);
    EXPECT_EQ(z80_peek(0x0100), 0xA1);
    EXPECT_EQ(z80_peek(0x2100), 0xB2);
    z80_write_byte(0x2200, 0xC3);
    EXPECT_EQ(multiface_memory[0x2200], 0xC3);

    out(0x7F00, 0xC2);   // blocks 4-7
    out(0x7F00, 0x8C);   // both ROMs off
    EXPECT_EQ(read_page_map[0], multiface_memory);
    EXPECT_EQ(write_page_map[0], multiface_memory);
    EXPECT_EQ(read_page_map[1], ram_block(5));

    out(0xFEEA, 0);
    EXPECT_EQ(multiface_state & 1, 0);
    EXPECT_EQ(read_page_map[0], ram_block(4));
    EXPECT_EQ(write_page_map[0], ram_block(4));
    out(0x7F00, 0x88);   // lower ROM back on
    EXPECT_EQ(read_page_map[0], system_rom);

    multiface_state = 0x04;   // paging in disabled by the breakpoint handshake
    out(0xFEE8, 0);
    EXPECT_EQ(multiface_state, 0x04);
    EXPECT_EQ(read_page_map[0], system_rom);
}

}  // namespace
