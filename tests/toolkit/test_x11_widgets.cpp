// End to end under X: a real 8-bit window, the library's own mouse, timer
// and keyboard, and xdotool as the user.
#include <atomic>
#include <cstdlib>
#include <utility>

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

// The library's own 100 ms timer beside the toolkit's, as the clock to go by:
// on a busy machine the library's timer thread runs late and then catches
// up, and it does so for both timers in the same pass, where a wall clock
// would see the toolkit's ticks bunch up or stall.
std::atomic<int> reference_ticks{0};
void reference_tick() { reference_ticks++; }

TEST_F(X11Widgets, StartUpOnceAndTheTimerTicks) {
    EXPECT_EQ(win_system_init(), -1) << "a second start-up does nothing";
    ASSERT_EQ(install_int(reference_tick, 100), 0);
    // Both counts read between two ticks of the reference.
    auto sample = [](int &ref, int &ms) {
        do {
            ref = reference_ticks;
            ms = win_press_ms;
        } while (ref != reference_ticks);
    };
    int ref0, ms0, ref1, ms1;
    sample(ref0, ms0);
    bool ran = wait_until([&] { return reference_ticks >= ref0 + 30; }, 10);
    sample(ref1, ms1);
    remove_int(reference_tick);
    ASSERT_TRUE(ran) << "the library's timer does not run";
    // The two timers' phases differ by up to a tick, and a sample that falls
    // inside a catching-up pass may count a few more; a second timer or a
    // wrong period would be off by 15 or more.
    int ours = (ms1 - ms0) / 100, theirs = ref1 - ref0;
    EXPECT_GE(ours, theirs - 3) << "about ten ticks a second";
    EXPECT_LE(ours, theirs + 3) << "one timer only";
}

TEST_F(X11Widgets, ButtonClickAndTitleBarDrag) {
    stop_toolkit_time();
    Desktop *desk = create_desktop(WIN_COL_DESKTOP, nullptr);
    FrameWindow *f = create_frame_window(desk->window, 100, 100, 200, 120, "Drag me", nullptr);
    Button *b = create_button(f->window, 20, 40, 80, "Press", on_click);
    WinGroup **g = &desk->group;
    win_group_poll(g);   // the first poll paints the desktop
    ASSERT_EQ(getpixel(screen, 100, 100), WIN_COL_OUTLINE);

    // The button's client position: frame border 2, so (122, 142) and 80 x 16.
    // The first motion may only start the mouse moving; the second enters.
    ASSERT_TRUE(move(g, 150, 150));
    ASSERT_TRUE(move(g, 151, 150));
    ASSERT_TRUE(press(g));
    EXPECT_EQ(b->pressed, -1) << "held down, the button shows pressed";
    EXPECT_EQ(clicked, 0) << "nothing fires on the press";
    ASSERT_TRUE(release(g));
    EXPECT_EQ(clicked, 1) << "the release on the button fires its callback";
    EXPECT_EQ(b->pressed, 0);
    for (int i = 0; i < 5; i++) win_group_poll(g);
    EXPECT_EQ(clicked, 1) << "once";

    // Grab the title bar 11 pixels in and 5 down, then drag in steps: the
    // grabbed point stays under the pointer at each one.
    ASSERT_TRUE(move(g, 110, 105));
    ASSERT_TRUE(move(g, 111, 105));
    ASSERT_TRUE(press(g));
    ASSERT_EQ(frame_drag_active, -1) << "a press on the title bar starts a drag";
    for (auto [x, y] : {std::pair{150, 140}, {190, 180}, {231, 225}}) {
        ASSERT_TRUE(move(g, x, y));
        EXPECT_EQ(f->window->x, x - 11) << "pointer at " << x << "," << y;
        EXPECT_EQ(f->window->y, y - 5) << "pointer at " << x << "," << y;
    }
    ASSERT_TRUE(release(g));
    EXPECT_EQ(frame_drag_active, 0);
    EXPECT_EQ(f->window->x, 220);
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
