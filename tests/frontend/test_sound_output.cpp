// The sound output: ring and sample sizes per rate and channel count, the line
// table it builds, the drift control's decisions, silencing and resyncing.
#include <allegro.h>

#include <cstring>
#include <algorithm>

#include "frontend/sound_output.h"
#include "frontend_test.h"
#include "hardware/psg.h"
#include "hardware/settings.h"
#include "hardware/video.h"

namespace {

class SoundOutput : public FrontendTest {};

// The caller must pass no more lines than the table was built for: the entry after the last line
// is the end mark 0xFF, which would add 255 to the sum.
uint32_t table_sum(uint32_t lines) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < lines; ++i) sum += line_sample_table[i];
    return sum;
}

// Widened to int so that the entries compare directly with the expected lists in the rows.
std::vector<int> table_head(size_t n) { return std::vector<int>(line_sample_table, line_sample_table + n); }

TEST_F(SoundOutput, SizesFollowTheRateAndTheChannels) {
    // frame_bytes is one 50 Hz frame in bytes, while sample_len counts sample frames over the
    // five-frame ring. At 44,100 Hz stereo a frame is 882 sample frames or 1764 bytes, and the
    // ring is 4410 sample frames or 8820 bytes.
    struct Row {
        int32_t rate, stereo;
        uint32_t sample_rate, frame_bytes, sample_len, psg_step;
        // Samples due on each of the first lines. The counts follow the running total rounded up:
        // 441 samples over 312 lines is about 1.41 a line, so the totals 1.41, 2.83 and 4.24
        // become 2, 3 and 5, which gives 2, 1, 2.
        std::vector<int> first_counts;
    };
    const Row rows[] = {
        {0, 0, 22050, 441, 2205, 23121, {2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 1}},
        {1, 1, 44100, 1764, 4410, 46242, {3, 3, 3, 3, 3, 2}},
        {2, 1, 88200, 3528, 8820, 92484, {6, 6, 5, 6, 6, 5}},
        {2, 0, 88200, 1764, 8820, 92484, {6, 6, 5, 6, 6, 5}},
        // Only the configuration's checks keep these out; the ring must still fit its storage.
        {9, 2, 22050, 882, 2205, 23121, {2, 1, 2, 1, 2, 1}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "playback_rate " << r.rate << " stereo " << r.stereo);
        playback_rate = r.rate;
        stereo = r.stereo;
        // Filled with a non-zero byte first, so that the count of zeros below can only come from
        // init_sound_buffer().
        std::memset(sound_buf_storage, 0xAA, sizeof sound_buf_storage);
        init_sound_buffer();
        EXPECT_EQ(sample_rate, r.sample_rate);
        EXPECT_EQ(base_samples_per_frame, r.sample_rate / 50);
        EXPECT_EQ(samples_per_frame, r.sample_rate / 50);
        EXPECT_EQ(sound_lead_min, 2 * r.frame_bytes);
        EXPECT_EQ(sound_lead_max, 3 * r.frame_bytes);
        EXPECT_EQ(sound_buf_size, 5 * r.frame_bytes);
        ASSERT_LE(sound_buf_size, SOUND_BUF_CAPACITY);
        EXPECT_EQ(psg_step, r.psg_step);
        EXPECT_EQ(sound_buf_start, sound_buf_storage);
        EXPECT_EQ(sound_buf_end - sound_buf_start, static_cast<ptrdiff_t>(sound_buf_size));
        // Writing starts at the upper lead limit, three frames into the ring, as if playback stood
        // at its start.
        EXPECT_EQ(sound_buf_write - sound_buf_start, static_cast<ptrdiff_t>(3 * r.frame_bytes));
        ASSERT_NE(sound_sample, nullptr);
        EXPECT_EQ(sound_sample->bits, 8);
        EXPECT_EQ(sound_sample->stereo, r.stereo ? 1 : 0);
        EXPECT_EQ(sound_sample->freq, static_cast<int>(r.sample_rate));
        EXPECT_EQ(sound_sample->len, r.sample_len);
        EXPECT_EQ(sound_sample->loop_end, r.sample_len);
        EXPECT_EQ(sound_sample->data, sound_buf_storage);
        uint8_t *end = sound_buf_storage + sound_buf_size;
        EXPECT_EQ(std::count(sound_buf_storage, end, 0), static_cast<ptrdiff_t>(sound_buf_size)) << "silent ring";
        EXPECT_EQ(frame_lines, 312u);
        EXPECT_EQ(table_head(r.first_counts.size()), r.first_counts);
        EXPECT_EQ(table_sum(312), samples_per_frame);
        EXPECT_EQ(line_sample_table[312], 0xFF);
    }
}

TEST_F(SoundOutput, TheTableCoversAtMost512Lines) {
    init_sound_buffer();
    // The clamp is written back to frame_lines, and the end mark then sits at entry 512, so the
    // table needs room for 513 entries.
    frame_lines = 600;
    build_line_sample_table();
    EXPECT_EQ(frame_lines, 512u);
    EXPECT_EQ(line_sample_table[512], 0xFF);
    // With no lines the end mark is the very first entry.
    frame_lines = 0;
    build_line_sample_table();
    EXPECT_EQ(line_sample_table[0], 0xFF);
}

// 22,050 Hz mono: F = 441, limits 882 and 1323, ring 2205 bytes.
TEST_F(SoundOutput, DriftControlSteersByTheLead) {
    // The lead is write minus play, with a ring's length added when write is not ahead. With play
    // at 2000 and write at 100 it is 2205 - 2000 + 100 = 305, below 882, so the correction becomes
    // 4. Both limits are themselves inside the range that keeps the old correction.
    struct Row {
        const char *name;
        int32_t stereo;
        uint32_t write;   // bytes from the ring's start
        int position;     // the voice's, in sample frames
        int32_t before, after;
        uint32_t lead;
    };
    const Row rows[] = {
        {"too little lead", 0, 1000, 500, 0, 4, 500},
        {"too much lead", 0, 2000, 100, 0, -4, 1900},
        {"the write position behind the play position", 0, 100, 2000, -4, 4, 305},
        {"exactly the lower limit", 0, 1382, 500, -4, -4, 882},
        {"exactly the upper limit, as after a resync", 0, 1323, 0, 4, 4, 1323},
        {"between the limits the last correction goes on", 0, 1100, 0, -4, -4, 1100},
        {"equal positions are a whole ring ahead", 0, 700, 700, 4, -4, 2205},
        {"stereo counts the position in pairs of bytes", 1, 2000, 100, 4, 4, 1800},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        stereo = r.stereo;
        init_sound_buffer();
        // Sets up the state as if the earlier correction were already in force, with a table and
        // line count to match. A row whose correction stays the same then still finds a table that
        // adds up to samples_per_frame.
        drift_adjust = drift_applied = r.before;
        samples_per_frame = base_samples_per_frame + r.before;
        build_line_sample_table();
        last_frame_lines = frame_lines;
        sound_buf_write = sound_buf_start + r.write;
        sound_drift_control_at(r.position);
        // Stereo doubles the position into bytes: 100 sample frames are byte 200, so a write
        // offset of 2000 leads by 1800.
        EXPECT_EQ(sound_play_offset, static_cast<uint32_t>(r.position) << r.stereo);
        EXPECT_EQ(sound_write_offset, r.write);
        EXPECT_EQ(sound_lead, r.lead);
        EXPECT_EQ(drift_adjust, r.after);
        EXPECT_EQ(drift_applied, r.after);
        EXPECT_EQ(samples_per_frame, base_samples_per_frame + r.after);
        EXPECT_EQ(table_sum(312), samples_per_frame);
        EXPECT_EQ(sound_buf_write - sound_buf_start, static_cast<ptrdiff_t>(r.write)) << "never moved";
    }
}

TEST_F(SoundOutput, AChangedLineCountRebuildsTheTable) {
    init_sound_buffer();
    sound_buf_write = sound_buf_start + 2000;   // too much lead: 437 a frame from now on
    frame_lines = 313;
    sound_drift_control_at(0);
    EXPECT_EQ(samples_per_frame, 437u);
    EXPECT_EQ(last_frame_lines, 313u);
    EXPECT_EQ(line_sample_table[313], 0xFF);
    // Rounding the running total up turns a last sum slightly over 437 into 438, so a table may
    // hold one sample more than samples_per_frame.
    EXPECT_EQ(table_sum(313), 438u) << "the single-precision sum ends just above 437";

    sound_buf_write = sound_buf_start + 1100;   // between the limits: only the line count changes
    frame_lines = 312;
    sound_drift_control_at(0);
    EXPECT_EQ(drift_adjust, -4);
    EXPECT_EQ(last_frame_lines, 312u);
    EXPECT_EQ(line_sample_table[312], 0xFF);
    EXPECT_EQ(table_sum(312), 437u);
}

TEST_F(SoundOutput, NoVoicePositionChangesNothing) {
    init_sound_buffer();
    // A lead of 2000 and a new line count would each cause a change if the position -1 were taken
    // as a real one.
    sound_buf_write = sound_buf_start + 2000;
    frame_lines = 300;
    sound_drift_control_at(-1);
    sound_drift_control();   // no voice at all
    EXPECT_EQ(drift_adjust, 0);
    EXPECT_EQ(samples_per_frame, 441u);
    EXPECT_EQ(last_frame_lines, 0u);
    EXPECT_EQ(sound_lead, 0u);
}

TEST_F(SoundOutput, SilenceAndResyncActOnlyWhileTheSoundIsOn) {
    init_sound_buffer();
    drift_adjust = drift_applied = -4;
    // The whole storage is marked, beyond the ring too, so that both a skipped call and a write
    // past the ring's end show up.
    std::memset(sound_buf_storage, 0x55, sizeof sound_buf_storage);
    sound_buf_write = sound_buf_start + 17;

    emulate_AY = 0;
    silence_sound_buffer();
    resync_sound_buffer();
    EXPECT_EQ(sound_buf_storage[0], 0x55);
    EXPECT_EQ(sound_buf_write - sound_buf_start, 17);

    emulate_AY = 1;
    silence_sound_buffer();
    EXPECT_EQ(std::count(sound_buf_storage, sound_buf_storage + sound_buf_size, 0),
              static_cast<ptrdiff_t>(sound_buf_size));
    EXPECT_EQ(sound_buf_storage[sound_buf_size], 0x55) << "nothing past the ring";
    resync_sound_buffer();
    EXPECT_EQ(sound_buf_write - sound_buf_start, static_cast<ptrdiff_t>(sound_lead_max));
    EXPECT_EQ(drift_adjust, -4) << "the drift state outlives a resync";
}

}  // namespace
