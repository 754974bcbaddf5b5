// What the test ROM (app_rom.asm) shows, read back from a screenshot of the
// program: its picture is rows of 8 x 8 cells, ink for a 1 bit and paper for
// a 0, bit 7 leftmost.
#pragma once

#include "app_session.h"
#include "hardware/host_palette.h"

namespace app {

// The program's palette entry as the screen shows it.
inline Rgb palette_colour(unsigned index) {
    const HostRgb &c = host_palette[index];
    return screen_colour(c.r, c.g, c.b);
}
inline Rgb cpc_colour(unsigned hardware) { return palette_colour(0x10 + hardware); }

// The ROM's colours: a green border, blue paper, white ink.
inline const Rgb kRomBorder = cpc_colour(0x12), kRomPaper = cpc_colour(0x04), kRomInk = cpc_colour(0x0B);

// Where the picture of the CPC Screen window stands as start-up places it on
// a 640 x 480 screen; the ROM's display area starts 32 pixels into it both
// ways.
constexpr int kPictureX = 128, kPictureY = 113;
constexpr int kDisplay = 32, kCell = 8;

// Cell row `row`, columns col..col + 7 of the ROM's picture whose view starts
// at (x, y), sampled `dy` rows into each cell: the byte they show, or -1 when
// a cell is neither ink nor paper (covered, or no picture there).
inline int cell_byte(const Shot &s, int x, int y, int row, int col = 0, int dy = kCell / 2) {
    int v = 0;
    for (int i = 0; i < 8; ++i) {
        const Rgb c = s.at(x + kDisplay + (col + i) * kCell + kCell / 2, y + kDisplay + row * kCell + dy);
        if (same_colour(c, kRomInk))
            v = v << 1 | 1;
        else if (same_colour(c, kRomPaper))
            v <<= 1;
        else
            return -1;
    }
    return v;
}

// The frame count the ROM shows in its first row; -1 when it cannot be read.
inline int frame_count(const Shot &s, int x = kPictureX, int y = kPictureY, int dy = kCell / 2) {
    const int high = cell_byte(s, x, y, 0, 0, dy), low = cell_byte(s, x, y, 0, 8, dy);
    return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// The pixel whose colour tells that a first frame is shown: the left border.
constexpr int kFirstFrameX = kPictureX + 4, kFirstFrameY = kPictureY + 100;

}  // namespace app
