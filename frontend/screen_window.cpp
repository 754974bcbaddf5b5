#include "frontend/screen_window.h"

#include <allegro.h>

#include <cstdlib>

BITMAP *emu_bitmap = nullptr;

int32_t view_src_x = 88;
int32_t view_src_y = 35;
int32_t view_width = 384;
int32_t view_height = 264;

int32_t screen_drag_active = 0;
ScreenWindow *screen_window = nullptr;

namespace {

// The frame and title bar around the picture.
constexpr int FRAME = 2;
constexpr int TITLE_BAR = 12;
// The rows of the window that start a drag: the frame and the title bar.
constexpr int DRAG_ROWS = FRAME + TITLE_BAR + 1;

// The window's client area shows the view from the top left; its last row is
// the bitmap row under the view.
void copy_picture(const WinInfo *info) {
    if (!emu_bitmap) return;
    blit(emu_bitmap, screen, view_src_x, view_src_y, info->x1 + FRAME, info->y1 + FRAME + TITLE_BAR,
         info->x2 - info->x1 - 3, info->y2 - info->y1 - 15);
}

}  // namespace

ViewGeometry view_for(int32_t double_x, int32_t double_y) {
    return {double_x ? 176 : 88, double_y ? 70 : 35, double_x ? 768 : 384, double_y ? 528 : 264};
}

void configure_view(int32_t double_x, int32_t double_y) {
    const ViewGeometry v = view_for(double_x, double_y);
    view_src_x = v.src_x;
    view_src_y = v.src_y;
    view_width = v.width;
    view_height = v.height;
}

Placement screen_window_placement(int sw, int sh) {
    return centred(sw, sh, view_width + 2 * FRAME, view_height + 2 * FRAME + TITLE_BAR + 1);
}

ScreenWindow *create_screen_window(Window *parent, int x, int y, int width, int height, const char *title) {
    ScreenWindow *s = static_cast<ScreenWindow *>(std::calloc(1, sizeof(ScreenWindow)));
    if (!s) return nullptr;
    s->title = title;
    s->window = win_create(parent, s, screen_window_proc, x, y, width, height, FRAME, -1, 0);
    if (!s->window) {
        std::free(s);
        return nullptr;
    }
    return s;
}

// The pointer is read live, not from the event, so a drag follows the
// latest position.
void screen_window_proc(WinInfo *info, WinEvent *event) {
    ScreenWindow *s = static_cast<ScreenWindow *>(info->user);
    Window *w = info->window;
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        draw_window_frame(info->x1, info->y1, info->x2, info->y2, s->title, 0);
        copy_picture(info);
        break;
    case WIN_EV_PRESS:
        if (!(mouse_b & 1)) break;
        win_restack(w, 1);
        if (mouse_y < info->y1 + DRAG_ROWS) {
            screen_drag_active = -1;
            s->drag_dx = mouse_x - info->x1;
            s->drag_dy = mouse_y - info->y1;
        }
        break;
    case WIN_EV_HELD:
        if ((mouse_b & 1) && screen_drag_active) {
            win_set_x(w, mouse_x - s->drag_dx);
            win_set_y(w, mouse_y - s->drag_dy);
            win_update_geometry(w);
        }
        break;
    case WIN_EV_RELEASE:
        if (!(mouse_b & 1)) screen_drag_active = 0;
        break;
    }
}

void draw_screen_client(WinInfo *info, WinEvent *) { copy_picture(info); }
