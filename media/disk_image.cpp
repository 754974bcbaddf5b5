#include "media/disk_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/media.h"

DiskTrackEntry drive_a_track_table[DISK_TRACK_ENTRIES];
DiskTrackEntry drive_b_track_table[DISK_TRACK_ENTRIES];

namespace {
uint8_t drive_a_track_data[DISK_TRACK_BUFFER_SIZE];
uint8_t drive_b_track_data[DISK_TRACK_BUFFER_SIZE];
// Where an image is read before it replaces the disc in a drive: an image
// that turns out broken half-way must not have overwritten the disc, which
// may hold the user's unsaved work. One for both drives, as loads come one at
// a time between frames.
uint8_t incoming_track_data[DISK_TRACK_BUFFER_SIZE];
}  // namespace

DiskDrive drive_a = {drive_a_track_table, drive_a_track_data, 0, 0, 0, 0, 0, 0, 0, 0, 0};
DiskDrive drive_b = {drive_b_track_table, drive_b_track_data, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Sector lengths and offsets come straight from the file, so they are summed
// in 64 bits and stored saturated: an offset the buffer cannot hold stays
// out of it instead of wrapping back in.
constexpr uint64_t LENGTH_CAP = uint64_t(1) << 40;

// Code 2 gives 128 << 2 = 512 bytes. The cap keeps the shift below 64 bits, and 24 capped lengths
// still add up without overflowing.
uint64_t standard_sector_length(uint8_t n) { return n > 32 ? LENGTH_CAP : uint64_t(128) << n; }

uint32_t saturate32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }

struct ParsedImage {
    DiskTrackEntry table[DISK_TRACK_ENTRIES];
    uint32_t tracks, sides, weak_sectors, data_end;
};

// Reads the whole image into incoming_track_data, its table pointing there.
int parse_image(std::FILE *file, ParsedImage &image) {
    uint8_t *info = work_buffer;
    if (std::fread(info, 1, 256, file) != 256) return ERR_DSK_INVALID;
    bool extended;
    if (media_equal_nocase(info, "MV - CPC", 8))
        extended = false;
    else if (media_equal_nocase(info, "EXTENDED", 8))
        extended = true;
    else
        return ERR_DSK_INVALID;

    image.tracks = std::min<uint32_t>(info[0x30], DISK_MAX_TRACKS);
    uint32_t standard_size = 0;
    if (!extended) {
        image.weak_sectors = 0;
        image.sides = info[0x31];
        if (image.sides == 0 || image.sides > 2) return ERR_DSK_SIDES;
        standard_size = get_le16(info + 0x32);
        if (standard_size < 256) return ERR_DSK_INVALID;
    } else {
        image.weak_sectors = info[0x31] & 0x80;
        image.sides = info[0x31] & 3;
        if (image.sides == 0 || image.sides == 3) return ERR_DSK_SIDES;
    }

    std::memset(image.table, 0, sizeof image.table);
    uint8_t *track_info = work_buffer + 256;
    uint64_t cursor = 0;
    const uint32_t entries = image.tracks * image.sides;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t size = extended ? uint32_t(info[0x34 + i]) * 256 : standard_size;
        if (size == 0) continue;   // unformatted: not in the file
        const uint32_t data_size = size - 256;
        if (std::fread(track_info, 1, 256, file) != 256) return ERR_DSK_INVALID;
        if (!media_equal_nocase(track_info, "Track-Info", 10)) return ERR_DSK_INVALID;
        const uint32_t slot = DISK_TRACK_HEADER + std::max(data_size, DISK_MIN_SLOT_DATA);
        if (cursor + slot > DISK_TRACK_BUFFER_SIZE) return ERR_DSK_SECTORS;
        const uint32_t n = track_info[0x15];
        if (n > DISK_MAX_SECTORS) return ERR_DSK_SECTORS;

        uint8_t *base = incoming_track_data + cursor;
        DiskTrack *track = new (base) DiskTrack();
        put_le32(track->sector_count, n);
        uint64_t address = cursor + DISK_TRACK_HEADER;
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t *info_k = track_info + 0x18 + 8 * k;
            DiskSectorEntry &s = track->sector[k];
            s.c = info_k[0];
            s.h = info_k[1];
            s.r = info_k[2];
            s.n = info_k[3];
            s.st1 = info_k[4];
            s.st2 = info_k[5];
            put_le32(s.data, saturate32(address));
            address += extended ? get_le16(info_k + 6) : standard_sector_length(track_info[0x14]);
        }
        put_le32(track->sector[n].data, saturate32(address));

        // An image cut short inside its data still loads; what is missing
        // reads as zeros, as does the room behind the data.
        uint8_t *data = base + DISK_TRACK_HEADER;
        const size_t got = std::fread(data, 1, data_size, file);
        std::memset(data + got, 0, slot - DISK_TRACK_HEADER - got);

        image.table[i] = {track, slot};
        cursor += slot;
    }
    image.data_end = uint32_t(cursor);
    return 0;
}

}  // namespace

// The drive is changed only once the whole image was read: a failure leaves
// its disc, and the controller's view of it, as they were.
int load_disk_image_in(std::FILE *file, DiskDrive *drive) {
    static ParsedImage image;
    const int code = parse_image(file, image);
    if (code != 0) return code;
    std::memcpy(drive->track_data, incoming_track_data, image.data_end);
    for (unsigned i = 0; i < DISK_TRACK_ENTRIES; ++i) {
        DiskTrack *t = image.table[i].track;
        const size_t offset = t ? reinterpret_cast<uint8_t *>(t) - incoming_track_data : 0;
        drive->track_table[i] = {t ? reinterpret_cast<DiskTrack *>(drive->track_data + offset) : nullptr,
                                 image.table[i].slot_size};
    }
    ++drive->generation;
    drive->tracks = image.tracks;
    drive->last_side = image.sides - 1;
    drive->weak_sectors = image.weak_sectors;
    drive->data_end = image.data_end;
    // Reads that run past the last track see zeros, not the previous disc.
    std::memset(drive->track_data + image.data_end, 0, DISK_TRACK_BUFFER_SIZE - image.data_end);
    return 0;
}

int load_disk_image(const char *path, DiskDrive *drive) {
    media_file = media_open_regular(path);
    if (!media_file) return ERR_FILE_NOT_FOUND;
    const int code = load_disk_image_in(media_file, drive);
    std::fclose(media_file);
    media_file = nullptr;
    return code;
}

void eject_disk_image(DiskDrive *drive) {
    // The table and buffer keep their old contents; a track count of 0 alone marks the drive as
    // empty.
    drive->tracks = 0;
    ++drive->generation;
}

const char *disk_image_error_text(int code) {
    switch (code) {
    case ERR_FILE_NOT_FOUND: return "The selected file could not be found!";
    case ERR_DSK_INVALID: return "The selected file is either corrupt or not a valid CPC DSK image!";
    case ERR_DSK_SIDES: return "The selected DSK file has an invalid number of sides!";
    case ERR_DSK_SECTORS: return "The selected DSK image exceeds the maximum allowable number of sectors!";
    default: return nullptr;
    }
}
