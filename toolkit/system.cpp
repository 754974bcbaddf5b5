// Start-up of the library and the toolkit, the 100 ms timer, and the mouse
// pointer: cursors per window and group, changed only through the wrappers
// at the end.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

int win_initialised = 0;
WinCursor *win_current_cursor = nullptr;
WinCursor *win_wanted_cursor = nullptr;
std::atomic<int32_t> win_double_click_ms{500};
std::atomic<int32_t> win_hover_delay_ms{500};
WinPointerHook win_pointer_hook = nullptr;
std::mutex tk::timer_words;

void win_lock_stub() {}
void win_lock_stub_end() {}

namespace {

// The library part: without a display the library cannot start, and nothing
// may be installed after that.
bool start_library() {
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) return false;
    if (install_keyboard() != 0 || install_timer() != 0) {
        allegro_exit();
        return false;
    }
    // No mouse is no reason to stop: menus and dialogs then simply get no
    // pointer events, and the hot keys still work.
    install_mouse();
    LOCK_FUNCTION(win_lock_stub);
    if (install_int(win_timer_tick, 100) != 0) {
        allegro_exit();
        return false;
    }
    return true;
}

}  // namespace

int win_system_init() {
    if (win_initialised) return -1;
    std::srand(unsigned(std::time(nullptr)));
    if (!start_library()) return 0;
    win_initialised = -1;
    return -1;
}

// Runs on the library's timer thread: it touches only the shared words.
void win_timer_tick() {
    std::lock_guard<std::mutex> hold(tk::timer_words);
    win_press_ms += 100;
    if ((win_click_ms += 100) >= win_double_click_ms) {
        win_click_ms = 0;
        win_click_count = 0;
    }
    if (win_hover_state == 1 && (win_hover_ms += 100) >= win_hover_delay_ms) {
        win_hover_ms = 0;
        win_hover_state = 2;
    }
}

void win_set_double_click_time(int ms) { win_double_click_ms = ms; }
int win_get_double_click_time() { return win_double_click_ms; }

WinCursor *win_cursor_create(BITMAP *sprite, int focus_x, int focus_y) {
    WinCursor *c = static_cast<WinCursor *>(std::malloc(sizeof(WinCursor)));
    if (!c) return nullptr;
    c->sprite = sprite;
    c->focus_x = focus_x;
    c->focus_y = focus_y;
    return c;
}

// The cursor shown is never the destroyed one (that one is refused), so the
// pointer is left as it is; the caller's pointer is cleared.
int win_cursor_destroy(WinCursor **c) {
    if (*c == win_current_cursor) return 0;
    std::free(*c);
    *c = nullptr;
    return -1;
}

void tk::put_up_cursor(WinCursor *c) {
    win_current_cursor = c;
    win_hide_pointer();
    win_set_pointer_sprite(c->sprite, c->focus_x, c->focus_y);
    win_show_pointer();
}

void win_set_cursor(Window *w, WinCursor *c) {
    w->cursor = c;
    if (!win_lies_in(w, win_mouse_x, win_mouse_y)) return;
    Window *child = win_child_at(w, win_mouse_x, win_mouse_y);
    if (child && child->cursor) return;
    if (!c) {
        // The library's own arrow; the current cursor is not changed.
        if (win_pointer_hook) win_pointer_hook(WIN_POINTER_SPRITE, nullptr, 0, 0);
        set_mouse_sprite(nullptr);
        return;
    }
    if (c != win_current_cursor) tk::put_up_cursor(c);
}

void win_hide_pointer() {
    if (win_pointer_hook) win_pointer_hook(WIN_POINTER_HIDE, nullptr, 0, 0);
    show_mouse(nullptr);
}

void win_show_pointer() {
    if (win_pointer_hook) win_pointer_hook(WIN_POINTER_SHOW, nullptr, 0, 0);
    show_mouse(screen);
}

void win_set_pointer_sprite(BITMAP *sprite, int focus_x, int focus_y) {
    if (win_pointer_hook) win_pointer_hook(WIN_POINTER_SPRITE, sprite, focus_x, focus_y);
    set_mouse_sprite(sprite);
    set_mouse_sprite_focus(focus_x, focus_y);
}

void win_scare_pointer(const WinBox &area) {
    if (win_pointer_hook) win_pointer_hook(WIN_POINTER_SCARE, nullptr, 0, 0);
    scare_mouse_area(area.x1, area.y1, area.x2 - area.x1 + 1, area.y2 - area.y1 + 1);
}

void win_unscare_pointer() {
    if (win_pointer_hook) win_pointer_hook(WIN_POINTER_UNSCARE, nullptr, 0, 0);
    unscare_mouse();
}
