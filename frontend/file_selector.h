// The file selector: the dialog through which the user picks a disk image for
// drive A or B or a snapshot, built once at start-up and run modally by the
// Insert Disk and Load Snapshot commands on the MediaRecord of their medium;
// and the loading of what was picked, also of the disks the configuration
// names at start-up.
//
// The commands around it (menus.cpp) silence the sound and set
// show_zip_files before run_file_selector, and resynchronise the sound and
// set the drive's Access Side 2 item after it. A modal loop here holds a
// ModalScope (dialogs.h) while it runs, sleeps through idle_briefly
// (frame_loop.h) between polls, and releases every CPC key when it closes.
#pragma once

struct DiskDrive;
struct FrameWindow;
struct MediaRecord;
struct Window;

// The dialog's frame window; null until create_file_selector made it. Its
// place is saved in the configuration at Exit.
extern FrameWindow *fs_window;

// Builds the dialog, unattached, at start-up (after the desktop, before the
// message box); false when a window cannot be allocated.
bool create_file_selector();

// Runs the dialog modally over parent with the given title on rec; 1 when the
// user accepted a non-empty name (then in rec's file_name), else 0.
int run_file_selector(Window *parent, const char *title, MediaRecord *rec);

// Loads the file rec names (its path and file_name, or the selected member of
// the archive rec's path names): into drive, or as a snapshot when drive is
// null; a failure is shown in the message box. Between frames only.
void load_chosen_file(MediaRecord *rec, DiskDrive *drive);

// Start-up: the disks the configuration names, into drive A and then drive B;
// a disk that does not load leaves its drive empty, silently.
void load_configured_disks();
