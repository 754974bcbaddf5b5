/*
 * Feeds DSK images made by DskBuilder to the disk image loader and checks what it leaves in a
 * DiskDrive: the record, the track table and the track buffer. Most tests go through load_bytes,
 * which reads from memory; the failure test writes real files, because it is about paths and file
 * types as well. For a load that must fail, a DriveCopy is taken just before it and
 * expect_unchanged compares the drive with it afterwards. drive_a and drive_b are shared by all
 * the tests, so a disc stays in after its test, and the tests that move the head or choose a side
 * set them back to 0 at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "media/disk_image.h"
#include "media/media.h"
#include "tests/media/dsk_builder.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"

namespace {

// Returns the loader's own code, or -1 when the memory stream cannot be opened, a value no test
// expects. The const_cast is sound because the stream is opened for reading only. `position`
// receives how far the loader had read, so it has to be taken before fclose.
int load_bytes(const std::vector<uint8_t> &bytes, DiskDrive *drive, long *position = nullptr) {
    static uint8_t none;
    std::FILE *f = fmemopen(bytes.empty() ? &none : const_cast<uint8_t *>(bytes.data()), bytes.size(), "rb");
    if (!f) return -1;
    int code = load_disk_image_in(f, drive);
    if (position) *position = std::ftell(f);
    std::fclose(f);
    return code;
}

// Turns an entry's track pointer into its byte offset in track_data, the unit in which the sector
// records give their addresses. The tests use it on entries that have a track.
uint32_t slot_offset(const DiskDrive &d, unsigned entry) {
    return disk_track_offset(d, d.track_table[entry].track);
}

// Everything of a drive a load may change, to see that a failed one changed
// none of it.
struct DriveCopy {
    // Copying the record alone would keep just the pointers to the table and the tracks, so both
    // are copied by value too. The whole buffer is taken, not just the part up to data_end, so a
    // stray write behind the disc shows as well.
    explicit DriveCopy(const DiskDrive &d)
        : drive(d), table(d.track_table, d.track_table + DISK_TRACK_ENTRIES),
          data(d.track_data, d.track_data + DISK_TRACK_BUFFER_SIZE) {}
    DiskDrive drive;
    std::vector<DiskTrackEntry> table;
    std::vector<uint8_t> data;
};

// The record is compared field by field, the two pointers as addresses, and `generation` with
// them: a failed load must not announce a new disc. The contents behind the pointers are compared
// after that.
void expect_unchanged(const DriveCopy &before, const DiskDrive &d, const std::string &what) {
    const DiskDrive &b = before.drive;
    EXPECT_EQ(std::tie(b.track_table, b.track_data, b.tracks, b.current_track, b.last_side, b.access_side2, b.head,
                       b.write_protected, b.weak_sectors, b.data_end, b.generation),
              std::tie(d.track_table, d.track_data, d.tracks, d.current_track, d.last_side, d.access_side2, d.head,
                       d.write_protected, d.weak_sectors, d.data_end, d.generation))
        << what << ": the record";
    // A failed ASSERT leaves this function only: it reports the first entry that differs and skips
    // the comparison of the tracks, and the calling test goes on.
    for (unsigned i = 0; i < DISK_TRACK_ENTRIES; ++i)
        ASSERT_TRUE(before.table[i].track == d.track_table[i].track &&
                    before.table[i].slot_size == d.track_table[i].slot_size)
            << what << ": track table entry " << i;
    EXPECT_TRUE(std::equal(before.data.begin(), before.data.end(), d.track_data)) << what << ": the tracks";
}

TEST(DiskImage, TwoSidedStandardImageFillsTheTableInFileOrder) {
    DskBuilder b = DskBuilder::uniform(false, 40, 2, 9, 2);
    // 0x1300 is 4,864 bytes: the 256-byte Track-Info block and 9 x 512 bytes of data.
    b.track_size = 0x1300;
    ASSERT_EQ(load_bytes(b.build(), &drive_a), 0);

    EXPECT_EQ(drive_a.tracks, 40u);
    EXPECT_EQ(drive_a.last_side, 1u);
    EXPECT_EQ(drive_a.weak_sectors, 0u);
    // A track takes at least 8,448 bytes in the buffer, 256 for its header and 8,192 for data,
    // even if the file holds fewer. Here 4,864 bytes become 8,448.
    EXPECT_EQ(drive_a.data_end, 80u * 8448);
    for (unsigned e = 0; e < 80; ++e) {
        ASSERT_NE(drive_a.track_table[e].track, nullptr) << e;
        const DiskTrack &t = *drive_a.track_table[e].track;
        const uint32_t slot = slot_offset(drive_a, e);
        EXPECT_EQ(slot, e * 8448u);
        EXPECT_EQ(drive_a.track_table[e].slot_size, 8448u);
        ASSERT_EQ(disk_track_sectors(t), 9u);
        for (unsigned k = 0; k < 9; ++k) {
            const DiskSectorEntry &s = t.sector[k];
            // Entries alternate between the sides: entry 5 is track 2, side 1.
            EXPECT_EQ(unsigned(s.c), e / 2);
            EXPECT_EQ(unsigned(s.h), e % 2);
            EXPECT_EQ(unsigned(s.r), 0xC1 + k);
            EXPECT_EQ(disk_sector_data(s), slot + 256 + k * 512);
        }
        // The record behind the last sector holds the address where the data ends, so a sector's
        // stored length is the next record's address minus its own, for the last sector too.
        EXPECT_EQ(disk_sector_data(t.sector[9]), slot + 256 + 4608);
        // The room behind the 4,608 bytes of data reads as zeros.
        for (unsigned i = 0; i < 4608; i += 97)
            ASSERT_EQ(drive_a.track_data[slot + 256 + i], DskBuilder::pattern(e, i / 512, i % 512));
        EXPECT_EQ(drive_a.track_data[slot + 256 + 4608], 0);
        EXPECT_EQ(drive_a.track_data[slot + 8447], 0);
    }
    for (unsigned e = 80; e < DISK_TRACK_ENTRIES; ++e) EXPECT_EQ(drive_a.track_table[e].track, nullptr);
    // Bytes of the header behind the last record are zero.
    const DiskTrack &t0 = *drive_a.track_table[0].track;
    // A header is 4 bytes and then 10 for each record. Nine sectors and the end record take 4 + 90
    // + 10 = 104 bytes, and the zeros start there.
    for (size_t i = 4 + 10 * 9 + 10; i < 256; ++i) ASSERT_EQ(reinterpret_cast<const uint8_t *>(&t0)[i], 0);
}

TEST(DiskImage, ExtendedTracksArePlacedByTheirStoredLengths) {
    for (unsigned sides : {1u, 2u}) {
        DskBuilder b = DskBuilder::uniform(true, 5, sides, 3, 2);
        const unsigned hole = 3 * sides;   // track 3, side 0
        b.track_list[hole].present = false;
        DskTrackSpec &odd = b.track_list[0];
        odd.sectors[0].stored = 0;      // shares its address with the next sector
        odd.sectors[1].stored = 100;    // ID says 512
        odd.sectors[2].n = 6;           // stored as 8 KB, so the track outgrows the minimum slot
        ASSERT_EQ(load_bytes(b.build(), &drive_b), 0) << sides;

        const DiskTrack &t = *drive_b.track_table[0].track;
        EXPECT_EQ(disk_sector_data(t.sector[0]), 256u);
        // Sector 0 stores nothing, so sector 1 starts at 256 as well. Its 100 stored bytes, not
        // the 512 of its ID, put sector 2 at 356.
        EXPECT_EQ(disk_sector_data(t.sector[1]), 256u);
        EXPECT_EQ(disk_sector_data(t.sector[2]), 356u);
        EXPECT_EQ(disk_sector_data(t.sector[3]), 356u + 8192);
        // 8,292 bytes of data in 34 blocks of the file: more than the minimum slot.
        EXPECT_EQ(drive_b.track_table[0].slot_size, 34u * 256);
        EXPECT_EQ(drive_b.track_data[356 + 8191], DskBuilder::pattern(0, 2, 8191));

        EXPECT_EQ(drive_b.track_table[hole].track, nullptr);
        // An unformatted track gets no room in the buffer: the slot after the hole starts right
        // where the slot before it ends.
        EXPECT_EQ(slot_offset(drive_b, hole + 1),
                  slot_offset(drive_b, hole - 1) + drive_b.track_table[hole - 1].slot_size);
        EXPECT_EQ(drive_b.last_side, sides - 1);
    }
}

TEST(DiskImage, StandardSectorsAreSpacedByTheTrackSizeCode) {
    // The track's size code is 2, so sectors lie 512 bytes apart even though two of the IDs now
    // claim 1,024 and 128 bytes. Only extended images place sectors by lengths of their own.
    DskBuilder b = DskBuilder::uniform(false, 1, 1, 4, 2);
    b.track_list[0].sectors[1].n = 3;
    b.track_list[0].sectors[2].n = 0;
    ASSERT_EQ(load_bytes(b.build(), &drive_a), 0);
    const DiskTrack &t = *drive_a.track_table[0].track;
    for (unsigned k = 0; k <= 4; ++k) EXPECT_EQ(disk_sector_data(t.sector[k]), 256 + 512 * k);
}

TEST(DiskImage, SectorCountsUpToTwentyFour) {
    DskBuilder b = DskBuilder::uniform(true, 2, 1, 24, 1);
    // A track that is in the file but has no sectors. Unlike an unformatted one it keeps its slot,
    // and its first record is already the end record.
    b.track_list[1].sectors.clear();
    ASSERT_EQ(load_bytes(b.build(), &drive_a), 0);
    const DiskTrack &t = *drive_a.track_table[0].track;
    EXPECT_EQ(disk_track_sectors(t), 24u);
    const uint8_t *header = reinterpret_cast<const uint8_t *>(&t);
    // The end record of 24 sectors starts at 4 + 24 * 10 = 244, and its address, 6 bytes in, fills
    // bytes 250 to 253. One more record would pass the 256 bytes of the header, hence the limit of
    // 24.
    EXPECT_EQ(get_le32(header + 250), 256u + 24 * 256);
    const DiskTrack &empty = *drive_a.track_table[1].track;
    EXPECT_EQ(disk_track_sectors(empty), 0u);
    EXPECT_EQ(disk_sector_data(empty.sector[0]), slot_offset(drive_a, 1) + 256);

    b.track_list[1] = b.track_list[0];
    // The 25th sector is on the second track, so the loader has already accepted a whole track
    // when it fails.
    b.track_list[1].sectors.push_back(b.track_list[0].sectors[0]);
    const DriveCopy before(drive_a);
    EXPECT_EQ(load_bytes(b.build(), &drive_a), ERR_DSK_SECTORS);
    expect_unchanged(before, drive_a, "25 sectors");
}

struct HeaderCase {
    const char *what;
    bool extended;
    const char *signature;   // null: the builder's
    int sides;               // the sides byte
    int tracks;
    int track_size;          // standard; -1 = the builder's
    int code;
    uint32_t want_tracks, want_last_side, want_weak;   // after a success
};

TEST(DiskImage, HeaderChecks) {
    const HeaderCase cases[] = {
        {"lower-case standard signature", false, "mv - cpc", 1, 2, -1, 0, 2, 0, 0},
        {"mixed-case extended signature", true, "Extended", 1, 2, -1, 0, 2, 0, 0},
        {"one letter off", true, "EXTENDER", 1, 2, -1, ERR_DSK_INVALID, 0, 0, 0},
        {"no signature", false, "MV - SNA", 1, 2, -1, ERR_DSK_INVALID, 0, 0, 0},
        {"standard, no sides", false, nullptr, 0, 2, -1, ERR_DSK_SIDES, 0, 0, 0},
        {"standard, three sides", false, nullptr, 3, 2, -1, ERR_DSK_SIDES, 0, 0, 0},
        {"sides are checked before the track size", false, nullptr, 0, 2, 100, ERR_DSK_SIDES, 0, 0, 0},
        {"standard track size below 256", false, nullptr, 1, 2, 255, ERR_DSK_INVALID, 0, 0, 0},
        {"extended, no sides", true, nullptr, 0x80, 2, -1, ERR_DSK_SIDES, 0, 0, 0},
        {"extended, three sides", true, nullptr, 0x83, 2, -1, ERR_DSK_SIDES, 0, 0, 0},
        {"extended weak flag and two sides", true, nullptr, 0x82, 2, -1, 0, 2, 1, 0x80},
        {"extended ignores bits 2-6", true, nullptr, 0x7D, 2, -1, 0, 2, 0, 0},
        {"no tracks", false, nullptr, 1, 0, -1, 0, 0, 0, 0},
    };
    for (const HeaderCase &c : cases) {
        // The builder needs at least one side to make any tracks; the raw sides byte of the case
        // is put into the header afterwards.
        const unsigned sides = c.sides & 3;
        DskBuilder b = DskBuilder::uniform(c.extended, c.tracks, sides ? sides : 1, 9, 2);
        b.sides = uint8_t(c.sides);
        b.track_size = c.track_size;
        std::vector<uint8_t> bytes = b.build();
        if (c.signature) std::memcpy(bytes.data(), c.signature, 8);
        // Five tracks on two sides differ from every result expected below, so values left over
        // from this disc cannot pass for a successful load.
        ASSERT_EQ(load_bytes(DskBuilder::uniform(false, 5, 2, 9, 2).build(), &drive_a), 0);
        // No image here yields 0x55: a successful load must replace it and a failed one must keep
        // it.
        drive_a.weak_sectors = 0x55;
        const DriveCopy before(drive_a);
        EXPECT_EQ(load_bytes(bytes, &drive_a), c.code) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(drive_a.tracks, c.want_tracks) << c.what;
            EXPECT_EQ(drive_a.last_side, c.want_last_side) << c.what;
            EXPECT_EQ(drive_a.weak_sectors, c.want_weak) << c.what;
        } else {
            expect_unchanged(before, drive_a, c.what);
        }
    }
}

TEST(DiskImage, TrackInfoTagAnyCaseElseInvalid) {
    DskBuilder b = DskBuilder::uniform(false, 3, 1, 9, 2);
    std::vector<uint8_t> bytes = b.build();
    // Start of the second track's Track-Info block, behind the 256-byte disc header and one track
    // of 0x1300 bytes.
    const size_t second = 256 + 0x1300;
    std::memcpy(&bytes[second], "tRACK-iNFO", 10);
    EXPECT_EQ(load_bytes(bytes, &drive_a), 0);
    bytes[second + 9] = 'X';
    const DriveCopy before(drive_a);
    EXPECT_EQ(load_bytes(bytes, &drive_a), ERR_DSK_INVALID);
    expect_unchanged(before, drive_a, "a bad second tag");
}

TEST(DiskImage, MoreThanEightyTwoTracksLoadsTheFirstEightyTwo) {
    DskBuilder b = DskBuilder::uniform(false, 100, 1, 9, 2);
    long position = 0;
    ASSERT_EQ(load_bytes(b.build(), &drive_a, &position), 0);
    EXPECT_EQ(drive_a.tracks, 82u);
    // Reading stops after the 82nd track; the other 18 are not even skipped over.
    EXPECT_EQ(position, 256 + 82 * 0x1300);
    EXPECT_EQ(drive_a.track_table[81].track->sector[0].c, 81);
    EXPECT_EQ(drive_a.track_table[82].track, nullptr);
}

TEST(DiskImage, TrackBufferCapacityBoundary) {
    // 164 tracks of 16 x 512 bytes: every slot exactly 8,448 bytes, the whole buffer.
    DskBuilder b = DskBuilder::uniform(true, 82, 2, 16, 2);
    std::vector<uint8_t> bytes = b.build();
    // 0x21 is 33 blocks of 256 bytes: 33 * 256 = 8,448 = 256 + 16 * 512.
    ASSERT_EQ(bytes[0x34], 0x21);
    ASSERT_EQ(load_bytes(bytes, &drive_b), 0);
    EXPECT_EQ(drive_b.data_end, DISK_TRACK_BUFFER_SIZE);
    EXPECT_EQ(drive_b.track_table[163].track->sector[15].r, 0xC1 + 15);

    // One 256-byte block more on the last track no longer fits, and the disc
    // in the drive stays.
    b.track_list[163].table_units = 0x22;
    // 0x22 makes the last track 8,704 bytes, so 163 tracks fit and only the last overruns the
    // buffer. The code is the one for too many sectors.
    bytes = b.build();
    const DriveCopy before(drive_b);
    EXPECT_EQ(load_bytes(bytes, &drive_b), ERR_DSK_SECTORS);
    expect_unchanged(before, drive_b, "one block too many");
}

TEST(DiskImage, EveryFailureLeavesTheDiscInTheDriveAsItWas) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    DskBuilder good = DskBuilder::uniform(false, 40, 2, 9, 2);
    ASSERT_TRUE(write_file(dir.at("good.dsk"), good.build()));

    std::vector<uint8_t> bad_sides = good.build();
    bad_sides[0x31] = 5;
    std::vector<uint8_t> bad_count = good.build();
    // The sector count in the first Track-Info block.
    bad_count[256 + 0x15] = 25;
    std::vector<uint8_t> cut_header = good.build();
    cut_header.resize(200);
    std::vector<uint8_t> cut_track_info = good.build();
    // Ends 100 bytes into the second Track-Info block. A cut there is an error, while a cut in the
    // sector data is not, as ShortDataAndSlotPaddingReadAsZeros shows.
    cut_track_info.resize(256 + 0x1300 + 100);
    // 17 sectors take 256 + 17 * 512 = 8,960 bytes a track, too much for 164 tracks, though each
    // count is within 24.
    std::vector<uint8_t> too_big = DskBuilder::uniform(true, 82, 2, 17, 2).build();
    ASSERT_TRUE(write_file(dir.at("sides.dsk"), bad_sides));
    ASSERT_TRUE(write_file(dir.at("count.dsk"), bad_count));
    ASSERT_TRUE(write_file(dir.at("empty.dsk"), {}));
    ASSERT_TRUE(write_file(dir.at("cut.dsk"), cut_header));
    ASSERT_TRUE(write_file(dir.at("cut2.dsk"), cut_track_info));
    ASSERT_TRUE(write_file(dir.at("big.dsk"), too_big));
    ASSERT_EQ(mkdir(dir.at("folder.dsk").c_str(), 0700), 0);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a
    // loader that did not turn them away could hang this test.
    ASSERT_EQ(mkfifo(dir.at("fifo.dsk").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.at("zero.dsk").c_str()), 0);

    const struct {
        const char *file;
        int code;
    } cases[] = {
        {"missing.dsk", ERR_FILE_NOT_FOUND}, {"folder.dsk", ERR_FILE_NOT_FOUND},
        {"fifo.dsk", ERR_FILE_NOT_FOUND},    {"empty.dsk", ERR_DSK_INVALID},
        {"cut.dsk", ERR_DSK_INVALID},        {"cut2.dsk", ERR_DSK_INVALID},
        {"sides.dsk", ERR_DSK_SIDES},        {"count.dsk", ERR_DSK_SECTORS},
        {"big.dsk", ERR_DSK_SECTORS},        {"zero.dsk", ERR_FILE_NOT_FOUND},
        {"/dev/null", ERR_FILE_NOT_FOUND},
    };
    ASSERT_EQ(load_disk_image(dir.at("good.dsk").c_str(), &drive_a), 0);
    ASSERT_EQ(drive_a.tracks, 40u);
    // What the controller wrote to the disc since, and the side chosen.
    drive_a.track_data[disk_sector_data(drive_a.track_table[7].track->sector[3])] ^= 0xFF;
    drive_a.access_side2 = 1;
    drive_a.current_track = 7;
    for (const auto &c : cases) {
        // Taken anew for each case, so one failure that changes the drive is not reported again by
        // the cases after it.
        const DriveCopy before(drive_a);
        const std::string path = c.file[0] == '/' ? c.file : dir.at(c.file);
        EXPECT_EQ(load_disk_image(path.c_str(), &drive_a), c.code) << c.file;
        expect_unchanged(before, drive_a, c.file);
        // The global file handle must not be left set by a failure, whichever step it came from.
        EXPECT_EQ(media_file, nullptr);
    }
    drive_a.access_side2 = drive_a.current_track = 0;
}

TEST(DiskImage, LoadsKeepTheHeadAndAStandardImageClearsWeakSectors) {
    DskBuilder weak = DskBuilder::uniform(true, 2, 2, 9, 2);
    weak.sides = 0x82;
    // Track 17 is beyond both discs of two tracks, so this also shows that the head is not pulled
    // back to the disc's last track.
    drive_a.current_track = 17;
    drive_a.head = 4;
    drive_a.access_side2 = 1;
    ASSERT_EQ(load_bytes(weak.build(), &drive_a), 0);
    EXPECT_EQ(drive_a.weak_sectors, 0x80u);
    ASSERT_EQ(load_bytes(DskBuilder::uniform(false, 2, 1, 9, 2).build(), &drive_a), 0);
    EXPECT_EQ(drive_a.weak_sectors, 0u);
    EXPECT_EQ(drive_a.current_track, 17u);
    EXPECT_EQ(drive_a.head, 4u);
    EXPECT_EQ(drive_a.access_side2, 1u);
    drive_a.current_track = drive_a.head = drive_a.access_side2 = 0;
}

TEST(DiskImage, ShortDataAndSlotPaddingReadAsZeros) {
    // First a disc whose 8 KB sectors fill every slot, then a short one over it.
    ASSERT_EQ(load_bytes(DskBuilder::uniform(true, 4, 1, 1, 6).build(), &drive_a), 0);
    DskBuilder b = DskBuilder::uniform(false, 2, 1, 9, 2);
    std::vector<uint8_t> bytes = b.build();
    bytes.resize(bytes.size() - 1000);   // cut inside the last track's data
    ASSERT_EQ(load_bytes(bytes, &drive_a), 0);
    const uint32_t slot1 = slot_offset(drive_a, 1);
    // 4,608 - 1,000 leaves 3,608 bytes, so 3,607 is the last one read: sector 7, byte 23.
    EXPECT_EQ(drive_a.track_data[slot1 + 256 + 3607], DskBuilder::pattern(1, 7, 3607 - 7 * 512));
    for (uint32_t i = 4608 - 1000; i < 8192; ++i) ASSERT_EQ(drive_a.track_data[slot1 + 256 + i], 0) << i;
    const uint32_t slot0 = slot_offset(drive_a, 0);
    for (uint32_t i = 4608; i < 8192; ++i) ASSERT_EQ(drive_a.track_data[slot0 + 256 + i], 0) << i;
    // The new disc ends at 2 * 8,448, where the third track of the old one began. Its bytes must
    // be gone, not just out of the table.
    for (uint32_t i = drive_a.data_end; i < drive_a.data_end + 16384; ++i) ASSERT_EQ(drive_a.track_data[i], 0);
}

TEST(DiskImage, HugeSectorSizesSaturateTheirOffsets) {
    for (uint8_t n : {24, 25, 30, 31, 32, 33, 255}) {
        DskBuilder b = DskBuilder::uniform(false, 1, 1, 24, 2);
        std::vector<uint8_t> bytes = b.build();
        // Patched into the finished image: given to the builder, such a size code would make it
        // allocate 128 << n bytes for each sector.
        bytes[256 + 0x14] = n;
        ASSERT_EQ(load_bytes(bytes, &drive_a), 0) << int(n);
        const DiskTrack &t = *drive_a.track_table[0].track;
        EXPECT_EQ(disk_sector_data(t.sector[0]), 256u);
        // 1 << 40 stands in for all codes above 32, since shifting a 64-bit value by 255 is
        // undefined. It is large enough to saturate from the first sector on.
        const uint64_t step = n > 32 ? uint64_t(1) << 40 : uint64_t(128) << n;
        for (unsigned k = 1; k <= 24; ++k) {
            const uint64_t want = 256 + k * step;
            // With n = 24 the step is 2^31: sector 1 still has a true address, 256 + 2^31, and
            // from sector 2 on the sum passes 32 bits and stays at 0xFFFFFFFF instead of wrapping
            // round to a low address.
            EXPECT_EQ(disk_sector_data(t.sector[k]), want > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(want));
        }
    }
    DskBuilder e = DskBuilder::uniform(true, 1, 1, 24, 2);
    for (auto &s : e.track_list[0].sectors) s.stored = 0xFFFF;
    e.track_list[0].table_units = 0x20;   // the file holds far less than the lengths claim
    ASSERT_EQ(load_bytes(e.build(), &drive_a), 0);
    // 256 + 24 * 65,535 = 1,573,096, which is past the end of the whole track buffer. Addresses
    // follow the claimed lengths, so a record alone does not show that its data is there.
    EXPECT_EQ(disk_sector_data(drive_a.track_table[0].track->sector[24]), 256u + 24 * 0xFFFF);
}

TEST(DiskImage, ErrorTexts) {
    // Plain numbers, not the ERR_ names, so that renumbering the codes would show up here.
    EXPECT_STREQ(disk_image_error_text(1), "The selected file could not be found!");
    EXPECT_STREQ(disk_image_error_text(2), "The selected file is either corrupt or not a valid CPC DSK image!");
    EXPECT_STREQ(disk_image_error_text(3), "The selected DSK file has an invalid number of sides!");
    EXPECT_STREQ(disk_image_error_text(4),
                 "The selected DSK image exceeds the maximum allowable number of sectors!");
    // Success and the first number past the known codes have no text, so the result has to be
    // tested for null before it is printed.
    EXPECT_EQ(disk_image_error_text(0), nullptr);
    EXPECT_EQ(disk_image_error_text(5), nullptr);
}

TEST(DiskImage, EjectEmptiesTheDriveAndMarksTheChange) {
    ASSERT_EQ(load_bytes(DskBuilder::uniform(false, 2, 1, 9, 2).build(), &drive_b), 0);
    // Read before the eject, as only a difference counts: whoever remembers the old number can
    // tell that the disc has changed.
    const uint32_t generation = drive_b.generation;
    eject_disk_image(&drive_b);
    EXPECT_EQ(drive_b.tracks, 0u);
    EXPECT_NE(drive_b.generation, generation);
}

}  // namespace
