#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/renderers.h"
#include "hardware/video.h"
#include "video_harness.h"

namespace {

using VideoTiming = VideoHarness;

constexpr uint8_t INK0 = 0x24, INK1 = 0x1B, BORDER = 0x14;

// The true 6845 picture address of memory address `ma` on raster `ra`.
uint32_t cpc_address(uint32_t ma, uint32_t ra) {
    return ((ma & 0x3FF) << 1) | ((ra & 7) << 11) | ((ma & 0x3000) << 2);
}

// The address the next character is drawn from, read back from its mode 2
// pixels (RAM filled by fill_ram_with_addresses).
uint32_t next_character_address(VideoHarness &h) {
    const uint8_t *p = bitmap_pixels + render_pos;
    h.advance(1);
    return decode_address(p, INK1);
}

TEST_F(VideoTiming, RunsCharactersUntilTheBalanceIsPaidBack) {
    struct Case { int32_t cycles; uint32_t chars; int32_t after; };
    const Case cases[] = {{4, 0, 4}, {0, 1, 4}, {-8, 2, 0}, {-4, 1, 0}};
    for (const Case &c : cases) {
        uint32_t before = crtc_char_count;
        z80_cycles = c.cycles;
        video_update();
        EXPECT_EQ((crtc_char_count - before) & 0xFF, c.chars) << c.cycles;
        EXPECT_EQ(z80_cycles, c.after) << c.cycles;
    }
}

TEST_F(VideoTiming, FirstRunAfterPowerOnSkipsTheEarlyVsync) {
    program_standard_crtc();
    while (!z80_stop) advance(1);
    // The VSYNC at line 240 comes before 272 lines; the next one ends the run.
    EXPECT_EQ(frame_lines, 557u);
    EXPECT_EQ(frame_counter.load(), 1u);
}

TEST_F(VideoTiming, SteadyFrameTiming) {
    start_steady();
    uint32_t counter_before = frame_counter.load();
    uint32_t chars = 0;
    uint32_t hsync_wrong = 0, advances = 0, advances_off_49 = 0;
    std::vector<uint32_t> vsync_lines;
    uint32_t last_line = ~0u;
    while (!z80_stop) {
        uint32_t line_before = render_line;
        advance(1);
        ++chars;
        bool in_hsync = crtc_char_count >= 46 && crtc_char_count <= 59;
        if (bool(crtc_flags & CRTC_HSYNC) != in_hsync) ++hsync_wrong;
        if (render_line != line_before && !z80_stop) {
            ++advances;
            if (crtc_char_count != 49 || render_line != line_before + bitmap_pitch) ++advances_off_49;
        }
        if ((crtc_flags & CRTC_VSYNC) && !z80_stop && frame_lines != last_line) vsync_lines.push_back(last_line = frame_lines);
    }
    EXPECT_EQ(chars, 19968u);  // 312 lines of 64 characters, 79,872 T-states
    EXPECT_EQ(frame_lines, 312u);
    EXPECT_EQ(frame_counter.load(), counter_before + 1);
    EXPECT_EQ(hsync_wrong, 0u);
    EXPECT_EQ(advances, 312u);
    EXPECT_EQ(advances_off_49, 0u);
    EXPECT_EQ(render_line, 0u);
    EXPECT_EQ(vsync_lines, (std::vector<uint32_t>{0, 1, 2, 307, 308, 309, 310, 311}));

    std::vector<uint32_t> lines;
    for (const Interrupt &i : interrupts) {
        lines.push_back(i.line);
        EXPECT_EQ(i.chr, 60u);  // at the HSYNC end
    }
    EXPECT_EQ(lines, (std::vector<uint32_t>{48, 100, 152, 204, 256, 308}));

    // The next frame is the same.
    z80_stop = 0;
    frame_lines = 0;
    interrupts.clear();
    EXPECT_EQ(run_frame(), 19968u);
    EXPECT_EQ(interrupts.size(), 6u);
}

TEST_F(VideoTiming, PictureGeometryAndVideoAddresses) {
    fill_ram_with_addresses();
    start_steady(0x8A);  // mode 2
    run_frame();
    // CRTC line 0 is the 67th scan line after the frame end, which falls five
    // lines after the VSYNC start at line 240.
    EXPECT_EQ(pixels_at(67, 0), bitmap.data() + 134 * BITMAP_WIDTH + 240);
    struct Case { uint32_t line, chr, address; };
    const Case cases[] = {
        {0, 0, 0xC000}, {0, 1, 0xC002}, {1, 0, 0xC800}, {8, 0, 0xC050}, {9, 3, 0xC856}, {7, 0, 0xF800},
    };
    for (const Case &c : cases) {
        uint32_t j = (c.line + 67) % 312;
        EXPECT_EQ(decode_address(pixels_at(j, c.chr), INK1), c.address) << c.line << ":" << c.chr;
    }
    for (uint32_t line = 0; line < 200; ++line) {
        for (uint32_t chr = 0; chr < 40; ++chr) {
            uint32_t expect = cpc_address(0x3000 + (line / 8) * 40 + chr, line % 8);
            ASSERT_EQ(decode_address(pixels_at((line + 67) % 312, chr), INK1), expect) << line << ":" << chr;
        }
    }
    // Borders: before character 0, from character 40 on, above line 0 and below line 199.
    for (auto [line, chr] : {std::pair{0u, 63u}, {0u, 40u}, {0u, 48u}, {311u, 10u}, {200u, 10u}, {240u, 0u}}) {
        uint32_t j = (line + 67) % 312;
        const uint8_t *p = pixels_at(j, chr);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(p[i], BORDER) << line << ":" << chr;
    }
    // 64-pixel borders around the 640 x 400 picture of the visible area.
    EXPECT_EQ(bitmap[(134 - 1) * BITMAP_WIDTH + 240], BORDER);
    EXPECT_EQ(bitmap[134 * BITMAP_WIDTH + 240 - 1], BORDER);
    EXPECT_EQ(bitmap[(134 + 400) * BITMAP_WIDTH + 240], BORDER);
    EXPECT_EQ(bitmap[134 * BITMAP_WIDTH + 240 + 640], BORDER);
}

TEST_F(VideoTiming, CarryOutOfMa11ReachesMa12) {
    fill_ram_with_addresses();
    program_standard_inks(0x8A);
    program_standard_crtc(0x0F, 0xFF);
    run_frame();
    uint32_t pos;
    do {
        pos = render_pos;
        advance(1);
    } while (!(crtc_row_count == 0 && crtc_raster_x8 == 0 && crtc_char_count == 0));
    EXPECT_EQ(decode_address(bitmap_pixels + pos, INK1), 0x07FEu);  // MA 0x0FFF: MA10-11 are not output
    EXPECT_EQ(next_character_address(*this), 0x4000u);              // MA 0x1000
    EXPECT_EQ(next_character_address(*this), 0x4002u);
}

TEST_F(VideoTiming, RowAddressKeepsEveryCarryInOneFrame) {
    fill_ram_with_addresses();
    program_standard_inks(0x8A);
    // One-line rows of 48 characters, 128 rows a frame: MA runs from 0x0C00
    // across two carries into MA12.
    program_standard_crtc(0x0C, 0x00);
    crtc(1, 48);
    crtc(4, 127);
    crtc(6, 127);
    crtc(7, 127);
    crtc(9, 0);
    run_frame();
    uint32_t checked = 0, past_second_carry = 0;
    for (int line = 0; line < 1000; ++line) {
        advance_to_char(0);
        if (!(crtc_flags & CRTC_VDISP) || render_pos + 32 > bitmap_end) continue;
        uint32_t ma = 0x0C00 + 48 * crtc_row_count + 1;
        ASSERT_EQ(next_character_address(*this), cpc_address(ma, 0)) << "row " << int(crtc_row_count);
        ++checked;
        if (ma >= 0x2000) ++past_second_carry;
    }
    EXPECT_GT(checked, 200u);
    EXPECT_GT(past_second_carry, 10u);
}

TEST_F(VideoTiming, AdjustLinesLengthenTheFrame) {
    for (uint8_t r5 : {uint8_t{2}, uint8_t{0x22}}) {
        SetUp();
        program_standard_crtc();
        crtc(5, r5);
        program_standard_inks();
        run_frame();
        EXPECT_EQ(run_frame(), 314u * 64) << int(r5);
        EXPECT_EQ(run_frame(), 314u * 64) << int(r5);
    }
}

TEST_F(VideoTiming, HsyncWidthDecidesCountingAndBeam) {
    struct Case { uint8_t r3; bool interrupts, beam_moves; };
    const Case cases[] = {{0x80, false, false}, {0x81, true, false}, {0x82, true, false}, {0x83, true, true}};
    for (const Case &c : cases) {
        SetUp();
        program_standard_crtc();
        crtc(3, c.r3);
        program_standard_inks(0x88);  // mode 0 written: becomes current only at an HSYNC end
        Renderer before = renderer_current;
        run_frame();
        uint32_t lines_moved = 0;
        for (int i = 0; i < 312 * 64; ++i) {
            uint32_t line = render_line;
            advance(1);
            if (render_line != line && !z80_stop) ++lines_moved;
        }
        SCOPED_TRACE(testing::Message() << "R3 " << std::hex << int(c.r3));
        EXPECT_EQ(!interrupts.empty(), c.interrupts);
        EXPECT_EQ(lines_moved > 0, c.beam_moves);
        EXPECT_EQ(renderer_current != before, c.interrupts);  // both come with HSYNC ends
        interrupts.clear();
    }
}

TEST_F(VideoTiming, ModeChangeTakesEffectAtTheHsyncEnd) {
    start_steady(0x8A);
    while (!(crtc_row_count == 5 && crtc_raster_x8 == 8 && crtc_char_count == 9)) advance(1);
    out(0x7F00, 0x88);
    Renderer mode2 = renderer_table[2];
    while (crtc_char_count != 59) {
        advance(1);
        ASSERT_EQ(renderer_current, mode2) << crtc_char_count;
    }
    advance(1);
    EXPECT_EQ(renderer_current, renderer_table[0]);
}

TEST_F(VideoTiming, DelayedInterruptAcknowledgeShiftsTheNextOne) {
    start_steady();
    hold_interrupts = true;
    while (!z80_int_request) advance(1);
    uint32_t raised = frame_lines;
    while (ga_line_count < 40) advance(1);
    EXPECT_EQ(frame_lines, raised + 40);
    // Acceptance clears the request and bit 5 of the counter: 40 becomes 8.
    z80_int_request = 0;
    ga_line_count &= ~0x20;
    EXPECT_EQ(ga_line_count, 8);
    while (!z80_int_request) advance(1);
    EXPECT_EQ(frame_lines, raised + 40 + 44);

    // The count is tested for 52 exactly: one beyond it (a stored state) runs
    // on round the 8-bit counter first.
    hold_interrupts = false;
    run_frame();
    interrupts.clear();
    ga_line_count = 53;
    while (interrupts.empty()) advance(1);
    EXPECT_EQ(interrupts.front().line, 254u);  // 203 HSYNCs to wrap to 0, then 52
}

TEST_F(VideoTiming, ResyncAfterVsyncRaisesOnlyLateInTheCount) {
    // The count is reset through the gate array some lines before the VSYNC;
    // the resync at the second HSYNC end after it (line 308) raises the
    // interrupt only if the count has reached 32.
    for (auto [reset_line, raises] : {std::pair{290u, false}, {270u, true}}) {
        SetUp();
        start_steady();
        while (frame_lines != reset_line) advance(1);
        out(0x7F00, 0x9A);
        interrupts.clear();
        while (!z80_stop) advance(1);
        ASSERT_EQ(interrupts.empty(), !raises) << reset_line;
        if (raises) {
            EXPECT_EQ(interrupts.front().line, 308u);
        }
        EXPECT_EQ(ga_line_count, 3) << reset_line;  // resynchronised, then lines 309-311
    }
}

TEST_F(VideoTiming, FramesKeepComingWhenNoVsyncCouldEndThem) {
    struct Scenario { const char *name; void (*setup)(VideoHarness &); uint32_t max_lines; };
    const Scenario scenarios[] = {
        {"no register written since power-on", [](VideoHarness &) {}, 600},
        {"R7 beyond the frame", [](VideoHarness &h) { h.program_standard_crtc(); h.crtc(7, 0x7F); }, 1248},
        {"R7 of 128 or more", [](VideoHarness &h) { h.program_standard_crtc(); h.crtc(7, 0x9E); }, 1248},
        {"VSYNC active with no count (a stored state)",
         [](VideoHarness &h) {
             h.program_standard_crtc();
             crtc_flags |= CRTC_VSYNC;
             crtc_vsync_count = 0;
         },
         600},
        {"after a reset with R3 never written",
         [](VideoHarness &h) {
             h.program_standard_crtc();
             crtc_reset();
         },
         600},
    };
    for (const Scenario &s : scenarios) {
        SetUp();
        s.setup(*this);
        for (int frame = 0; frame < 4; ++frame) {
            uint64_t start = chars_run;
            while (!z80_stop && chars_run - start <= s.max_lines * 64) advance(1);
            ASSERT_TRUE(z80_stop) << s.name << ", frame " << frame;
            EXPECT_LE(frame_lines, s.max_lines) << s.name;
            z80_stop = 0;
            frame_lines = 0;
        }
    }
    // Without any VSYNC the watchdog alone ends each run, at 1248 lines; the
    // beam meanwhile stops at the end of the bitmap.
    SetUp();
    program_standard_crtc();
    crtc(7, 0x7F);
    run_frame();
    uint32_t chars = 0, highest = 0;
    while (!z80_stop) {
        advance(1);
        ++chars;
        highest = std::max({highest, render_line, render_pos});
    }
    EXPECT_EQ(chars, 1248u * 64);
    EXPECT_EQ(highest, bitmap_end);
}

TEST_F(VideoTiming, R3WrittenInAnHsyncDelaysOnlyThatLine) {
    start_steady();
    while (!(crtc_row_count == 3 && crtc_char_count == 47)) advance(1);
    crtc(3, 0x8E);  // pulse length 4, loaded after this HSYNC cleared it
    uint32_t line = render_line;
    while (render_line == line) advance(1);
    EXPECT_EQ(crtc_char_count, 53u);
    // Every later line advances at its own character 49 again.
    for (int n = 0; n < 40; ++n) {
        line = render_line;
        uint32_t scan_line = frame_lines;
        while (render_line == line) advance(1);
        ASSERT_EQ(crtc_char_count, 49u) << "line " << n;
        ASSERT_EQ(frame_lines, scan_line + 1) << "line " << n;
    }
}

TEST_F(VideoTiming, ResetStoresPresetsWithoutDerivingThem) {
    start_steady();
    crtc(12, 0x2C);
    crtc(17, 0x5A);
    crtc(14, 0x11);
    advance(100);
    crtc(8, 0x30);
    crtc_reset();
    const uint8_t presets[12] = {0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00, 0x07, 0x00, 0x00};
    for (int r = 0; r < 12; ++r) EXPECT_EQ(crtc_regs[r], presets[r]);
    EXPECT_EQ(crtc_regs[12], 0x2C);
    EXPECT_EQ(crtc_regs[14], 0x00);
    EXPECT_EQ(crtc_regs[17], 0x5A);
    EXPECT_EQ(crtc_hsync_width, 0);
    EXPECT_EQ(crtc_max_raster_x8, 0);
    EXPECT_EQ(crtc_start_addr, 0u);
    EXPECT_EQ(crtc_skew_count, 255);  // kept
    EXPECT_EQ(render_pos, 0u);
    EXPECT_EQ(ga_line_count, 0);

    // No HSYNC until R3 is written; once the raster has wrapped, rows are
    // one line high.
    interrupts.clear();
    uint32_t rows_seen = 0, lines = 0;
    uint8_t row = crtc_row_count;
    for (int i = 0; i < 64 * 600; ++i) {
        advance(1);
        ASSERT_EQ(crtc_flags & CRTC_HSYNC, 0u);
        if (crtc_char_count == 0) {
            ++lines;
            if (crtc_row_count != row) ++rows_seen;
            row = crtc_row_count;
        }
    }
    EXPECT_TRUE(interrupts.empty());
    EXPECT_GT(rows_seen, lines - 40);

    // R3 is still unwritten, so its VSYNC width reads 0; the VSYNC lasts 16
    // lines, as R3's own reading of 0 says.
    while (crtc_flags & CRTC_VSYNC) advance(1);
    while (!(crtc_flags & CRTC_VSYNC)) advance(1);
    uint32_t vsync_lines = 0;
    while (crtc_flags & CRTC_VSYNC) {
        advance_to_char(0);
        ++vsync_lines;
    }
    EXPECT_EQ(vsync_lines, 16u);
}

// Runs one character through the full step, which a waiting ink change
// forces: rewriting the selected pen's own ink changes no colour.
void full_step_of_one_character() {
    if (!ga_ink_pending) z80_port_out(0x7F00, 0x40 | ((*ga_pen_ptr & 0xFF) - PALETTE_CPC_FIRST));
    z80_cycles -= 4;
    video_update();
}

// In mode 1, with the screen starting 16 characters short of the end of a
// 2 KB page of RAM, so that the rows of the first character row run on from
// the start of that page: updates of a few characters each draw the picture
// of the full step of each character.
TEST_F(VideoTiming, RunsReadARowThatWrapsWithinItsPageOfRam) {
    std::vector<uint8_t> pictures[2];
    for (int full_steps = 0; full_steps < 2; ++full_steps) {
        SetUp();
        fill_ram_with_addresses();
        program_standard_crtc(0x33, 0xF0);
        program_standard_inks(0x89);
        run_frame();
        for (uint32_t i = 0; !z80_stop; ++i) {
            if (full_steps) {
                full_step_of_one_character();
            } else {
                z80_cycles -= static_cast<int32_t>(4 * (1 + i % 5));
                video_update();
            }
        }
        pictures[full_steps] = bitmap;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// The timing's state that a video update leaves.
using TimingState = std::array<uint64_t, 15 + 17>;

TimingState timing_state() {
    TimingState s{crtc_char_count, crtc_flags, crtc_raster_x8, crtc_row_count, crtc_row_addr, crtc_hsync_count,
                  monitor_hsync_phase, render_pos, render_line, frame_lines, ga_line_count, z80_int_request,
                  crtc_skew_count, static_cast<uint64_t>(static_cast<int64_t>(z80_cycles)),
                  reinterpret_cast<uintptr_t>(renderer_current)};
    std::copy(std::begin(ga_palette), std::end(ga_palette), s.begin() + 15);
    return s;
}

// The video update runs characters in whole runs wherever it can. Whatever
// the registers do between updates and however the balance is split, the
// state and the picture must be those of the full step of each character.
TEST_F(VideoTiming, RunsOfCharactersMatchTheFullStepOfEachCharacter) {
    struct Write {
        uint32_t chars;   // characters run before it
        uint32_t port;
        uint8_t value;
    };
    // Random CRTC values kept near a working screen, inks (two at once, so
    // the second replaces the first), modes and skews; now and then the
    // standard screen again, so that the timing never stays degenerate.
    std::mt19937 rng(20);
    std::vector<Write> script;
    const uint8_t standard[14] = {0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00, 0x07, 0x00, 0x00, 0x30, 0x00};
    const uint8_t low[14] = {30, 0, 20, 0, 20, 0, 0, 20, 0, 0, 0, 0, 0, 0};
    const uint8_t span[14] = {40, 50, 40, 255, 20, 8, 40, 20, 255, 8, 1, 1, 64, 255};
    for (int step = 0; step < 10000; ++step) {
        const bool long_run = rng() % 8 == 0;
        script.push_back({static_cast<uint32_t>(1 + rng() % (long_run ? 300 : 12)), 0, 0});
        auto write = [&](uint32_t port, uint32_t value) { script.push_back({0, port, static_cast<uint8_t>(value)}); };
        if (step % 400 == 399) {
            for (uint8_t r = 0; r < 14; ++r) write(0xBC00, r), write(0xBD00, standard[r]);
            continue;
        }
        switch (rng() % 8) {
        case 0: case 1: {
            const uint8_t r = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0C\x0D"[rng() % 12];
            write(0xBC00, r);
            write(0xBD00, low[r] + rng() % (span[r] + 1u));
            break;
        }
        case 2: write(0x7F00, rng() % 17), write(0x7F00, 0x40 | rng() % 32); break;
        case 3: write(0x7F00, 0x40 | rng() % 32), write(0x7F00, 0x40 | rng() % 32); break;
        case 4: write(0x7F00, 0x88 | rng() % 4); break;
        case 5: write(0x7F00, 0x10), write(0x7F00, 0x40 | rng() % 32); break;
        default: break;
        }
    }

    struct Setting { int32_t double_x, double_y; };
    for (const Setting setting : {Setting{1, 1}, Setting{0, 0}, Setting{1, 0}, Setting{0, 2}}) {
        std::vector<TimingState> states[2];
        std::vector<uint64_t> pictures[2];
        for (int full_steps = 0; full_steps < 2; ++full_steps) {
            SetUp();
            attach_bitmap(setting.double_x, setting.double_y);
            fill_ram_with_addresses();
            program_standard_crtc();
            for (uint8_t pen = 0; pen <= 16; ++pen) {
                out(0x7F00, pen);
                out(0x7F00, 0x40 | (pen * 7) % 32);
                advance(1);
            }
            out(0x7F00, 0x89);
            auto picture = [&] {
                uint64_t h = 1469598103934665603ull;
                for (uint8_t b : bitmap) h = (h ^ b) * 1099511628211ull;
                return h;
            };
            for (const Write &w : script) {
                if (w.chars && full_steps) {
                    for (uint32_t i = 0; i < w.chars; ++i) full_step_of_one_character();
                } else if (w.chars) {
                    z80_cycles -= static_cast<int32_t>(4 * w.chars);
                    video_update();
                } else {
                    out(w.port, w.value);
                }
                states[full_steps].push_back(timing_state());
                if (z80_stop) {
                    pictures[full_steps].push_back(picture());
                    z80_stop = 0;
                    frame_lines = 0;
                }
            }
            pictures[full_steps].push_back(picture());
        }
        ASSERT_EQ(states[0].size(), states[1].size());
        for (size_t i = 0; i < states[0].size(); ++i)
            ASSERT_EQ(states[0][i], states[1][i]) << "step " << i << ", setting " << setting.double_x << setting.double_y;
        EXPECT_GT(pictures[0].size(), 6u);   // frames ended
        EXPECT_EQ(pictures[0], pictures[1]) << "setting " << setting.double_x << setting.double_y;
    }
}

}  // namespace
