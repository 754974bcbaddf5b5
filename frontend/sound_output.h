// Sound output: the machine's sound ring buffer (hardware/psg.h) played by the
// library as one endlessly looping sample, the line table that spreads each
// frame's samples over its scan lines, and the drift control that keeps the
// write position two to three frames of sound ahead of the play position by
// making 4 samples more or fewer per frame, without resampling.
//
// Start-up: once install_sound has given a real driver (the library's null
// driver counts as none: then emulate_AY = 0 and nothing here is called),
// init_sound_buffer; when emulate_AY is set, start_sound_voice just before
// the main loop. Shut-down: stop_sound_voice. The sample is the machine's own
// storage, not the library's: never destroy_sample it.
#pragma once

#include <cstdint>

struct SAMPLE;

extern uint32_t sample_rate;              // 22050 << playback_rate Hz
extern uint32_t base_samples_per_frame;   // sample_rate / 50
extern uint32_t samples_per_frame;        // base_samples_per_frame + drift_applied
// One frame of sound, F = base_samples_per_frame << stereo bytes; the lead is
// kept between 2F and 3F, and the ring holds 5F.
extern uint32_t sound_lead_min;
extern uint32_t sound_lead_max;
extern uint32_t sound_buf_size;

extern SAMPLE *sound_sample;   // the ring as an 8-bit sample; null before init_sound_buffer
extern int sound_voice;        // the looping voice, or -1

// Drift control state, kept for the whole run (silencing and resynchronising
// leave it alone).
extern int32_t drift_adjust;         // the correction chosen: 0 until the first, then +4 or -4
extern int32_t drift_applied;        // the correction samples_per_frame and the table are built with
extern uint32_t last_frame_lines;    // the line count the table was last built for here
// The last measurement, in bytes from the ring's start (the capture log prints them).
extern uint32_t sound_play_offset;
extern uint32_t sound_write_offset;
extern uint32_t sound_lead;

// Sets the rate, the sizes, psg_step and the line table for 312 lines, points
// the ring at the machine's storage (silent) with the write position 3F in,
// and starts the drift control afresh.
void init_sound_buffer();

// The line table for samples_per_frame over frame_lines lines; frame_lines is
// cut to the table's 512 lines.
void build_line_sample_table();

// While emulate_AY is set: the whole ring to silence (0). Before an
// interruption (a file selector, Pause), so the looping voice does not repeat
// stale sound.
void silence_sound_buffer();

// While emulate_AY is set: the voice back to the ring's start and the write
// position 3F ahead of it. After an interruption (file selector closed,
// Pause resumed, Original Speed back on); a running capture goes on from the
// new position.
void resync_sound_buffer();

// After each frame while emulate_AY is set and Original Speed is on: measures
// the lead and rebuilds the line table when the correction or the frame's
// line count changed. Does nothing while the voice reports no position.
void sound_drift_control();
// The same for a voice position given in sample frames (negative: none).
void sound_drift_control_at(int position);

// Starts and stops the looping voice (volume 240, centre, the sample's rate).
void start_sound_voice();
void stop_sound_voice();
