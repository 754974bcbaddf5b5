// Helpers shared by the toolkit's own sources; not part of its interface.
#pragma once

#include <cstdlib>
#include <functional>
#include <mutex>

#include "toolkit/toolkit.h"

namespace tk {

inline bool box_empty(const WinBox &b) { return b.x1 > b.x2 || b.y1 > b.y2; }

// An empty rectangle meets nothing, so no inverted rectangle can ever be
// produced by an intersection of two boxes that meet.
inline bool meets(const WinBox &a, const WinBox &b) {
    return !box_empty(a) && !box_empty(b) && a.x1 <= b.x2 && a.y1 <= b.y2 && a.x2 >= b.x1 && a.y2 >= b.y1;
}

inline WinBox intersect(const WinBox &a, const WinBox &b) {
    return WinBox{a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2,
                  a.y2 < b.y2 ? a.y2 : b.y2};
}

inline WinBox region_bounds(const WinRegion &r) { return WinBox{r.x1, r.y1, r.x2, r.y2}; }

inline WinInfo info_of(Window *w) {
    return WinInfo{w, w->rect.x1, w->rect.y1, w->rect.x2, w->rect.y2, w->border, w->user};
}

// Floor division for the centring arithmetic (C++ '/' truncates).
inline int floor_div(int a, int b) {
    int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Clears every reference the tree and the input state hold to windows of the
// subtree of w (or to w alone), before it is removed or freed.
void forget_window(Window *w, bool whole_subtree);

// The keyboard focus lent to a window that needs it only for a while (an edit
// box while it edits): lend_focus gives w the focus and notes who had it;
// return_focus hands it back to that window, if w still holds it. A window
// that keeps the focus it no longer uses would swallow every key.
void lend_focus(Window *w);
void return_focus(Window *w);
// Drops the loan when either party is one of the windows going.
void forget_loan(const std::function<bool(Window *)> &gone);

// Drawing on `screen` that treats reversed coordinates as an empty span; the
// library would swap them and paint backwards over its neighbours.
void hline_g(int x1, int y, int x2, int colour);
void vline_g(int x, int y1, int y2, int colour);
void rectfill_g(int x1, int y1, int x2, int y2, int colour);
void rect_g(int x1, int y1, int x2, int y2, int colour);

// Width of the first n characters of s in f (n < 0: all of it), summed per
// character, so no copy bounds it.
int text_width(FONT *f, const char *s, int n = -1);
// Draws the first n characters of s, at most `limit` (< 1024) of them, with
// the given background (-1 transparent); returns their width.
int text_out(FONT *f, const char *s, int n, int limit, int x, int y, int colour, int bg);

// Widget records: zero-filled; a record whose window could not be made is
// given up.
template <typename T>
T *new_record() {
    return static_cast<T *>(std::calloc(1, sizeof(T)));
}
template <typename T>
T *finish(T *record) {
    if (record->window) return record;
    std::free(record);
    return nullptr;
}

// Held by the timer tick for its whole body and by the poll around each of
// its own changes to the words the tick shares. A tick reads a time and then
// clears it with the click count or sets the hover state; a release or a
// motion that the poll records in between would otherwise be undone (a lost
// double click) or followed by a rest at once. Never held while a window
// procedure runs.
extern std::mutex timer_words;

// Makes c the library's mouse sprite and the current cursor (c not NULL).
void put_up_cursor(WinCursor *c);

}  // namespace tk
