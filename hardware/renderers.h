// Screen renderers: each character the CRTC hands over is drawn into the
// emulator bitmap at the beam position, as border or as two bytes of screen
// RAM decoded for the current mode; frame-end passes fill the second host
// row of each scan line when lines are doubled.
#pragma once

#include <array>
#include <cstdint>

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
