// Visible regions as lists of non-overlapping rectangles, and the paint
// passes that call a window's procedure once per rectangle with the clip of
// `screen` set to it.
#include <allegro.h>

#include <cstdlib>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

using tk::intersect;
using tk::meets;

// Each window has two lists of rectangles: the visible region, which is its area inside the parent
// less the siblings in front, and the own region, which also leaves out its children. Regions are
// computed from the parent downwards, because a child's is cut from its parent's visible region.
// Painting then walks the own region and sends one PAINT per rectangle, with the clip set to it.
// Showing a window cuts its area out of those behind it, and uncovering gives the area back and
// repaints it. Win_painter names the window of the outermost pass, which hides the pointer and
// shows it again.
Window *win_painter = nullptr;

namespace {

// Returns null when memory runs out. Append and insert_after take that as nothing to add, so the
// region simply lacks that piece.
WinRect *new_rect(WinRegion *region, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    WinRect *r = static_cast<WinRect *>(std::calloc(1, sizeof(WinRect)));
    if (!r) return nullptr;
    r->region = region;
    r->x1 = x1;
    r->y1 = y1;
    r->x2 = x2;
    r->y2 = y2;
    return r;
}

void append(WinRegion *region, WinRect *r) {
    if (!r) return;
    r->prev = region->last;
    r->next = nullptr;
    if (region->last)
        region->last->next = r;
    else
        region->first = r;
    region->last = r;
    // The count must match the list length: painting counts down from it, and hit-testing takes 0
    // as empty.
    region->count++;
}

// Inserts r after `after` and returns the rectangle to insert the next one
// after (r, or `after` again when r could not be allocated).
WinRect *insert_after(WinRegion *region, WinRect *after, WinRect *r) {
    if (!r) return after;
    r->prev = after;
    r->next = after->next;
    if (after->next)
        after->next->prev = r;
    else
        region->last = r;
    after->next = r;
    region->count++;
    return r;
}

void unlink_free(WinRegion *region, WinRect *r) {
    if (r->prev)
        r->prev->next = r->next;
    else
        region->first = r->next;
    if (r->next)
        r->next->prev = r->prev;
    else
        region->last = r->prev;
    region->count--;
    std::free(r);
}

WinBox box_of(const WinRect *r) { return WinBox{r->x1, r->y1, r->x2, r->y2}; }

void set_clip(const WinBox &b) {
    // A rectangle wholly off the bitmap must clip everything; the library
    // would clamp it to one pixel of the edge instead.
    if (b.x1 >= screen->w || b.y1 >= screen->h || b.x2 < 0 || b.y2 < 0)
        set_clip_rect(screen, 0, 0, -1, -1);
    else
        set_clip_rect(screen, b.x1, b.y1, b.x2, b.y2);
    set_clip_state(screen, TRUE);
}

void reset_clip() {
    set_clip_rect(screen, 0, 0, screen->w - 1, screen->h - 1);
    set_clip_state(screen, TRUE);
}

// Word 5 is the number of rectangles still to come, this one included, so a procedure sees 1 on
// its last call. The clip stays set afterwards; the caller resets it.
void send_paint(Window *w, WinProc fn, const WinBox &clip, int left) {
    WinInfo info = tk::info_of(w);
    WinEvent ev{};
    ev.word[0] = WIN_EV_PAINT;
    ev.word[1] = clip.x1;
    ev.word[2] = clip.y1;
    ev.word[3] = clip.x2;
    ev.word[4] = clip.y2;
    ev.word[5] = left;
    set_clip(clip);
    fn(&info, &ev);
}

// Every pass but win_paint_with hides the pointer, once, in the outermost one.
bool begin_pass(Window *w) {
    // When this returns false nothing was begun, and the caller must leave without calling
    // end_pass.
    if (!screen || !w->visible) return false;
    if (!win_painter) {
        win_painter = w;
        win_hide_pointer();
    }
    return true;
}

void end_pass(Window *w) {
    reset_clip();
    // A nested pass for another window does not match, so the pointer stays hidden until the
    // outermost one ends.
    if (win_painter == w) {
        win_painter = nullptr;
        win_show_pointer();
    }
}

void paint_region(Window *w, WinRegion *region) {
    int n = region->count;
    // The next link is read after the procedure returns, so a paint procedure must not rebuild the
    // region being walked.
    for (WinRect *r = region->first; r; r = r->next) send_paint(w, w->proc, box_of(r), n--);
}

void regions_of_children(Window *w) {
    for (Window *c = w->first_child; c; c = c->next) win_compute_regions_tree(c);
}

}  // namespace

int win_box_meets(const WinBox *a, const WinBox *b) { return meets(*a, *b) ? -1 : 0; }

void win_region_free(WinRegion *region) {
    WinRect *r = region->first;
    while (r) {
        WinRect *next = r->next;
        std::free(r);
        r = next;
    }
    region->first = region->last = nullptr;
    // The bounds keep their old values; only the count and the empty list say that nothing is
    // left.
    region->count = 0;
}

void win_region_clip_copy(WinRegion *src, WinRegion *dst, WinBox *rect) {
    // The target is emptied first, so src and dst must be different regions.
    win_region_free(dst);
    if (!meets(*rect, tk::region_bounds(*src))) return;
    // The bounds become the whole clip rectangle, not the tight extent of the pieces. They serve
    // for quick rejection and may be larger than what the list covers.
    dst->x1 = rect->x1;
    dst->y1 = rect->y1;
    dst->x2 = rect->x2;
    dst->y2 = rect->y2;
    for (WinRect *s = src->first; s; s = s->next) {
        WinBox b = box_of(s);
        if (!meets(b, *rect)) continue;
        WinBox c = intersect(b, *rect);
        append(dst, new_rect(dst, c.x1, c.y1, c.x2, c.y2));
    }
}

// Replaces each rectangle that is hit by up to four pieces: above, left, right and below. Taking
// (3,3)-(5,5) out of (0,0)-(9,9) leaves (0,0)-(9,2), (0,3)-(2,5), (6,3)-(9,5) and (0,6)-(9,9),
// which is 91 of 100 pixels. The side pieces span only the rows of the overlap, so no two pieces
// share a pixel. The region's bounds are not shrunk.
void win_region_subtract(WinRegion *region, WinBox *rect) {
    const WinBox &r = *rect;
    if (!meets(r, tk::region_bounds(*region))) return;
    WinRect *n = region->first;
    while (n) {
        // Taken before the pieces go in behind n, so the walk skips them; they no longer touch r,
        // and n itself is freed.
        WinRect *following = n->next;
        if (meets(box_of(n), r)) {
            int32_t top = n->y1 > r.y1 ? n->y1 : r.y1;
            int32_t bottom = n->y2 < r.y2 ? n->y2 : r.y2;
            WinRect *at = n;
            if (n->y1 < r.y1) at = insert_after(region, at, new_rect(region, n->x1, n->y1, n->x2, r.y1 - 1));
            if (n->x1 < r.x1) at = insert_after(region, at, new_rect(region, n->x1, top, r.x1 - 1, bottom));
            if (r.x2 < n->x2) at = insert_after(region, at, new_rect(region, r.x2 + 1, top, n->x2, bottom));
            if (r.y2 < n->y2) at = insert_after(region, at, new_rect(region, n->x1, r.y2 + 1, n->x2, n->y2));
            unlink_free(region, n);
        }
        n = following;
    }
}

// Joins rectangles that share a full edge. (0,0)-(9,2) and (0,3)-(9,5) become (0,0)-(9,5): the
// later one grows and the earlier one is dropped. The grown one is tried against those after it
// when its turn comes. It is a single pass, so a rectangle already passed is not tried again.
void win_region_merge(WinRegion *region) {
    WinRect *h = region->first;
    while (h) {
        bool absorbed = false;
        for (WinRect *p = h->next; p; p = p->next) {
            if (h->x1 == p->x1 && h->x2 == p->x2) {
                if (p->y1 == h->y2 + 1) {
                    p->y1 = h->y1;
                    absorbed = true;
                } else if (h->y1 == p->y2 + 1) {
                    p->y2 = h->y2;
                    absorbed = true;
                }
            } else if (h->y1 == p->y1 && h->y2 == p->y2) {
                if (p->x1 == h->x2 + 1) {
                    p->x1 = h->x1;
                    absorbed = true;
                } else if (h->x1 == p->x2 + 1) {
                    p->x2 = h->x2;
                    absorbed = true;
                }
            }
            if (absorbed) break;
        }
        WinRect *following = h->next;
        if (absorbed) unlink_free(region, h);
        h = following;
    }
}

// Needs the parent's visible region and the visible_rect of the siblings and children to be up to
// date. A hidden window ends up with both regions empty.
void win_compute_regions(Window *w) {
    WinRegion *vis = &w->visible_region, *own = &w->own_region;
    win_region_free(vis);
    win_region_free(own);
    if (!w->visible) return;
    if (w->parent) {
        win_region_clip_copy(&w->parent->visible_region, vis, &w->visible_rect);
    } else {
        vis->x1 = w->visible_rect.x1;
        vis->y1 = w->visible_rect.y1;
        vis->x2 = w->visible_rect.x2;
        vis->y2 = w->visible_rect.y2;
        if (!tk::box_empty(w->visible_rect))
            append(vis, new_rect(vis, vis->x1, vis->y1, vis->x2, vis->y2));
    }
    // Earlier siblings lie in front. Their whole rectangle is subtracted, not their region, so
    // siblings can be computed in any order.
    for (Window *s = w->prev; s; s = s->prev)
        if (s->visible && meets(s->visible_rect, tk::region_bounds(*vis)))
            win_region_subtract(vis, &s->visible_rect);
    win_region_merge(vis);
    own->x1 = vis->x1;
    own->y1 = vis->y1;
    own->x2 = vis->x2;
    own->y2 = vis->y2;
    // The own region starts as a copy of the finished visible region, and the visible children are
    // then cut out of it.
    for (WinRect *r = vis->first; r; r = r->next) append(own, new_rect(own, r->x1, r->y1, r->x2, r->y2));
    for (Window *c = w->last_child; c; c = c->prev)
        if (c->visible && meets(c->visible_rect, tk::region_bounds(*own)))
            win_region_subtract(own, &c->visible_rect);
    win_region_merge(own);
}

void win_compute_regions_tree(Window *w) {
    win_compute_regions(w);
    regions_of_children(w);
}

// Cuts rect out of regions that are already computed, which avoids rebuilding them. Only children
// that meet it are visited.
void win_subtract_tree(Window *w, WinBox *rect) {
    win_region_subtract(&w->visible_region, rect);
    win_region_subtract(&w->own_region, rect);
    win_region_merge(&w->visible_region);
    win_region_merge(&w->own_region);
    for (Window *c = w->first_child; c; c = c->next)
        if (c->visible && meets(c->visible_rect, *rect)) win_subtract_tree(c, rect);
}

// Repaints nothing; win_uncover uses it and then paints what comes into view.
void win_hide_tree(Window *w) {
    w->visible = 0;
    w->realized = 0;
    win_region_free(&w->visible_region);
    win_region_free(&w->own_region);
    for (Window *c = w->first_child; c; c = c->next) win_hide_tree(c);
}

void win_realize(Window *w) {
    // Geometry comes first, because the regions are built from visible_rect.
    win_compute_geometry(w);
    win_compute_regions(w);
    regions_of_children(w);
    if (!w->visible) return;
    if (Window *p = w->parent) {
        WinBox *r = &w->visible_rect;
        // Only the own region shrinks: the parent's visible region still includes the area its
        // children cover.
        win_region_subtract(&p->own_region, r);
        win_region_merge(&p->own_region);
        // Later siblings lie behind w, so they and their children lose the covered area. They need
        // no repaint, since w is drawn over it.
        for (Window *s = w->next; s; s = s->next) {
            if (!s->visible || !meets(s->visible_rect, *r)) continue;
            win_region_subtract(&s->visible_region, r);
            win_region_subtract(&s->own_region, r);
            win_region_merge(&s->visible_region);
            win_region_merge(&s->own_region);
            for (Window *c = s->first_child; c; c = c->next)
                if (c->visible && meets(c->visible_rect, *r)) win_subtract_tree(c, r);
        }
    }
    win_redraw(w);
}

void win_uncover(Window *w, Window *parent, Window *below) {
    WinBox r = w->visible_rect;
    // Cleared before anything is recomputed, because win_compute_regions skips hidden siblings and
    // so gives the area back.
    w->visible = 0;
    w->realized = 0;
    win_region_free(&w->visible_region);
    win_region_free(&w->own_region);
    for (Window *c = w->first_child; c; c = c->next) win_hide_tree(c);
    // The walk runs from below towards the back; siblings in front of it are not revisited.
    for (Window *s = below; s; s = s->next) {
        if (!s->visible || !meets(s->visible_rect, r)) continue;
        win_compute_regions(s);
        regions_of_children(s);
        for (Window *c = s->first_child; c; c = c->next)
            if (c->visible && meets(c->visible_rect, r)) win_paint_area_tree(c, &r);
        win_paint_area(s, &r);
    }
    // The parent comes last and alone, without its tree: the siblings were dealt with above, and
    // it paints only the part of r that no child covers.
    win_compute_regions(parent);
    win_paint_area(parent, &r);
}

void win_paint_area(Window *w, WinBox *rect) {
    if (!begin_pass(w)) return;
    // Counts first, so that word 5 runs down over the rectangles really painted. If 2 of 5 meet
    // rect, the calls carry 2 and then 1.
    int n = 0;
    for (WinRect *r = w->own_region.first; r; r = r->next)
        if (meets(box_of(r), *rect)) n++;
    for (WinRect *r = w->own_region.first; r; r = r->next) {
        WinBox b = box_of(r);
        if (meets(b, *rect)) send_paint(w, w->proc, intersect(b, *rect), n--);
    }
    end_pass(w);
}

void win_paint_area_tree(Window *w, WinBox *rect) {
    if (!begin_pass(w)) return;
    for (Window *c = w->first_child; c; c = c->next)
        if (c->visible && meets(c->visible_rect, *rect)) win_paint_area_tree(c, rect);
    // Must stay the last painting step. It opens a pass for the same window, so if w is the
    // painter, its end_pass already shows the pointer again, and children painted afterwards would
    // each hide and show it anew.
    win_paint_area(w, rect);
    end_pass(w);
}

int win_redraw(Window *w) {
    if (!begin_pass(w)) return w->visible;
    for (Window *c = w->first_child; c; c = c->next) win_redraw(c);
    paint_region(w, &w->own_region);
    // Set only after a real pass. Without a screen the window stays unrealized, and a group's
    // first poll tries again.
    w->realized = -1;
    end_pass(w);
    return w->visible;
}

// Leaves the children alone, which is enough when only this window's own content changed, as the
// own region excludes them.
int win_redraw_self(Window *w) {
    if (!begin_pass(w)) return w->visible;
    paint_region(w, &w->own_region);
    w->realized = -1;
    end_pass(w);
    return w->visible;
}

// Paints with fn in place of the window's procedure. With whole set, the area under the children
// is included, so fn draws over them. The result is the number of rectangles, and it is returned
// even when there is no screen to draw on.
int win_paint_with(Window *w, int whole, WinProc fn) {
    WinRegion *region = whole ? &w->visible_region : &w->own_region;
    int result = w->visible ? region->count : 0;
    if (!screen || result == 0) return result;
    int left = result;
    // The library keeps the pixels under the pointer, to put back when the
    // pointer moves or is hidden. Painted under a shown pointer, they go
    // stale: the next move or hide puts back what lay there when the pointer
    // was last drawn (at start-up, the black of a picture not yet made), and
    // when no frame follows to cover it (a dialog opening) that patch stays.
    win_scare_pointer(tk::region_bounds(*region));
    for (WinRect *r = region->first; r; r = r->next) send_paint(w, fn, box_of(r), left--);
    reset_clip();
    win_unscare_pointer();
    if (win_painter == w) {
        win_painter = nullptr;
        win_show_pointer();
    }
    return result;
}
