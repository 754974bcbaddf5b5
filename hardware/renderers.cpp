#include "hardware/renderers.h"

#include <cstring>

uint8_t *bitmap_pixels;
uint32_t bitmap_end;
uint32_t bitmap_pitch = 0x400;
uint32_t render_pos;
uint32_t render_line;

Renderer renderer_table[5] = {render_mode0_wide, render_mode1_wide, render_mode2_wide,
                              render_mode0_wide, render_border_wide};
Renderer renderer_current = render_mode1_wide;
FrameEndRoutine frame_end_routine = frame_end_plain;

namespace {

using Mode0Pens = std::array<std::array<uint8_t, 2>, 256>;
using Mode1Pens = std::array<std::array<uint8_t, 4>, 256>;
using Mode2Wide = std::array<std::array<uint8_t, 8>, 256>;
using Mode2Narrow = std::array<std::array<uint8_t, 4>, 256>;

constexpr unsigned bit(unsigned v, unsigned n) { return (v >> n) & 1u; }

constexpr Mode0Pens make_mode0() {
    Mode0Pens t{};
    for (unsigned b = 0; b < 256; ++b) {
        t[b][0] = static_cast<uint8_t>(bit(b, 7) | bit(b, 3) << 1 | bit(b, 5) << 2 | bit(b, 1) << 3);
        t[b][1] = static_cast<uint8_t>(bit(b, 6) | bit(b, 2) << 1 | bit(b, 4) << 2 | bit(b, 0) << 3);
    }
    return t;
}

constexpr Mode1Pens make_mode1() {
    Mode1Pens t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 4; ++i) t[b][i] = static_cast<uint8_t>(bit(b, 7 - i) | bit(b, 3 - i) << 1);
    return t;
}

constexpr Mode2Wide make_mode2_wide() {
    Mode2Wide t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i) t[b][i] = bit(b, 7 - i) ? 0xFF : 0x00;
    return t;
}

constexpr Mode2Narrow make_mode2_narrow() {
    Mode2Narrow t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 4; ++i) t[b][i] = bit(b, 7 - 2 * i) ? 0xFF : 0x00;
    return t;
}

const Renderer wide_set[5] = {render_mode0_wide, render_mode1_wide, render_mode2_wide,
                              render_mode0_wide, render_border_wide};
const Renderer narrow_set[5] = {render_mode0_narrow, render_mode1_narrow, render_mode2_narrow,
                                render_mode0_narrow, render_border_narrow};

// Line pairs a frame-end pass covers: 312, fewer if the bitmap ends first.
uint32_t pass_pairs() {
    if (!bitmap_pixels || bitmap_pitch == 0) return 0;
    uint32_t fit = bitmap_end / bitmap_pitch;
    return fit < 312 ? fit : 312;
}

}  // namespace

const Mode0Pens mode0_pens = make_mode0();
const Mode1Pens mode1_pens = make_mode1();
const Mode2Wide mode2_wide_masks = make_mode2_wide();
const Mode2Narrow mode2_narrow_masks = make_mode2_narrow();

// Every renderer draws its first byte, then lets a waiting ink change land,
// then draws the second byte with the palette as it now stands: an ink
// written during a character shows from its second byte on.

void render_border_wide(uint8_t, uint8_t) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_border_wide(p, ga_palette[16]);
    ga_apply_pending_ink();
    put_border_wide(p + 8, ga_palette[16]);
    render_pos += 16;
}

void render_mode0_wide(uint8_t first, uint8_t second) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_mode0_wide(p, first, ga_palette);
    ga_apply_pending_ink();
    put_mode0_wide(p + 8, second, ga_palette);
    render_pos += 16;
}

void render_mode1_wide(uint8_t first, uint8_t second) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_mode1_wide(p, first, ga_palette);
    ga_apply_pending_ink();
    put_mode1_wide(p + 8, second, ga_palette);
    render_pos += 16;
}

void render_mode2_wide(uint8_t first, uint8_t second) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_mode2_wide(p, first, ga_palette[0], ga_palette[1]);
    ga_apply_pending_ink();
    put_mode2_wide(p + 8, second, ga_palette[0], ga_palette[1]);
    render_pos += 16;
}

void render_border_narrow(uint8_t, uint8_t) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_border_narrow(p, ga_palette[16]);
    ga_apply_pending_ink();
    put_border_narrow(p + 4, ga_palette[16]);
    render_pos += 8;
}

void render_mode0_narrow(uint8_t first, uint8_t second) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_mode0_narrow(p, first, ga_palette);
    ga_apply_pending_ink();
    put_mode0_narrow(p + 4, second, ga_palette);
    render_pos += 8;
}

void render_mode1_narrow(uint8_t first, uint8_t second) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_mode1_narrow(p, first, ga_palette);
    ga_apply_pending_ink();
    put_mode1_narrow(p + 4, second, ga_palette);
    render_pos += 8;
}

void render_mode2_narrow(uint8_t first, uint8_t second) {
    uint8_t *p = bitmap_pixels + render_pos;
    put_mode2_narrow(p, first, ga_palette[0], ga_palette[1]);
    ga_apply_pending_ink();
    put_mode2_narrow(p + 4, second, ga_palette[0], ga_palette[1]);
    render_pos += 8;
}

void frame_end_plain() {}

void frame_end_black_lines() {
    uint32_t half = bitmap_pitch / 2;
    for (uint32_t i = 0, n = pass_pairs(); i < n; ++i)
        std::memset(bitmap_pixels + i * bitmap_pitch + half, 0, half);
}

// The copying passes run from the bottom line up. The frame has just drawn
// the lines top down, so its last lines are the ones still in the cache, and
// the pass leaves the top lines there for the next frame to draw into. A
// picture with its copies is larger than the cache: the same order both ways
// would find most lines evicted.
void frame_end_double_lines() {
    uint32_t half = bitmap_pitch / 2;
    for (uint32_t i = pass_pairs(); i-- > 0;) {
        uint8_t *row = bitmap_pixels + i * bitmap_pitch;
        std::memcpy(row + half, row, half);
    }
}

// Only the CPC colours have dimmed copies; black and any other index (a
// snapshot's unmasked ink, the frame-rate text) are copied as they are.
void frame_end_dim_lines() {
    uint32_t half = bitmap_pitch / 2;
    for (uint32_t i = pass_pairs(); i-- > 0;) {
        const uint8_t *src = bitmap_pixels + i * bitmap_pitch;
        uint8_t *dst = bitmap_pixels + i * bitmap_pitch + half;
        for (uint32_t x = 0; x < half; ++x) {
            uint8_t v = src[x];
            dst[x] = static_cast<uint8_t>(v - PALETTE_CPC_FIRST) < 0x20 ? v + PALETTE_DIM_OFFSET : v;
        }
    }
}

void renderers_configure(int32_t double_x, int32_t double_y) {
    video_plain_ahead = 0;
    std::memcpy(renderer_table, double_x ? wide_set : narrow_set, sizeof renderer_table);
    if (double_y == 0) {
        bitmap_pitch = 0x400;
        frame_end_routine = frame_end_plain;
    } else {
        bitmap_pitch = 0x800;
        frame_end_routine = double_y == 1   ? frame_end_double_lines
                            : double_y == 2 ? frame_end_dim_lines
                                            : frame_end_black_lines;
    }
}

void renderers_attach_bitmap(uint8_t *pixels, int32_t double_x, int32_t double_y) {
    bitmap_pixels = pixels;
    bitmap_end = BITMAP_DRAW_SIZE;
    renderers_configure(double_x, double_y);
    video_restart_frame();
}

void renderers_power_on() {
    video_plain_ahead = 0;
    std::memcpy(renderer_table, wide_set, sizeof renderer_table);
    renderer_current = render_mode1_wide;
    render_pos = render_line = 0;
}
