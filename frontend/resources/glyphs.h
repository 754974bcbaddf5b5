// The two fonts' glyphs as pixel rows: '#' is ink, anything else blank.
#pragma once

#include <string>
#include <vector>

struct Glyph {
    int width = 0;
    std::vector<std::string> rows;   // rows[y][x], each `width` long
};

// The GUI font, 8 rows: capitals and ascenders on rows 0-6, the x-height on
// rows 2-6, descenders on row 7. Each glyph ends in a blank column, so text
// needs no extra spacing.
constexpr int NORMAL_HEIGHT = 8;
constexpr int NORMAL_FIRST = 0x20, NORMAL_LAST = 0xFF;
constexpr int TICK_CODE = 0x8D, ARROW_CODE = 0x8E;

// NORMAL_FIRST to NORMAL_LAST in order. Printable ASCII has its letters; the
// menu's tick and pop-up arrow sit at TICK_CODE and ARROW_CODE; every other
// code (DEL and 0x80-0xFF: the system's texts are ASCII) shows an empty box,
// so that a byte the font has no letter for is seen, not lost.
std::vector<Glyph> normal_glyphs();

// The frame-rate font's ink, 5 rows, 1 to 3 columns; the font adds its
// outline around it (see make_resources.cpp).
constexpr int TINY_INK_HEIGHT = 5;
constexpr int TINY_FIRST = 0x20, TINY_LAST = 0x5A;
std::vector<Glyph> tiny_ink();
