// The list box and its scroll bar. The list keeps no copy of its length,
// rows or first row: those are the scroll bar's total, page and position,
// which the owner (the file selector, the directory lister) writes directly.
#include <allegro.h>

#include <cctype>
#include <cstring>

#include <strings.h>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

// Draws a scroll bar and a list that share one position, and turns mouse and keys into changes of
// it and of the selection. The bar scales total, page and position to pixels for painting and
// scales a drag back into a position; the list takes its visible rows from the bar each time it
// paints or handles input. Whichever of the two changes the position redraws both. The drag state
// is shared by all bars, so there is one drag at a time, from PRESS to RELEASE.
int scroll_drag_active = 0;
// Where on the thumb the press fell, in pixels from its start, so the thumb does not jump to the
// mouse when a drag begins.
int scroll_drag_offset = 0;

namespace {

// Pixels along the bar, inside its one-pixel border: the span used for scaling, the thumb's length
// and the thumb's start.
struct BarGeometry {
    int track, thumb, offset;
};

// With length 102, total 50, page 10 and position 20, the track is 100, the thumb (1000 + 25) / 50
// = 20 and the offset (2000 + 25) / 50 = 40. Adding half the total rounds to nearest. An empty
// list gets a thumb filling the bar, which also avoids dividing by zero.
BarGeometry geometry(const ScrollBar *s) {
    BarGeometry g{s->length - 2, s->length - 2, 0};
    if (s->total == 0) return g;
    long long total = s->total;
    int t = int((g.track * (long long)s->page + total / 2) / total);
    if (t <= g.track) {
        g.thumb = t;
        if (t < 6) {
            // The thumb is widened to 6, so the track shrinks by the difference and the thumb
            // still ends inside the bar. With length 102, total 1000 and page 10, t is 1 and the
            // track 95; the last position, 990, gives offset 94, and 94 + 6 = 100.
            g.track = s->length - 8 + t;
            g.thumb = 6;
        }
    }
    g.offset = int((g.track * (long long)s->position + total / 2) / total);
    return g;
}

// Needed where total - page is negative, for a list shorter than its page.
int max0(int v) { return v < 0 ? 0 : v; }

}  // namespace

ScrollBar *create_scroll_bar(Window *parent, int x, int y, int horizontal, int length, int total, int page,
                             int position, Window *owner) {
    ScrollBar *s = tk::new_record<ScrollBar>();
    if (!s) return nullptr;
    s->horizontal = horizontal;
    s->length = length;
    s->total = total;
    s->page = page;
    s->position = position;
    s->owner = owner;
    s->window = win_create(parent, s, scroll_bar_proc, x, y, horizontal ? length : 12, horizontal ? 12 : length, 0,
                           -1, 0);
    return tk::finish(s);
}

void scroll_bar_proc(WinInfo *info, WinEvent *event) {
    ScrollBar *s = static_cast<ScrollBar *>(info->user);
    BarGeometry g = geometry(s);
    int p = int(s->horizontal ? event->word[3] : event->word[4]);
    int before = s->position;
    switch (event->word[0]) {
    case WIN_EV_PAINT: {
        int x1 = info->x1, y1 = info->y1, x2 = info->x2, y2 = info->y2;
        draw_bevel_box(x1, y1, x2, y2, WIN_COL_DARK, WIN_COL_LIGHT, WIN_COL_FIELD, 0);
        if (s->horizontal) {
            if (g.offset > 0) tk::rectfill_g(x1 + 1, y1 + 1, x1 + g.offset, y2 - 1, WIN_COL_FIELD);
            draw_bevel_box(x1 + 1 + g.offset, y1 + 1, x1 + g.offset + g.thumb, y2 - 1, WIN_COL_LIGHT, WIN_COL_DARK,
                           WIN_COL_FACE, -1);
            // When the thumb reaches the end this span is reversed, and rectfill_g then draws
            // nothing.
            tk::rectfill_g(x1 + 1 + g.offset + g.thumb, y1 + 1, x2 - 1, y2 - 1, WIN_COL_FIELD);
        } else {
            if (g.offset > 0) tk::rectfill_g(x1 + 1, y1 + 1, x2 - 1, y1 + g.offset, WIN_COL_FIELD);
            draw_bevel_box(x1 + 1, y1 + 1 + g.offset, x2 - 1, y1 + g.offset + g.thumb, WIN_COL_LIGHT, WIN_COL_DARK,
                           WIN_COL_FACE, -1);
            tk::rectfill_g(x1 + 1, y1 + 1 + g.offset + g.thumb, x2 - 1, y2 - 1, WIN_COL_FIELD);
        }
        return;
    }
    case WIN_EV_PRESS:
        // The grab keeps HELD and RELEASE coming here when the mouse slides off the bar.
        win_grab(info->window);
        if (p < g.offset) {
            s->position = max0(s->position - s->page);
        } else if (p > g.offset + g.thumb) {
            s->position += s->page;
            // Stops at the last full page: with total 50 and page 10, position 35 goes to 45 and
            // back to 40.
            if (s->position + s->page >= s->total) s->position = max0(s->total - s->page);
        } else {
            scroll_drag_active = -1;
            scroll_drag_offset = p - g.offset;
        }
        break;
    case WIN_EV_HELD:
        // A bar too short for a track has nothing to drag along.
        if (scroll_drag_active && g.track > 0) {
            // The inverse of the offset scaling. With length 102 and total 50, a thumb held 5
            // pixels in and dragged to p = 65 gives (60 * 50 + 51) / 100 = 30. A mouse beyond
            // either end is caught by the clamp.
            long long v = ((long long)(p - scroll_drag_offset) * s->total + s->length / 2) / g.track;
            long long top = max0(s->total - s->page);
            s->position = int(v < 0 ? 0 : v > top ? top : v);
        }
        break;
    case WIN_EV_RELEASE:
        scroll_drag_active = 0;
        win_release(info->window);
        return;
    default:
        return;
    }
    if (s->position != before) {
        if (s->owner) win_redraw_self(s->owner);
        win_redraw_self(info->window);
    }
}

ListBox *create_list_box(Window *parent, int x, int y, int width, int total, int rows, int selection, char **items,
                         ActionCallback select, ActionCallback activate, KeyCallback key) {
    ListBox *l = tk::new_record<ListBox>();
    if (!l) return nullptr;
    // Each row is one pixel taller than the font, plus two pixels of edge above and below: font
    // height 8 and 10 rows give 94. The list is 14 narrower than width and the bar takes 12,
    // leaving a gap of 2.
    int h = (text_height(font) + 1) * rows + 4;
    l->selection = selection;
    l->items = items;
    l->select = select;
    l->activate = activate;
    l->key = key;
    l->window = win_create(parent, l, list_box_proc, x, y, width - 14, h, 1, -1, -1);
    if (!l->window) return tk::finish(l);
    l->scroll_bar = create_scroll_bar(parent, x + width - 12, y, 0, h, total, rows, 0, l->window);
    if (!l->scroll_bar) {
        win_destroy(l->window);
        // With no window set, finish frees the record and returns NULL.
        l->window = nullptr;
        return tk::finish(l);
    }
    // Painted before it had its bar (a parent on the screen already): again.
    if (l->window->realized) win_redraw_self(l->window);
    return l;
}

namespace {

// Gives an empty string for missing items or a negative index. There is no upper check, so callers
// must keep i below the total.
const char *item_text(const ListBox *l, int i) {
    if (!l->items || i < 0 || !l->items[i]) return "";
    return l->items[i];
}

void paint_list(const ListBox *l, const WinInfo *info) {
    int th = text_height(font);
    draw_bevel_box(info->x1, info->y1, info->x2, info->y2, WIN_COL_DARK, WIN_COL_LIGHT, WIN_COL_FIELD, 0);
    int left = info->x1 + 2, right = info->x2 - 2, y = info->y1 + 2;
    int first = 0, end = 0, page = 0;
    if (const ScrollBar *s = l->scroll_bar) {
        first = s->position;
        page = s->page;
        end = first + page < s->total ? first + page : s->total;
    }
    int drawn = 0;
    for (int i = first; i < end; i++, drawn++) {
        int bg = i == l->selection ? WIN_COL_HIGHLIGHT : WIN_COL_FIELD;
        tk::rectfill_g(left, y, left + 3, y + th - 1, bg);
        // The name, cut at its end to fit the row.
        const char *t = item_text(l, i);
        int n = 0, w = 0;
        // The count stays within what text_out accepts, and w must match the width it draws,
        // because the fill after the text starts there.
        while (n < 1023 && t[n]) {
            char one[2] = {t[n], 0};
            int cw = text_length(font, one);
            if (left + 4 + w + cw > right) break;
            w += cw;
            n++;
        }
        tk::text_out(font, t, n, 1023, left + 4, y, WIN_COL_TEXT, bg);
        tk::rectfill_g(left + 4 + w, y, right, y + th - 1, bg);
        y += th + 1;
        tk::hline_g(left, y - 1, right, WIN_COL_FIELD);
    }
    // Whatever the position the owner set, no row is left unpainted.
    if (drawn < page || page <= 0) tk::rectfill_g(left, y, right, info->y2 - 2, WIN_COL_FIELD);
}

// Type-ahead: a prefix search from the current selection, case ignored; an
// unmatched character stays in the buffer.
void type_ahead(ListBox *l, ScrollBar *s, char c, int end) {
    // At eleven characters further ones are dropped until a key that moves the selection, or
    // ENTER, empties the buffer.
    if (l->typeahead_length >= 11) return;
    l->typeahead[l->typeahead_length++] = c;
    l->typeahead[l->typeahead_length] = 0;
    int n = l->typeahead_length;
    // Starts at the selection itself, so a longer prefix that still fits keeps the row: after "a"
    // finds "apple", "ap" stays on it and "av" moves on to "avocado". The search does not wrap to
    // the top.
    for (int i = l->selection < 0 ? 0 : l->selection; i < s->total; i++) {
        const char *t = item_text(l, i);
        if (strncasecmp(t, l->typeahead, size_t(n)) != 0) continue;
        l->selection = i;
        if (i >= end) {
            s->position = i;
            if (s->position + s->page >= s->total) s->position = max0(s->total - s->page);
        }
        return;
    }
}

void list_key(ListBox *l, int key) {
    ScrollBar *s = l->scroll_bar;
    int total = s->total, page = s->page;
    // References into the records: assigning to sel or first changes the list and the bar
    // directly, and the copies below show afterwards whether anything moved.
    int &sel = l->selection;
    int &first = s->position;
    int end = first + page < total ? first + page : total;
    int sel0 = sel, first0 = first;
    bool acted = true;
    switch (key >> 8) {
    case KEY_ENTER:
        l->typeahead_length = 0;
        l->typeahead[0] = 0;
        if (l->activate) l->activate();
        return;
    case KEY_HOME:
        if ((acted = sel > 0)) sel = first = 0;
        break;
    case KEY_END:
        if ((acted = sel < total - 1)) {
            sel = total - 1;
            first = max0(total - page);
        }
        break;
    case KEY_PGUP:
        if ((acted = sel > 0)) {
            // The first press goes to the top visible row, the next turns the page: with page 10,
            // first 20 and selection 25, the selection becomes 20, then both become 10.
            if (sel == first) first = max0(first - page);
            sel = first;
        }
        break;
    case KEY_PGDN:
        if ((acted = sel < total - 1)) {
            // Likewise downwards: with total 50, page 10, first 20 and selection 22, the selection
            // becomes 29; the next press gives first 30 and selection 39.
            if (sel < end - 1) {
                sel = end - 1;
            } else {
                first += page;
                if (first + page >= total) first = max0(total - page);
                sel = first + page - 1 < total - 1 ? first + page - 1 : total - 1;
            }
        }
        break;
    case KEY_UP:
        if ((acted = sel > 0)) {
            sel--;
            if (sel < first) {
                first = sel;
                if (first + page >= total) first = max0(total - page);
            }
        }
        break;
    case KEY_DOWN:
        if ((acted = sel < total - 1)) {
            sel++;
            // Puts the selection on the bottom row: with page 10 and first 20, moving from 29 to
            // 30 gives first 21.
            if (sel > end - 1) first = max0(sel - page + 1);
        }
        break;
    default: {
        int c = key & 0xff;
        // Space to 'z' feeds the type-ahead; other keys, including function keys without a
        // character, go to the callback.
        if (c < 0x20 || c > 0x7a) {
            if (l->key) l->key(key);
            return;
        }
        type_ahead(l, s, char(c), end);
        // Keeps the buffer that was just extended from being cleared below.
        acted = false;
        break;
    }
    }
    if (acted) {
        l->typeahead_length = 0;
        l->typeahead[0] = 0;
    }
    // The callback comes last, so it sees the new selection; it also runs when just the first row
    // moved.
    if (sel != sel0 || first != first0) {
        win_redraw_self(l->window);
        win_redraw_self(s->window);
        if (l->select) l->select();
    }
}

}  // namespace

void list_box_proc(WinInfo *info, WinEvent *event) {
    ListBox *l = static_cast<ListBox *>(info->user);
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        paint_list(l, info);
        break;
    case WIN_EV_RELEASE: {
        ScrollBar *s = l->scroll_bar;
        if (!s) break;
        int first = s->position;
        int end = first + s->page < s->total ? first + s->page : s->total;
        // Skips the two edge pixels, then divides by the row height: with font height 8, y = 20
        // gives 18 / 9 = 2, the third visible row. Space below the last item falls outside the
        // range and is ignored.
        int row = first + int(event->word[4] - 2) / (text_height(font) + 1);
        if (row < first || row >= end) break;
        if (row != l->selection) {
            l->selection = row;
            win_redraw_self(info->window);
            if (l->select) l->select();
        }
        // A double click selects on its first release and activates on its second. l is read again
        // here, so the select callback must not free it.
        if (event->word[7] == 2 && l->activate) l->activate();
        break;
    }
    case WIN_EV_ENTER:
        // The keyboard follows the mouse: entering the list is enough, without a click.
        win_set_focus(info->window);
        break;
    case WIN_EV_KEY:
        if (l->scroll_bar) list_key(l, int(event->word[1]));
        break;
    }
}
