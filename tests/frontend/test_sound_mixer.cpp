// The sound output through the library's own mixer and its ALSA driver, with
// an ALSA device that writes what it is given into a file: the looping sample
// must play the machine's ring, and the drift control must steer by the
// position the library reports for it.
#include <allegro.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "frontend/sound_output.h"
#include "hardware/psg.h"
#include "hardware/settings.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

// The sound library keeps a few bytes of its own to the end of the process;
// what it allocates is kept out of the leak check (a build without the
// sanitizers has no such functions).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

struct LibraryAllocations {
    LibraryAllocations() {
        if (__lsan_disable) __lsan_disable();
    }
    ~LibraryAllocations() {
        if (__lsan_enable) __lsan_enable();
    }
};

bool wait_until(const std::function<bool()> &done, int deadline_ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(SoundMixer, TheLoopingRingPlaysAndTheDriftControlSteersByIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ScratchDir home;
    const std::string device = "pcm.!default { type file; slave.pcm \"null\"; file \"" + home.at("out.raw") +
                               "\"; format \"raw\" }\n";
    ASSERT_TRUE(write_file(home.at(".asoundrc"), Bytes(device.begin(), device.end())));
    setenv("HOME", home.path.c_str(), 1);
    set_uformat(U_ASCII);
    // The X server turns clients away while it resets after the previous
    // test's process left; the start-up is tried until it gets in.
    ASSERT_TRUE(wait_until([] { return win_system_init() == -1; })) << "the library cannot start";
    int installed;
    {
        LibraryAllocations library;
        installed = install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    }
    if (installed != 0 || digi_card == DIGI_NONE) GTEST_SKIP() << "no ALSA driver: " << allegro_error;

    emulate_AY = 1;
    playback_rate = 0;
    stereo = 0;
    init_sound_buffer();
    for (uint32_t i = 0; i < sound_buf_size; ++i) sound_buf_start[i] = (i / 50) % 2 ? 200 : 0;
    start_sound_voice();
    ASSERT_GE(sound_voice, 0);
    // Half the ring played: the device has had the square's first periods.
    ASSERT_TRUE(wait_until([] { return voice_get_position(sound_voice) > int(sound_buf_size / 2); }))
        << "the voice does not play";

    sound_drift_control();
    EXPECT_LT(sound_play_offset, sound_buf_size);
    EXPECT_EQ(sound_write_offset, sound_lead_max);
    EXPECT_EQ(sound_lead, sound_write_offset > sound_play_offset
                              ? sound_write_offset - sound_play_offset
                              : sound_buf_size - sound_play_offset + sound_write_offset);
    EXPECT_EQ(drift_adjust, sound_lead < sound_lead_min ? 4 : sound_lead > sound_lead_max ? -4 : 0);

    stop_sound_voice();
    EXPECT_EQ(sound_voice, -1);
    {
        LibraryAllocations library;
        remove_sound();
    }

    // The device was given the ring's square wave: two levels, not silence.
    const Bytes out = read_file(home.at("out.raw"));
    std::set<int16_t> levels;
    for (size_t i = 0; i + 1 < out.size(); i += 2) levels.insert(static_cast<int16_t>(out[i] | out[i + 1] << 8));
    EXPECT_GE(levels.size(), 2u) << out.size() << " bytes played";
}

}  // namespace
