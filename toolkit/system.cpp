// The library's mouse pointer, changed only through these.
#include <allegro.h>

#include "toolkit/toolkit.h"

WinPointerHook win_pointer_hook = nullptr;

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
    if (sprite) set_mouse_sprite_focus(focus_x, focus_y);
}
