// Disk images (DSK and EXTENDED DSK) held in memory in the two drive records,
// which the disc controller reads and writes in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "media/media.h"

constexpr unsigned DISK_MAX_TRACKS = 82;
constexpr unsigned DISK_TRACK_ENTRIES = 164;   // 82 tracks by 2 sides
constexpr unsigned DISK_MAX_SECTORS = 24;
constexpr uint32_t DISK_TRACK_HEADER = 256;    // a track's header before its data
constexpr uint32_t DISK_MIN_SLOT_DATA = 8192;  // room every loaded track keeps for data
constexpr uint32_t DISK_TRACK_BUFFER_SIZE = DISK_TRACK_ENTRIES * (DISK_TRACK_HEADER + DISK_MIN_SLOT_DATA);

// Result codes of load_disk_image (1 is shared with the snapshot loader).
constexpr int ERR_DSK_INVALID = 2;
constexpr int ERR_DSK_SIDES = 3;
constexpr int ERR_DSK_SECTORS = 4;

// One sector of a track: its ID, the status bytes stored with it, and where
// its data starts. `data` is an offset into the drive's track buffer,
// 32-bit little-endian, unaligned.
struct DiskSectorEntry {
    uint8_t c, h, r, n;   // one little-endian word: the controller compares all four at once
    uint8_t st1, st2;
    uint8_t data[4];
};
static_assert(sizeof(DiskSectorEntry) == 10, "DiskSectorEntry is a packed 10-byte record");

// A present track's 256-byte header in the track buffer; its sector data
// follows directly. The slot behind the last sector record holds, in its
// `data` field, the offset just behind the last sector's data.
struct DiskTrack {
    uint8_t sector_count[4];                       // 0-24, 32-bit little-endian
    DiskSectorEntry sector[DISK_MAX_SECTORS + 1];  // the last slot only carries the end of data
    uint8_t reserved[2];
};
static_assert(sizeof(DiskTrack) == DISK_TRACK_HEADER, "DiskTrack is the 256-byte header");

// Entry (track << last_side) + side of a drive's track table. `slot_size` is
// the room the track owns in the buffer from its header on: writes to the
// track never pass it, so they cannot reach the next track's header.
struct DiskTrackEntry {
    DiskTrack *track;     // null: the track is unformatted
    uint32_t slot_size;
};

struct DiskDrive {
    DiskTrackEntry *track_table;   // DISK_TRACK_ENTRIES entries, fixed
    uint8_t *track_data;           // DISK_TRACK_BUFFER_SIZE bytes, fixed
    uint32_t tracks;               // 0 = no disc in the drive
    uint32_t current_track;        // under the head, 0-255
    uint32_t last_side;            // sides less one
    uint32_t access_side2;         // 1 = every command works on side 1
    uint32_t head;                 // head bit of the last track load, 0 or 4
    uint32_t write_protected;
    uint32_t weak_sectors;         // 0x80 when the image marks weak sectors
    uint32_t data_end;             // offset behind the slots in use
    uint32_t generation;           // counts every load and eject, so the controller notices a new disc
};

extern DiskTrackEntry drive_a_track_table[DISK_TRACK_ENTRIES];
extern DiskTrackEntry drive_b_track_table[DISK_TRACK_ENTRIES];
extern DiskDrive drive_a;
extern DiskDrive drive_b;

inline uint32_t disk_sector_id(const DiskSectorEntry &s) { return get_le32(&s.c); }
inline uint32_t disk_sector_data(const DiskSectorEntry &s) { return get_le32(s.data); }
inline uint32_t disk_track_sectors(const DiskTrack &t) { return get_le32(t.sector_count); }
// Offset of a track's header within its drive's buffer.
inline uint32_t disk_track_offset(const DiskDrive &d, const DiskTrack *t) {
    return uint32_t(reinterpret_cast<const uint8_t *>(t) - d.track_data);
}

// Reads the image at `path` into `drive`: 0, or 1 (cannot be opened, or not a
// regular file), ERR_DSK_INVALID, ERR_DSK_SIDES, ERR_DSK_SECTORS (also for an
// image too large for the track buffer). A failure leaves the drive as it
// was, with its disc and the changes written to it.
int load_disk_image(const char *path, DiskDrive *drive);

// The same on an open stream, read from its current position.
int load_disk_image_in(std::FILE *file, DiskDrive *drive);

// Takes the disc out of the drive.
void eject_disk_image(DiskDrive *drive);

// The message for a result code of load_disk_image, or null for 0 and
// codes it never returns.
const char *disk_image_error_text(int code);
