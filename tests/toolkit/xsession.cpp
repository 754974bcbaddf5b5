#include "xsession.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tktest {

namespace {

std::string run(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The GUI colours as the resource palette holds them (6-bit components).
void set_gui_palette() {
    PALETTE pal;
    for (int i = 0; i < 256; i++) pal[i].r = pal[i].g = pal[i].b = (unsigned char)(i & 63);
    const unsigned char gui[13][3] = {{0, 0, 0},    {0, 0, 0},    {40, 40, 40}, {24, 24, 24}, {32, 32, 32},
                                      {41, 8, 0},   {63, 63, 63}, {0, 0, 0},    {48, 48, 48}, {40, 40, 40},
                                      {0, 0, 0},    {16, 16, 16}, {16, 16, 16}};
    for (int i = 0; i < 13; i++) {
        pal[i].r = gui[i][0];
        pal[i].g = gui[i][1];
        pal[i].b = gui[i][2];
    }
    set_palette(pal);
}

}  // namespace

bool wait_until(const std::function<bool()> &done, int interval_ms, int deadline_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
    }
}

void XSession::SetUp() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    set_uformat(U_ASCII);
    // Each time its last client leaves (as the previous test's process did),
    // the server resets and turns away whoever connects meanwhile; on a busy
    // machine that can take a while. The start-up is tried until it gets in.
    ASSERT_TRUE(wait_until([] { return win_system_init() == -1; }, 20))
        << "the library cannot start on " << std::getenv("DISPLAY");
    set_color_depth(8);
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0) << allegro_error;
    set_gui_palette();
    std::string title = "orvix-toolkit-test-" + std::to_string(getpid());
    set_window_title(title.c_str());
    ASSERT_TRUE(wait_until(
        [&] {
            window_id = run("xdotool search --name '^" + title + "$' 2>/dev/null | head -1");
            return !window_id.empty();
        },
        50))
        << "xdotool cannot find the window";
    // The library follows the pointer by its motion from where it believes
    // it is; it learns where the pointer really is when the pointer comes
    // into the window, once the window takes events. Until both agree, take
    // the pointer out (an earlier test may have left it inside) and back in,
    // each time to another row so that a late answer to an earlier try does
    // not count.
    int attempt = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            int y = 250 + attempt++ % 100;
            run("xdotool mousemove 1200 1000");
            run("xdotool mousemove --window " + window_id + " 330 " + std::to_string(y));
            return wait_until([y] { return mouse_x == 330 && mouse_y == y; }, 10, 1000);
        },
        0))
        << "the library does not follow the pointer";
}

void XSession::TearDown() {
    if (win_initialised) {
        allegro_exit();
        win_initialised = 0;   // so that the next test in this process starts again
    }
}

void XSession::stop_toolkit_time() {
    remove_int(win_timer_tick);
    // A tick already under way may still land: with the hover state 0 it
    // can only advance the times, never make a rest due.
    win_press_ms = 0;
    win_click_ms = 0;
    win_click_count = 0;
    win_hover_ms = 0;
    win_hover_state = 0;
}

bool XSession::xdotool(const std::string &args) {
    std::string a;
    for (char c : args) a += c == 'W' ? window_id : std::string(1, c);
    return std::system(("timeout 60 xdotool " + a + " >/dev/null 2>&1").c_str()) == 0;
}

bool XSession::poll_until(WinGroup **g, const std::function<bool()> &done, int deadline_ms) {
    return wait_until(
        [&] {
            win_group_poll(g);
            return done();
        },
        5, deadline_ms);
}

bool XSession::move(WinGroup **g, int x, int y) {
    return xdotool("mousemove --window W " + std::to_string(x) + " " + std::to_string(y)) &&
           poll_until(g, [x, y] { return win_mouse_x == x && win_mouse_y == y; });
}

bool XSession::press(WinGroup **g) {
    return xdotool("mousedown 1") && poll_until(g, [] { return win_mouse_b == 1; });
}

bool XSession::release(WinGroup **g) {
    return xdotool("mouseup 1") && poll_until(g, [] { return win_mouse_b == 0; });
}

}  // namespace tktest
