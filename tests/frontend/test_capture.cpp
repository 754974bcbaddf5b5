// Sound capture: the WAV file read back by a reader of its own, its data
// against every byte the synthesis wrote across the ring's wrap, the log, and
// the captures that cannot start.
#include <allegro.h>
#include <sys/stat.h>

#include <cstring>
#include <cstdio>
#include <functional>

#include "frontend/capture.h"
#include "frontend/config.h"
#include "frontend/sound_output.h"
#include "frontend_test.h"
#include "hardware/psg.h"
#include "hardware/settings.h"
#include "media/media.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

namespace {

struct Wav {
    bool ok = false;
    std::string error;
    uint32_t riff_size = 0;
    uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
    uint32_t rate = 0, byte_rate = 0;
    Bytes data;
};

// Walks the RIFF chunks as any reader would, checking what it relies on.
Wav read_wav(const Bytes &b) {
    Wav w;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
        w.error = "no RIFF WAVE";
        return w;
    }
    w.riff_size = get_le32(b.data() + 4);
    if (w.riff_size != b.size() - 8) {
        w.error = "RIFF size " + std::to_string(w.riff_size) + " for a file of " + std::to_string(b.size());
        return w;
    }
    bool fmt = false;
    for (size_t p = 12; p + 8 <= b.size();) {
        const uint32_t size = get_le32(b.data() + p + 4);
        const uint8_t *body = b.data() + p + 8;
        if (p + 8 + size > b.size()) {
            w.error = "chunk past the end";
            return w;
        }
        if (!std::memcmp(b.data() + p, "fmt ", 4) && size >= 16) {
            w.format = get_le16(body);
            w.channels = get_le16(body + 2);
            w.rate = get_le32(body + 4);
            w.byte_rate = get_le32(body + 8);
            w.block_align = get_le16(body + 12);
            w.bits = get_le16(body + 14);
            fmt = true;
        } else if (!std::memcmp(b.data() + p, "data", 4)) {
            w.data.assign(body, body + size);
            w.ok = fmt;
            if (!fmt) w.error = "data before fmt";
            return w;
        }
        p += 8 + size + (size & 1);
    }
    w.error = "no data chunk";
    return w;
}

// The number of lines "play, write = lead", each number right-aligned in
// five places and the line ended by CR LF, up to the first that is not.
size_t log_lines_in_format(const std::string &text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); ++n) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) break;
        const std::string line = text.substr(pos, end - pos);
        unsigned play, write, lead;
        char again[64];
        if (std::sscanf(line.c_str(), "%u, %u = %u", &play, &write, &lead) != 3) break;
        std::snprintf(again, sizeof again, "%5u, %5u = %5u", play, write, lead);
        if (line != again) break;
        pos = end + 2;
    }
    return n;
}

class Capture : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        item_.flags = MENU_TOGGLE;
        capture_sound_item = &item_;
    }

    void start_sound(int32_t rate, int32_t channels_stereo) {
        playback_rate = rate;
        stereo = channels_stereo;
        emulate_AY = 1;
        init_sound_buffer();
    }

    // The menu flips the tick, then calls the handler.
    void choose_item() {
        item_.flags ^= MENU_CHECKED;
        menu_capture_sound();
    }

    // One frame of sound as the synthesis writes it: a counter through the
    // ring, wrapping at its end. Everything written is kept in `made_`.
    void make_frame() {
        const uint32_t bytes = samples_per_frame << (stereo ? 1 : 0);
        for (uint32_t i = 0; i < bytes; ++i) {
            *sound_buf_write = next_++;
            made_.push_back(*sound_buf_write);
            if (++sound_buf_write >= sound_buf_end) sound_buf_write = sound_buf_start;
        }
    }

    Wav wav() const { return read_wav(read_file(at("test.wav"))); }
    std::string log() const {
        const Bytes b = read_file(at("debug.txt"));
        return std::string(b.begin(), b.end());
    }

    MenuItem item_;
    uint8_t next_ = 1;
    Bytes made_;
};

TEST_F(Capture, RecordsEveryFrameAcrossTheWrap) {
    struct Row {
        int32_t rate, stereo;
        uint16_t channels;
        uint32_t sample_rate, byte_rate;
    };
    for (const Row &r : {Row{0, 0, 1, 22050, 22050}, Row{1, 1, 2, 44100, 88200}}) {
        SCOPED_TRACE(::testing::Message() << "rate " << r.sample_rate << " channels " << r.channels);
        made_.clear();
        start_sound(r.rate, r.stereo);
        choose_item();
        ASSERT_NE(capture_file, nullptr);
        ASSERT_NE(sync_log_file, nullptr);
        EXPECT_TRUE(item_.flags & MENU_CHECKED);
        sound_play_offset = 441;
        sound_write_offset = 1323;
        sound_lead = 882;
        for (int frame = 0; frame < 12; ++frame) {   // the ring holds five
            make_frame();
            capture_sound_frame();
        }
        choose_item();
        EXPECT_EQ(capture_file, nullptr);
        EXPECT_EQ(sync_log_file, nullptr);

        const Wav w = wav();
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, r.channels);
        EXPECT_EQ(w.rate, r.sample_rate);
        EXPECT_EQ(w.byte_rate, r.byte_rate);
        EXPECT_EQ(w.block_align, r.channels);
        EXPECT_EQ(w.bits, 8);
        EXPECT_EQ(w.riff_size, w.data.size() + 36);
        EXPECT_EQ(read_file(at("test.wav")).size(), 44 + made_.size());
        EXPECT_EQ(w.data, made_);

        const std::string text = log();
        EXPECT_EQ(text.rfind("  441,  1323 =   882\r\n", 0), 0u) << text;
        EXPECT_EQ(log_lines_in_format(text), 12u) << text;
    }
}

// Shut-down stops a running capture: the sound of the last frame, made after
// the frame loop's last capture step, is in the file and the header complete.
TEST_F(Capture, ShutDownCompletesTheFile) {
    start_sound(0, 0);
    choose_item();
    make_frame();
    capture_sound_frame();
    make_frame();
    stop_sound_capture();
    EXPECT_EQ(capture_file, nullptr);
    const Wav w = wav();
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.data, made_);
}

// Pausing silences the ring and resuming moves the write position: nothing
// between the two positions was made, so none of it is recorded.
TEST_F(Capture, AResyncLeavesNoGap) {
    start_sound(0, 1);
    choose_item();
    for (int frame = 0; frame < 3; ++frame) {
        make_frame();
        capture_sound_frame();
    }
    silence_sound_buffer();
    resync_sound_buffer();
    for (int frame = 0; frame < 3; ++frame) {
        make_frame();
        capture_sound_frame();
    }
    choose_item();
    const Wav w = wav();
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.data, made_);
}

TEST_F(Capture, ACaptureThatCannotStartLeavesTheItemUnticked) {
    struct Row {
        const char *what;
        std::function<void()> arrange;
        const char *says;
    };
    const Row rows[] = {
        {"no start directory", [] { start_dir += "/gone"; }, "test.wav"},
        {"the log cannot be made", [this] { mkdir(at("debug.txt").c_str(), 0755); }, "debug.txt"},
        {"the sound is off", [] { emulate_AY = 0; }, "sound is off"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        start_dir = scratch_.path;
        start_sound(0, 0);
        item_.flags = MENU_TOGGLE;
        r.arrange();
        const std::vector<std::string> lines = stderr_lines([&] { choose_item(); });
        EXPECT_EQ(item_.flags, MENU_TOGGLE);
        EXPECT_EQ(capture_file, nullptr);
        EXPECT_EQ(sync_log_file, nullptr);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(r.says), std::string::npos) << lines[0];
        capture_sound_frame();   // the frame loop's step does nothing
        stop_sound_capture();
    }
}

}  // namespace
