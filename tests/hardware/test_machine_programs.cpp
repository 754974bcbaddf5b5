// The test ROM of video_rom.asm run on the real core with the real devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/ppi.h"
#include "hardware/renderers.h"
#include "hardware/video.h"
#include "tests/support/files.h"
#include "video_harness.h"

namespace {

// Addresses inside the test ROM. The CRTC table holds pairs of register number and value, and
// tests patch these bytes in system_rom before running, so one program serves all of them.
constexpr uint16_t CRTC_TABLE = 0x0050, MODE_BYTE = 0x0090, OPTIONS = 0x0091, VSYNC_SEEN = 0x0200;
constexpr uint8_t OPT_WAIT_VSYNC = 1, OPT_BANK_BLOCK_7 = 2, OPT_INTERRUPTS_OFF = 4;
// Bitmap bytes as the palette stores them, the ink number plus 0x10: 0x24 is ink 0x14.
constexpr uint8_t INK0 = 0x24, INK1 = 0x1B, BORDER = 0x14;

class Machine : public VideoHarness {
public:
    // Tests that loop over cases call this again by hand, because it reloads the ROM and so
    // removes the patches of the case before.
    void SetUp() override {
        VideoHarness::SetUp();
        const Bytes rom = read_file(VIDEO_ROM_BIN);
        ASSERT_GT(rom.size(), 0x200u) << VIDEO_ROM_BIN;
        std::memset(system_rom, 0, sizeof system_rom);
        std::memcpy(system_rom, rom.data(), std::min(rom.size(), sizeof system_rom));
    }

    // One pass of the frame loop: returns the scan lines of the run.
    uint32_t run() {
        // Zeroed here and not in step(), so line numbers keep counting across single steps and can
        // be subtracted.
        frame_lines = 0;
        z80_execute();
        return frame_lines;
    }
    // One instruction, and an interrupt accepted after it.
    void step() {
        // Cleared before and after, so that no earlier breakpoint interferes with the step and
        // none is left for the next run.
        z80_breakpoint = Z80_NO_BREAKPOINT;
        z80_single_step = 1;
        z80_execute();
        z80_breakpoint = Z80_NO_BREAKPOINT;
    }
    void set_crtc(uint8_t reg, uint8_t value) { system_rom[CRTC_TABLE + 2 * reg + 1] = value; }
    // Only the register number is changed, to 20, which is past the CRTC's last register, 17. The
    // table keeps its length and the real register is never loaded.
    void drop_crtc_write(uint8_t reg) { system_rom[CRTC_TABLE + 2 * reg] = 20; }
    // The program counts its interrupts in the first byte of RAM block 2. The count is one byte
    // and wraps, so callers cast a difference back to 8 bits.
    uint8_t interrupts_counted() const { return cpc_ram[2 * CPC_BLOCK_SIZE]; }
    // The scan line of the last HSYNC end (character 60), a few characters
    // after it.
    static uint32_t last_hsync_end_line() { return crtc_char_count >= 60 ? frame_lines : frame_lines - 1; }
};

TEST_F(Machine, SteadyFramesOf312LinesWithSixInterrupts) {
    EXPECT_EQ(run(), 557u);  // the first VSYNC comes before 272 lines
    for (int frame = 0; frame < 3; ++frame) {
        uint8_t counted = interrupts_counted();
        uint32_t frames = frame_counter.load();
        // 312 lines with an interrupt each 52 lines make the six expected below.
        EXPECT_EQ(run(), 312u);
        EXPECT_EQ(static_cast<uint8_t>(interrupts_counted() - counted), 6) << "frame " << frame;
        EXPECT_EQ(frame_counter.load(), frames + 1);
    }
}

TEST_F(Machine, FirstScreenByteInEveryModeAndRendererSet) {
    auto runs = [](std::initializer_list<std::pair<uint8_t, int>> rs) {
        Bytes v;
        for (auto [value, n] : rs) v.insert(v.end(), n, value);
        return v;
    };
    // The first screen byte lights one pixel, which is 4, 2 or 1 bytes wide in modes 0, 1 and 2
    // when a character takes 16 bytes. At half width a character takes 8, and mode 2 still shows
    // one lit byte. dim_first is what the second row of a doubled line adds to each byte.
    struct Case { uint8_t mode; int32_t double_x, double_y; Bytes first_char; uint8_t dim_first; };
    const Case cases[] = {
        {0x88, 1, 1, runs({{INK1, 4}, {INK0, 12}}), 0},
        {0x89, 1, 1, runs({{INK1, 2}, {INK0, 14}}), 0},
        {0x8A, 1, 1, runs({{INK1, 1}, {INK0, 15}}), 0},
        {0x8B, 1, 1, runs({{INK1, 4}, {INK0, 12}}), 0},
        {0x8A, 1, 2, runs({{INK1, 1}, {INK0, 15}}), 0x20},
        {0x8A, 1, 3, runs({{INK1, 1}, {INK0, 15}}), 0},
        {0x88, 0, 0, runs({{INK1, 2}, {INK0, 6}}), 0},
        {0x89, 0, 0, runs({{INK1, 1}, {INK0, 7}}), 0},
        {0x8A, 0, 0, runs({{INK1, 1}, {INK0, 7}}), 0},
    };
    for (const Case &c : cases) {
        SetUp();
        attach_bitmap(c.double_x, c.double_y);
        system_rom[MODE_BYTE] = c.mode;
        // The first pass is a long start-up one, so the picture is judged after two more.
        for (int i = 0; i < 3; ++i) run();
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(c.mode) << " double " << c.double_x << "/"
                                        << c.double_y);
        // CRTC line 0, character 0: 64 pixels of border to its left and above.
        uint32_t x = c.double_x ? 240 : 120, row = c.double_y ? 134 : 67;
        const uint8_t *p = bitmap.data() + row * BITMAP_WIDTH + x;
        EXPECT_EQ(Bytes(p, p + c.first_char.size()), c.first_char);
        // Vertical setting 3 leaves the second row black, 2 adds 0x20, so border 0x14 becomes
        // 0x34, and 1 repeats the row unchanged.
        auto second_row = [&c](uint8_t b) { return c.double_y == 3 ? uint8_t{0} : static_cast<uint8_t>(b + c.dim_first); };
        EXPECT_EQ(p[-1], BORDER);
        // When lines are doubled, the row just above is the second row of the previous scan line,
        // so it follows the same dimming rule.
        EXPECT_EQ(p[-static_cast<int>(BITMAP_WIDTH)], c.double_y ? second_row(BORDER) : BORDER);
        if (c.double_y) {
            Bytes second(p + BITMAP_WIDTH, p + BITMAP_WIDTH + c.first_char.size()), expect = c.first_char;
            for (uint8_t &b : expect) b = second_row(b);
            EXPECT_EQ(second, expect);
        }
    }
}

TEST_F(Machine, VsyncSeenOnPpiPortB) {
    system_rom[OPTIONS] = OPT_WAIT_VSYNC;
    z80_breakpoint = VSYNC_SEEN;
    int runs = 0;
    // run() also returns at the end of a frame, so it is repeated until the breakpoint is hit; the
    // limit of four makes a VSYNC that never shows up fail the ASSERT and not hang.
    while (z80_regs.pc != VSYNC_SEEN && runs < 4) {
        run();
        ++runs;
    }
    ASSERT_EQ(z80_regs.pc, VSYNC_SEEN);
    EXPECT_EQ(crtc_row_count, 30);
    EXPECT_EQ(crtc_raster_x8, 0);
    // The program polls the port, so it notices VSYNC a few characters after the start of row 30,
    // still on that row's first scan line.
    EXPECT_LT(crtc_char_count, 20u);
    // Bit 0 of port B is VSYNC.
    EXPECT_EQ(ppi_read_port_b(), 0x1F);
}

TEST_F(Machine, VideoReadsTheBase64KWhateverTheBanking) {
    system_rom[OPTIONS] = OPT_BANK_BLOCK_7;
    for (int i = 0; i < 3; ++i) run();
    EXPECT_EQ(cpc_ram[7 * CPC_BLOCK_SIZE], 0xFF);
    EXPECT_EQ(cpc_ram[3 * CPC_BLOCK_SIZE], 0x80);
    EXPECT_EQ(cpc_ram[0], 0xFF);
    EXPECT_EQ(system_rom[0], 0xC3);  // the ROM beneath took no write
    const uint8_t *p = bitmap.data() + 134 * BITMAP_WIDTH + 240;
    EXPECT_EQ(p[0], INK1);
    // The 0x80 in block 3 lights only the first pixel. The 0xFF in block 7 would have lit this one
    // too.
    EXPECT_EQ(p[1], INK0);
}

TEST_F(Machine, DelayedAcknowledgeClearsBit5OfTheCount) {
    system_rom[OPTIONS] = OPT_INTERRUPTS_OFF;
    run();
    run();
    while (!z80_int_request) step();
    while (ga_line_count < 40) step();
    // Taken with the count at 40. Accepting now clears bit 5, 40 - 32 = 8, so the next request is
    // 52 - 8 = 44 lines away instead of 12.
    uint32_t line = last_hsync_end_line();
    // What an EI does once its delay is over; the next step accepts.
    z80_regs.iff1 = z80_regs.iff2 = 4;
    step();
    EXPECT_EQ(z80_regs.pc, 0x0038);
    EXPECT_EQ(ga_line_count, 8);
    EXPECT_EQ(z80_int_request, 0);
    // The program counter is already 0x0038, so at least one step has to be taken before it is
    // compared, or the loop would end on the interrupt just accepted.
    do step();
    while (z80_regs.pc != 0x0038);
    EXPECT_EQ(last_hsync_end_line(), line + 44);
    // Only the first handler has run; the second interrupt has just been entered and is not
    // counted yet.
    EXPECT_EQ(interrupts_counted(), 1);
}

TEST_F(Machine, ProgramsThatWouldStopTheFramesStillReturn) {
    struct Case { const char *name; uint8_t reg; int value; uint32_t most_lines; };
    // A value of -1 means the register's write is dropped. 0x9E is the usual 30 of R7 with bit 7
    // set, so masking that bit off would make it an ordinary frame. The limit of 1248 lines is
    // four frames of 312.
    const Case cases[] = {
        {"R3 never written", 3, -1, 600},
        {"R7 beyond the frame", 7, 0x7F, 1248},
        {"R7 of 128 or more", 7, 0x9E, 1248},
    };
    for (const Case &c : cases) {
        SetUp();
        if (c.value < 0) drop_crtc_write(c.reg);
        else set_crtc(c.reg, static_cast<uint8_t>(c.value));
        // The test is that run() returns at all, within the limit, on the start-up pass as well as
        // the later ones.
        for (int i = 0; i < 4; ++i) EXPECT_LE(run(), c.most_lines) << c.name;
    }
}

}  // namespace
