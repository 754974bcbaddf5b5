/*
 * Writes CRTC registers and checks both the bytes kept in crtc_regs and the values derived from
 * them, which the tests read straight from the emulation's globals. The read-back test goes
 * through the ports instead: 0xBC00 selects a register, 0xBD00 writes it and 0xBF00 reads it.
 */
#include <gtest/gtest.h>

#include "hardware/crtc.h"
#include "video_harness.h"

namespace {

using Crtc = VideoHarness;

// The low nibble is the HSYNC width, the high nibble the VSYNC height, with 0 meaning 16. The
// monitor limit is the HSYNC width less 2, at most 4, so 0x35 gives 3; width 2 gives 255, widths 0
// and 1 give 4.
TEST_F(Crtc, R3DerivesSyncWidthsAndMonitorPulse) {
    struct Case { uint8_t r3, hsync, vsync, monitor; };
    const Case cases[] = {
        {0x8E, 14, 8, 4}, {0x02, 2, 16, 255}, {0x00, 0, 16, 4}, {0x01, 1, 16, 4},
        {0x13, 3, 1, 1},  {0x24, 4, 2, 2},    {0x35, 5, 3, 3},   {0xF6, 6, 15, 4}, {0x0F, 15, 16, 4},
    };
    for (const Case &c : cases) {
        crtc(3, c.r3);
        EXPECT_EQ(crtc_regs[3], c.r3);
        EXPECT_EQ(crtc_hsync_width, c.hsync) << std::hex << int(c.r3);
        EXPECT_EQ(crtc_vsync_width, c.vsync) << std::hex << int(c.r3);
        EXPECT_EQ(monitor_hsync_limit, c.monitor) << std::hex << int(c.r3);
    }
}

TEST_F(Crtc, SkewAndRowHeightKeepOnlyTheirBits) {
    // Only bits 4 and 5 count: 0xCF gives 0, and both bits set give 255.
    const std::pair<uint8_t, uint8_t> skews[] = {{0x30, 255}, {0x10, 1}, {0x20, 2}, {0x00, 0}, {0xCF, 0}, {0xF0, 255}};
    for (auto [r8, skew] : skews) {
        crtc(8, r8);
        EXPECT_EQ(crtc_skew_count, skew) << std::hex << int(r8);
        EXPECT_EQ(crtc_regs[8], r8);
    }
    crtc(9, 0x07);
    EXPECT_EQ(crtc_max_raster_x8, 56);
    crtc(9, 0x27);
    EXPECT_EQ(crtc_max_raster_x8, 56);
    EXPECT_EQ(crtc_regs[9], 0x27);
    crtc(9, 0x1F);
    EXPECT_EQ(crtc_max_raster_x8, 248);
}

TEST_F(Crtc, StartAddressFromR12AndR13) {
    struct Case { uint8_t r12, r13; uint32_t start; };
    // R12's bits 4-5 become address bits 14-15; its low nibble and R13 form a 12-bit number that
    // is doubled. So 0x10, 0x01 gives 0x4000 + 2.
    const Case cases[] = {
        {0x30, 0x00, 0xC000}, {0x0C, 0x00, 0x1800}, {0xFF, 0xFF, 0xDFFE},
        {0x10, 0x01, 0x4002}, {0x0F, 0xFF, 0x1FFE}, {0x00, 0x28, 0x0050},
    };
    for (const Case &c : cases) {
        crtc(12, c.r12);
        crtc(13, c.r13);
        EXPECT_EQ(crtc_start_addr, c.start) << std::hex << int(c.r12) << " " << int(c.r13);
    }
    // Writing R13 alone recombines it with the stored R12.
    crtc(12, 0x30);
    crtc(13, 0x00);
    crtc(13, 0x80);
    EXPECT_EQ(crtc_start_addr, 0xC100u);
}

TEST_F(Crtc, OnlyR12ToR17ReadBack) {
    for (uint8_t r = 0; r < 18; ++r) crtc(r, static_cast<uint8_t>(0xA0 + r));
    for (uint8_t r = 0; r < 32; ++r) {
        out(0xBC00, r);
        uint8_t expect = (r >= 12 && r <= 17) ? 0xA0 + r : 0xFF;
        EXPECT_EQ(in(0xBF00), expect) << int(r);
    }
    // Registers 18-31 take no write.
    out(0xBC00, 20);
    out(0xBD00, 0x55);
    // Looks at the array itself, as R0 to R11 do not read back; a write that wrapped to a lower
    // register would show as 0x55.
    for (uint8_t r = 0; r < 18; ++r) EXPECT_EQ(crtc_regs[r], 0xA0 + r);
}

}  // namespace
