// End to end under X: a real 8-bit window, the library's own mouse, timer
// and keyboard, and xdotool as the user.
#include <atomic>
#include <chrono>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "xsession.h"

using namespace tktest;

namespace {

std::atomic<int> clicked{0};
void on_click() { clicked++; }

class X11Widgets : public XSession {};

TEST(StartUp, WithoutADisplayItFailsInsteadOfCrashing) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("DISPLAY");
        _exit(win_system_init() == 0 && !win_initialised ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the start-up crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(X11Widgets, StartUpOnceAndTheTimerTicks) {
    EXPECT_EQ(win_system_init(), -1) << "a second start-up does nothing";
    auto start = std::chrono::steady_clock::now();
    win_press_ms = 0;
    rest(1000);
    int ms = win_press_ms;
    int elapsed = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_GE(ms, elapsed * 6 / 10 - 100) << "about ten ticks a second";
    EXPECT_LE(ms, elapsed * 14 / 10 + 100) << "one timer only, over " << elapsed << " ms";
}

TEST_F(X11Widgets, ButtonClickAndTitleBarDrag) {
    Desktop *desk = create_desktop(WIN_COL_DESKTOP, nullptr);
    FrameWindow *f = create_frame_window(desk->window, 100, 100, 200, 120, "Drag me", nullptr);
    Button *b = create_button(f->window, 20, 40, 80, "Press", on_click);
    win_group_poll(&desk->group);   // the first poll paints the desktop
    ASSERT_EQ(getpixel(screen, 100, 100), WIN_COL_OUTLINE);

    // The button's client position: frame border 2, so (122, 142) and 80 x 16.
    xdotool("mousemove --window W 150 150 sleep 0.1 mousemove --window W 151 150 sleep 0.1 "
            "mousedown 1 sleep 0.15 mouseup 1");
    EXPECT_TRUE(poll_until(&desk->group, [] { return clicked > 0; }));
    rest(100);
    win_group_poll(&desk->group);
    EXPECT_EQ(clicked, 1);

    // Grab the title bar 10 pixels in and 5 down, then drag in steps.
    xdotool("mousemove --window W 110 105 sleep 0.1 mousemove --window W 111 105 sleep 0.1 mousedown 1 "
            "sleep 0.1 mousemove --window W 150 140 sleep 0.1 mousemove --window W 190 180 sleep 0.1 "
            "mousemove --window W 231 225 sleep 0.2 mouseup 1");
    EXPECT_TRUE(poll_until(&desk->group, [&] { return f->window->x == 220 && frame_drag_active == 0; }))
        << "frame at " << f->window->x << "," << f->window->y;
    EXPECT_EQ(f->window->y, 220);

    // The picture left by the drag is the one a full redraw gives.
    show_mouse(nullptr);
    BITMAP *after = create_bitmap_ex(8, SCREEN_W, SCREEN_H);
    blit(screen, after, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    win_redraw(desk->window);
    show_mouse(nullptr);
    int differ = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) differ += getpixel(after, x, y) != getpixel(screen, x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(getpixel(after, 220, 220), WIN_COL_OUTLINE);
    EXPECT_EQ(getpixel(after, 223, 225), WIN_COL_TITLE);
    EXPECT_EQ(getpixel(after, 100, 100), WIN_COL_DESKTOP) << "the old place is uncovered";
    EXPECT_EQ(getpixel(after, 242, 262), WIN_COL_LIGHT) << "the button moved with its frame";
    destroy_bitmap(after);
    win_group_destroy(&desk->group);
    win_destroy(desk->window);
    for (void *p : {static_cast<void *>(desk), static_cast<void *>(f), static_cast<void *>(b)}) std::free(p);
}

}  // namespace
