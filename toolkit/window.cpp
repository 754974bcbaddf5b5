// The window tree: creation, linking, removal, restacking, geometry and the
// accessors. Regions and repaints are in region.cpp.
#include <allegro.h>

#include <cstdlib>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

using tk::meets;

namespace {

// Both values must be zero or more to count, so 0 by 0 is a valid override and a single negative
// value switches it off.
int override_w = -1, override_h = -1;

int count_children(Window *parent) {
    int n = 0;
    for (Window *c = parent->first_child; c; c = c->next) n++;
    return n;
}

// The caller must set w->parent itself; this changes only the sibling links and the parent's end
// pointer. When the anchor was the top child, first_child moves to w.
void insert_above(Window *w, Window *anchor, Window *parent) {
    w->next = anchor;
    w->prev = anchor->prev;
    if (anchor->prev)
        anchor->prev->next = w;
    else
        parent->first_child = w;
    anchor->prev = w;
}

void insert_below(Window *w, Window *anchor, Window *parent) {
    w->prev = anchor;
    w->next = anchor->next;
    if (anchor->next)
        anchor->next->prev = w;
    else
        parent->last_child = w;
    anchor->next = w;
}

// Needs w->parent still set, because removing an end window has to move the parent's first_child
// or last_child. It clears next and prev, so callers that need the old neighbours save them first.
void unlink_siblings(Window *w) {
    Window *p = w->parent;
    if (w->prev)
        w->prev->next = w->next;
    else
        p->first_child = w->next;
    if (w->next)
        w->next->prev = w->prev;
    else
        p->last_child = w->prev;
    w->next = w->prev = nullptr;
}

// Frees the descendants but not w itself, which win_destroy frees last. The next pointer is read
// before the child holding it is freed.
void free_subtree(Window *w) {
    Window *c = w->first_child;
    while (c) {
        Window *next = c->next;
        free_subtree(c);
        std::free(c);
        c = next;
    }
}

// Climbs the parent links from x, so a window counts as part of its own subtree, and a null x
// gives false.
bool in_subtree(Window *x, Window *root) {
    for (; x; x = x->parent)
        if (x == root) return true;
    return false;
}

// Group membership of every window of a subtree that is being freed.
void leave_groups(Window *w) {
    for (Window *c = w->first_child; c; c = c->next) leave_groups(c);
    if (w->group) win_group_remove(w);
}

}  // namespace

void win_screen_size(int *w, int *h) {
    if (override_w >= 0 && override_h >= 0) {
        *w = override_w;
        *h = override_h;
    } else if (gfx_driver) {
        *w = gfx_driver->w;
        *h = gfx_driver->h;
    } else {
        *w = 0;
        *h = 0;
    }
}

void win_override_screen_size(int w, int h) {
    override_w = w;
    override_h = h;
}

// A new window goes in at position 1, on top of its siblings. It is painted at once only if the
// parent is already realized; without a parent it stays unattached until win_attach or win_link.
Window *win_create(Window *parent, void *user, WinProc proc, int x, int y, int width, int height, int border,
                   int event_mask, int pass_mask) {
    Window *w = static_cast<Window *>(std::calloc(1, sizeof(Window)));
    if (!w) return nullptr;
    w->user = user;
    w->proc = proc;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    w->border = border;
    w->event_mask = event_mask;
    w->pass_mask = pass_mask;
    if (parent && win_link(w, parent, 1) && parent->realized) win_realize(w);
    return w;
}

Window *win_create_root(void *user, WinProc proc) {
    Window *w = static_cast<Window *>(std::calloc(1, sizeof(Window)));
    if (!w) return nullptr;
    w->user = user;
    w->proc = proc;
    win_screen_size(&w->width, &w->height);
    // A mask of -1 has all bits set, so every event type is both delivered to the root and passed
    // on to its children.
    w->event_mask = -1;
    w->pass_mask = -1;
    return w;
}

// Only links: no geometry, regions or painting, which is why win_attach follows it with
// win_realize. Positive positions count from the top and negative ones from the bottom. With n
// children the valid range is 1 to n + 1 or -1 to -(n + 1); a refused call leaves the tree
// unchanged.
int win_link(Window *w, Window *parent, int pos) {
    if (w->parent) return 0;
    // The first child is accepted at whatever position was asked for, even 0.
    if (!parent->first_child) {
        parent->first_child = parent->last_child = w;
        w->next = w->prev = nullptr;
        w->parent = parent;
        return -1;
    }
    if (pos == 0) return 0;
    if (pos > 0) {
        int k = 1;
        for (Window *c = parent->first_child; c; c = c->next, k++) {
            if (k == pos) {
                insert_above(w, c, parent);
                w->parent = parent;
                return -1;
            }
            // One past the end appends. With three children and pos 4, k is 3 at the last child,
            // which equals pos - 1, so w goes below it.
            if (!c->next && k == pos - 1) {
                insert_below(w, c, parent);
                w->parent = parent;
                return -1;
            }
        }
        return 0;
    }
    int k = -1;
    for (Window *c = parent->last_child; c; c = c->prev, k--) {
        if (k == pos) {
            insert_below(w, c, parent);
            w->parent = parent;
            return -1;
        }
        // The mirror case: with three children and pos -4, k is -3 at the top child, so w goes
        // above it and becomes the top.
        if (!c->prev && k == pos + 1) {
            insert_above(w, c, parent);
            w->parent = parent;
            return -1;
        }
    }
    return 0;
}

int win_attach(Window *w, Window *parent, int pos) {
    int r = win_link(w, parent, pos);
    if (r && parent->realized) win_realize(w);
    return r;
}

int win_show_root(Window *w) {
    if (w->parent) return 0;
    win_realize(w);
    return -1;
}

// Clears what the tree and the input state still say about windows that are
// leaving the tree, so that no event is ever delivered to a window that is no
// longer there and nothing names a freed window. Group references (capture,
// window under the mouse) go with the membership, in win_group_remove.
void tk::forget_window(Window *w, bool whole_subtree) {
    // The subtree test follows parent links, so win_destroy must call this before it frees any
    // descendant.
    auto gone = [&](Window *x) { return x && (whole_subtree ? in_subtree(x, w) : x == w); };
    if (w->parent && w->parent->hover_child == w) w->parent->hover_child = nullptr;
    if (gone(win_focus)) win_focus = nullptr;
    tk::forget_loan(gone);
    if (gone(win_painter)) {
        // The pass that hid the pointer can no longer show it again.
        win_painter = nullptr;
        win_show_pointer();
    }
}

int win_remove(Window *w) {
    Window *p = w->parent;
    if (!p) return 0;
    // The capture is given up while w is still linked to its parent.
    if (p->grab_child == w) win_release(w);
    // Saved now because unlink_siblings clears w->next, and win_uncover needs to know which
    // sibling lay directly below.
    Window *below = w->next;
    // Must come before w->parent is cleared, or the parent's hover_child would go on naming w.
    tk::forget_window(w, false);
    unlink_siblings(w);
    w->parent = nullptr;
    if (w->group) win_group_remove(w);
    win_uncover(w, p, below);
    return -1;
}

// Order matters: w leaves the screen first, then input state and groups drop their references to
// the subtree, and only then is memory freed. The user records belong to their creator and are not
// freed.
void win_destroy(Window *w) {
    if (w->parent) {
        win_remove(w);
    } else {
        if (w->grab_child) win_release(w);
        win_hide_tree(w);
    }
    tk::forget_window(w, true);
    leave_groups(w);
    free_subtree(w);
    std::free(w);
}

// The sign picks the end to count from. The middle one of three children is 2 or -2, the top one 1
// or -3. An unattached window gives 0.
int win_get_position(Window *w, int sign) {
    if (sign == 0 || !w->parent) return 0;
    int n = 1;
    if (sign > 0) {
        for (Window *c = w->prev; c; c = c->prev) n++;
        return n;
    }
    for (Window *c = w->next; c; c = c->next) n++;
    return -n;
}

int win_has_position(Window *parent, int pos) {
    if (pos == 0 || !parent->first_child) return 0;
    int n = count_children(parent);
    int k = pos > 0 ? pos : -pos;
    return k <= n + 1 ? -1 : 0;
}

// Points are relative to the outer rect, not the client area, and NULL stands for the screen. From
// a window at x 100 to one at x 30, x 5 becomes 75.
void win_translate_point(Window *from, Window *to, int x, int y, int *out_x, int *out_y) {
    *out_x = x + (from ? from->rect.x1 : 0) - (to ? to->rect.x1 : 0);
    *out_y = y + (from ? from->rect.y1 : 0) - (to ? to->rect.y1 : 0);
}

// Works from the top down: each child is placed from its parent's finished client_rect and
// client_clip, so the parent's geometry must be current.
void win_compute_geometry(Window *w) {
    if (Window *p = w->parent) {
        w->rect.x1 = p->client_rect.x1 + w->x;
        w->rect.y1 = p->client_rect.y1 + w->y;
        // Edges are inclusive: a parent client edge at 10, x 5 and width 20 give 15 to 34.
        w->rect.x2 = w->rect.x1 + w->width - 1;
        w->rect.y2 = w->rect.y1 + w->height - 1;
        if (p->visible && meets(w->rect, p->client_clip)) {
            w->visible_rect = tk::intersect(w->rect, p->client_clip);
            w->visible = -1;
        } else {
            // visible_rect keeps its old value here, so it means something only while visible is
            // set. Children check the parent's visible flag first and become hidden too.
            w->visible = 0;
        }
    } else {
        // Any window without a parent is laid out as a root: its stored position and size are
        // overwritten with the screen's.
        w->x = w->y = 0;
        win_screen_size(&w->width, &w->height);
        w->rect = WinBox{0, 0, w->width - 1, w->height - 1};
        w->visible_rect = w->rect;
        w->visible = -1;
    }
    w->client_rect = WinBox{w->rect.x1 + w->border, w->rect.y1 + w->border, w->rect.x2 - w->border,
                            w->rect.y2 - w->border};
    w->client_clip = tk::intersect(w->visible_rect, w->client_rect);
    for (Window *c = w->first_child; c; c = c->next) win_compute_geometry(c);
}

int win_restack(Window *w, int pos) {
    if (pos == 0 || !w->parent) return 0;
    Window *parent = w->parent;
    Window *old_next = w->next, *old_prev = w->prev;
    // Counted from the same end as pos, so the two compare directly and cur can put the window
    // back if the move is refused.
    int cur = win_get_position(w, pos);
    if (pos == cur) return 0;
    // Top-based positions before and after, to tell a raise from a lower.
    int cur_top = win_get_position(w, 1);
    unlink_siblings(w);
    w->parent = nullptr;
    // w is already unlinked, so pos is checked against the remaining siblings. With three
    // children, two remain and 4 is refused.
    if (!win_link(w, parent, pos)) {
        win_link(w, parent, cur);
        return 0;
    }
    // The new order is already in place at this point; a hidden or unrealized window needs no
    // repainting, and 0 is returned all the same.
    if (!w->visible || !w->realized) return 0;
    int new_top = win_get_position(w, 1);
    WinBox r = w->visible_rect;
    if (new_top < cur_top) {
        // Raised: the siblings it passed over lose what it now covers.
        for (Window *s = w->next; s; s = s->next) {
            if (s->visible && meets(s->visible_rect, r)) {
                win_compute_regions(s);
                for (Window *c = s->first_child; c; c = c->next) win_compute_regions_tree(c);
            }
            // Siblings below the old upper neighbour were covered by w before the move as well.
            // Raising C to the top of A B C D gives C A B D, and the loop ends at B.
            if (s == old_prev) break;
        }
        win_compute_regions(w);
        for (Window *c = w->first_child; c; c = c->next) win_compute_regions_tree(c);
        win_redraw(w);
    } else {
        // What w loses is painted over by the siblings now above it, so w gets new regions but no
        // repaint.
        win_compute_regions(w);
        for (Window *c = w->first_child; c; c = c->next) win_compute_regions_tree(c);
        // Lowered: the siblings it passed under show again where it was.
        for (Window *s = old_next; s && s != w; s = s->next) {
            if (s->visible && meets(s->visible_rect, r)) {
                win_compute_regions(s);
                for (Window *c = s->first_child; c; c = c->next) win_compute_regions_tree(c);
                for (Window *c = s->first_child; c; c = c->next)
                    if (c->visible && meets(c->visible_rect, r)) win_paint_area_tree(c, &r);
                win_paint_area(s, &r);
            }
        }
    }
    // The window under a still mouse may have changed with the order.
    parent->hover_child = win_child_at(parent, win_mouse_x, win_mouse_y);
    return -1;
}

void win_update_geometry(Window *w) {
    // Copied first because win_compute_geometry overwrites them, and the old visible area is what
    // has to be repainted.
    WinBox old_rect = w->rect, old_visible = w->visible_rect, old_client = w->client_rect;
    win_compute_geometry(w);
    auto same = [](const WinBox &a, const WinBox &b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    };
    if (!same(old_rect, w->rect)) {
        win_compute_regions(w);
        for (Window *c = w->first_child; c; c = c->next) win_compute_regions_tree(c);
        win_redraw(w);
        if (Window *p = w->parent) {
            // Only siblings below w are clipped by it; those above keep their regions. One below
            // is affected if it meets the area w left or the area it now covers.
            for (Window *s = w->next; s; s = s->next) {
                if (!s->visible) continue;
                bool in_old = meets(s->visible_rect, old_visible);
                if (!in_old && !(w->visible && meets(s->visible_rect, w->visible_rect))) continue;
                win_compute_regions(s);
                for (Window *c = s->first_child; c; c = c->next) win_compute_regions_tree(c);
                for (Window *c = s->first_child; c; c = c->next)
                    if (c->visible && meets(c->visible_rect, old_visible)) win_paint_area_tree(c, &old_visible);
                win_paint_area(s, &old_visible);
            }
            // The parent's own region comes last, to fill whatever part of the old area no sibling
            // covers.
            win_compute_regions(p);
            win_paint_area(p, &old_visible);
        }
    } else if (!same(old_client, w->client_rect)) {
        win_compute_regions(w);
        for (Window *c = w->first_child; c; c = c->next) win_compute_regions_tree(c);
        win_redraw(w);
    }
}

Window *win_get_parent(Window *w) { return w->parent; }
Window *win_get_next(Window *w) { return w->next; }
Window *win_get_prev(Window *w) { return w->prev; }
Window *win_get_first_child(Window *w) { return w->first_child; }
Window *win_get_last_child(Window *w) { return w->last_child; }
WinGroup *win_get_group(Window *w) { return w->group; }
int win_get_x(Window *w) { return w->x; }
int win_get_y(Window *w) { return w->y; }
int win_get_width(Window *w) { return w->width; }
int win_get_height(Window *w) { return w->height; }
int win_get_border(Window *w) { return w->border; }
int win_get_event_mask(Window *w) { return w->event_mask; }
int win_get_pass_mask(Window *w) { return w->pass_mask; }
int win_is_visible(Window *w) { return w->visible; }
WinBox win_get_rect(Window *w) { return w->rect; }
WinBox win_get_client_rect(Window *w) { return w->client_rect; }
// Taken from the computed client_rect, so a new width or border shows here only after
// win_update_geometry, whereas win_get_width returns the stored value at once. Width 20 with
// border 2 gives 16; a border over half the width gives a negative result.
int win_get_client_width(Window *w) { return w->client_rect.x2 - w->client_rect.x1 + 1; }
int win_get_client_height(Window *w) { return w->client_rect.y2 - w->client_rect.y1 + 1; }

void win_set_x(Window *w, int v) { w->x = v; }
void win_set_y(Window *w, int v) { w->y = v; }
void win_set_width(Window *w, int v) { w->width = v; }
void win_set_height(Window *w, int v) { w->height = v; }
void win_set_border(Window *w, int v) { w->border = v; }
void win_set_event_mask(Window *w, int v) { w->event_mask = v; }
void win_set_pass_mask(Window *w, int v) { w->pass_mask = v; }
