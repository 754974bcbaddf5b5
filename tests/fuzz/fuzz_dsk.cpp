// The disk image loader on any input, then the disc controller walked over
// the loaded disc: every track and head, every sector ID with Read ID, Read
// Data, Read Track and Write Data, a Format per track, and a drive change.
// The drive record must stay consistent and every command must end.
#include <cstdint>

#include "hardware/fdc.h"
#include "media/disk_image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Longer transfers are cut: a read by an overrun, a write by a reset.
constexpr uint32_t MAX_TRANSFER = 4096;
// Sectors per track whose data is read and written; all are walked by Read ID.
constexpr uint32_t DATA_SECTORS = 4;

void check_drive(const DiskDrive &d) {
    FUZZ_CHECK(d.tracks <= DISK_MAX_TRACKS);
    FUZZ_CHECK(d.last_side <= 1);
    FUZZ_CHECK(d.data_end <= DISK_TRACK_BUFFER_SIZE);
    for (unsigned i = 0; i < DISK_TRACK_ENTRIES; ++i) {
        const DiskTrackEntry &e = d.track_table[i];
        if (!e.track) continue;
        const uint64_t start = disk_track_offset(d, e.track);
        FUZZ_CHECK(start + e.slot_size <= DISK_TRACK_BUFFER_SIZE);
        FUZZ_CHECK(e.slot_size >= 8192);
        FUZZ_CHECK(disk_track_sectors(*e.track) <= DISK_MAX_SECTORS);
    }
}

void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
        FUZZ_CHECK(fdc_read_status() == 0x80 || fdc_read_status() == 0x90);
        fdc_write_data(b);
    }
}

// Runs the execution phase and reads the result; the controller must be
// back in the command phase afterwards.
void finish(uint8_t fill) {
    for (uint32_t n = 0;; ++n) {
        const uint8_t s = fdc_read_status();
        if (s == 0xF0) {
            if (n < MAX_TRANSFER) {
                fdc_read_data(0);
            } else {   // as the core's count-down would end it
                fdc_overrun_timer = 0;
                fdc_flags |= FDC_FLAG_OVERRUN;
            }
        } else if (s == 0xB0) {
            if (n >= MAX_TRANSFER) {
                fdc_reset();
                return;
            }
            fdc_write_data(fill);
        } else {
            break;
        }
    }
    for (int n = 0; fdc_read_status() == 0xD0; ++n) {
        FUZZ_CHECK(n < 7);
        fdc_read_data(0);
    }
    FUZZ_CHECK(fdc_read_status() == 0x80);
}

void walk(DiskDrive &d, uint8_t unit, unsigned tracks) {
    const unsigned heads = d.last_side + 1;
    for (unsigned t = 0; t < tracks; ++t)
        for (unsigned h = 0; h < heads; ++h) {
            const uint8_t uh = uint8_t(unit | h << 2);
            send({0x0F, uh, uint8_t(t)});
            send({0x08});
            finish(0);
            const DiskTrackEntry &e = d.track_table[std::min(t, 81u) * heads + h];
            const uint32_t n = e.track ? disk_track_sectors(*e.track) : 0;
            for (uint32_t k = 0; k <= n; ++k) {
                send({0x4A, uh});
                finish(0);
            }
            for (uint32_t k = 0; k < n && k < DATA_SECTORS; ++k) {
                const DiskSectorEntry s = e.track->sector[k];
                send({0x46, uh, s.c, s.h, s.r, s.n, uint8_t(s.r + 1), 0x2A, 0xFF});
                finish(0);
                send({0x6C, uh, s.c, s.h, s.r, s.n, s.r, 0x2A, uint8_t(k * 50)});
                finish(0);
                if (k == 0) {
                    send({0x45, uh, s.c, s.h, s.r, s.n, s.r, 0x2A, 0x80});
                    finish(uint8_t(k));
                }
            }
            send({0x42, uh, uint8_t(t), uint8_t(h), 1, 2, 30, 0x2A, 0xFF});
            finish(0);
            if (t % 3 == 2) {
                const uint8_t sc = uint8_t((t * 7) % 31), fn = uint8_t(t % 8);
                send({0x4D, uh, fn, sc, 0x2A, 0xE5});
                finish(uint8_t(t));
            }
            check_drive(d);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    InputStream in(data, size);
    const DiskDrive before = drive_a;
    const int code = load_disk_image_in(in.file, &drive_a);
    FUZZ_CHECK(code >= 0 && code <= ERR_DSK_SECTORS);
    if (code != 0) {
        // The disc of an earlier input stays in the drive.
        FUZZ_CHECK(drive_a.tracks == before.tracks && drive_a.last_side == before.last_side &&
                   drive_a.data_end == before.data_end && drive_a.generation == before.generation);
        return 0;
    }
    check_drive(drive_a);
    fdc_power_on();   // nothing of the last input's walk carries over
    fdc_motor = 1;
    drive_a.current_track = drive_a.head = drive_a.access_side2 = 0;
    walk(drive_a, 0, drive_a.tracks + 2);
    // Over to the empty drive and back.
    send({0x4A, 0x01});
    finish(0);
    drive_a.access_side2 = drive_a.last_side;
    walk(drive_a, 2, 4);
    return 0;
}
