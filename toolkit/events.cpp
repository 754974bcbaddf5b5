// Window groups, the mouse capture, the keyboard focus and hit-testing.
#include <allegro.h>

#include <cstdlib>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

int32_t win_mouse_x = 0, win_mouse_y = 0, win_mouse_b = 0;
int32_t win_press_x = 0, win_press_y = 0;
int32_t win_last_x = 0, win_last_y = 0, win_last_b = 0;
int32_t win_event_clicks = 0;
Window *win_focus = nullptr;
std::atomic<int32_t> win_press_ms{0};
std::atomic<int32_t> win_click_count{0};
std::atomic<int32_t> win_click_ms{0};
std::atomic<int32_t> win_hover_state{0};
std::atomic<int32_t> win_hover_ms{0};

namespace {

void append_member(WinGroup *g, Window *w) {
    w->group = g;
    w->next_member = nullptr;
    w->prev_member = g->last_member;
    if (g->last_member)
        g->last_member->next_member = w;
    else
        g->first_member = w;
    g->last_member = w;
}

void capture_cleared(Window *w) {
    if (w->group) {
        w->group->capture = nullptr;
        w->group->force_motion = -1;
    }
}

// Depth first: each grab child's own chain, then the link to it.
void clear_chain_below(Window *w) {
    Window *g = w->grab_child;
    if (!g) return;
    clear_chain_below(g);
    capture_cleared(g);
    w->grab_child = nullptr;
}

bool path_grabbed(Window *w) {
    for (Window *x = w; x->parent; x = x->parent)
        if (x->parent->grab_child != x) return false;
    return true;
}

void clear_path_above(Window *w) {
    if (!w->parent) return;
    clear_path_above(w->parent);
    w->parent->grab_child = nullptr;
    capture_cleared(w);
}

}  // namespace

int win_lies_in(Window *w, int x, int y) {
    if (!w->visible) return 0;
    const WinRegion &r = w->visible_region;
    if (r.count == 0 || x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) return 0;
    for (WinRect *p = r.first; p; p = p->next)
        if (x >= p->x1 && x <= p->x2 && y >= p->y1 && y <= p->y2) return -1;
    return 0;
}

Window *win_child_at(Window *w, int x, int y) {
    if (!w->visible) return nullptr;
    const WinBox &c = w->client_clip;
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return nullptr;
    for (Window *ch = w->first_child; ch; ch = ch->next)
        if (win_lies_in(ch, x, y)) return ch;
    return nullptr;
}

int win_grab(Window *w) {
    if (!w->parent) return -1;
    if (!win_grab(w->parent)) return 0;
    if (w->parent->grab_child) return 0;
    w->parent->grab_child = w;
    if (w->group) w->group->capture = w;
    return -1;
}

// The whole path to the root is checked before any link is cleared, so a
// release that does not match the capture changes nothing.
int win_release(Window *w) {
    if (!path_grabbed(w)) return 0;
    clear_chain_below(w);
    clear_path_above(w);
    return -1;
}

void win_set_focus(Window *w) {
    if (w) win_focus = w;
}

void win_send(Window *w, WinEvent *event) {
    WinInfo info = tk::info_of(w);
    w->proc(&info, event);
}

WinGroup *win_group_create_list(WinCursor *cursor, WinBackgroundProc background, Window *const *members) {
    if (!members[0]) return nullptr;
    WinGroup *g = static_cast<WinGroup *>(std::calloc(1, sizeof(WinGroup)));
    if (!g) return nullptr;
    g->default_cursor = cursor;
    g->background = background;
    for (Window *const *m = members; *m; m++)
        if (!(*m)->group) append_member(g, *m);
    return g;
}

int win_group_add(WinGroup *group, Window *w) {
    if (w->group) return 0;
    append_member(group, w);
    if (!w->realized) win_realize(w);
    return -1;
}

int win_group_remove(Window *w) {
    WinGroup *g = w->group;
    if (!g) return 0;
    if (g->capture == w) {
        win_release(w);
        g->capture = nullptr;
        g->force_motion = -1;
    }
    if (g->under_mouse == w) g->under_mouse = nullptr;
    if (w->prev_member)
        w->prev_member->next_member = w->next_member;
    else
        g->first_member = w->next_member;
    if (w->next_member)
        w->next_member->prev_member = w->prev_member;
    else
        g->last_member = w->prev_member;
    w->prev_member = w->next_member = nullptr;
    w->group = nullptr;
    return -1;
}

namespace {

void free_group(WinGroup **gp) {
    WinGroup *g = *gp;
    if (g->capture) win_release(g->capture);
    Window *m = g->last_member;
    while (m) {
        Window *prev = m->prev_member;
        m->group = nullptr;
        m->prev_member = m->next_member = nullptr;
        m = prev;
    }
    std::free(g);
    *gp = nullptr;
}

}  // namespace

void win_group_destroy(WinGroup **g) {
    if (!*g) return;
    if ((*g)->busy) {
        (*g)->destroy_requested = -1;
        return;
    }
    free_group(g);
}
