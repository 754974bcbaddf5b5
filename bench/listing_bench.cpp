// bench_listing: a folder of 10,000 disk images and an archive of 10,000
// members as the file selector meets them: the time to list each, to open
// the selector on the folder (listing, painting, the first pass of its
// loop), and to move through its list a page, a row and a jump at a time,
// each move with its repaint. The library runs without a display and paints
// into a memory bitmap of 640 x 480, so the figures are the program's own
// work, without the copy to the screen. Medians of repeated runs.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/startup.h"
#include "media/listing.h"
#include "media/zip.h"
#include "tests/media/scratch_dir.h"
#include "tests/media/zip_builder.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

extern "C" void _unix_get_executable_name(char *output, int size);

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 10000;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The selector's keyboard: steps run in its loop in the place of keys;
// once they are done it is closed with ESC.
std::deque<std::function<void()>> steps;
Clock::time_point opened_at;
bool opened = false;

int bench_keypressed() {
    if (!opened) {
        opened_at = Clock::now();
        opened = true;
    }
    return fs_modal ? -1 : 0;
}

int bench_readkey() {
    if (steps.empty()) return KEY_ESC << 8 | 27;
    const auto step = steps.front();
    steps.pop_front();
    step();
    return 0;
}

// One key straight to the file list, as the poll hands it over; its time.
double press(int scancode, int character = 0) {
    WinEvent e{};
    e.word[0] = WIN_EV_KEY;
    e.word[1] = scancode << 8 | character;
    const Clock::time_point t = Clock::now();
    win_send(fs_file_list->window, &e);
    return ms_since(t);
}

bool start_library() {
    set_uformat(U_ASCII);
    system_none.get_executable_name = _unix_get_executable_name;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return false;
    install_keyboard_hooks(bench_keypressed, bench_readkey);
    screen = create_bitmap_ex(8, 640, 480);
    if (!screen) return false;
    win_override_screen_size(640, 480);
    const std::string failure = load_resources();
    if (!failure.empty()) {
        std::fprintf(stderr, "bench_listing: %s\n", failure.c_str());
        return false;
    }
    desktop = create_desktop(WIN_COL_DESKTOP, nullptr);
    if (!desktop || !create_file_selector() || !create_dialogs(error_icon, logo_icon)) return false;
    win_show_root(desktop->window);
    return true;
}

}  // namespace

int main() {
    ScratchDir dir, elsewhere;
    if (dir.path.empty() || elsewhere.path.empty() || !start_library()) {
        std::fprintf(stderr, "bench_listing: cannot set up\n");
        return 1;
    }
    // Names in no order the system keeps: the listing sorts them.
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "GAME%05d.DSK", (i * 7919) % kEntries);
        if (!write_file(dir.at(name), Bytes(1, 0))) return 1;
    }
    ZipBuilder zip;
    for (int i = 0; i < kEntries; ++i) zip.add("DISK" + std::to_string(kEntries - i) + ".DSK", {}, 0);
    const std::string archive = elsewhere.at("DISKS.ZIP");
    if (!write_file(archive, zip.build())) return 1;

    MediaRecord &rec = drive_a_media;
    std::snprintf(rec.path, sizeof rec.path, "%s/", dir.path.c_str());
    rec.in_zip = 0;
    current_media = &rec;
    show_zip_files = -1;

    std::vector<double> dir_ms, zip_ms;
    int listed = 0, members = 0;
    for (int run = 0; run < 21; ++run) {
        Clock::time_point t = Clock::now();
        listed = list_directory();
        dir_ms.push_back(ms_since(t));
        t = Clock::now();
        members = list_zip_members(archive.c_str());
        zip_ms.push_back(ms_since(t));
    }
    std::printf("list_directory, %d entries: %.2f ms\n", listed, median(dir_ms));
    std::printf("list_zip_members, %d entries: %.2f ms\n", members, median(zip_ms));

    // Opening: from the command to the first pass of the dialog's loop.
    std::vector<double> open_ms;
    for (int run = 0; run < 11; ++run) {
        rec.selection = rec.scroll = 0;
        opened = false;
        const Clock::time_point t = Clock::now();
        run_file_selector(desktop->window, "DRIVE A - Insert Disk", &rec);
        open_ms.push_back(std::chrono::duration<double, std::milli>(opened_at - t).count());
    }
    std::printf("opening the file selector on it: %.2f ms\n", median(open_ms));

    // Moving through the list while it is open.
    std::vector<double> page_ms, row_ms, jump_ms, typed_ms;
    int pages = 0;
    steps.push_back([&] {
        while (fs_file_list->selection < fs_file_list->scroll_bar->total - 1) {
            page_ms.push_back(press(KEY_PGDN));
            ++pages;
        }
        for (int i = 0; i < 200; ++i) row_ms.push_back(press(KEY_UP));
        for (int i = 0; i < 10; ++i) {
            jump_ms.push_back(press(KEY_HOME));
            jump_ms.push_back(press(KEY_END));
        }
        press(KEY_HOME);
        // Type-ahead searches down from the selection: the last name.
        for (const char c : std::string("GAME09999")) typed_ms.push_back(press(0, c));
    });
    rec.selection = rec.scroll = 0;
    run_file_selector(desktop->window, "DRIVE A - Insert Disk", &rec);
    std::printf("page down, %d pages to the end: %.3f ms a page (slowest %.3f ms)\n", pages, median(page_ms),
                *std::max_element(page_ms.begin(), page_ms.end()));
    std::printf("up a row: %.3f ms\n", median(row_ms));
    std::printf("Home or End: %.3f ms\n", median(jump_ms));
    std::printf("type-ahead to the last name: %.3f ms a character (slowest %.3f ms)\n", median(typed_ms),
                *std::max_element(typed_ms.begin(), typed_ms.end()));
    std::printf("selected at the end: %s\n", name_list[fs_file_list->selection]);
    return 0;
}
