// Until the file selector is built, its commands open nothing: the dialog is
// never accepted, so nothing is loaded, and start-up inserts no disk.
#include "frontend/file_selector.h"

FrameWindow *fs_window = nullptr;

bool create_file_selector() { return true; }

int run_file_selector(Window *, const char *, MediaRecord *) { return 0; }

void load_chosen_file(MediaRecord *, DiskDrive *) {}

void load_configured_disks() {}
