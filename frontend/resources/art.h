// The resource pictures: both cursors, the three icons and the logo, and the
// palette entries from 80 on that the icons and the logo are drawn with.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/resources/glyphs.h"
#include "hardware/host_palette.h"

// An 8-bit picture: palette indices, rows top down.
struct Indexed {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

using Palette = std::array<HostRgb, 256>;

// Entries the pictures take from the fixed part of the palette. The toolkit
// leaves 13-15 unused, so the cursors and the frame-rate font keep their
// black and white whatever the GUI colours are.
constexpr uint8_t TRANSPARENT = 0;   // what a sprite, cursor or colour font leaves out
constexpr uint8_t FACE = 4;          // the dialogs' face: the icons' background
constexpr uint8_t INK_BLACK = 13;
constexpr uint8_t INK_WHITE = 15;
constexpr unsigned ART_FIRST = 80;   // the first entry of the pictures' own colours

// 32 x 32, drawn in INK_BLACK and INK_WHITE on TRANSPARENT; the hot spots are
// where the front end's cursors put them.
Indexed arrow_cursor();   // hot spot 1, 1: the arrow's tip
Indexed hand_cursor();    // hot spot 7, 1: the pointing finger's tip

struct Artwork {
    Palette palette;   // the fixed entries, then the pictures' colours
    Indexed error, prompt, warning;   // 32 x 32 on FACE, with a pixel of bare face all round
    Indexed logo;                     // 196 x 80 on FACE, every other pixel from ART_FIRST on
};

// Paints the icons and the logo (whose caption is set in `font`) in full
// colour, chooses the palette's free entries for them and maps them onto it.
Artwork paint_artwork(const std::vector<Glyph> &font);
