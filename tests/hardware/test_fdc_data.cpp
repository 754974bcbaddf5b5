// Read, write and format commands.
#include "tests/hardware/fdc_harness.h"

namespace {

using Fdc = FdcTest;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Fdc, ReadDataOfOneAndOfNineSectors) {
    DskBuilder disc = nine_sector_disc();
    insert(drive_a, disc);
    Bytes data;
    // Nothing signals the end of the transfer, so the controller runs past the last sector asked
    // for and ends with ST0 0x40 and ST1 0x80 (end of cylinder). That is the normal outcome of a
    // complete read in these tests. The IDs start at 0xC1, so 0xC4 is sector index 3.
    EXPECT_EQ(read_command(data_command(0x46, 0x00, 0, 0, 0xC4, 2, 0xC4), &data),
              (Bytes{0x40, 0x80, 0, 0, 0, 0xC4, 2}));
    EXPECT_EQ(data, image_sector(disc, 0, 3));

    EXPECT_EQ(read_command(data_command(0x46, 0x00, 0, 0, 0xC1, 2, 0xC9), &data),
              (Bytes{0x40, 0x80, 0, 0, 0, 0xC9, 2}));
    EXPECT_EQ(data, disc.sectors_bytes(0, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Fdc, MissingSectors) {
    DskBuilder disc = nine_sector_disc();
    disc.track_list[1].sectors[0].c = 0xFF;
    disc.track_list[2].sectors.erase(disc.track_list[2].sectors.begin() + 2);   // no C3 on track 2
    insert(drive_a, disc);
    // Each case ends with ST1 0x04 (no data) and the ID bytes of its command; ST2 tells a wrong
    // cylinder (0x10) and a bad one (0x02) from an ID that is just absent. In the fourth case C1
    // and C2 are transferred, 1024 bytes, before C3 is missed, and the result still names C1.
    const struct {
        const char *what;
        uint8_t track;
        Bytes command, result;
        size_t bytes;
    } cases[] = {
        {"N differs", 0, data_command(0x46, 0, 0, 0, 0xC3, 3, 0xC3), {0x40, 0x04, 0x00, 0, 0, 0xC3, 3}, 0},
        {"wrong cylinder", 0, data_command(0x46, 0, 5, 0, 0xC3, 2, 0xC3), {0x40, 0x04, 0x10, 5, 0, 0xC3, 2}, 0},
        {"bad cylinder", 1, data_command(0x46, 0, 1, 0, 0xC1, 2, 0xC1), {0x40, 0x04, 0x02, 1, 0, 0xC1, 2}, 0},
        {"later sector: the first record's ID", 2, data_command(0x46, 0, 2, 0, 0xC1, 2, 0xC5),
         {0x40, 0x04, 0x00, 2, 0, 0xC1, 2}, 1024},
        {"write", 0, data_command(0x45, 0, 0, 0, 0xCA, 2, 0xCA), {0x40, 0x04, 0x00, 0, 0, 0xCA, 2}, 0},
    };
    for (const auto &c : cases) {
        send({0x0F, 0x00, c.track});
        Bytes data;
        // This also serves the write case: a write that finds no sector never asks for data, so
        // read_transfer returns at once and the result follows.
        EXPECT_EQ(read_command(c.command, &data), c.result) << c.what;
        EXPECT_EQ(data.size(), c.bytes) << c.what;
    }
}

// With N = 0 the DTL byte sets how much of each 128-byte sector is transferred. DTL 0x40 over
// sectors 1 and 2 gives the first 64 bytes of each, 128 in all. With DTL 0 the command ends on its
// first sector, so the result holds R = 1 and not 2.
TEST_F(Fdc, SizeCodeZeroTakesTheLengthFromDtl) {
    DskBuilder disc = DskBuilder::uniform(false, 2, 1, 4, 0, 1);
    insert(drive_a, disc);
    const struct {
        uint8_t dtl;
        size_t per_sector;
        Bytes result;
    } cases[] = {
        {0x40, 64, {0x40, 0x80, 0, 0, 0, 2, 0}},
        {0xFF, 128, {0x40, 0x80, 0, 0, 0, 2, 0}},
        {0x00, 0, {0x40, 0x80, 0, 0, 0, 1, 0}},   // nothing to transfer: ends at once
    };
    for (const auto &c : cases) {
        Bytes data;
        EXPECT_EQ(read_command(data_command(0x46, 0, 0, 0, 1, 0, 2, c.dtl), &data), c.result) << int(c.dtl);
        Bytes want;
        for (int k = 0; k < 2; ++k) {
            Bytes s = image_sector(disc, 0, k);
            want.insert(want.end(), s.begin(), s.begin() + c.per_sector);
        }
        EXPECT_EQ(data, want) << int(c.dtl);
    }
    // A write of no bytes goes straight to its result as well, without asking for data.
    send(data_command(0x45, 0, 0, 0, 1, 0, 1, 0));
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 0, 0, 1, 0}));
}

TEST_F(Fdc, DeletedSectorsAndTheSkipFlag) {
    DskBuilder disc = DskBuilder::uniform(false, 2, 1, 3, 2, 1);
    disc.track_list[0].sectors[1].st2 = 0x40;
    insert(drive_a, disc);
    const Bytes s1 = image_sector(disc, 0, 0), s2 = image_sector(disc, 0, 1), s3 = image_sector(disc, 0, 2);
    // Bit 5 of the opcode is the skip flag: 0x66 is 0x46 with it, 0x6C is 0x4C with it. The status
    // follows the last sector: if it is of the kind the command wants, the result is 0x40, 0x80,
    // 0; if it is of the other kind, read or skipped, the result is 0x00, 0, 0x40. A deleted
    // sector in the middle leaves no trace in the status.
    const struct {
        const char *what;
        uint8_t op, r, eot;
        Bytes data, result;
    } cases[] = {
        {"skipped", 0x66, 1, 3, concat({s1, s3}), {0x40, 0x80, 0, 0, 0, 3, 2}},
        {"skipped at EOT", 0x66, 2, 2, {}, {0x00, 0, 0x40, 0, 0, 2, 2}},
        {"read without SK, going on", 0x46, 1, 3, concat({s1, s2, s3}), {0x40, 0x80, 0, 0, 0, 3, 2}},
        {"read without SK, last", 0x46, 2, 2, s2, {0x00, 0, 0x40, 0, 0, 2, 2}},
        {"Read Deleted Data", 0x4C, 2, 2, s2, {0x40, 0x80, 0, 0, 0, 2, 2}},
        {"Read Deleted Data skips normal sectors", 0x6C, 1, 3, s2, {0x00, 0, 0x40, 0, 0, 3, 2}},
    };
    for (const auto &c : cases) {
        Bytes data;
        EXPECT_EQ(read_command(data_command(c.op, 0, 0, 0, c.r, 2, c.eot), &data), c.result) << c.what;
        EXPECT_EQ(data, c.data) << c.what;
    }
}

// A weak sector is marked by 0x20 in its ST1 or ST2, and the read returns that mark in place of
// the usual 0x80. Its bytes change only if bit 7 of the image's side count is set, so the round
// with 0x01 must return the stored bytes in all passes and leave fdc_weak_xor at 0.
TEST_F(Fdc, WeakSectorsChangeAfterEachCompleteRead) {
    DskBuilder disc = DskBuilder::uniform(true, 2, 1, 3, 2, 1);
    disc.track_list[0].sectors[0].st1 = 0x20;
    disc.track_list[0].sectors[1].st2 = 0x20;
    for (uint8_t sides : {0x81, 0x01}) {
        disc.sides = sides;
        // Loading the image again gives the second round unchanged sectors, and resetting the
        // counter makes the XOR values predictable.
        insert(drive_a, disc);
        fdc_weak_xor = 0;
        for (int k = 0; k < 2; ++k) {
            const Bytes stored = image_sector(disc, 0, k);
            const Bytes st = k == 0 ? Bytes{0x40, 0x20, 0} : Bytes{0x40, 0, 0x20};
            Bytes want = stored;
            for (int pass = 0; pass < 3; ++pass) {
                Bytes data;
                const Bytes result = read_command(data_command(0x46, 0, 0, 0, k + 1, 2, k + 1), &data);
                EXPECT_EQ(Bytes(result.begin(), result.begin() + 3), st);
                EXPECT_EQ(data, want) << "sides " << int(sides) << " sector " << k << " pass " << pass;
                // A complete read XORs the sector with the counter's old value and then counts up,
                // hence the - 1. The first sector uses 0, 1 and 2, so its passes return the stored
                // bytes, the same again, then stored ^ 1. The second uses 3, 4 and 5 and returns
                // stored, stored ^ 3, stored ^ 7. Six reads leave the counter at 6.
                if (sides & 0x80)
                    for (uint8_t &b : want) b ^= fdc_weak_xor - 1;
            }
        }
        EXPECT_EQ(fdc_weak_xor, sides & 0x80 ? 6 : 0);
    }
}

TEST_F(Fdc, OnlyAWeakSectorReadToItsEndIsChanged) {
    DskBuilder disc = DskBuilder::uniform(true, 2, 1, 3, 2, 1);
    disc.sides = 0x81;
    disc.track_list[0].sectors[0].st1 = 0x20;
    disc.track_list[0].sectors[1].st1 = 0x20;
    disc.track_list[0].sectors[1].st2 = 0x40;   // weak and deleted
    insert(drive_a, disc);
    // Not zero, so that a wrongly changed sector differs from the image at once.
    fdc_weak_xor = 0x5A;
    // A weak read cut short by an overrun ...
    send(data_command(0x46, 0, 0, 0, 1, 2, 1));
    for (int i = 0; i < 10; ++i) fdc_read_data(0);
    // One step takes 4 off the timer, so the overrun comes at the next instruction. ST1 then holds
    // both the weak mark 0x20 and the overrun 0x10.
    fdc_overrun_timer = 4;
    run_instructions(1);
    EXPECT_EQ(results()[1], 0x30);
    // ... leaves no sector of the next command changed ...
    Bytes data;
    read_command(data_command(0x42, 0, 0, 0, 1, 2, 3), &data);
    EXPECT_EQ(data, disc.sectors_bytes(0, {0, 1, 2}));
    // The second pass shows that the first changed nothing, though Read Track ran through both
    // weak sectors to their ends.
    read_command(data_command(0x42, 0, 0, 0, 1, 2, 3), &data);
    EXPECT_EQ(data, disc.sectors_bytes(0, {0, 1, 2}));
    // ... and neither does a weak sector skipped on the way to a normal one.
    for (int pass = 0; pass < 2; ++pass) {
        read_command(data_command(0x66, 0, 0, 0, 2, 2, 3), &data);
        EXPECT_EQ(data, image_sector(disc, 0, 2)) << pass;
        // Reads sector 3 by itself, to see that the change due to the skipped sector 2 was not
        // applied to the one read after it.
        read_command(data_command(0x46, 0, 0, 0, 3, 2, 3), &data);
        EXPECT_EQ(data, image_sector(disc, 0, 2)) << pass;
    }
    EXPECT_EQ(fdc_weak_xor, 0x5A);
}

TEST_F(Fdc, AWeakSectorChangesOnlyWithinItsTrack) {
    // A weak sector whose ID claims 16 KB, more than its track holds.
    DskBuilder disc = DskBuilder::uniform(true, 2, 1, 2, 2, 0xC1);
    disc.sides = 0x81;
    // Size code 7 stands for 128 << 7 = 16384 bytes, while 512 are stored. Changing the full
    // claimed length would run into track 1, so the test looks there for damage: the sector count
    // must still be 2 and both sectors must read as built.
    disc.track_list[0].sectors[0] = {0, 0, 0xC1, 7, 0x20, 0, 512, {}};
    insert(drive_a, disc);
    fdc_weak_xor = 0x10;
    // Two reads use the values 0x10 and 0x11, which do not cancel out, so a stray change would
    // still be visible afterwards.
    for (int pass = 0; pass < 2; ++pass) read_command(data_command(0x46, 0, 0, 0, 0xC1, 7, 0xC1));
    EXPECT_EQ(disk_track_sectors(*drive_a.track_table[1].track), 2u);
    send({0x0F, 0x00, 1});
    Bytes data;
    EXPECT_EQ(read_command(data_command(0x46, 0, 1, 0, 0xC1, 2, 0xC2), &data)[1], 0x80);
    EXPECT_EQ(data, disc.sectors_bytes(1, {0, 1}));
}

TEST_F(Fdc, ReadTrackCountsSectorsInPhysicalOrder) {
    DskBuilder disc = DskBuilder::uniform(false, 2, 1, 9, 2, 1);
    insert(drive_a, disc);
    Bytes data;
    // Read Track takes EOT as a number of sectors, not as an ID: 12 on a track of nine reads all
    // nine and then the first three again. No sector has the ID 0x77, which adds 0x04 to ST1 but
    // does not stop the transfer; with R = 1 in the second command the bit stays clear.
    EXPECT_EQ(read_command(data_command(0x42, 0, 0, 0, 0x77, 2, 12), &data), (Bytes{0x40, 0x84, 0, 0, 0, 12, 2}));
    EXPECT_EQ(data, disc.sectors_bytes(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2}));
    EXPECT_EQ(read_command(data_command(0x42, 0, 0, 0, 1, 2, 9)), (Bytes{0x40, 0x80, 0, 0, 0, 9, 2}));
}

TEST_F(Fdc, WrittenDataIsReadBack) {
    DskBuilder disc = nine_sector_disc();
    insert(drive_a, disc);
    Bytes written(1024);
    for (size_t i = 0; i < written.size(); ++i) written[i] = uint8_t(i * 7 + 3);
    send(data_command(0x45, 0, 0, 0, 0xC1, 2, 0xC2));
    write_transfer(written);
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 0, 0, 0xC2, 2}));
    Bytes data;
    // Reads one sector more than was written, to show that the write stopped before C3.
    read_command(data_command(0x46, 0, 0, 0, 0xC1, 2, 0xC3), &data);
    EXPECT_EQ(data, concat({written, image_sector(disc, 0, 2)}));

    // Write Deleted Data stores the deleted mark with the sector.
    send(data_command(0x49, 0, 0, 0, 0xC5, 2, 0xC5));
    write_transfer(Bytes(512, 0xAB));
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 0, 0, 0xC5, 2}));
    EXPECT_EQ(read_command(data_command(0x66, 0, 0, 0, 0xC5, 2, 0xC5)), (Bytes{0x00, 0, 0x40, 0, 0, 0xC5, 2}));
    EXPECT_EQ(read_command(data_command(0x4C, 0, 0, 0, 0xC5, 2, 0xC5), &data), (Bytes{0x40, 0x80, 0, 0, 0, 0xC5, 2}));
    EXPECT_EQ(data, Bytes(512, 0xAB));

    // A protected disc refuses both commands with ST1 0x02 before any data is asked for. The
    // refused format returns its own four parameter bytes where other commands return C, H, R and
    // N.
    drive_a.write_protected = 1;
    EXPECT_EQ(read_command(data_command(0x45, 0, 0, 0, 0xC1, 2, 0xC1)), (Bytes{0x40, 0x02, 0, 0, 0, 0xC1, 2}));
    EXPECT_EQ(read_command({0x4D, 0, 2, 9, 0x2A, 0xE5}), (Bytes{0x40, 0x02, 0, 2, 9, 0x2A, 0xE5}));
}

TEST_F(Fdc, WritesStopAtTheEndOfTheirTrack) {
    // Sector C1's ID claims 16 KB, far more than its track holds.
    DskBuilder disc = DskBuilder::uniform(true, 3, 1, 2, 2, 0xC1);
    disc.track_list[0].sectors[0].n = 7;
    disc.track_list[0].sectors[0].stored = 512;
    insert(drive_a, disc);
    // Track 0 takes the first 8448 bytes of the buffer, so slot1 - 1 is the last byte a write to
    // track 0 may reach.
    const uint32_t slot1 = disk_track_offset(drive_a, drive_a.track_table[1].track);
    ASSERT_EQ(slot1, 8448u);
    send(data_command(0x45, 0, 0, 0, 0xC1, 7, 0xC1));
    // The controller takes all 16384 bytes and reports the usual end, but those beyond the track's
    // slot must not be stored. The checks look at both sides of the border: the last byte of track
    // 0 is 0xEE, and track 1 can still be found and read.
    write_transfer(Bytes(16384, 0xEE));
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 0, 0, 0xC1, 7}));
    EXPECT_EQ(drive_a.track_data[slot1 - 1], 0xEE);
    send({0x0F, 0x00, 1});
    Bytes data;
    EXPECT_EQ(read_command(data_command(0x46, 0, 1, 0, 0xC2, 2, 0xC2), &data), (Bytes{0x40, 0x80, 0, 1, 0, 0xC2, 2}));
    EXPECT_EQ(data, image_sector(disc, 1, 1));
    // Reads may run on past the sector into the next track, as protection checks do.
    send({0x0F, 0x00, 0});
    read_command(data_command(0x46, 0, 0, 0, 0xC1, 7, 0xC1), &data);
    ASSERT_EQ(data.size(), 16384u);
    // The sector's data starts 256 bytes into the slot, so index 8448 - 256 is the first byte of
    // track 1.
    EXPECT_EQ(data[8448 - 256], 2);   // track 1's sector count
}

TEST_F(Fdc, ReadsPastTheTrackBufferGiveZeros) {
    // Every slot in use, and the last sector's ID claiming 32 KB.
    DskBuilder full = DskBuilder::uniform(true, 82, 2, 16, 2);
    // Entry 163 is track 81, side 1, the last slot. Size code 8 claims 32768 bytes, but the track
    // table must still give the real size: 0x21 units of 256 bytes are 8448, the 256-byte header
    // and 16 sectors of 512.
    full.track_list[163].sectors[15].n = 8;
    full.track_list[163].sectors[15].stored = 512;
    full.track_list[163].table_units = 0x21;
    insert(drive_a, full);
    // The command names head 0; this switch makes the drive use the second side.
    drive_a.access_side2 = 1;
    send({0x0F, 0x00, 81});
    Bytes data;
    EXPECT_EQ(read_command(data_command(0x46, 0, 81, 1, 0xC1 + 15, 8, 0xD0), &data),
              (Bytes{0x40, 0x80, 0, 81, 1, 0xD0, 8}));
    ASSERT_EQ(data.size(), 32768u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 512), image_sector(full, 163, 15));
    EXPECT_EQ(Bytes(data.begin() + 512, data.end()), Bytes(32768 - 512, 0));

    // Offsets the buffer cannot hold read as zeros too.
    DskBuilder far = DskBuilder::uniform(false, 2, 1, 3, 2, 1);
    Bytes bytes = far.build();
    bytes[256 + 0x14] = 30;   // sectors 2^37 bytes apart
    // Loaded by hand because insert() takes a builder and would lose the patched byte.
    std::FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_EQ(load_disk_image_in(f, &drive_b), 0);
    std::fclose(f);
    EXPECT_EQ(read_command(data_command(0x46, 1, 0, 0, 2, 2, 2), &data), (Bytes{0x41, 0x80, 0, 0, 0, 2, 2}));
    EXPECT_EQ(data, Bytes(512, 0));

    // The largest size code starts a 2 GB transfer that an overrun ends.
    drive_b.track_table[0].track->sector[0].n = 24;
    send(data_command(0x46, 1, 0, 0, 1, 24, 1));
    EXPECT_EQ(fdc_read_status(), 0xF0);
    EXPECT_EQ(fdc_overrun_timer % 512, 0u);
    for (int i = 0; i < 100; ++i) fdc_read_data(0);
    fdc_overrun_timer = 4;
    run_instructions(1);
    EXPECT_EQ(results(), (Bytes{0x41, 0x10, 0, 0, 0, 1, 24}));
}

// The bytes a Format command asks for: C, H, R and N for each sector, with R counting up from
// first_r.
Bytes ids(uint8_t c, uint8_t h, uint8_t first_r, uint8_t n, unsigned count) {
    Bytes out;
    for (unsigned k = 0; k < count; ++k) out.insert(out.end(), {c, h, uint8_t(first_r + k), n});
    return out;
}

TEST_F(Fdc, FormatThenReadTheNewTrack) {
    insert(drive_a, nine_sector_disc());
    send({0x0F, 0x00, 2});
    send({0x4D, 0x00, 2, 9, 0x2A, 0xE5});
    write_transfer(ids(2, 0, 0x41, 2, 9));
    // Unlike a read, a format ends by itself after the last sector's ID, so ST0 is 0x00; the
    // result names that last ID, 0x49.
    EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 2, 0, 0x49, 2}));
    // Each Read ID returns the next sector of the track; the tenth starts over at 0x41.
    for (uint8_t r : {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x41}) {
        send({0x4A, 0x00});
        EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 2, 0, r, 2}));
    }
    Bytes data;
    EXPECT_EQ(read_command(data_command(0x46, 0, 2, 0, 0x45, 2, 0x45), &data), (Bytes{0x40, 0x80, 0, 2, 0, 0x45, 2}));
    EXPECT_EQ(data, Bytes(512, 0xE5));
}

TEST_F(Fdc, FormatFitsUpToSixThousandBytes) {
    // A format that does not fit (11 sectors of 512 bytes, 24 of 256) still takes its IDs and
    // reports success, but leaves the track empty. With 0 sectors, or with 25 or more, the command
    // asks for no IDs at all. The cases share track 0, so the zero after the ten also shows that
    // the old sectors are gone.
    const struct {
        uint8_t n, sc;
        uint32_t sectors;
        bool takes_ids;
    } cases[] = {
        {2, 10, 10, true}, {2, 11, 0, true}, {0, 24, 24, true}, {1, 24, 0, true},
        {0, 0, 0, false},  {0, 25, 0, false}, {0, 30, 0, false},
    };
    insert(drive_a, nine_sector_disc());
    for (const auto &c : cases) {
        send({0x4D, 0x00, c.n, c.sc, 0x2A, 0x00});
        // write_transfer expects the controller to ask for each byte, so it must not be called
        // where no IDs are taken.
        if (c.takes_ids) write_transfer(ids(0, 0, 1, c.n, c.sc));
        const Bytes result = results();
        ASSERT_EQ(result.size(), 7u);
        EXPECT_EQ(Bytes(result.begin(), result.begin() + 3), (Bytes{0, 0, 0})) << int(c.n) << "/" << int(c.sc);
        EXPECT_EQ(result[6], c.n);
        EXPECT_EQ(disk_track_sectors(*drive_a.track_table[0].track), c.sectors) << int(c.n) << "/" << int(c.sc);
        send({0x4A, 0x00});
        // An empty track has no ID to read, which Read ID reports as ST1 0x01.
        EXPECT_EQ(results()[1], c.sectors ? 0 : 0x01);
    }
}

TEST_F(Fdc, FormatBeyondTheLastTrackTakesNewRoom) {
    insert(drive_a, nine_sector_disc(40));
    const uint32_t end = drive_a.data_end;
    send({0x0F, 0x00, 42});
    send({0x4D, 0x00, 2, 9, 0x2A, 0xE5});
    write_transfer(ids(42, 0, 1, 2, 9));
    EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 42, 0, 9, 2}));
    // The track count becomes the formatted track's number plus one, and the new track starts
    // where the data ended before.
    EXPECT_EQ(drive_a.tracks, 43u);
    EXPECT_EQ(drive_a.data_end, end + 8192);
    EXPECT_EQ(disk_track_offset(drive_a, drive_a.track_table[42].track), end);
    send({0x4A, 0x00});
    EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 42, 0, 1, 2}));

    // Beyond the table the head stays on track 81, and so does the count.
    send({0x0F, 0x00, 200});
    send({0x4D, 0x00, 2, 1, 0x2A, 0xE5});
    write_transfer(ids(200, 0, 1, 2, 1));
    results();
    EXPECT_EQ(drive_a.tracks, 82u);
    EXPECT_NE(drive_a.track_table[81].track, nullptr);
}

TEST_F(Fdc, FormatNeverPassesTheEndOfTheTrackBuffer) {
    // 21 tracks of 65,280 bytes leave room for one more formatted track.
    DskBuilder big;
    big.extended = true;
    big.tracks = 82;
    for (unsigned t = 0; t < 82; ++t) {
        DskTrackSpec spec;
        spec.present = t < 21;
        DskSector s;
        // 0xFE00 bytes of data and the 256-byte track header make 65,280.
        s.c = uint8_t(t), s.r = 1, s.stored = 0xFE00;
        if (spec.present) spec.sectors.push_back(s);
        big.track_list.push_back(spec);
    }
    insert(drive_a, big);
    ASSERT_EQ(drive_a.data_end, 21u * 65280);
    // Track 21 takes the last room. Tracks 22 and 23 get none, yet their formats take the IDs and
    // report success; only the Read ID that follows shows that no track is there.
    for (uint8_t t : {21, 22, 23}) {
        send({0x0F, 0x00, t});
        send({0x4D, 0x00, 2, 9, 0x2A, 0xE5});
        write_transfer(ids(t, 0, 1, 2, 9));
        EXPECT_EQ(results(), (Bytes{0x00, 0, 0, t, 0, 9, 2}));
        send({0x4A, 0x00});
        EXPECT_EQ(results()[1], t == 21 ? 0 : 0x01) << int(t);
    }
    EXPECT_EQ(drive_a.track_table[22].track, nullptr);
    EXPECT_LE(drive_a.data_end, DISK_TRACK_BUFFER_SIZE);
}

}  // namespace
