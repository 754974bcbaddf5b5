// make_resources: draws the emulator's resources into a folder as 8-bit BMP
// files over the one palette, for the datafile tool to grab:
//   cur_hand.bmp cur_normal.bmp   the cursors, colour 0 transparent
//   fnt_normal.bmp fnt_tiny.bmp   the fonts as glyph grids (colour 255 between
//                                 the glyphs), with the scripts fnt_normal.txt
//                                 and fnt_tiny.txt naming their code ranges
//   icn_error.bmp icn_logo.bmp icn_prompt.bmp icn_warning.bmp
//   pal_default.bmp               every palette entry, one pixel each
// Usage: make_resources <folder>. A build tool, run by the build.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "frontend/resources/art.h"
#include "frontend/resources/glyphs.h"

namespace {

constexpr uint8_t GRID = 255;   // what the font grabber reads as the lines between glyphs

Indexed glyph_cell(const Glyph &g, int height, int top, uint8_t ink) {
    Indexed cell{g.width, height, std::vector<uint8_t>(size_t(g.width) * height, TRANSPARENT)};
    for (size_t y = 0; y < g.rows.size(); ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.rows[y][x] == '#') cell.px[(top + y) * g.width + x] = ink;
    return cell;
}

// The frame-rate font: white ink on rows 1-5 ringed in black wherever the
// cell has room (above, below, right, and left of ink that leaves a column
// free), so that it reads over any picture. A glyph is its ink and one
// column wider.
Indexed tiny_cell(const Glyph &ink) {
    Glyph g = ink;
    g.width += 1;
    for (std::string &row : g.rows) row += '.';
    Indexed cell = glyph_cell(g, TINY_INK_HEIGHT + 2, 1, INK_WHITE);
    const Indexed plain = cell;
    for (int y = 0; y < cell.h; ++y)
        for (int x = 0; x < cell.w; ++x) {
            if (plain.px[y * cell.w + x] != TRANSPARENT) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = near || (nx >= 0 && ny >= 0 && nx < cell.w && ny < cell.h &&
                                    plain.px[ny * cell.w + nx] == INK_WHITE);
                }
            if (near) cell.px[y * cell.w + x] = INK_BLACK;
        }
    return cell;
}

// The glyphs in rows of 16, each in a box of GRID lines, as the grabber
// reads a font: left to right, top to bottom.
Indexed font_grid(const std::vector<Indexed> &cells) {
    constexpr size_t PER_ROW = 16;
    const int h = cells.at(0).h;
    const size_t rows = (cells.size() + PER_ROW - 1) / PER_ROW;
    int width = 0;
    for (size_t r = 0; r < rows; ++r) {
        int w = 1;
        for (size_t i = r * PER_ROW; i < std::min(cells.size(), (r + 1) * PER_ROW); ++i) w += cells[i].w + 1;
        width = std::max(width, w);
    }
    Indexed grid{width, int(rows) * (h + 1) + 1, {}};
    grid.px.assign(size_t(grid.w) * grid.h, GRID);
    for (size_t r = 0; r < rows; ++r) {
        int x = 1;
        const int y = int(r) * (h + 1) + 1;
        for (size_t i = r * PER_ROW; i < std::min(cells.size(), (r + 1) * PER_ROW); ++i) {
            const Indexed &c = cells[i];
            for (int cy = 0; cy < c.h; ++cy)
                for (int cx = 0; cx < c.w; ++cx) grid.px[size_t(y + cy) * grid.w + x + cx] = c.px[cy * c.w + cx];
            x += c.w + 1;
        }
    }
    return grid;
}

void save(const std::string &folder, const char *name, const Indexed &img, PALETTE pal) {
    BITMAP *bmp = create_bitmap_ex(8, img.w, img.h);
    if (!bmp) throw std::runtime_error(std::string("no memory for ") + name);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) bmp->line[y][x] = img.px[size_t(y) * img.w + x];
    const std::string path = folder + "/" + name;
    const int failed = save_bitmap(path.c_str(), bmp, pal);
    destroy_bitmap(bmp);
    if (failed) throw std::runtime_error("cannot write " + path);
}

void write_text(const std::string &folder, const char *name, const std::string &text) {
    const std::string path = folder + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    const bool ok = f && std::fputs(text.c_str(), f) >= 0;
    if (!f || std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

std::string range_script(const char *image, int first, int last) {
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%02X 0x%02X\n", image, first, last);
    return line;
}

void make_all(const std::string &folder) {
    const std::vector<Glyph> normal = normal_glyphs();
    const Artwork art = paint_artwork(normal);

    PALETTE pal;
    for (size_t i = 0; i < art.palette.size(); ++i)
        pal[i] = RGB{art.palette[i].r, art.palette[i].g, art.palette[i].b, 0};

    save(folder, "cur_hand.bmp", hand_cursor(), pal);
    save(folder, "cur_normal.bmp", arrow_cursor(), pal);

    // A monochrome font: every glyph in one colour.
    std::vector<Indexed> cells;
    for (const Glyph &g : normal) cells.push_back(glyph_cell(g, NORMAL_HEIGHT, 0, 1));
    save(folder, "fnt_normal.bmp", font_grid(cells), pal);
    write_text(folder, "fnt_normal.txt", range_script("fnt_normal.bmp", NORMAL_FIRST, NORMAL_LAST));

    cells.clear();
    for (const Glyph &g : tiny_ink()) cells.push_back(tiny_cell(g));
    save(folder, "fnt_tiny.bmp", font_grid(cells), pal);
    write_text(folder, "fnt_tiny.txt", range_script("fnt_tiny.bmp", TINY_FIRST, TINY_LAST));

    save(folder, "icn_error.bmp", art.error, pal);
    save(folder, "icn_logo.bmp", art.logo, pal);
    save(folder, "icn_prompt.bmp", art.prompt, pal);
    save(folder, "icn_warning.bmp", art.warning, pal);

    Indexed swatch{16, 16, std::vector<uint8_t>(256)};
    for (size_t i = 0; i < swatch.px.size(); ++i) swatch.px[i] = uint8_t(i);
    save(folder, "pal_default.bmp", swatch, pal);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources <folder>\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::fprintf(stderr, "make_resources: cannot start the graphics library\n");
        return 1;
    }
    try {
        make_all(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_resources: %s\n", e.what());
        return 1;
    }
    return 0;
}
