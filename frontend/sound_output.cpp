#include "frontend/sound_output.h"

#include <allegro.h>

#include <cstring>

#include "frontend/capture.h"
#include "hardware/psg.h"
#include "hardware/settings.h"
#include "hardware/video.h"

// The line table's counts follow the rounding of a single-precision running
// sum; a build that lets the compiler reassociate it makes other counts.
#ifdef __FAST_MATH__
#error "the sound output needs exact float arithmetic: build without -ffast-math"
#endif

uint32_t sample_rate;
uint32_t base_samples_per_frame;
uint32_t samples_per_frame;
uint32_t sound_lead_min;
uint32_t sound_lead_max;
uint32_t sound_buf_size;

SAMPLE *sound_sample;
int sound_voice = -1;

int32_t drift_adjust;
int32_t drift_applied;
uint32_t last_frame_lines;
uint32_t sound_play_offset;
uint32_t sound_write_offset;
uint32_t sound_lead;

namespace {

// The library plays whatever a SAMPLE points at; pointing one at the
// machine's ring storage keeps the buffer allocation-free and in one place.
SAMPLE ring_sample;
// Bytes per sample frame - 1, fixed at set-up.
unsigned frame_shift;

}  // namespace

void init_sound_buffer() {
    // The configuration only lets these through as 0-2 and 0/1; a shift by
    // anything else would size the ring past its storage.
    const unsigned rate_shift = playback_rate >= 0 && playback_rate <= 2 ? static_cast<unsigned>(playback_rate) : 0;
    frame_shift = stereo ? 1 : 0;

    sample_rate = 22050u << rate_shift;
    base_samples_per_frame = samples_per_frame = sample_rate / 50;
    const uint32_t frame_bytes = samples_per_frame << frame_shift;
    sound_lead_min = 2 * frame_bytes;
    sound_lead_max = 3 * frame_bytes;
    sound_buf_size = 5 * frame_bytes;
    psg_step = psg_step_for_rate(sample_rate);

    frame_lines = 312;
    build_line_sample_table();
    drift_adjust = drift_applied = 0;
    last_frame_lines = 0;
    sound_play_offset = sound_write_offset = sound_lead = 0;

    std::memset(sound_buf_storage, 0, sound_buf_size);
    ring_sample = SAMPLE{};
    ring_sample.bits = 8;
    ring_sample.stereo = static_cast<int>(frame_shift);
    ring_sample.freq = static_cast<int>(sample_rate);
    ring_sample.priority = 128;
    ring_sample.len = ring_sample.loop_end = sound_buf_size >> frame_shift;
    ring_sample.data = sound_buf_storage;
    sound_sample = &ring_sample;

    sound_buf_start = sound_buf_storage;
    sound_buf_write = sound_buf_start + sound_lead_max;
    sound_buf_end = sound_buf_start + sound_buf_size;
}

void build_line_sample_table() { frame_lines = psg_build_line_table(samples_per_frame, frame_lines); }

void silence_sound_buffer() {
    if (emulate_AY) std::memset(sound_buf_start, 0, sound_buf_size);
}

void resync_sound_buffer() {
    if (!emulate_AY) return;
    sound_buf_write = sound_buf_start + sound_lead_max;
    if (sound_voice >= 0) voice_set_position(sound_voice, 0);
    capture_resync();
}

void sound_drift_control() {
    if (sound_voice >= 0) sound_drift_control_at(voice_get_position(sound_voice));
}

void sound_drift_control_at(int position) {
    // No driver or a voice that stopped: nothing to steer by.
    if (position < 0) return;
    sound_play_offset = static_cast<uint32_t>(position) << frame_shift;
    sound_write_offset = static_cast<uint32_t>(sound_buf_write - sound_buf_start);
    // Equal positions count as a whole buffer ahead, not as none.
    if (sound_write_offset > sound_play_offset)
        sound_lead = sound_write_offset - sound_play_offset;
    else
        sound_lead = sound_buf_size - sound_play_offset + sound_write_offset;

    // Between the limits the last correction goes on, so the lead swings
    // between two and three frames.
    if (sound_lead < sound_lead_min)
        drift_adjust = 4;
    else if (sound_lead > sound_lead_max)
        drift_adjust = -4;

    bool rebuilt = false;
    if (drift_adjust != drift_applied) {
        samples_per_frame = base_samples_per_frame + drift_adjust;
        build_line_sample_table();
        drift_applied = drift_adjust;
        rebuilt = true;
    }
    if (frame_lines != last_frame_lines) {
        if (!rebuilt) build_line_sample_table();
        last_frame_lines = frame_lines;
    }
}

void start_sound_voice() {
    if (sound_sample && sound_voice < 0) sound_voice = play_sample(sound_sample, 240, 128, 1000, TRUE);
}

void stop_sound_voice() {
    if (sound_voice < 0) return;
    stop_sample(sound_sample);   // the library's way to end a looping sample it started
    sound_voice = -1;
}
