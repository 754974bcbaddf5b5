/*
 * Copies the emulated sound from its ring buffer into a WAV file and writes one line per frame to
 * a text log beside it. Starting opens both files, writes a header with a size of zero and
 * remembers the ring's write position; each frame then appends what lies between the remembered
 * position and the current one. Stopping appends the remainder and rewrites the header with the
 * real size. The position, byte total and failure flag are shared state that belongs to the one
 * running capture.
 */
#include "frontend/capture.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/config.h"
#include "frontend/sound_output.h"
#include "hardware/psg.h"
#include "hardware/settings.h"
#include "media/media.h"
#include "toolkit/toolkit.h"

std::FILE *capture_file;
std::FILE *sync_log_file;
MenuItem *capture_sound_item;

namespace {

constexpr size_t WAV_HEADER_SIZE = 44;

// The ring position up to which the file holds the sound.
const uint8_t *capture_pos;
// Sample bytes in the file.
uint32_t capture_total;
// Collects failed writes and a failed close, so that they are reported once at the stop and not
// frame after frame.
bool capture_write_failed;

// The canonical RIFF WAVE header of 8-bit PCM at the output's rate and
// channels, for `data_size` sample bytes.
void fill_wav_header(uint8_t *h, uint32_t data_size) {
    const uint16_t channels = stereo ? 2 : 1;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 1000 sample bytes give 1036 here, in a file
    // of 1044 bytes.
    put_le32(h + 4, data_size + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);   // PCM
    put_le16(h + 22, channels);
    put_le32(h + 24, sample_rate);
    put_le32(h + 28, sample_rate * channels);
    put_le16(h + 32, channels);   // block align: one byte per channel
    put_le16(h + 34, 8);
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, data_size);
}

void write_bytes(const uint8_t *from, const uint8_t *to) {
    const size_t n = static_cast<size_t>(to - from);
    if (n == 0) return;
    if (std::fwrite(from, 1, n, capture_file) != n) capture_write_failed = true;
    capture_total += static_cast<uint32_t>(n);
}

// A frame makes far less than the ring holds, so an unchanged write position
// means nothing new, never a whole ring.
void append_new_sound() {
    const uint8_t *write = sound_buf_write;
    if (write >= capture_pos) {
        write_bytes(capture_pos, write);
    } else {
        // The write position has wrapped. In a ring of 1000 bytes, going from 900 to 150 writes
        // the 100 bytes up to the end, then 150 from the start.
        write_bytes(capture_pos, sound_buf_end);
        write_bytes(sound_buf_start, write);
    }
    capture_pos = write;
}

// Reads errno, so it has to be called directly after the failed call, before an fclose can change
// the value.
void say_why(const char *what, const std::string &file) {
    std::fprintf(stderr, "orvix: Capture Sound: %s %s: %s\n", what, file.c_str(), std::strerror(errno));
}

}  // namespace

bool start_sound_capture() {
    if (capture_file) return true;
    if (!emulate_AY || !sound_sample) {
        std::fprintf(stderr, "orvix: Capture Sound: the sound is off, there is nothing to record\n");
        return false;
    }
    const std::string wav_name = start_dir_file("test.wav");
    const std::string log_name = start_dir_file("debug.txt");
    std::FILE *wav = std::fopen(wav_name.c_str(), "wb+");
    if (!wav) {
        say_why("cannot create", wav_name);
        return false;
    }
    std::FILE *log = std::fopen(log_name.c_str(), "w");
    if (!log) {
        say_why("cannot create", log_name);
        std::fclose(wav);
        return false;
    }
    uint8_t header[WAV_HEADER_SIZE];
    fill_wav_header(header, 0);
    // A plain assignment, which also clears a failure left by an earlier capture.
    capture_write_failed = std::fwrite(header, 1, sizeof header, wav) != sizeof header;
    capture_file = wav;
    sync_log_file = log;
    // Sound already in the ring before the start stays out of the file.
    capture_pos = sound_buf_write;
    capture_total = 0;
    return true;
}

void stop_sound_capture() {
    if (capture_file) {
        // Has to come before the header is filled, because it still adds to capture_total.
        append_new_sound();
        uint8_t header[WAV_HEADER_SIZE];
        fill_wav_header(header, capture_total);
        std::rewind(capture_file);
        if (std::fwrite(header, 1, sizeof header, capture_file) != sizeof header) capture_write_failed = true;
        // Closing flushes what stdio has buffered, so a full disk may show up only here.
        if (std::fclose(capture_file) != 0) capture_write_failed = true;
        capture_file = nullptr;
        if (capture_write_failed)
            std::fprintf(stderr, "orvix: Capture Sound: %s could not be written whole\n",
                         start_dir_file("test.wav").c_str());
    }
    if (sync_log_file) {
        std::fclose(sync_log_file);
        sync_log_file = nullptr;
    }
}

void capture_sound_frame() {
    if (!capture_file) return;
    append_new_sound();
    if (sync_log_file)
        std::fprintf(sync_log_file, "%5u, %5u = %5u\r\n", static_cast<unsigned>(sound_play_offset),
                     static_cast<unsigned>(sound_write_offset), static_cast<unsigned>(sound_lead));
}

void capture_resync() {
    if (capture_file) capture_pos = sound_buf_write;
}

void menu_capture_sound() {
    const bool start = capture_sound_item ? (capture_sound_item->flags & MENU_CHECKED) != 0 : !capture_file;
    if (!start) {
        stop_sound_capture();
    } else if (!start_sound_capture() && capture_sound_item) {
        capture_sound_item->flags &= ~MENU_CHECKED;
    }
}
