#include "xsession.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

void XSession::SetUp() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    set_uformat(U_ASCII);
    ASSERT_EQ(win_system_init(), -1);
    set_color_depth(8);
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0) << allegro_error;
    set_gui_palette();
    std::string title = "orvix-toolkit-test-" + std::to_string(getpid());
    set_window_title(title.c_str());
    for (int i = 0; i < 100 && window_id.empty(); i++) {
        window_id = run("xdotool search --name '^" + title + "$' 2>/dev/null | head -1");
        if (window_id.empty()) rest(50);
    }
    ASSERT_FALSE(window_id.empty()) << "xdotool cannot find the window";
    // The library follows the pointer by its motion from where it believes
    // it is; it learns where the pointer really is when the pointer comes
    // into the window, once the window takes events. Until both agree, take
    // the pointer out (an earlier test may have left it inside) and back in.
    bool synced = false;
    for (int i = 0; i < 20 && !synced; i++) {
        run("xdotool mousemove 1200 1000");
        run("xdotool mousemove --window " + window_id + " 330 " + std::to_string(250 + i));
        for (int t = 0; t < 10 && !synced; t++) {
            rest(10);
            synced = mouse_x == 330 && mouse_y == 250 + i;
        }
    }
    ASSERT_TRUE(synced) << "the library does not follow the pointer";
}

void XSession::TearDown() {
    join();
    if (win_initialised) {
        allegro_exit();
        win_initialised = 0;   // so that the next test in this process starts again
    }
}

void XSession::xdotool(const std::string &args) {
    join();
    std::string a;
    for (char c : args) a += c == 'W' ? window_id : std::string(1, c);
    runner = std::thread([a] { std::system(("xdotool " + a + " >/dev/null 2>&1").c_str()); });
}

void XSession::join() {
    if (runner.joinable()) runner.join();
}

bool XSession::poll_until(WinGroup **g, const std::function<bool()> &done, int timeout_ms) {
    bool ok = false;
    for (int t = 0; t < timeout_ms; t += 5) {
        win_group_poll(g);
        if (done()) {
            ok = true;
            break;
        }
        rest(5);
    }
    join();
    return ok;
}

}  // namespace tktest
