// The emulated machine as the tests, the fuzz targets, the benchmarks and
// the headless driver set it up.
#pragma once

#include <cstdint>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/keyboard.h"
#include "hardware/multiface.h"
#include "hardware/ports.h"
#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "hardware/video.h"

// A CPC 6128 with the settings, the processor and every device at their
// power-on values. The system ROM image stays as loaded.
inline void power_on_machine() {
    settings_power_on();
    cpc_model = 2;
    crtc_power_on();
    video_power_on();
    renderers_power_on();
    ga_power_on();
    ports_power_on();
    ppi_power_on();
    psg_power_on();
    multiface_power_on();
    keyboard_release_all();
    fdc_power_on();
    z80_power_on();
}

// Sound synthesis on at `rate` Hz, mono or stereo as `stereo` says, into a
// ring of five frames of the machine's own storage, written three frames
// ahead of its start as the sound output does. Returns the samples a frame.
inline uint32_t attach_sound(uint32_t rate) {
    const uint32_t per_frame = rate / 50;
    const uint32_t frame_bytes = per_frame * (stereo ? 2 : 1);
    emulate_AY = 1;
    psg_step = psg_step_for_rate(rate);
    psg_build_line_table(per_frame, 312);
    psg_line_pos = line_sample_table;
    sound_buf_start = sound_buf_storage;
    sound_buf_end = sound_buf_storage + 5 * frame_bytes;
    sound_buf_write = sound_buf_start + 3 * frame_bytes;
    return per_frame;
}
