/*
 * Puts the program's global state back to a known start before each front-end test, since the
 * tests of one process share those globals, and ends sound capture afterwards.
 */
#include "frontend_test.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "frontend/capture.h"
#include "frontend/config.h"
#include "frontend/sound_output.h"
#include "hardware/gate_array.h"
#include "hardware/keyboard.h"
#include "hardware/settings.h"
#include "media/listing.h"

void start_library_headless() {
    static bool started = false;
    if (started) return;
    set_uformat(U_ASCII);
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    // Reached only when the assertion above passes, so a failed installation is tried again by the
    // next test.
    started = true;
}

void FrontendTest::SetUp() {
    start_library_headless();
    ASSERT_FALSE(scratch_.path.empty());
    start_dir = scratch_.path;
    settings_power_on();
    rom_path.clear();
    temp_path.clear();
    sdump_path.clear();
    // Cutting each string at its first byte empties it; the bytes behind stay.
    for (MediaRecord *r : {&drive_a_media, &drive_b_media, &snapshot_media}) {
        r->path[0] = r->file_name[0] = 0;
        r->in_zip = 0;
    }
    std::fill(std::begin(rom_slots), std::end(rom_slots), nullptr);
    keyboard_release_all();
    sound_voice = -1;
    capture_sound_item = nullptr;
}

void FrontendTest::TearDown() {
    stop_sound_capture();
    capture_sound_item = nullptr;
}
