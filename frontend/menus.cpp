/*
 * Defines the menu tables, the handlers behind them and the hot-key table, so that a menu choice
 * and a key press run the same function. The handlers change state the frame loop reads, such as
 * running, paused and speed_flags, and rewrite the flags of a few items in place, found by fixed
 * positions in their tables. Handlers that open the file selector silence the sound first and
 * resync it afterwards, whatever the outcome.
 */
#include "frontend/menus.h"

#include <allegro.h>

#include "frontend/capture.h"   // menu_capture_sound
#include "frontend/config.h"
#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/frame_loop.h"
#include "frontend/sound_output.h"
#include "frontend/startup.h"
#include "hardware/reset.h"
#include "hardware/settings.h"
#include "media/disk_image.h"
#include "media/listing.h"

namespace {

MenuItem item(const char *text, ActionCallback handler, int32_t flags = 0) {
    MenuItem m;
    m.text = text;
    m.handler = handler;
    m.flags = flags;
    return m;
}
MenuItem submenu(const char *text, MenuItem *items, int32_t flags = 0) {
    MenuItem m = item(text, nullptr, flags);
    m.child_items = items;
    return m;
}
// The text is empty rather than null, because a null text would end the table here.
MenuItem separator() { return item("", nullptr, MENU_DISABLED); }
MenuItem title(const char *text) { return item(text, nullptr, MENU_TITLE); }
MenuItem end() { return MenuItem{}; }

// Where the items the handlers change stand in their tables.
constexpr int ORIGINAL_SPEED = 3;
// Positions count from 0 and include titles and separators: in disk_menu drive A's title, Insert
// and Eject take 0 to 2, so its side item is 3. A row added above one of these items must move its
// constant too.
constexpr int SIDE2_A = 3;
constexpr int SIDE2_B = 8;
constexpr int CAPTURE_SOUND = 4;

constexpr int32_t SIDE2_DISABLED = MENU_TOGGLE | MENU_DISABLED;

Window *desktop_window() { return desktop ? desktop->window : nullptr; }

// An image that does not load changes nothing: the disc stays in the drive
// on its side, and the record goes back to where it was, so that the file
// selector reopens on that disc.
void insert_disk(const char *dialog_title, MediaRecord &media, DiskDrive &drive, MenuItem &side2) {
    silence_sound_buffer();
    show_zip_files = -1;
    const MediaRecord before = media;
    if (run_file_selector(desktop_window(), dialog_title, &media) == 1) {
        if (load_chosen_file(&media, &drive)) {
            // Must follow the load, since it reads the drive's new geometry. It also clears the
            // tick, which the zero in access_side2 below has to match.
            set_side2_item(side2, drive);
            drive.access_side2 = 0;
            config_media_loaded(media);
        } else {
            media = before;
        }
    }
    resync_sound_buffer();
}

void eject_disk(MediaRecord &media, DiskDrive &drive, MenuItem &side2) {
    eject_disk_image(&drive);
    media.file_name[0] = 0;   // so that the configuration keeps no name
    config_media_ejected(media);
    side2.flags = SIDE2_DISABLED;
}

}  // namespace

// The key after the tab is only a label; the binding itself is in hotkeys, so changing a key means
// changing both.
MenuItem system_menu[] = {
    item("Reset\tF5", menu_reset),
    item("Pause", menu_pause),
    separator(),
    item("Original Speed\tF12", menu_original_speed, MENU_TOGGLE | MENU_CHECKED),
    separator(),
    item("Load Snapshot...\tF2", menu_load_snapshot),
    item("Save Snapshot...\tF4", menu_save_snapshot, MENU_DISABLED),
    separator(),
    item("Exit\tF10", menu_exit),
    end(),
};

MenuItem disk_menu[] = {
    title("Drive A"),
    item("Insert Disk...\tF6", menu_insert_disk_a),
    item("Eject Disk", menu_eject_disk_a),
    item("Access Side 2", menu_side2_a, SIDE2_DISABLED),
    separator(),
    title("Drive B"),
    item("Insert Disk...\tF7", menu_insert_disk_b),
    item("Eject Disk", menu_eject_disk_b),
    item("Access Side 2", menu_side2_b, SIDE2_DISABLED),
    end(),
};

MenuItem tools_menu[] = {
    item("Options...\tF8", nullptr, MENU_DISABLED),
    separator(),
    item("Debugger", nullptr, MENU_DISABLED),
    item("Cheat Database", nullptr, MENU_DISABLED),
    item("Capture Sound", menu_capture_sound, MENU_TOGGLE | MENU_DISABLED),
    end(),
};

MenuItem help_menu[] = {
    item("Index", nullptr, MENU_DISABLED),
    separator(),
    item("About...", menu_about),
    end(),
};

MenuItem main_menu[] = {
    submenu("System", system_menu),
    submenu("Disk", disk_menu),
    item("Tape", nullptr, MENU_DISABLED),
    submenu("Tools", tools_menu),
    submenu("Help", help_menu),
    end(),
};

MenuItem &original_speed_item() { return system_menu[ORIGINAL_SPEED]; }
MenuItem &side2_item_a() { return disk_menu[SIDE2_A]; }
MenuItem &side2_item_b() { return disk_menu[SIDE2_B]; }
MenuItem &capture_item() { return tools_menu[CAPTURE_SOUND]; }

void menu_reset() { cpc_reset(); }

void menu_pause() {
    paused = paused ? 0 : 1;
    if (paused)
        silence_sound_buffer();
    else
        resync_sound_buffer();
}

// Once switched off the item is no longer a toggle: the menu would flip the
// tick on its own, and after F12 it would show the opposite of the state.
void menu_original_speed() {
    MenuItem &it = original_speed_item();
    if (speed_flags & SPEED_ORIGINAL_OFF) {
        it.flags |= MENU_CHECKED;
        speed_flags >>= 2;
        // While Original Speed is off, finish_frame skips the drift control, so the sound is
        // brought back in step here.
        resync_sound_buffer();
    } else {
        // This drops MENU_TOGGLE along with the tick, so from now on only this handler changes the
        // tick.
        it.flags = 0;
        // The shift itself sets SPEED_ORIGINAL_OFF, so bit 0x20 has to be set beforehand: 0x23
        // becomes 0x8C, with both wait bits clear, and the shift back gives 0x23 again.
        speed_flags <<= 2;
    }
}

void menu_load_snapshot() {
    silence_sound_buffer();
    show_zip_files = -1;
    if (run_file_selector(desktop_window(), "Load Snapshot", &snapshot_media) == 1 &&
        load_chosen_file(&snapshot_media, nullptr))
        config_media_loaded(snapshot_media);
    resync_sound_buffer();
}

void menu_save_snapshot() {
    silence_sound_buffer();
    resync_sound_buffer();
}

// Only clears the flag: the pass under way still finishes before main_loop tests it.
void menu_exit() { running = 0; }

void menu_insert_disk_a() { insert_disk("DRIVE A - Insert Disk", drive_a_media, drive_a, side2_item_a()); }
void menu_insert_disk_b() { insert_disk("DRIVE B - Insert Disk", drive_b_media, drive_b, side2_item_b()); }
void menu_eject_disk_a() { eject_disk(drive_a_media, drive_a, side2_item_a()); }
void menu_eject_disk_b() { eject_disk(drive_b_media, drive_b, side2_item_b()); }

// The menu has flipped the tick already.
void menu_side2_a() { drive_a.access_side2 = (side2_item_a().flags & MENU_CHECKED) ? 1 : 0; }
void menu_side2_b() { drive_b.access_side2 = (side2_item_b().flags & MENU_CHECKED) ? 1 : 0; }

void set_side2_item(MenuItem &item, const DiskDrive &drive) {
    // Sides count from 0, so a last_side of 0 means a single-sided disc. The flags are replaced,
    // not merged, which removes an old tick.
    item.flags = drive.tracks != 0 && drive.last_side != 0 ? MENU_TOGGLE : SIDE2_DISABLED;
}

void update_side2_items() {
    set_side2_item(side2_item_a(), drive_a);
    set_side2_item(side2_item_b(), drive_b);
}

// Keep HOTKEY_COUNT equal to the entries listed: a spare one would be zeroed, and scancode 0 would
// match it with no action to call.
const HotKey hotkeys[HOTKEY_COUNT] = {
    {KEY_F2, menu_load_snapshot, true},  {KEY_F5, menu_reset, false},
    {KEY_F6, menu_insert_disk_a, true},  {KEY_F7, menu_insert_disk_b, true},
    {KEY_F10, menu_exit, false},         {KEY_F12, menu_original_speed, false},
    {KEY_TILDE, run_full_screen, true},  {KEY_PAUSE, menu_pause, false},
};

// While a modal dialog runs its windows are in use: a second file selector
// or full-screen display from inside it would take them over.
void desktop_hotkey(int key) {
    const int scancode = (key >> 8) & 0xFF;
    for (const HotKey &h : hotkeys)
        if (h.scancode == scancode) {
            // A blocked key is still used up, while reset, pause, speed and exit work even inside
            // a dialog.
            if (!(h.opens_dialog && modal_depth > 0)) h.action();
            return;
        }
}
