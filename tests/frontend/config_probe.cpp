// Loads the configuration of the start directory named by its first argument
// and prints the directories it set, one "key=value" a line; with a second
// argument "save", then saves it with another disk in drive A.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/config.h"
#include "hardware/settings.h"
#include "media/listing.h"

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) return 2;
    set_uformat(U_ASCII);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 3;
    start_dir = argv[1];
    load_config();
    std::printf("path_rom=%s\npath_temp=%s\npath_snap=%s\n", rom_path.c_str(), temp_path.c_str(),
                snapshot_media.path);
    if (argc == 3) {
        std::strcpy(drive_a_media.file_name, "other.dsk");
        save_config(nullptr);
    }
    return 0;
}
