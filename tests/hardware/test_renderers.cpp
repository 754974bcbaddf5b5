/*
 * Checks what the pixel renderers write into the host bitmap, using a second, slower decoding of
 * CPC screen bytes as the yardstick. The drawing tests first load a palette in which each pen has
 * its own index, then call a renderer or render_character and compare the bytes left in
 * bitmap_pixels. Everything goes through shared globals (render_pos, the palette, the pending ink,
 * the CRTC flags), so each test sets the ones it depends on before drawing. The last two tests
 * cover the pass over the finished frame and the choice of renderer set by renderers_configure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/renderers.h"
#include "hardware/video.h"
#include "video_harness.h"

namespace {

using Renderers = VideoHarness;

constexpr uint8_t BORDER = 0x2F;
// Pen p shows as index 0x10 + p, the border as 0x2F.
void distinct_palette() {
    // The multiplication repeats the index in all four bytes of the entry, so pen 3 becomes
    // 0x13131313 and reads the same whichever byte of it is stored.
    for (uint32_t p = 0; p < 16; ++p) ga_palette[p] = (0x10 + p) * 0x01010101u;
    ga_palette[16] = BORDER * 0x01010101u;
}

// Pens of a screen byte, straight from the CPC's pixel bit order.
std::vector<uint8_t> reference_pens(unsigned mode, uint8_t b) {
    auto bit = [b](int n) { return (b >> n) & 1; };
    std::vector<uint8_t> pens;
    if (mode == 0) {
        // Mode 0 scatters a pen's bits over the byte: 0x08 sets only bit 3, which has weight 2 in
        // the left pen, giving pens 2 and 0. 0x55 sets bits 6, 4, 2 and 0, giving pens 0 and 15.
        pens.push_back(static_cast<uint8_t>(bit(7) | bit(3) << 1 | bit(5) << 2 | bit(1) << 3));
        pens.push_back(static_cast<uint8_t>(bit(6) | bit(2) << 1 | bit(4) << 2 | bit(0) << 3));
    } else if (mode == 1) {
        // The high nibble holds the low bit of each pen and the low nibble the high bit. For 0x48,
        // bit 3 gives the first pixel pen 2 and bit 6 gives the second pen 1.
        for (int i = 0; i < 4; ++i) pens.push_back(static_cast<uint8_t>(bit(7 - i) | bit(3 - i) << 1));
    } else {
        for (int i = 0; i < 8; ++i) pens.push_back(static_cast<uint8_t>(bit(7 - i)));
    }
    return pens;
}

// Host pixels of one screen byte: `width` host pixels shared evenly by its
// pixels, except narrow mode 2, which shows only every other pixel.
std::vector<uint8_t> reference_pixels(unsigned mode, uint8_t b, unsigned width) {
    std::vector<uint8_t> pens = reference_pens(mode, b), out;
    // True only for mode 2 at width 4, where 8 pens meet 4 host pixels. Pens 0, 2, 4 and 6 are
    // kept, so 0xAA gives four set pixels and 0x55 none.
    if (pens.size() > width) {
        for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(0x10 + pens[2 * i]));
    } else {
        for (uint8_t p : pens)
            for (unsigned i = 0; i < width / pens.size(); ++i) out.push_back(static_cast<uint8_t>(0x10 + p));
    }
    return out;
}

// Runs one renderer from a fixed position and returns whatever lies between there and where it
// left render_pos, so the length of the result is measured and not assumed. The area is zeroed
// first because 0 is no index of the test palette: a pixel skipped by the renderer shows up as a
// mismatch.
std::vector<uint8_t> draw(Renderer r, uint8_t first, uint8_t second, uint32_t *advance = nullptr) {
    render_pos = 0x1000;
    std::memset(bitmap_pixels + 0x1000, 0, 32);
    r(first, second);
    if (advance) *advance = render_pos - 0x1000;
    return std::vector<uint8_t>(bitmap_pixels + 0x1000, bitmap_pixels + render_pos);
}

std::vector<uint8_t> repeat(std::initializer_list<std::pair<uint8_t, int>> runs) {
    std::vector<uint8_t> v;
    for (auto [value, n] : runs) v.insert(v.end(), n, value);
    return v;
}

TEST_F(Renderers, KnownBytes) {
    distinct_palette();
    struct Case { Renderer r; uint8_t b; std::vector<uint8_t> first_half; };
    const Case cases[] = {
        {render_mode0_wide, 0x80, repeat({{0x11, 4}, {0x10, 4}})},
        {render_mode0_wide, 0x08, repeat({{0x12, 4}, {0x10, 4}})},
        {render_mode0_wide, 0x20, repeat({{0x14, 4}, {0x10, 4}})},
        {render_mode0_wide, 0x02, repeat({{0x18, 4}, {0x10, 4}})},
        {render_mode0_wide, 0x55, repeat({{0x10, 4}, {0x1F, 4}})},
        {render_mode1_wide, 0x88, repeat({{0x13, 2}, {0x10, 6}})},
        {render_mode1_wide, 0x11, repeat({{0x10, 6}, {0x13, 2}})},
        {render_mode1_wide, 0x48, repeat({{0x12, 2}, {0x11, 2}, {0x10, 4}})},
        {render_mode2_wide, 0xA1, {0x11, 0x10, 0x11, 0x10, 0x10, 0x10, 0x10, 0x11}},
        {render_mode0_narrow, 0x80, {0x11, 0x11, 0x10, 0x10}},
        {render_mode1_narrow, 0x88, {0x13, 0x10, 0x10, 0x10}},
        {render_mode2_narrow, 0xAA, {0x11, 0x11, 0x11, 0x11}},
        {render_mode2_narrow, 0x55, {0x10, 0x10, 0x10, 0x10}},
        {render_mode2_narrow, 0xC0, {0x11, 0x10, 0x10, 0x10}},
        {render_border_wide, 0x00, repeat({{BORDER, 8}})},
        {render_border_narrow, 0xFF, repeat({{BORDER, 4}})},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> got = draw(c.r, c.b, 0x00);
        // Only the half belonging to the first byte is compared; the split relies on both bytes
        // being drawn equally wide.
        std::vector<uint8_t> first(got.begin(), got.begin() + got.size() / 2);
        EXPECT_EQ(first, c.first_half) << "byte " << std::hex << int(c.b);
    }
}

TEST_F(Renderers, EveryByteOfEveryModeAndSet) {
    distinct_palette();
    const Renderer wide[3] = {render_mode0_wide, render_mode1_wide, render_mode2_wide};
    const Renderer narrow[3] = {render_mode0_narrow, render_mode1_narrow, render_mode2_narrow};
    for (unsigned mode = 0; mode < 3; ++mode) {
        for (unsigned b = 0; b < 256; ++b) {
            // The second byte always differs from the first, since 36 * b + 11 is odd and so never
            // a multiple of 256. As 37 is odd, it also runs through all 256 values.
            uint8_t second = static_cast<uint8_t>(b * 37 + 11);
            for (auto [r, width] : {std::pair{wide[mode], 8u}, {narrow[mode], 4u}}) {
                uint32_t moved = 0;
                std::vector<uint8_t> got = draw(r, static_cast<uint8_t>(b), second, &moved);
                std::vector<uint8_t> expect = reference_pixels(mode, static_cast<uint8_t>(b), width);
                std::vector<uint8_t> rest = reference_pixels(mode, second, width);
                expect.insert(expect.end(), rest.begin(), rest.end());
                ASSERT_EQ(moved, 2 * width);
                ASSERT_EQ(got, expect) << "mode " << mode << " width " << width << " byte " << b;
            }
        }
    }
}

TEST_F(Renderers, InkWrittenDuringACharacterShowsFromItsSecondByte) {
    distinct_palette();
    struct Case { Renderer r; uint8_t pen_select; unsigned half; };
    const Case cases[] = {
        {render_mode2_wide, 0x01, 8}, {render_mode0_wide, 0x0F, 8}, {render_border_wide, 0x10, 8},
        {render_mode2_narrow, 0x01, 4}, {render_mode1_narrow, 0x03, 4}, {render_border_narrow, 0x12, 4},
    };
    for (const Case &c : cases) {
        // The ink set by the previous case has reached the palette by now, so it is reloaded for
        // each case.
        distinct_palette();
        ga_select_pen(c.pen_select);
        ga_set_ink(0x4A);  // index 0x1A
        // Read after ga_set_ink but before drawing: the palette entry still holds the old colour
        // while the new ink is pending.
        uint8_t old = static_cast<uint8_t>(*ga_pen_ptr);
        // With 0xFF every pixel uses the highest pen of the mode (1, 3 or 15), which is the pen
        // selected in the case. The border cases ignore the byte, and select 0x12 has to reach the
        // same entry as 0x10.
        std::vector<uint8_t> got = draw(c.r, 0xFF, 0xFF);
        EXPECT_EQ(ga_ink_pending, 0);
        EXPECT_EQ(got, repeat({{old, static_cast<int>(c.half)}, {0x1A, static_cast<int>(c.half)}}))
            << "pen select " << std::hex << int(c.pen_select);
    }
}

TEST_F(Renderers, NothingIsDrawnAtTheEndOfTheBitmap) {
    distinct_palette();
    crtc_flags = CRTC_HDISP | CRTC_VDISP;
    std::memset(bitmap_pixels + bitmap_end, 0xEE, 64);
    ga_select_pen(0x02);
    ga_set_ink(0x40);
    render_pos = bitmap_end;
    render_character(0xC000);
    EXPECT_EQ(render_pos, bitmap_end);
    // The pending ink must be taken up even when no pixel is drawn, or the change would be held
    // back.
    EXPECT_EQ(ga_ink_pending, 0);
    EXPECT_EQ(ga_palette[2], 0x10101010u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bitmap_pixels[bitmap_end + i], 0xEE);

    // A character that starts just below the end is drawn whole, and the
    // position stops at the end.
    render_pos = bitmap_end - 8;
    render_character(0xC000);
    EXPECT_EQ(render_pos, bitmap_end);
    // This is the sixteenth pixel of a character begun 8 before the end, so the bitmap needs
    // writable room past bitmap_end.
    EXPECT_EQ(bitmap_pixels[bitmap_end + 7], 0x10);
    EXPECT_EQ(bitmap_pixels[bitmap_end + 8], 0xEE);

    // With no bitmap attached at all, nothing is drawn.
    bitmap_pixels = nullptr;
    bitmap_end = 0;
    render_pos = 0;
    render_character(0xC000);
    frame_end_routine();
    frame_end_dim_lines();
    EXPECT_EQ(render_pos, 0u);
}

TEST_F(Renderers, SkewBlanksTheNextDisplayedCharactersOnce) {
    distinct_palette();
    // All-ones bytes show as pen 1 (0x11) in mode 2, which can't be confused with the border's
    // 0x2F.
    std::memset(cpc_ram + 0xC000, 0xFF, 0x4000);
    crtc(8, 0x30);
    crtc_flags = CRTC_HDISP | CRTC_VDISP;
    renderer_current = render_mode2_wide;
    unsigned border = 0, shown = 0;
    for (int i = 0; i < 300; ++i) {
        // Rewound each time, so the same pixel is sampled and the end of the bitmap is not
        // reached.
        render_pos = 0x1000;
        render_character(0xC000);
        (bitmap_pixels[0x1000] == BORDER ? border : shown)++;
        // The 255th character is the last one blanked; the remaining 45 of the 300 are displayed.
        if (i == 254) {
            EXPECT_EQ(shown, 0u);
        }
    }
    EXPECT_EQ(border, 255u);
    EXPECT_EQ(shown, 45u);
    EXPECT_EQ(crtc_regs[8], 0x30);

    // Border characters do not use up the count.
    crtc(8, 0x10);
    // Without CRTC_VDISP the character is border anyway, so the count of 1 must survive it.
    crtc_flags = CRTC_HDISP;
    render_pos = 0x1000;
    render_character(0xC000);
    EXPECT_EQ(crtc_skew_count, 1);
}

TEST_F(Renderers, FrameEndPasses) {
    // Includes both ends of the dimmed range, 0x10 and 0x2F, and their outer neighbours 0x0F and
    // 0x30, which must pass unchanged.
    const uint8_t row[] = {0x00, 0x10, 0x1A, 0x2F, 0x30, 0x4F, 0x80, 0x0F};
    auto fill = [&] {
        std::memset(bitmap_pixels, 0x77, BITMAP_DRAW_SIZE);
        // Only the first line of each pair is filled; the second keeps 0x77. Shifting the pattern
        // by the pair number exposes a line copied from a neighbouring pair.
        for (uint32_t pair = 0; pair < 312; ++pair)
            for (uint32_t x = 0; x < 0x400; ++x) bitmap_pixels[pair * 0x800 + x] = row[(x + pair) % 8];
    };
    struct Case { int32_t double_y; FrameEndRoutine routine; uint8_t (*second)(uint8_t, uint8_t); };
    const Case cases[] = {
        {1, frame_end_double_lines, [](uint8_t first, uint8_t) { return first; }},
        {2, frame_end_dim_lines,
         [](uint8_t first, uint8_t) { return static_cast<uint8_t>(first >= 0x10 && first <= 0x2F ? first + 0x20 : first); }},
        {3, frame_end_black_lines, [](uint8_t, uint8_t) { return uint8_t{0}; }},
        {-1, frame_end_black_lines, [](uint8_t, uint8_t) { return uint8_t{0}; }},
    };
    for (const Case &c : cases) {
        renderers_configure(1, c.double_y);
        ASSERT_EQ(frame_end_routine, c.routine);
        ASSERT_EQ(bitmap_pitch, 0x800u);
        fill();
        frame_end_routine();
        for (uint32_t pair = 0; pair < 312; ++pair) {
            // A step of 5 shares no factor with the pattern's 8, so every value is still sampled.
            for (uint32_t x = 0; x < 0x400; x += 5) {
                uint8_t first = row[(x + pair) % 8];
                ASSERT_EQ(bitmap_pixels[pair * 0x800 + x], first);
                ASSERT_EQ(bitmap_pixels[pair * 0x800 + 0x400 + x], c.second(first, 0x77))
                    << "double_y " << c.double_y << " pair " << pair << " x " << x;
            }
        }
    }
    // The sampled columns stop at 1020, so the final pixel is checked apart; it is 0 because the
    // last case blackens.
    EXPECT_EQ(bitmap_pixels[0x800 * 312 - 1], 0) << "last pixel of the last pair";

    renderers_configure(0, 0);
    EXPECT_EQ(frame_end_routine, frame_end_plain);
    EXPECT_EQ(bitmap_pitch, 0x400u);
    fill();
    frame_end_routine();
    // Offset 0x400 was left at 0x77 by fill, and the plain routine must not write there.
    EXPECT_EQ(bitmap_pixels[0x400], 0x77);
}

TEST_F(Renderers, ConfigurationPicksTheSet) {
    renderers_configure(0, 0);
    // Entry 3 repeats the mode 0 renderer and entry 4 is the border.
    const Renderer narrow[5] = {render_mode0_narrow, render_mode1_narrow, render_mode2_narrow, render_mode0_narrow,
                                render_border_narrow};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(renderer_table[i], narrow[i]);
    renderers_configure(2, 1);
    const Renderer wide[5] = {render_mode0_wide, render_mode1_wide, render_mode2_wide, render_mode0_wide,
                              render_border_wide};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(renderer_table[i], wide[i]);
}

}  // namespace
