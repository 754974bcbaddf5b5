// Headless toolkit fixture: the library started without a display, an 8-bit
// memory bitmap as `screen`, the built-in 8x8 font, the screen size given to
// the toolkit, keys fed through a queue and every toolkit global reset.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace tktest {

// One recorded procedure call.
struct Call {
    Window *window;
    WinEvent event;
};

class Headless : public ::testing::Test {
public:
    static std::deque<int> &keys();

protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a screen of the given size (the default fixture's is 320x240).
    void use_screen(int w, int h);

    // Windows made by the test, destroyed at the end (roots and detached
    // windows; attached children go with their root).
    Window *track(Window *w) {
        owned_.push_back(w);
        return w;
    }
    // Any calloc'd record (widget records, menu nodes) freed at the end.
    template <typename T>
    T *keep(T *p) {
        records_.push_back(p);
        return p;
    }

    // A menu tree, freed (nodes and windows) before the windows above.
    MenuNode *keep_menu(MenuNode *m) {
        menus_.push_back(m);
        return m;
    }

    // Mouse and keys as the poll samples them.
    static void mouse(int x, int y, int b = -1) {
        mouse_x = x;
        mouse_y = y;
        if (b >= 0) mouse_b = b;
    }
    static void key(int scancode, int ch) { keys().push_back((scancode << 8) | (ch & 0xff)); }

    static int pixel(int x, int y) { return getpixel(screen, x, y); }
    // Number of pixels of colour c inside the rectangle (inclusive).
    static int count_colour(int x1, int y1, int x2, int y2, int c);

    std::vector<Window *> owned_;
    std::vector<void *> records_;
    std::vector<MenuNode *> menus_;
};

// Each row of the rectangle as a string of hex digits of the palette index.
std::vector<std::string> dump(int x1, int y1, int x2, int y2);

// A desktop (colour 12) polled as the main loop would; the mouse is moved
// with two motion polls, so that hover chains follow it.
class DesktopTest : public Headless {
protected:
    void SetUp() override;
    void TearDown() override;
    void poll(int x, int y, int b = -1) {
        mouse(x, y, b);
        win_group_poll(&desk->group);
    }
    void move(int x, int y) {
        if (win_hover_state == 2) poll(mouse_x, mouse_y);
        poll(x + 1, y);
        poll(x, y);
    }
    void click(int x, int y) {
        move(x, y);
        poll(x, y, 1);
        poll(x, y, 0);
    }
    Desktop *desk = nullptr;
};

// Every call of record_proc, in order; cleared by the fixture.
std::vector<Call> &calls();
std::vector<Call> calls_of(Window *w, int type);

// A procedure that records every call and, on PAINT, fills its whole outer
// rect (ignoring the clip) with the border colour and its client rect with
// the client colour, both packed into the user data by make_window.
void record_proc(WinInfo *info, WinEvent *event);
Window *make_window(Window *parent, int x, int y, int w, int h, int border, int colour, int client_colour = -1,
                    int event_mask = -1, int pass_mask = -1);
inline int colour_of(Window *w) { return int(reinterpret_cast<intptr_t>(w->user) & 0xff); }
inline int client_colour_of(Window *w) { return int((reinterpret_cast<intptr_t>(w->user) >> 8) & 0xff); }

// Frees a whole menu tree made by create_menu (nodes and windows).
void free_menu(MenuNode *node);

}  // namespace tktest
