// The CPC Screen window: the emulated picture in a framed, titled window on
// the desktop, which the user raises with a click and drags by its title bar.
// The part of the emulator bitmap it shows is the view; the full-screen
// display centres the same view on the screen.
#pragma once

#include <cstdint>

#include "frontend/layout.h"
#include "toolkit/toolkit.h"

struct BITMAP;

// The emulator bitmap (1024 x 1248, 8 bits) the renderers draw into; null
// until start-up creates it.
extern BITMAP *emu_bitmap;

// The view: its left and top edge in the bitmap and its size. 88, 35,
// 384 x 264 for single pixels and rows; doubling a direction doubles both of
// its values.
extern int32_t view_src_x;
extern int32_t view_src_y;
extern int32_t view_width;
extern int32_t view_height;

struct ViewGeometry {
    int32_t src_x, src_y, width, height;
};
// The view for the doubling settings (non-zero: doubled).
ViewGeometry view_for(int32_t double_x, int32_t double_y);
// Sets the view variables for the doubling settings.
void configure_view(int32_t double_x, int32_t double_y);

struct ScreenWindow {
    Window *window;
    const char *title;
    int32_t drag_dx;   // pointer minus the window's left edge when the drag began
    int32_t drag_dy;   // pointer minus its top edge
};

// -1 while the title bar is being dragged, else 0.
extern int32_t screen_drag_active;
// The one CPC Screen window, made at start-up.
extern ScreenWindow *screen_window;

// The window around the current view, centred on a screen of sw x sh: a
// 2-pixel frame and the 12-row title bar around the picture, which shows one
// bitmap row more than the view.
Placement screen_window_placement(int sw, int sh);

// A zero-filled record and its window under `parent` (frame 2, every event,
// none passed on); null when either cannot be allocated.
ScreenWindow *create_screen_window(Window *parent, int x, int y, int width, int height, const char *title);

void screen_window_proc(WinInfo *info, WinEvent *event);
// The picture alone, for repainting it every frame without the frame.
void draw_screen_client(WinInfo *info, WinEvent *event);
