// The resource datafile, as the program gets it: appended to this test
// program by the build and loaded by the name "#". Each object is checked
// for what the front end and the toolkit take from it, and the appended copy
// against the build's orvix.dat, so that a program carrying stale resources
// fails too.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "frontend/resources/orvix_dat.h"
#include "hardware/host_palette.h"
#include "toolkit/toolkit.h"

// The library's display-less system cannot name the program file, which
// load_datafile("#") opens; its Unix systems find it through /proc with this.
extern "C" void _unix_get_executable_name(char *output, int size);

namespace {

constexpr int TICK = 0x8D, ARROW = 0x8E;
// The type of the datafile tool's own information object.
constexpr int DAT_GRABBER_INFO = DAT_ID('i', 'n', 'f', 'o');

using Pixels = std::vector<std::vector<int>>;   // [y][x]

Pixels pixels_of(BITMAP *b) {
    Pixels p(b->h, std::vector<int>(b->w));
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) p[y][x] = getpixel(b, x, y);
    return p;
}

// One character drawn on colour 0: in `colour`, or in the font's own colours
// with -1.
Pixels glyph(FONT *f, int code, int colour = 1) {
    const std::string text(1, char(code));
    BITMAP *b = create_bitmap_ex(8, std::max(1, text_length(f, text.c_str())), text_height(f));
    clear_to_color(b, 0);
    textout_ex(b, f, text.c_str(), 0, 0, colour, -1);
    Pixels p = pixels_of(b);
    destroy_bitmap(b);
    return p;
}

// The sprite over `background`; a transparent pixel shows it.
Pixels drawn_sprite(RLE_SPRITE *s, int background) {
    BITMAP *b = create_bitmap_ex(8, s->w, s->h);
    clear_to_color(b, background);
    draw_rle_sprite(b, s, 0, 0);
    Pixels p = pixels_of(b);
    destroy_bitmap(b);
    return p;
}

// One range of codes, `height` rows high, each glyph `narrowest` to
// `widest` pixels wide.
void expect_font(FONT *f, int first, int last, int height, int narrowest, int widest) {
    ASSERT_EQ(get_font_ranges(f), 1);
    EXPECT_EQ(get_font_range_begin(f, 0), first);
    EXPECT_EQ(get_font_range_end(f, 0), last);
    EXPECT_EQ(text_height(f), height);
    for (int c = first; c <= last; ++c) {
        const int w = text_length(f, std::string(1, char(c)).c_str());
        EXPECT_TRUE(w >= narrowest && w <= widest) << "code " << c << " is " << w << " wide";
    }
}

bool has_ink(const Pixels &p) {
    for (const auto &row : p)
        for (int v : row)
            if (v) return true;
    return false;
}

// Everything an object shows, for comparing two copies of it.
std::vector<int> contents(const DATAFILE &d) {
    std::vector<int> out{int(d.type)};
    auto add = [&out](const Pixels &p) {
        out.push_back(p.empty() ? 0 : int(p[0].size()));
        for (const auto &row : p) out.insert(out.end(), row.begin(), row.end());
    };
    if (d.type == DAT_BITMAP) add(pixels_of(static_cast<BITMAP *>(d.dat)));
    if (d.type == DAT_RLE_SPRITE) add(drawn_sprite(static_cast<RLE_SPRITE *>(d.dat), 0));
    if (d.type == DAT_FONT) {
        FONT *f = static_cast<FONT *>(d.dat);
        for (int r = 0; r < get_font_ranges(f); ++r)
            for (int c = get_font_range_begin(f, r); c <= get_font_range_end(f, r); ++c) add(glyph(f, c, -1));
    }
    if (d.type == DAT_PALETTE) {
        const RGB *pal = static_cast<const RGB *>(d.dat);
        for (int i = 0; i < PAL_SIZE; ++i) out.insert(out.end(), {pal[i].r, pal[i].g, pal[i].b});
    }
    if (d.type == DAT_GRABBER_INFO) {
        const unsigned char *raw = static_cast<const unsigned char *>(d.dat);
        out.insert(out.end(), raw, raw + d.size);
    }
    return out;
}

class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_uformat(U_ASCII);   // as the program: the codes from 0x80 are single bytes
        system_none.get_executable_name = _unix_get_executable_name;
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        appended = load_datafile("#");
        built = load_datafile(ORVIX_DATAFILE);
    }
    static void TearDownTestSuite() {
        if (appended) unload_datafile(appended);
        if (built) unload_datafile(built);
        appended = built = nullptr;
        allegro_exit();
    }
    void SetUp() override {
        ASSERT_NE(appended, nullptr) << "the test program carries no datafile";
        ASSERT_NE(built, nullptr) << "cannot load " << ORVIX_DATAFILE;
    }

    template <typename T>
    static T *object(int index) {
        return static_cast<T *>(appended[index].dat);
    }
    static const RGB *palette() { return object<RGB>(PAL_DEFAULT); }
    static bool is_black(int index) {
        const RGB &c = palette()[index];
        return index != 0 && c.r == 0 && c.g == 0 && c.b == 0;
    }
    static bool is_white(int index) {
        const RGB &c = palette()[index];
        return c.r == 63 && c.g == 63 && c.b == 63;
    }

    static DATAFILE *appended, *built;
};
DATAFILE *Resources::appended = nullptr;
DATAFILE *Resources::built = nullptr;

TEST_F(Resources, ObjectsStandInTheOrderTheProgramTakesThemIn) {
    static_assert(CUR_HAND == 0 && CUR_NORMAL == 1 && FNT_NORMAL == 2 && FNT_TINY == 3 && ICN_ERROR == 4 &&
                      ICN_LOGO == 5 && ICN_PROMPT == 6 && ICN_WARNING == 7 && PAL_DEFAULT == 8,
                  "the generated indices");
    const struct {
        const char *name;
        int type;
    } expected[] = {{"CUR_HAND", DAT_BITMAP},       {"CUR_NORMAL", DAT_BITMAP},     {"FNT_NORMAL", DAT_FONT},
                    {"FNT_TINY", DAT_FONT},         {"ICN_ERROR", DAT_RLE_SPRITE},  {"ICN_LOGO", DAT_RLE_SPRITE},
                    {"ICN_PROMPT", DAT_RLE_SPRITE}, {"ICN_WARNING", DAT_RLE_SPRITE}, {"PAL_DEFAULT", DAT_PALETTE},
                    {"GrabberInfo", DAT_GRABBER_INFO}};
    int i = 0;
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(appended[i].type, DAT_END);
        EXPECT_EQ(appended[i].type, e.type);
        EXPECT_STREQ(get_datafile_property(appended + i, DAT_NAME), e.name);
        ++i;
    }
    EXPECT_EQ(appended[i].type, DAT_END);
}

TEST_F(Resources, AppendedCopyIsTheBuiltDatafile) {
    int i = 0;
    for (; appended[i].type != DAT_END; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(built[i].type, DAT_END);
        EXPECT_EQ(contents(appended[i]), contents(built[i]));
    }
    EXPECT_EQ(built[i].type, DAT_END);
}

TEST_F(Resources, PaletteHoldsTheSharedColoursBelowThePictures) {
    const RGB *pal = palette();
    for (unsigned i = 0; i < HOST_PALETTE_FIXED; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pal[i].r, host_palette[i].r);
        EXPECT_EQ(pal[i].g, host_palette[i].g);
        EXPECT_EQ(pal[i].b, host_palette[i].b);
    }
    // The shared table itself, spot-checked: GUI colours, CPC colours and
    // their dimmed copies.
    const struct {
        unsigned index;
        HostRgb rgb;
    } known[] = {{1, {0, 0, 0}},         {2, {40, 40, 40}},  {3, {24, 24, 24}},  {4, {32, 32, 32}},
                 {5, {41, 8, 0}},        {6, {63, 63, 63}},  {8, {48, 48, 48}},  {11, {16, 16, 16}},
                 {12, {16, 16, 16}},     {15, {63, 63, 63}}, {16, {38, 38, 38}}, {18, {0, 63, 38}},
                 {16 + 10, {63, 63, 0}}, {16 + 20, {0, 0, 0}}, {47, {38, 38, 63}}, {48, {19, 19, 19}},
                 {48 + 11, {31, 31, 31}}, {48 + 12, {31, 0, 0}}, {79, {19, 19, 31}}};
    for (const auto &k : known) {
        SCOPED_TRACE(k.index);
        EXPECT_EQ(host_palette[k.index], k.rgb);
    }
}

TEST_F(Resources, CursorsAreBlackAndWhiteWithTheHotSpotAtTheirTip) {
    const struct {
        int index, hot_x, hot_y;
    } cursors[] = {{CUR_HAND, 7, 1}, {CUR_NORMAL, 1, 1}};
    for (const auto &c : cursors) {
        SCOPED_TRACE(c.index);
        BITMAP *b = object<BITMAP>(c.index);
        ASSERT_EQ(bitmap_color_depth(b), 8);
        ASSERT_EQ(b->w, 32);
        ASSERT_EQ(b->h, 32);
        const Pixels p = pixels_of(b);
        int black = 0, white = 0, first_x = -1, first_y = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int v = p[y][x];
                if (v == 0) continue;
                ASSERT_TRUE(is_black(v) || is_white(v)) << "colour " << v << " at " << x << "," << y;
                (is_black(v) ? black : white) += 1;
                if (first_y < 0) first_x = x, first_y = y;
            }
        EXPECT_GT(black, 0);
        EXPECT_GT(white, 0);
        // The first pixel drawn, reading from the top: the tip the hot spot names.
        EXPECT_EQ(first_x, c.hot_x);
        EXPECT_EQ(first_y, c.hot_y);
    }
}

TEST_F(Resources, GuiFontHoldsEveryCodeWithTheMenuMarks) {
    FONT *f = object<FONT>(FNT_NORMAL);
    ASSERT_TRUE(is_mono_font(f));
    expect_font(f, 32, 255, 8, 3, 11);
    EXPECT_FALSE(has_ink(glyph(f, ' ')));
    std::set<Pixels> printable;
    for (int c = 33; c <= 126; ++c) {
        EXPECT_TRUE(has_ink(glyph(f, c))) << char(c);
        printable.insert(glyph(f, c));
    }
    EXPECT_EQ(printable.size(), 126u - 33 + 1) << "two printable characters look the same";

    // The menu draws the tick 12 pixels before the caption and the arrow 10
    // before the pop-up's right edge, 2 of them the pop-up's bevel.
    const Pixels tick = glyph(f, TICK), arrow = glyph(f, ARROW);
    EXPECT_LE(tick[0].size(), 12u);
    EXPECT_LE(arrow[0].size(), 8u);
    // A tick: its lowest ink left of its highest.
    int low_x = 0, low_y = -1, high_x = 0, high_y = 99;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < int(tick[0].size()); ++x)
            if (tick[y][x]) {
                if (y > low_y) low_x = x, low_y = y;
                if (y < high_y) high_x = x, high_y = y;
            }
    EXPECT_LT(low_x, high_x);
    EXPECT_GT(low_y, high_y + 3);
    // An arrow pointing right: its columns of ink grow shorter to the right.
    int last = 99, columns = 0;
    for (size_t x = 0; x < arrow[0].size(); ++x) {
        int n = 0;
        for (int y = 0; y < 8; ++y) n += arrow[y][x] != 0;
        if (!n) continue;
        EXPECT_LT(n, last) << "column " << x;
        last = n;
        ++columns;
    }
    EXPECT_GE(columns, 3);
    // Every other code from DEL on shows one and the same box.
    const Pixels box = glyph(f, 0x7F);
    EXPECT_TRUE(has_ink(box));
    EXPECT_NE(box, tick);
    EXPECT_NE(box, arrow);
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != TICK && c != ARROW) {
            EXPECT_EQ(glyph(f, c), box) << "code " << c;
        }
}

TEST_F(Resources, FrameRateFontIsWhiteRingedInBlack) {
    FONT *f = object<FONT>(FNT_TINY);
    ASSERT_TRUE(is_color_font(f));
    expect_font(f, 32, 90, 7, 2, 4);
    std::set<Pixels> shown;
    for (int c = 32; c <= 90; ++c) {
        SCOPED_TRACE(c);
        const Pixels p = glyph(f, c, -1);
        int white = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < int(p[y].size()); ++x) {
                const int v = p[y][x];
                ASSERT_TRUE(v == 0 || is_black(v) || is_white(v)) << "colour " << v;
                if (!is_white(v)) continue;
                ++white;
                // No white pixel meets the picture, but on the glyph's left
                // edge, where the text starts or the glyph before ends.
                const int around[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto &a : around) {
                    if (a[0] < 0) continue;
                    EXPECT_TRUE(a[0] < int(p[0].size()) && a[1] >= 0 && a[1] < 7 && p[a[1]][a[0]] != 0)
                        << "white at " << x << "," << y << " meets the picture";
                }
            }
        EXPECT_EQ(white > 0, c != ' ');
        shown.insert(p);
    }
    EXPECT_EQ(shown.size(), 90u - 32 + 1) << "two characters look the same";
}

TEST_F(Resources, IconsAndLogoAreOpaqueOnTheDialogFace) {
    const struct {
        int index, w, h;
    } sprites[] = {{ICN_ERROR, 32, 32}, {ICN_PROMPT, 32, 32}, {ICN_WARNING, 32, 32}, {ICN_LOGO, 196, 80}};
    for (const auto &s : sprites) {
        SCOPED_TRACE(s.index);
        RLE_SPRITE *r = object<RLE_SPRITE>(s.index);
        ASSERT_EQ(r->color_depth, 8);
        ASSERT_EQ(r->w, s.w);
        ASSERT_EQ(r->h, s.h);
        // The icon widget draws only opaque pixels; a transparent one would
        // show whatever the screen held.
        const Pixels p = drawn_sprite(r, 0);
        EXPECT_EQ(p, drawn_sprite(r, 255)) << "a transparent pixel";
        std::set<int> colours;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                colours.insert(p[y][x]);
                if (x == 0 || y == 0 || x == s.w - 1 || y == s.h - 1) {
                    EXPECT_EQ(p[y][x], WIN_COL_FACE) << "edge pixel " << x << "," << y;
                }
                if (s.index == ICN_LOGO && p[y][x] != WIN_COL_FACE) {
                    EXPECT_GE(p[y][x], int(HOST_PALETTE_FIXED)) << "logo pixel " << x << "," << y;
                }
            }
        EXPECT_GE(colours.size(), 8u) << "a picture, not a block";
    }
}

}  // namespace
