// Window groups, the mouse capture, the keyboard focus and hit-testing.
#include <allegro.h>

#include <cstdlib>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

// Each poll samples the mouse once, compares it with the previous sample and turns the differences
// into press, held, release and motion events, then hands over at most one waiting key. Mouse
// events start at the window holding the capture, or else at the member under the pointer, and
// travel down through grab_child or hover_child as far as the masks let them. Win_grab and
// win_release keep the grab_child links and the group's capture in step. The click and hover words
// are shared with the timer tick. A group destroyed while its poll is running is freed only at the
// end of that poll.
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

// Members go on at the tail and are searched from last_member backwards, so the newest member is
// asked first when a point is looked up.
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
        // Makes the poll run its motion step even with a still pointer, since without the capture
        // another window may now be the target.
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

// Walks up to the root and requires every parent's grab_child to name the window just below it on
// this path. A window without a parent passes trivially.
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

// Returns -1 for yes. The bounds only reject quickly; the rectangles decide. The count test is
// needed because win_region_free empties the list but leaves the old bounds in place.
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
    // A point on the window but outside its client_clip belongs to the window itself, so no child
    // is offered there.
    const WinBox &c = w->client_clip;
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return nullptr;
    for (Window *ch = w->first_child; ch; ch = ch->next)
        if (win_lies_in(ch, x, y)) return ch;
    return nullptr;
}

// Links are made from the root downwards. A link that is already taken makes the call return 0,
// even when w itself holds it. A root has no link to set and reports success.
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

// Null is ignored, so the focus cannot be cleared through this call.
void win_set_focus(Window *w) {
    if (w) win_focus = w;
}

// One loan at a time: only the window under the pointer borrows the focus.
namespace {
Window *focus_borrower = nullptr;
Window *focus_lender = nullptr;
}  // namespace

void tk::lend_focus(Window *w) {
    // A window that already has the focus borrows nothing, so a later return_focus finds no loan
    // and leaves it alone.
    if (win_focus == w) return;
    focus_borrower = w;
    focus_lender = win_focus;
    win_focus = w;
}

void tk::return_focus(Window *w) {
    if (focus_borrower != w) return;
    Window *lender = focus_lender;
    focus_borrower = focus_lender = nullptr;
    // The focus goes back only if w still has it. If win_set_focus moved it meanwhile, the loan
    // ends and the newer choice stands; with no lender, w keeps it.
    if (win_focus == w && lender) win_focus = lender;
}

void tk::forget_loan(const std::function<bool(Window *)> &gone) {
    // With no loan out, gone is called with null pointers, so it must accept them.
    if (gone(focus_borrower) || gone(focus_lender)) focus_borrower = focus_lender = nullptr;
}

// Goes straight to the procedure without consulting event_mask. Unlike call, it needs w->proc to
// be set.
void win_send(Window *w, WinEvent *event) {
    WinInfo info = tk::info_of(w);
    w->proc(&info, event);
}

// The members array ends with a null pointer and must hold at least one window. Windows that
// already belong to a group are skipped, and later entries are searched before earlier ones.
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
    // The first poll realizes members only once, so a window added later has to be realized here.
    if (!w->realized) win_realize(w);
    return -1;
}

int win_group_remove(Window *w) {
    WinGroup *g = w->group;
    if (!g) return 0;
    if (g->capture == w) {
        // Must run while w->group is still set, because capture_cleared finds the group through
        // it.
        win_release(w);
        // Done by hand as well, since win_release changes nothing when the grab path does not
        // match.
        g->capture = nullptr;
        g->force_motion = -1;
    }
    // Otherwise the next motion would send LEAVE to a window that is no longer a member.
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
    // The grab_child links live in the windows, which outlive the group, so they are undone before
    // it goes.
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

// Called from a handler during the poll, this only marks the group, and the caller's pointer stays
// valid until the poll ends.
void win_group_destroy(WinGroup **g) {
    if (!*g) return;
    if ((*g)->busy) {
        (*g)->destroy_requested = -1;
        return;
    }
    free_group(g);
}

// ---------------------------------------------------------------------------
// The poll and the dispatch

namespace {

void call(Window *w, WinEvent *e) {
    if (!w->proc) return;
    WinInfo info = tk::info_of(w);
    w->proc(&info, e);
}

WinEvent pointer_event(int type, Window *w, Window *hover, intptr_t word6) {
    WinEvent e{};
    e.word[0] = type;
    e.word[1] = win_mouse_x;
    e.word[2] = win_mouse_y;
    // Position relative to the window's corner: a mouse at 130 over a window starting at 100 gives
    // 30. Without a window, words 3 and 4 repeat the absolute position.
    e.word[3] = win_mouse_x - (w ? w->rect.x1 : 0);
    e.word[4] = win_mouse_y - (w ? w->rect.y1 : 0);
    e.word[5] = reinterpret_cast<intptr_t>(hover);
    e.word[6] = word6;
    return e;
}

WinEvent button_event(int type, Window *w, Window *hover) {
    WinEvent e = pointer_event(type, w, hover, win_mouse_b);
    e.word[7] = win_event_clicks;
    e.word[8] = win_press_ms;
    return e;
}

// The window an event passes on to. It is taken before the window's own
// procedure runs, so that a procedure releasing the capture (a frame window
// on RELEASE) cannot divert the event to whatever child lies under the mouse.
Window *next_of(Window *w) { return w->grab_child ? w->grab_child : w->hover_child; }

// Delivery goes on only to a window still linked under the one passing it.
bool still_child(Window *c, Window *w) { return c && c->parent == w; }

Window *find_target(WinGroup *g) {
    // The capture wins wherever the pointer is, so a drag keeps its window after leaving it.
    if (g->capture) return g->capture;
    for (Window *m = g->last_member; m; m = m->prev_member)
        if (win_lies_in(m, win_mouse_x, win_mouse_y)) return m;
    return nullptr;
}

// Null means no preference. Parents ask before their children, so the deepest window with a cursor
// of its own decides.
void want_cursor(WinCursor *c) {
    if (c) win_wanted_cursor = c;
}

void deliver_button(Window *w, int type) {
    Window *next = next_of(w);
    if (type & w->event_mask) {
        WinEvent e = button_event(type, w, w->hover_child);
        call(w, &e);
    }
    // The two masks are independent: a window can ignore an event and still pass it on. The pass
    // mask is read after the procedure, so a change made there applies at once.
    if (still_child(next, w) && (type & w->pass_mask)) deliver_button(next, type);
}

void button_dispatch(WinGroup *g, int type) {
    Window *t = find_target(g);
    // Stored before delivery, so that a handler removing t from the group can still clear it.
    g->under_mouse = t;
    if (t) {
        deliver_button(t, type);
    } else if (g->background) {
        WinEvent e = button_event(type, nullptr, nullptr);
        g->background(g, &e);
    }
}

void deliver_motion(Window *w, int type) {
    want_cursor(w->cursor);
    Window *next = next_of(w);
    if (type & w->event_mask) {
        WinEvent e = pointer_event(type, w, w->hover_child, 0);
        call(w, &e);
    }
    if (still_child(next, w) && (type & w->pass_mask)) deliver_motion(next, type);
}

void enter(Window *w) {
    want_cursor(w->cursor);
    Window *n = win_child_at(w, win_mouse_x, win_mouse_y);
    w->hover_child = n;
    // Read before the procedure runs, so a grab made or dropped by the ENTER handler does not
    // change where this event goes.
    Window *grab = w->grab_child;
    if (WIN_EV_ENTER & w->event_mask) {
        WinEvent e = pointer_event(WIN_EV_ENTER, w, n, 0);
        call(w, &e);
    }
    if (!(WIN_EV_ENTER & w->pass_mask)) return;
    if (grab) {
        if (still_child(grab, w) && win_lies_in(grab, win_mouse_x, win_mouse_y)) enter(grab);
    } else if (still_child(n, w)) {
        enter(n);
    }
}

// The reverse of enter: the deepest window hears first. Both links are read beforehand, so
// handlers further down cannot alter what this window reports.
void leave(Window *w) {
    Window *hover = w->hover_child;
    Window *next = next_of(w);
    if (still_child(next, w) && (WIN_EV_LEAVE & w->pass_mask)) leave(next);
    if (WIN_EV_LEAVE & w->event_mask) {
        WinEvent e = pointer_event(WIN_EV_LEAVE, w, hover, 0);
        call(w, &e);
    }
}

void track(Window *w) {
    Window *h = w->hover_child;
    want_cursor(w->cursor);
    Window *n = win_child_at(w, win_mouse_x, win_mouse_y);
    w->hover_child = n;
    Window *grab = w->grab_child;
    if (WIN_EV_MOVE & w->event_mask) {
        // Word 5 carries the child now under the pointer and word 6 the one before, so the
        // procedure can see a crossing.
        WinEvent e = pointer_event(WIN_EV_MOVE, w, n, reinterpret_cast<intptr_t>(h));
        call(w, &e);
    }
    int pass = w->pass_mask;
    if (grab) {
        if (!still_child(grab, w)) return;
        // With a grab child A, an unchanged hover child means a plain move for A, even if the
        // pointer is elsewhere. From A to B sends A a LEAVE, from B to A an ENTER, and from B to C
        // nothing.
        if (n == h) {
            if (pass & WIN_EV_MOVE) track(grab);
        } else if ((pass & WIN_EV_LEAVE) && h == grab) {
            leave(grab);
        } else if ((pass & WIN_EV_ENTER) && n == grab) {
            enter(grab);
        }
        return;
    }
    if (n == h) {
        if ((pass & WIN_EV_MOVE) && still_child(h, w)) track(h);
        return;
    }
    if ((pass & WIN_EV_LEAVE) && still_child(h, w)) leave(h);
    // A LEAVE handler may have taken n away (a menu closing its pop-ups).
    if ((pass & WIN_EV_ENTER) && still_child(n, w)) enter(n);
}

void motion_dispatch(WinGroup *g, int type) {
    Window *old = g->under_mouse;
    // Starting from the current cursor means nothing changes when no window on the way asks for
    // one.
    win_wanted_cursor = win_current_cursor;
    Window *t = find_target(g);
    g->under_mouse = t;
    if (type != WIN_EV_MOVE) {
        if (t) {
            deliver_motion(t, type);
        } else {
            want_cursor(g->default_cursor);
            if (g->background) {
                WinEvent e = pointer_event(type, nullptr, nullptr, 0);
                g->background(g, &e);
            }
        }
    } else if (t && t == old) {
        track(t);
    } else if (!t && !old) {
        want_cursor(g->default_cursor);
        if (g->background) {
            WinEvent e = pointer_event(type, nullptr, nullptr, 0);
            g->background(g, &e);
        }
    } else {
        if (old) leave(old);
        // The LEAVE handlers may have taken t out of the group, so its membership is checked
        // again.
        if (t && t->group == g) enter(t);
    }
    if (win_wanted_cursor != win_current_cursor) tk::put_up_cursor(win_wanted_cursor);
}

void update_hover_chain(Window *h) {
    for (; h; h = h->hover_child) h->hover_child = win_child_at(h, win_mouse_x, win_mouse_y);
}

// Fills in the hover links without sending ENTER, so that a button event in this same poll already
// finds its way down to the right child.
void first_poll(WinGroup *g) {
    for (Window *m = g->last_member; m; m = m->prev_member) {
        if (!m->realized) win_realize(m);
        if (win_lies_in(m, win_mouse_x, win_mouse_y)) {
            m->hover_child = win_child_at(m, win_mouse_x, win_mouse_y);
            update_hover_chain(m->hover_child);
        }
    }
    g->started = -1;
}

}  // namespace

void win_group_poll(WinGroup **gp) {
    WinGroup *g = *gp;
    if (!g) return;
    g->busy = -1;
    // The library updates these while the program runs; one copy gives every handler in this poll
    // the same position.
    win_mouse_x = mouse_x;
    win_mouse_y = mouse_y;
    win_mouse_b = mouse_b;
    win_event_clicks = win_click_count;
    if (!g->started) first_poll(g);

    // Buttons compare as numbers: left alone (1) to right alone (2) is a press.
    if (win_mouse_b > win_last_b) {
        win_press_ms = 0;
        win_press_x = win_mouse_x;
        win_press_y = win_mouse_y;
        button_dispatch(g, WIN_EV_PRESS);
    } else if (win_mouse_b != 0 && win_mouse_b == win_last_b) {
        button_dispatch(g, WIN_EV_HELD);
    } else if (win_mouse_b < win_last_b) {
        {
            std::lock_guard<std::mutex> hold(tk::timer_words);
            // With the default of 500 ms, a second release after 300 ms finds the count at 1 and
            // makes it 2. That click's PRESS still carried 1. After five ticks without a release
            // the count drops to 0.
            win_click_ms = 0;
            win_event_clicks = ++win_click_count;
        }
        button_dispatch(g, WIN_EV_RELEASE);
        // After a drag, a false last position forces the motion step, so the window now under the
        // pointer is found even if the mouse has stopped.
        if (win_mouse_x != win_press_x || win_mouse_y != win_press_y) win_last_x = win_mouse_x - 1;
    }

    if (g->force_motion) {
        win_last_x = win_mouse_x - 1;
        g->force_motion = 0;
    }

    if (win_mouse_x != win_last_x || win_mouse_y != win_last_y) {
        int state;
        {
            std::lock_guard<std::mutex> hold(tk::timer_words);
            // Each motion restarts the wait for REST. State 0 becomes 1 here, the tick turns 1
            // into 2 once the delay has passed, and a still poll sends REST and returns to 0.
            win_hover_ms = 0;
            state = win_hover_state;
            if (state == 0) win_hover_state = 1;
        }
        if (state == 0) {
            motion_dispatch(g, WIN_EV_MOVE_START);
        } else if (state == 1) {
            motion_dispatch(g, WIN_EV_MOVE);
        }
    } else if (win_hover_state == 2) {
        // The tick does not touch state 2, so this needs no lock.
        win_hover_state = 0;
        motion_dispatch(g, WIN_EV_REST);
    }

    if (keypressed()) {
        WinEvent e{};
        e.word[0] = WIN_EV_KEY;
        // Readkey would wait on an empty buffer, hence the test before it. One key is taken per
        // poll; the others stay queued.
        e.word[1] = readkey();
        if (win_focus)
            call(win_focus, &e);
        else if (g->background)
            g->background(g, &e);
    }

    // Saves the sample taken at the start, not the live mouse, so movement during the handlers
    // shows up in the next poll.
    win_last_x = win_mouse_x;
    win_last_y = win_mouse_y;
    win_last_b = win_mouse_b;
    g->busy = 0;
    if (g->destroy_requested) free_group(gp);
}
