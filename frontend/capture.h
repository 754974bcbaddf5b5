// Sound capture: records the sound the synthesis writes into the ring buffer
// into "test.wav" (8-bit PCM, the output's rate and channels) and logs the
// drift control's measurement once a frame into "debug.txt", both in the
// start directory.
//
// The frame loops call capture_sound_frame after each frame while capture_file
// is open (after the drift control); shut-down calls stop_sound_capture, so a
// capture cut short by Exit is still a complete WAV file.
#pragma once

#include <cstdio>

struct MenuItem;

// The WAV file being written; null while no capture runs.
extern std::FILE *capture_file;
// The per-frame log, open exactly while capture_file is.
extern std::FILE *sync_log_file;

// The "Capture Sound" toggle of the Tools menu. The menus set it; a capture
// that cannot start clears its tick.
extern MenuItem *capture_sound_item;

// The toggle's handler: the menu has flipped the tick, so a ticked item starts
// a capture and an unticked one stops it. Without capture_sound_item it
// starts when none runs and stops otherwise.
void menu_capture_sound();

// Opens both files and writes the header; false, with the reason on stderr,
// when the sound is off or a file cannot be opened (then nothing is left open).
bool start_sound_capture();

// Writes the sound made since the last frame, completes the header and closes
// both files. Nothing happens when no capture runs.
void stop_sound_capture();

// Appends the samples written since the last call, across the ring's wrap,
// and logs "play, write = lead" of the last drift control run.
void capture_sound_frame();

// The write position jumped (resync_sound_buffer): what lies between the old
// and the new position was never made, so the capture goes on from the new one.
void capture_resync();
