/*
 * Lets tests drive the program's own windows inside the test process. The suite set-up starts
 * Allegro, creates the windows and points the keyboard hooks at test_keypressed and test_readkey.
 * Tests queue keys and actions before they call code that waits for input, and the hooks hand the
 * entries out one at a time. The queue and the recorded alert texts are static, so SetUp empties
 * them and resets the program's globals before each test.
 */
#include "app_fixture.h"

#include <allegro.h>

#include <cerrno>

#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/frame_loop.h"
#include "frontend/menus.h"
#include "frontend/screen_window.h"
#include "frontend/sound_output.h"
#include "frontend/startup.h"
#include "hardware/settings.h"
#include "media/disk_image.h"
#include "media/listing.h"
#include "tests/support/machine.h"
#include "toolkit/toolkit.h"

// The library's display-less system cannot name the program file, which
// load_datafile("#") opens; its Unix systems find it through /proc with this.
extern "C" void _unix_get_executable_name(char *output, int size);

namespace {

// Also reports a key while a dialog is open and the queue is empty, so that its reader goes on to
// call test_readkey, which answers the dialog.
int test_keypressed() { return !AppWindows::keys().empty() || alert_modal || fs_modal ? -1 : 0; }

int test_readkey() {
    auto &q = AppWindows::keys();
    if (!q.empty()) {
        // Taken off the queue before it runs, because an action may open a dialog that reads keys
        // itself; that nested call must get the next entry.
        const auto next = q.front();
        q.pop_front();
        return next();
    }
    if (alert_modal) {
        AppWindows::alerts().push_back(alert_label->text ? alert_label->text : "");
        alert_button1();
        return 0;
    }
    if (fs_modal) return KEY_ESC << 8 | 27;
    return 0;
}

}  // namespace

void expect_geometry(const std::vector<Geometry> &windows) {
    for (const Geometry &g : windows) {
        EXPECT_EQ(win_get_x(g.w), g.x);
        EXPECT_EQ(win_get_y(g.w), g.y);
        EXPECT_EQ(win_get_width(g.w), g.width);
        EXPECT_EQ(win_get_height(g.w), g.height);
    }
}

std::deque<std::function<int()>> &AppWindows::keys() {
    static std::deque<std::function<int()>> q;
    return q;
}

std::vector<std::string> &AppWindows::alerts() {
    static std::vector<std::string> v;
    return v;
}

void AppWindows::key(int scancode, int character) {
    // The mask keeps a negative character, or one above 255, out of the scancode bits.
    const int k = scancode << 8 | (character & 0xFF);
    keys().push_back([k] { return k; });
}

void AppWindows::act(std::function<void()> action) {
    keys().push_back([action] {
        action();
        return 0;
    });
}

void AppWindows::type(const std::string &text) {
    for (unsigned char c : text) key(0, c);
}

void AppWindows::SetUpTestSuite() {
    // Set only at the end: a later suite on this fixture skips the set-up once it has succeeded,
    // and a failed ASSERT leaves it false.
    static bool started = false;
    if (started) return;
    set_uformat(U_ASCII);
    system_none.get_executable_name = _unix_get_executable_name;
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    install_keyboard_hooks(test_keypressed, test_readkey);
    screen = create_bitmap_ex(8, 640, 480);
    ASSERT_NE(screen, nullptr);
    win_override_screen_size(640, 480);
    const std::string failure = load_resources();
    ASSERT_EQ(failure, "");
    // Once, as start-up does: windows are never freed.
    desktop = create_desktop(WIN_COL_DESKTOP, desktop_hotkey);
    ASSERT_NE(desktop, nullptr);
    const Placement p = screen_window_placement(640, 480);
    screen_window = create_screen_window(desktop->window, p.x, p.y, p.width, p.height, "CPC Screen");
    ASSERT_NE(screen_window, nullptr);
    ASSERT_TRUE(create_file_selector());
    ASSERT_TRUE(create_dialogs(error_icon, logo_icon));
    win_show_root(desktop->window);   // as the main loop's first poll does
    started = true;
}

void AppWindows::power_on() {
    power_on_machine();
    eject_disk_image(&drive_a);
    eject_disk_image(&drive_b);
    drive_a.last_side = drive_b.last_side = 0;
    drive_a.access_side2 = drive_b.access_side2 = 0;
    update_side2_items();
}

void AppWindows::SetUp() {
    power_on();
    speed_flags = 0x21;
    original_speed_item().flags = MENU_TOGGLE | MENU_CHECKED;
    running = -1;
    paused = 0;
    show_zip_files = 0;
    modal_depth = 0;
    emulate_AY = 0;
    sound_voice = -1;
    keys().clear();
    alerts().clear();
    // The mouse at rest, no button down, as the toolkit last saw it too.
    mouse_x = mouse_y = mouse_b = 0;
    win_last_x = win_last_y = win_last_b = 0;
}

// SetUp clears this too, but nothing runs SetUp after the last test.
void AppWindows::TearDown() { emulate_AY = 0; }

