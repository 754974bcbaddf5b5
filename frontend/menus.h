// The menu bar and its menus, the handlers they call, and the desktop's hot
// keys, which call the same handlers.
#pragma once

#include "toolkit/toolkit.h"

struct DiskDrive;

// The bar's table and each menu's; every table ends with an item whose text
// is null.
extern MenuItem main_menu[];
extern MenuItem system_menu[];
extern MenuItem disk_menu[];
extern MenuItem tools_menu[];
extern MenuItem help_menu[];

// The items whose flags the handlers change.
MenuItem &original_speed_item();
MenuItem &side2_item_a();
MenuItem &side2_item_b();
MenuItem &capture_item();

void menu_reset();
void menu_pause();
void menu_original_speed();
void menu_load_snapshot();
void menu_save_snapshot();
void menu_exit();
void menu_insert_disk_a();
void menu_insert_disk_b();
void menu_eject_disk_a();
void menu_eject_disk_b();
void menu_side2_a();
void menu_side2_b();

// An "Access Side 2" item after its drive's disc changed: enabled and
// unticked while the drive holds a double-sided disc, disabled otherwise.
void set_side2_item(MenuItem &item, const DiskDrive &drive);
// Both drives' items, as start-up leaves them once the configured disks are in.
void update_side2_items();

// The desktop's key callback: the hot keys by the scancode in bits 8-15.
void desktop_hotkey(int key);

struct HotKey {
    int scancode;             // the library's KEY_ code
    ActionCallback action;
    bool opens_dialog;        // ignored while a modal dialog runs
};
constexpr int HOTKEY_COUNT = 8;
extern const HotKey hotkeys[HOTKEY_COUNT];
