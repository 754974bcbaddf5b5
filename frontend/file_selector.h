// The file selector: the dialog through which the user picks a disk image for
// drive A or B or a snapshot, built once at start-up and run modally by the
// Insert Disk and Load Snapshot commands on the MediaRecord of their medium;
// and the loading of what was picked, also of the disks the configuration
// names at start-up.
//
// The dialog walks the record's directory: into sub-directories, up through
// "..\" (the directory or archive left is selected again), into zip archives
// and out of them, and to the roots its drive list offers ("/" and the home
// directory "~"). Where it stands is kept in the record, whatever the result.
// The list marks directories with a trailing '\'; host paths use '/'.
//
// The commands around it (menus.cpp) silence the sound and set
// show_zip_files before run_file_selector, and resynchronise the sound and,
// once a disc loaded, set the drive's Access Side 2 item after it. Its modal
// loop is the dialogs' (run_modal, dialogs.h); it releases every CPC key when
// it closes.
#pragma once

#include <cstdint>

#include "frontend/layout.h"

struct Button;
struct DiskDrive;
struct EditBox;
struct FrameWindow;
struct Label;
struct ListBox;
struct MediaRecord;
struct Window;

// The dialog and its widgets; null until create_file_selector made them. The
// window's place is saved in the configuration at Exit.
extern FrameWindow *fs_window;
extern Label *fs_path_label;
extern EditBox *fs_name_edit;
extern ListBox *fs_file_list;
extern ListBox *fs_drive_list;
extern Button *fs_ok_button;
extern Button *fs_cancel_button;

// The file name edit box's text: at most FS_NAME_MAX characters.
constexpr int FS_NAME_MAX = 259;
extern char scratch_path[FS_NAME_MAX + 1];
// What may be typed into it: no full stop, space, '\', '/' or ':'. Names
// with a full stop are chosen from the list.
extern const char file_name_chars[];

// The drive list's items, then a null pointer: "/" and, when $HOME names a
// directory, "~".
constexpr int FS_DRIVES_MAX = 2;
extern char *drive_list[FS_DRIVES_MAX + 1];

// The modal loop runs while this is non-zero.
extern int32_t fs_modal;

// The dialog's size and place for a screen of sw x sh and a GUI font th
// pixels high, from fs_width, fs_entries, fs_x and fs_y (centred when either
// of those is negative). On a screen (sw and sh above 0) the whole dialog
// shows: no wider and with no more rows than it takes, moved in from an
// edge it would pass.
Placement file_selector_placement(int sw, int sh, int th);

// One line on stderr for each of fs_width, fs_entries, fs_x and fs_y that
// the placement `p` could not take as configured.
void note_file_selector_placement(const Placement &p, int sw, int sh, int th);

// Builds the dialog, unattached, at start-up (after the desktop, before the
// message box); fs_x and fs_y then hold its place. False when a window cannot
// be allocated.
bool create_file_selector();

// Runs the dialog modally over parent with the given title on rec; 1 when the
// user accepted a non-empty name (then in rec's file_name), else 0; 0 at once
// while it is open already.
int run_file_selector(Window *parent, const char *title, MediaRecord *rec);

// The widgets' callbacks. OK and Cancel end the dialog; ESC is Cancel. A
// selected file's name goes into the edit box (a directory's or an archive's
// empties it). Activating a row enters a directory or an archive (one with a
// single matching member accepts it at once) or accepts a file; activating a
// drive lists its root.
void file_selector_ok();
void file_selector_cancel();
void file_selector_key(int key);
void file_list_select();
void file_list_activate();
void drive_list_activate();

// Loads the file rec names (its path and file_name, or the selected member of
// the archive rec's path names): into drive, or as a snapshot when drive is
// null; a failure is shown in the message box. True when it loaded; else the
// drive, or the machine, is as it was. Between frames only.
bool load_chosen_file(MediaRecord *rec, DiskDrive *drive);

// The row of name_list's first `count` entries that a record's file name
// names: the file, or with `members` the archive member, of that name, else
// of that name in another case; in an archive also, as start-up takes it,
// the first member whose name begins with it. -1 for none.
int named_row(const char *name, int count, bool members);

// Start-up: the disks the configuration names, into drive A and then drive B
// (in an archive, the member named_row finds). A disk that does not load, or
// whose folder cannot be used as configured, leaves its drive empty, with one
// line on stderr naming the key, the file and why, and stays named in its
// record, for the next start.
void load_configured_disks();
