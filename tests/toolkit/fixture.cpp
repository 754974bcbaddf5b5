/*
 * Runs each toolkit test against a screen held in memory. SetUp starts the library if it is not
 * yet running, empties the key queue and the call log, resets the toolkit's globals and makes a
 * fresh bitmap; TearDown frees what the test registered. In between, a test sets the mouse
 * variables or queues keys and polls a group, while record_proc logs each event and paints flat
 * colours that pixel checks read back. The queue, the log and the screen are shared by all tests
 * in the process, so nothing in them outlasts one test.
 */
#include "fixture.h"

#include "model.h"

#include <cerrno>
#include <cstdlib>

namespace tktest {

namespace {

// Set only after a successful install, so later tests skip the start-up and go straight to the
// resets.
bool started = false;

int test_keypressed() { return Headless::keys().empty() ? 0 : -1; }

int test_readkey() {
    auto &q = Headless::keys();
    if (q.empty()) return 0;
    int k = q.front();
    q.pop_front();
    return k;
}

void reset_toolkit_state() {
    win_mouse_x = win_mouse_y = win_mouse_b = 0;
    win_press_x = win_press_y = 0;
    win_last_x = win_last_y = win_last_b = 0;
    win_event_clicks = 0;
    win_focus = nullptr;
    win_press_ms = 0;
    win_click_count = 0;
    win_click_ms = 0;
    win_hover_state = 0;
    win_hover_ms = 0;
    win_painter = nullptr;
    win_pointer_hook = nullptr;
    paint_observer = nullptr;
    mouse_x = mouse_y = mouse_b = 0;
}

}  // namespace

std::vector<Call> &calls() {
    static std::vector<Call> v;
    return v;
}

// A null window matches all windows and type 0 all events; the matches are copies, in the order
// they were logged.
std::vector<Call> calls_of(Window *w, int type) {
    std::vector<Call> out;
    for (const Call &c : calls())
        if ((!w || c.window == w) && (type == 0 || c.event.word[0] == type)) out.push_back(c);
    return out;
}

void record_proc(WinInfo *info, WinEvent *event) {
    calls().push_back(Call{info->window, *event});
    if (event->word[0] != WIN_EV_PAINT) return;
    if (paint_observer)
        paint_observer(info->window, WinBox{int32_t(event->word[1]), int32_t(event->word[2]),
                                            int32_t(event->word[3]), int32_t(event->word[4])});
    intptr_t u = reinterpret_cast<intptr_t>(info->user);
    rectfill(screen, info->x1, info->y1, info->x2, info->y2, int(u & 0xff));
    int b = info->border;
    // A border that uses up the whole window leaves no client box: 4 pixels wide with border 2
    // gives 2 to 1, and rectfill would swap such corners and paint anyway.
    if (info->x1 + b <= info->x2 - b && info->y1 + b <= info->y2 - b)
        rectfill(screen, info->x1 + b, info->y1 + b, info->x2 - b, info->y2 - b, int((u >> 8) & 0xff));
}

Window *make_window(Window *parent, int x, int y, int w, int h, int border, int colour, int client_colour,
                    int event_mask, int pass_mask) {
    if (client_colour < 0) client_colour = colour;
    // Both colours travel in the pointer value itself, which is never followed: border 5 and
    // client 9 become 0x905. Each must fit in 8 bits or it spills into the other.
    void *user = reinterpret_cast<void *>(intptr_t(colour | (client_colour << 8)));
    return win_create(parent, user, record_proc, x, y, w, h, border, event_mask, pass_mask);
}

std::deque<int> &Headless::keys() {
    static std::deque<int> q;
    return q;
}

void Headless::SetUp() {
    if (!started) {
        set_uformat(U_ASCII);
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        install_keyboard_hooks(test_keypressed, test_readkey);
        set_color_depth(8);
        started = true;
    }
    keys().clear();
    calls().clear();
    reset_toolkit_state();
    use_screen(320, 240);
}

void Headless::use_screen(int w, int h) {
    if (screen) destroy_bitmap(screen);
    screen = create_bitmap_ex(8, w, h);
    ASSERT_NE(screen, nullptr);
    clear_to_color(screen, 0);
    win_override_screen_size(w, h);
}

void Headless::TearDown() {
    // Freeing windows below may still drive the pointer, and the test's hook must not see that.
    win_pointer_hook = nullptr;
    for (MenuNode *m : menus_) free_menu(m);
    menus_.clear();
    // Detach first, so that no tracked window is inside another when freed.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        if ((*it)->parent) win_remove(*it);
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) win_destroy(*it);
    owned_.clear();
    // Records go after the windows, whose procedures may still read them while being destroyed.
    for (void *p : records_) std::free(p);
    records_.clear();
    if (screen) destroy_bitmap(screen);
    screen = nullptr;
    win_override_screen_size(-1, -1);
}

// getpixel gives -1 off the bitmap, so parts of the rectangle outside the screen count for no
// palette colour.
int Headless::count_colour(int x1, int y1, int x2, int y2, int c) {
    int n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) n += getpixel(screen, x, y) == c;
    return n;
}

void DesktopTest::SetUp() {
    Headless::SetUp();
    desk = keep(create_desktop(12, nullptr));
    ASSERT_NE(desk, nullptr);
    track(desk->window);
    poll(0, 0, 0);
}

void DesktopTest::TearDown() {
    win_group_destroy(&desk->group);
    Headless::TearDown();
}

std::vector<std::string> dump(int x1, int y1, int x2, int y2) {
    std::vector<std::string> rows;
    for (int y = y1; y <= y2; y++) {
        std::string r;
        // Only the low four bits show: colour 33 prints as 1, the same as colour 1.
        for (int x = x1; x <= x2; x++) r += "0123456789abcdef"[getpixel(screen, x, y) & 15];
        rows.push_back(r);
    }
    return rows;
}

void free_menu(MenuNode *node) {
    if (!node) return;
    for (int i = 0; i < node->count; i++) free_menu(node->items[i].child_node);
    if (node->window) win_destroy(node->window);
    std::free(node);
}

}  // namespace tktest
