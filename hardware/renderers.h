// Screen renderers: each character the CRTC hands over is drawn into the
// emulator bitmap at the beam position, as border or as two bytes of screen
// RAM decoded for the current mode; frame-end passes fill the second host
// row of each scan line when lines are doubled.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/video.h"

// The bitmap: 8-bit palette indices, rows BITMAP_WIDTH bytes apart. Drawing
// stops at BITMAP_DRAW_SIZE (624 rows); the rest is slack, since a character
// that starts below the end is drawn whole.
constexpr uint32_t BITMAP_WIDTH = 1024;
constexpr uint32_t BITMAP_HEIGHT = 1248;
constexpr uint32_t BITMAP_DRAW_SIZE = 0x9C000;

// Host palette: 0x10 + c is CPC hardware colour c, 0x30 + c its dimmed copy.
constexpr uint8_t PALETTE_CPC_FIRST = 0x10;
constexpr uint8_t PALETTE_DIM_OFFSET = 0x20;

// The bitmap in use. Positions are byte offsets from bitmap_pixels, so the
// beam can never point outside the pixel store: nothing is drawn from an
// offset at or past bitmap_end. With no bitmap (bitmap_end 0) nothing is drawn.
extern uint8_t *bitmap_pixels;
extern uint32_t bitmap_end;      // BITMAP_DRAW_SIZE once a bitmap is attached
extern uint32_t bitmap_pitch;    // bytes per scan line: 0x400, or 0x800 with doubled rows
extern uint32_t render_pos;      // where the next character is drawn
extern uint32_t render_line;     // start of the current output line

// Modes 0, 1, 2, 3 (drawn as mode 0) and the border.
constexpr unsigned RENDERER_BORDER = 4;
extern Renderer renderer_table[5];
extern Renderer renderer_current;

using FrameEndRoutine = void (*)();
extern FrameEndRoutine frame_end_routine;

// Pens of the pixels of a screen byte, left first.
extern const std::array<std::array<uint8_t, 2>, 256> mode0_pens;
extern const std::array<std::array<uint8_t, 4>, 256> mode1_pens;
// Per screen byte, 0xFF where a mode 2 pixel is set: all eight pixels for the
// wide set, those of bits 7, 5, 3 and 1 for the narrow set.
extern const std::array<std::array<uint8_t, 8>, 256> mode2_wide_masks;
extern const std::array<std::array<uint8_t, 4>, 256> mode2_narrow_masks;

// The host pixels of one screen byte (or half a border character) at p, from
// the palette words given. A renderer draws a character as two of them with
// the waiting ink change between; the video timing draws whole runs of
// characters with them while no ink change waits.
// Palette words hold one index in all four bytes, so byte order never matters.
inline void put_pixels4(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void put_pixels2(uint8_t *p, uint32_t v) {
    const uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, 2);
}

inline void put_border_wide(uint8_t *p, uint32_t ink) {
    put_pixels4(p, ink);
    put_pixels4(p + 4, ink);
}

inline void put_mode0_wide(uint8_t *p, uint8_t b, const uint32_t *palette) {
    put_pixels4(p, palette[mode0_pens[b][0]]);
    put_pixels4(p + 4, palette[mode0_pens[b][1]]);
}

inline void put_mode1_wide(uint8_t *p, uint8_t b, const uint32_t *palette) {
    const auto &pens = mode1_pens[b];
    put_pixels2(p, palette[pens[0]]);
    put_pixels2(p + 2, palette[pens[1]]);
    put_pixels2(p + 4, palette[pens[2]]);
    put_pixels2(p + 6, palette[pens[3]]);
}

inline void put_mode2_wide(uint8_t *p, uint8_t b, uint32_t pen0, uint32_t pen1) {
    uint64_t mask;
    std::memcpy(&mask, mode2_wide_masks[b].data(), 8);
    const uint64_t v = (pen1 * 0x0000000100000001ull & mask) | (pen0 * 0x0000000100000001ull & ~mask);
    std::memcpy(p, &v, 8);
}

inline void put_border_narrow(uint8_t *p, uint32_t ink) { put_pixels4(p, ink); }

inline void put_mode0_narrow(uint8_t *p, uint8_t b, const uint32_t *palette) {
    put_pixels2(p, palette[mode0_pens[b][0]]);
    put_pixels2(p + 2, palette[mode0_pens[b][1]]);
}

inline void put_mode1_narrow(uint8_t *p, uint8_t b, const uint32_t *palette) {
    const auto &pens = mode1_pens[b];
    p[0] = static_cast<uint8_t>(palette[pens[0]]);
    p[1] = static_cast<uint8_t>(palette[pens[1]]);
    p[2] = static_cast<uint8_t>(palette[pens[2]]);
    p[3] = static_cast<uint8_t>(palette[pens[3]]);
}

// Half the horizontal resolution: only the pixels of bits 7, 5, 3 and 1 show.
inline void put_mode2_narrow(uint8_t *p, uint8_t b, uint32_t pen0, uint32_t pen1) {
    uint32_t mask;
    std::memcpy(&mask, mode2_narrow_masks[b].data(), 4);
    put_pixels4(p, (pen1 & mask) | (pen0 & ~mask));
}

void render_border_wide(uint8_t, uint8_t);
void render_mode0_wide(uint8_t first, uint8_t second);
void render_mode1_wide(uint8_t first, uint8_t second);
void render_mode2_wide(uint8_t first, uint8_t second);
void render_border_narrow(uint8_t, uint8_t);
void render_mode0_narrow(uint8_t first, uint8_t second);
void render_mode1_narrow(uint8_t first, uint8_t second);
void render_mode2_narrow(uint8_t first, uint8_t second);

void frame_end_plain();
void frame_end_black_lines();
void frame_end_double_lines();
void frame_end_dim_lines();

// Draws, or skips, the character at the video address (base 64 KB of RAM).
inline void render_character(uint32_t address) {
    if (render_pos >= bitmap_end) {
        ga_apply_pending_ink();
        return;
    }
    if ((crtc_flags & (CRTC_HDISP | CRTC_VDISP)) != (CRTC_HDISP | CRTC_VDISP)) {
        renderer_table[RENDERER_BORDER](0, 0);
    } else if (crtc_skew_count) {
        --crtc_skew_count;
        renderer_table[RENDERER_BORDER](0, 0);
    } else {
        renderer_current(cpc_ram[address & 0xFFFF], cpc_ram[(address + 1) & 0xFFFF]);
    }
    if (render_pos > bitmap_end) render_pos = bitmap_end;
}

// The renderer set from double_x (wide when non-zero) and the pitch and
// frame-end pass from double_y (0 single rows; 1 copy, 2 dimmed copy, any
// other value black second rows).
void renderers_configure(int32_t double_x, int32_t double_y);

// Draws into `pixels`, BITMAP_WIDTH * BITMAP_HEIGHT bytes, from its top
// with the renderer set, pitch and frame-end pass of the doubling settings.
void renderers_attach_bitmap(uint8_t *pixels, int32_t double_x, int32_t double_y);

// The wide set in the table and wide mode 1 current and next; beam at the top.
// The bitmap, its pitch and the frame-end pass stay as attached.
void renderers_power_on();
