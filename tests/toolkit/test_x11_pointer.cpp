// The library's own mouse pointer under X: a picture copied under it frame
// after frame (as the CPC Screen window's is), and windows opening and
// closing beside the picture while the pointer moves, leave no trace of the
// pointer on the picture.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "xsession.h"

using namespace tktest;

namespace {

constexpr int kSprite = 13;   // the pointer: an opaque square of this colour
constexpr int kPicX = 100, kPicY = 100, kPicW = 300, kPicH = 200;

std::atomic<int> picture_colour{0};   // 0, black: the picture before its first frame

void picture_proc(WinInfo *info, WinEvent *event) {
    if (event->word[0] == WIN_EV_PAINT) rectfill(screen, info->x1, info->y1, info->x2, info->y2, picture_colour);
}

class X11Pointer : public XSession {
protected:
    // Whether the screen shows the pointer's sprite with its hot spot (1, 1)
    // at (x, y).
    static bool pointer_drawn_at(int x, int y) {
        return getpixel(screen, x + 4, y + 4) == kSprite && getpixel(screen, x + 28, y + 28) == kSprite;
    }
    // Pixels of the picture's rectangle in any colour but the picture's.
    static int picture_flaws() {
        int n = 0;
        for (int y = kPicY; y < kPicY + kPicH; y++)
            for (int x = kPicX; x < kPicX + kPicW; x++) n += getpixel(screen, x, y) != picture_colour;
        return n;
    }
    // The pointer to (x, y) and resting there, drawn by the library.
    bool rest_at(WinGroup **g, int x, int y) {
        return move(g, x, y) && poll_until(g, [=] { return pointer_drawn_at(x, y); });
    }
};

TEST_F(X11Pointer, APictureCopiedUnderThePointerLeavesNoTraceWhenWindowsOpenBesideIt) {
    stop_toolkit_time();
    picture_colour = 0;
    BITMAP *sprite = create_bitmap_ex(8, 32, 32);
    clear_to_color(sprite, kSprite);
    WinCursor *cursor = win_cursor_create(sprite, 1, 1);
    Desktop *desk = create_desktop(WIN_COL_DESKTOP, nullptr);
    win_set_cursor(desk->window, cursor);
    Window *picture = win_create(desk->window, nullptr, picture_proc, kPicX, kPicY, kPicW, kPicH, 0, -1, 0);
    FrameWindow *dialog = create_frame_window(nullptr, 420, 120, 180, 150, "Beside", nullptr);
    WinGroup **g = &desk->group;
    win_group_poll(g);   // the first poll paints the desktop and the picture, still black

    // As at start-up: the pointer first shows over the picture before its first frame.
    ASSERT_TRUE(move(g, 249, 200));
    ASSERT_TRUE(rest_at(g, 250, 200));

    const std::pair<int, int> rest_spots[] = {{250, 200}, {130, 120}, {370, 270}};
    int round = 0;
    for (auto [rx, ry] : rest_spots) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(rest_at(g, rx, ry));
        // Frames: a new picture copied while the pointer rests over it.
        picture_colour = 14 + round++;
        for (int frame = 0; frame < 5; frame++) {
            win_group_poll(g);
            win_paint_with(picture, -1, picture_proc);
        }
        EXPECT_TRUE(pointer_drawn_at(rx, ry)) << "the pointer shows over the picture";

        // The pointer wanders over the picture and beside it while the
        // window beside it opens and closes; no frame is copied meanwhile,
        // as none is while a dialog is open.
        std::atomic<bool> moving{true};
        std::thread hand([&] {
            for (auto [x, y] : {std::pair{rx + 40, ry}, {300, 150}, {450, 180}, {200, 250}, {500, 200}})
                xdotool("mousemove --window W " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05");
            moving = false;
        });
        bool open = false;
        for (int pass = 0; moving || !open; pass++) {
            if (pass % 4 == 0) {
                if (open)
                    win_remove(dialog->window);
                else
                    win_attach(dialog->window, desk->window, 1);
                open = !open;
            }
            win_group_poll(g);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        hand.join();
        ASSERT_TRUE(rest_at(g, 510, 200)) << "the pointer in the window beside the picture";
        EXPECT_EQ(picture_flaws(), 0) << "the picture as it was copied";
        win_remove(dialog->window);
    }

    win_group_destroy(&desk->group);
    win_destroy(dialog->window);
    win_destroy(desk->window);
    show_mouse(nullptr);
    set_mouse_sprite(nullptr);
    win_current_cursor = nullptr;
    std::free(cursor);
    destroy_bitmap(sprite);
    std::free(dialog);
    std::free(desk);
}

}  // namespace
