// Drawing helpers shared by the widgets.
#include <allegro.h>

#include <cstring>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

// Draws on the global `screen` with inclusive coordinates. The small guarded helpers skip a
// reversed range, so the frame and bevel code can pass edges of tiny boxes unchecked. Those two
// set solid mode first, since lines and fills follow Allegro's current drawing mode.
void tk::hline_g(int x1, int y, int x2, int colour) {
    if (x1 <= x2) hline(screen, x1, y, x2, colour);
}

void tk::vline_g(int x, int y1, int y2, int colour) {
    if (y1 <= y2) vline(screen, x, y1, y2, colour);
}

void tk::rectfill_g(int x1, int y1, int x2, int y2, int colour) {
    if (x1 <= x2 && y1 <= y2) rectfill(screen, x1, y1, x2, y2, colour);
}

void tk::rect_g(int x1, int y1, int x2, int y2, int colour) {
    if (x1 <= x2 && y1 <= y2) rect(screen, x1, y1, x2, y2, colour);
}

// A negative n measures the whole string; otherwise counting stops at n or the terminator. Each
// byte is measured as a character of its own.
int tk::text_width(FONT *f, const char *s, int n) {
    if (n < 0) n = int(std::strlen(s));
    int w = 0;
    char one[2] = {0, 0};
    for (int i = 0; i < n && s[i]; i++) {
        one[0] = s[i];
        w += text_length(f, one);
    }
    return w;
}

// Draws at most n, limit or 1023 characters, whichever is least, leaving room for the terminator.
// The width returned is that of the part drawn. Unlike in text_width, a negative n gives no text.
int tk::text_out(FONT *f, const char *s, int n, int limit, int x, int y, int colour, int bg) {
    char line[1024];
    if (limit > 1023) limit = 1023;
    int len = 0;
    while (len < n && len < limit && s[len]) {
        line[len] = s[len];
        len++;
    }
    line[len] = 0;
    textout_ex(screen, f, line, x, y, colour, bg);
    return text_length(f, line);
}

void draw_centred_text(int x1, int y1, int x2, int y2, const char *text, FONT *f, int colour) {
    int w = text_length(f, text), h = text_height(f);
    // Floor division keeps rounding to the left when the text is wider than the box: -11 gives -6,
    // not -5.
    int x = x1 + tk::floor_div((x2 - x1) - (w - 1), 2);
    int y = y1 + tk::floor_div((y2 - y1) - (h - 1), 2);
    textout_ex(screen, f, text, x, y, colour, -1);
}

void draw_window_frame(int x1, int y1, int x2, int y2, const char *title, int filled) {
    solid_mode();
    tk::rect_g(x1, y1, x2, y2, WIN_COL_OUTLINE);
    tk::vline_g(x1 + 1, y1 + 1, y2 - 2, WIN_COL_LIGHT);
    tk::hline_g(x1 + 2, y1 + 1, x2 - 2, WIN_COL_LIGHT);
    putpixel(screen, x1 + 1, y2 - 1, WIN_COL_FACE);
    putpixel(screen, x2 - 1, y1 + 1, WIN_COL_FACE);
    tk::vline_g(x2 - 1, y1 + 2, y2 - 1, WIN_COL_DARK);
    tk::hline_g(x1 + 2, y2 - 1, x2 - 2, WIN_COL_DARK);
    tk::rectfill_g(x1 + 2, y1 + 2, x2 - 2, y1 + 13, WIN_COL_TITLE);
    if (title) textout_ex(screen, font, title, x1 + 5, y1 + 4, WIN_COL_TITLE_TEXT, -1);
    if (filled) tk::rectfill_g(x1 + 2, y1 + 14, x2 - 2, y2 - 2, WIN_COL_FACE);
}

void draw_bevel_box(int x1, int y1, int x2, int y2, int light, int dark, int fill, int filled) {
    solid_mode();
    tk::vline_g(x1, y1, y2 - 1, light);
    tk::hline_g(x1 + 1, y1, x2 - 1, light);
    // The light lines stop one pixel short of these two corners and the dark lines do not reach
    // them.
    putpixel(screen, x1, y2, WIN_COL_FACE);
    putpixel(screen, x2, y1, WIN_COL_FACE);
    tk::vline_g(x2, y1 + 1, y2, dark);
    tk::hline_g(x1 + 1, y2, x2 - 1, dark);
    if (filled)
        tk::rectfill_g(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fill);
    else
        tk::rect_g(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fill);
}
