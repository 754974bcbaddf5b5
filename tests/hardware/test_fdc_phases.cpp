// Phases, status, seeks, Read ID, drive and head selection.
#include <utility>

#include "core/z80.h"
#include "tests/hardware/fdc_harness.h"

namespace {

using Fdc = FdcTest;

// The whole byte selects the command, not just its low bits: 0xC6 is the accepted 0x46 with bit 7
// added, 0x06 is the same with bit 6 dropped, and 0x47 is the accepted 0x07 with bit 6 added.
TEST_F(Fdc, InvalidCommandBytesGiveTheOneByteResult) {
    insert(drive_a, nine_sector_disc());
    for (uint8_t op : {0xC6, 0x06, 0x47, 0x00, 0x01, 0x86, 0xFF}) {
        // Status 0x80 means ready for a first command byte, so this also proves that the previous
        // round's single result byte ended its result phase.
        ASSERT_EQ(fdc_read_status(), 0x80);
        fdc_write_data(op);
        EXPECT_EQ(results(), Bytes{0x80}) << int(op);
    }
}

TEST_F(Fdc, SeekHasNoResultAndSenseInterruptReportsItOnce) {
    insert(drive_a, nine_sector_disc());
    send({0x0F, 0x00, 39});
    // A seek skips the result phase: the status is back at 0x80 at once and the head has already
    // moved, with no time run in between.
    EXPECT_EQ(fdc_read_status(), 0x80);
    EXPECT_EQ(drive_a.current_track, 39u);
    // Sense Interrupt returns ST0 with seek end, 0x20, and the cylinder. Taking that result uses
    // it up, so the second one is answered as an invalid command, 0x80.
    send({0x08});
    EXPECT_EQ(results(), (Bytes{0x20, 39}));
    send({0x08});
    EXPECT_EQ(results(), Bytes{0x80});

    // Recalibrate has only a unit byte and takes the head from track 39 back to 0, reported in the
    // same way as a seek.
    send({0x07, 0x00});
    send({0x08});
    EXPECT_EQ(results(), (Bytes{0x20, 0}));
    send({0x03, 0xDF, 0x03});   // Specify: taken, no effect, no result
    EXPECT_EQ(fdc_read_status(), 0x80);
}

TEST_F(Fdc, SeekWhileNotReadyStillMovesTheHead) {
    insert(drive_a, nine_sector_disc());
    fdc_motor = 0;
    send({0x0F, 0x00, 7});
    EXPECT_EQ(drive_a.current_track, 7u);
    // ST0 0x28 is seek end, 0x20, plus not ready, 0x08; the motor being off changes the report but
    // not the movement.
    send({0x08});
    EXPECT_EQ(results(), (Bytes{0x28, 7}));
}

TEST_F(Fdc, SeekBeyondTheTableServesTrackEightyOne) {
    insert(drive_a, nine_sector_disc(82));
    send({0x0F, 0x00, 90});
    send({0x08});
    EXPECT_EQ(results(), (Bytes{0x20, 90}));
    // The disc has tracks 0 to 81. Sense Interrupt still reports the requested 90, while Read ID
    // shows from the C byte, 81, which track is really under the head.
    send({0x4A, 0x00});
    EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 81, 0, 0xC1, 2}));
}

TEST_F(Fdc, SenseDriveStatus) {
    insert(drive_b, nine_sector_disc());
    // ST3 is built from the unit and head bits as sent, plus 0x10 on track 0, 0x20 when ready and
    // 0x40 when write-protected. Row one: 0x05 + 0x10 + 0x20 = 0x35; protecting the disc adds 0x40
    // and gives 0x75.
    const struct {
        uint8_t unit_head, motor, track, write_protected;
        bool disc;
        uint8_t st3;
    } cases[] = {
        {0x05, 1, 0, 0, true, 0x35},  {0x05, 1, 0, 1, true, 0x75}, {0x05, 0, 0, 0, true, 0x15},
        {0x01, 1, 3, 0, true, 0x21},  {0x07, 1, 0, 0, true, 0x37}, {0x01, 1, 0, 0, false, 0x11},
    };
    for (const auto &c : cases) {
        fdc_motor = c.motor;
        drive_b.current_track = c.track;
        drive_b.write_protected = c.write_protected;
        // Nothing inserts the disc again, so the row without a disc has to stay last in the table.
        if (!c.disc) eject_disk_image(&drive_b);
        send({0x04, c.unit_head});
        EXPECT_EQ(results(), Bytes{c.st3}) << int(c.st3);
    }
}

TEST_F(Fdc, ReadIdWalksRoundTheTrack) {
    insert(drive_a, DskBuilder::uniform(false, 2, 1, 4, 2, 1));
    // Each Read ID returns the next ID on the track. With four sectors numbered from 1, the fifth
    // command wraps back to 1.
    for (uint8_t r : {1, 2, 3, 4, 1}) {
        send({0x4A, 0x00});
        EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 0, 0, r, 2}));
    }
}

TEST_F(Fdc, UnitsTwoAndThreeAreDrivesAAndB) {
    DskBuilder a = nine_sector_disc(), b = DskBuilder::uniform(false, 40, 1, 9, 2, 0x41);
    insert(drive_a, a);
    insert(drive_b, b);
    // Bit 1 of the unit is ignored when the drive is chosen but kept in ST0: unit 2 finds the 0xC1
    // of drive A and reports 0x02, unit 3 finds the 0x41 of drive B and reports 0x03.
    send({0x4A, 0x02});
    EXPECT_EQ(results(), (Bytes{0x02, 0, 0, 0, 0, 0xC1, 2}));
    send({0x4A, 0x03});
    EXPECT_EQ(results(), (Bytes{0x03, 0, 0, 0, 0, 0x41, 2}));
}

TEST_F(Fdc, HeadsAndSides) {
    insert(drive_a, nine_sector_disc());
    // Head 1 of a single-sided disc.
    send({0x4A, 0x04});
    // ST0 0x44 is abnormal end, 0x40, plus head 1, 0x04. Read ID has no ID parameters to echo and
    // leaves zeros, whereas the read below hands back its own 0, 0, 0xC1, 2.
    EXPECT_EQ(results(), (Bytes{0x44, 0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(read_command(data_command(0x46, 0x04, 0, 0, 0xC1, 2, 0xC1)),
              (Bytes{0x44, 0x80, 0, 0, 0, 0xC1, 2}));

    insert(drive_b, nine_sector_disc(40, 2));
    // One seek moves both heads of drive B: the two Read IDs below find cylinder 5 on side 1 and
    // on side 0.
    send({0x0F, 0x01, 5});
    send({0x4A, 0x05});
    EXPECT_EQ(results(), (Bytes{0x05, 0, 0, 5, 1, 0xC1, 2}));
    send({0x4A, 0x01});
    EXPECT_EQ(results(), (Bytes{0x01, 0, 0, 5, 0, 0xC1, 2}));
    // Access Side 2: head 0 works on side 1.
    drive_b.access_side2 = 1;
    send({0x0F, 0x01, 6});
    send({0x4A, 0x01});
    // ST0 stays 0x01, head 0 as commanded, although the H byte of the ID found is 1.
    EXPECT_EQ(results(), (Bytes{0x01, 0, 0, 6, 1, 0xC1, 2}));
}

TEST_F(Fdc, DataRegisterHandsBackAOutsideATransfer) {
    insert(drive_a, nine_sector_disc());
    EXPECT_EQ(fdc_read_data(0x3C), 0x3C);
    // Only two of the three seek bytes are sent, which leaves the controller waiting for the
    // cylinder. The 0 written below completes the command, so that the write command starts from
    // idle.
    send({0x0F, 0x00});
    EXPECT_EQ(fdc_read_data(0xA7), 0xA7);   // mid-command
    fdc_write_data(0);
    send(data_command(0x45, 0x00, 0, 0, 0xC1, 2, 0xC1));
    // 0xB0 is ready, executing and busy with the direction bit 0x40 clear: the controller wants
    // bytes from the processor and has none to give.
    EXPECT_EQ(fdc_read_status(), 0xB0);
    EXPECT_EQ(fdc_read_data(0x99), 0x99);   // during a write
}

TEST_F(Fdc, NotReadyEndsEveryCommandOnTheDrive) {
    insert(drive_a, nine_sector_disc());
    // Format has to stay last: its parameters 2, 9, 0x2A, 0xE5 fill the four ID places of the
    // result and are expected again from drive B below.
    const Bytes commands[] = {
        data_command(0x46, 0x00, 0, 0, 0xC1, 2, 0xC1), data_command(0x45, 0x00, 0, 0, 0xC1, 2, 0xC1),
        data_command(0x42, 0x00, 0, 0, 0xC1, 2, 9),    {0x4D, 0x00, 2, 9, 0x2A, 0xE5},
    };
    fdc_motor = 0;
    // ST0 0x48 is abnormal end, 0x40, plus not ready, 0x08. The rest of the result just repeats
    // parameter bytes 2 to 5 of the command, whatever they mean to it.
    for (const Bytes &c : commands) EXPECT_EQ(read_command(c), (Bytes{0x48, 0, 0, c[2], c[3], c[4], c[5]}));
    fdc_motor = 1;
    send({0x4A, 0x01});   // drive B: no disc; C, H, R, N as the last command left them
    EXPECT_EQ(results(), (Bytes{0x49, 0, 0, 2, 9, 0x2A, 0xE5}));
}

TEST_F(Fdc, OverrunEndsAReadThatStopsFetching) {
    insert(drive_a, nine_sector_disc());
    send(data_command(0x46, 0x00, 0, 0, 0xC1, 2, 0xC9));
    // The limit is 512 << 9 = 262144, for one sector's size although the command spans nine. It
    // falls by 4 an instruction here, so it lasts 65536 instructions: after 65535 the read is
    // still running, 0xF0, and one more turns it into the result phase, 0xD0.
    EXPECT_EQ(fdc_overrun_timer, 512u << 9);
    for (int i = 0; i < 10; ++i) fdc_read_data(0);
    run_instructions((512u << 9) / 4 - 1);
    EXPECT_EQ(fdc_read_status(), 0xF0);
    run_instructions(1);
    EXPECT_EQ(fdc_read_status(), 0xD0);
    // ST1 0x10 is the overrun bit. R is still 0xC1, because the ten bytes fetched did not finish
    // the first sector.
    EXPECT_EQ(results(), (Bytes{0x40, 0x10, 0, 0, 0, 0xC1, 2}));
}

TEST_F(Fdc, AStaleOverrunDoesNotEndTheNextCommand) {
    insert(drive_a, nine_sector_disc());
    send(data_command(0x46, 0x00, 0, 0, 0xC1, 2, 0xC1));
    // A count of 4 is used up by the single instruction below, so the timer runs out in mid-read
    // with no status read to notice it.
    fdc_overrun_timer = 4;
    run_instructions(1);
    // The program drains the sector without a status read and ends the command.
    for (int i = 0; i < 512; ++i) fdc_read_data(0);
    // ST1 is 0x80, end of cylinder, and not 0x10: all 512 bytes were taken, so the expired timer
    // no longer matters. The write that follows must end the same way, which it would not if the
    // expiry were carried over.
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 0, 0, 0xC1, 2}));
    send(data_command(0x45, 0x00, 0, 0, 0xC2, 2, 0xC2));
    write_transfer(Bytes(512, 0x11));
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 0, 0, 0xC2, 2}));
}

TEST_F(Fdc, ResetInTheMiddleOfAReadLeavesNoOverrun) {
    insert(drive_a, nine_sector_disc());
    // A value other than plain 1 shows that reset keeps the whole motor byte.
    fdc_motor = 0x81;
    send(data_command(0x46, 0x00, 0, 0, 0xC3, 2, 0xC3));
    fdc_read_data(0);
    fdc_reset();
    EXPECT_EQ(fdc_overrun_timer, 0u);
    EXPECT_EQ(fdc_read_status(), 0x80);
    EXPECT_EQ(fdc_motor, 0x81);
    // Time passes before the next command so that an overrun left over from the abandoned read
    // would have a chance to show.
    run_instructions(1000);
    send({0x4A, 0x00});
    EXPECT_EQ(results(), (Bytes{0x00, 0, 0, 0, 0, 0xC3, 2}));   // the loaded track and its position stay
}

TEST_F(Fdc, TwoDrivesEachServeTheirOwnDisc) {
    DskBuilder a = nine_sector_disc(), b = DskBuilder::uniform(false, 40, 1, 9, 2, 0x41);
    insert(drive_a, a);
    insert(drive_b, b);
    Bytes data;
    // ST0 0x40 is how a complete read ends here: it runs up to its last sector and stops with end
    // of cylinder in ST1, so the data is what proves success.
    EXPECT_EQ(read_command(data_command(0x46, 0x00, 0, 0, 0xC1, 2, 0xC1), &data)[0], 0x40);
    EXPECT_EQ(data, image_sector(a, 0, 0));
    // A command on A while not ready, then B with the motor on: B's own track.
    fdc_motor = 0;
    send({0x4A, 0x00});
    // Taking the result matters even though it is not checked: until it is drained, the controller
    // does not accept the next command.
    results();
    fdc_motor = 1;
    // Sector 0x43 exists only on disc B, whose IDs start at 0x41, so it is the third sector, index
    // 2. A's track left in place would not contain it.
    EXPECT_EQ(read_command(data_command(0x46, 0x01, 0, 0, 0x43, 2, 0x43), &data),
              (Bytes{0x41, 0x80, 0, 0, 0, 0x43, 2}));
    EXPECT_EQ(data, image_sector(b, 0, 2));
    // Selecting A while not ready skips its load; once ready it is loaded.
    fdc_motor = 0;
    send({0x4A, 0x00});
    results();
    fdc_motor = 1;
    EXPECT_EQ(read_command(data_command(0x46, 0x00, 0, 0, 0xC5, 2, 0xC5), &data)[0], 0x40);
    EXPECT_EQ(data, image_sector(a, 0, 4));
}

TEST_F(Fdc, AFailedLoadLeavesAnEmptyDriveThatIsSafeToSelect) {
    insert(drive_a, nine_sector_disc());
    DskBuilder bad = nine_sector_disc(82, 2);
    Bytes bytes = bad.build();
    // The offset skips the 256-byte disc header and 41 cylinders of 2 sides, each track block
    // being 0x1300 bytes: 256 of Track-Info plus 9 sectors of 512. Loading therefore fails after
    // 82 of 164 blocks have gone by.
    bytes[256 + 41 * 2 * 0x1300] = 'X';   // a broken Track-Info half-way
    std::FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(load_disk_image_in(f, &drive_b), 0);
    std::fclose(f);
    // The head is put on a track that the failed image would have had, then A is selected so that
    // the commands below have to switch to B.
    drive_b.current_track = 81;
    send({0x4A, 0x00});
    results();
    send({0x04, 0x01});
    // ST3 holds nothing but the unit number: not ready, and not on track 0 because the head is at
    // 81.
    EXPECT_EQ(results(), Bytes{0x01});
    send({0x4A, 0x01});
    EXPECT_EQ(results(), (Bytes{0x49, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Fdc, ANewDiscInTheSelectedDriveIsServedWithoutASeek) {
    DskBuilder x = nine_sector_disc(), y = DskBuilder::uniform(true, 40, 1, 3, 3, 0x21);
    insert(drive_a, x);
    // This Read ID brings in the track of the first disc, so the swap below has to replace a track
    // already loaded, with no seek to prompt it.
    send({0x4A, 0x00});
    results();
    insert(drive_a, y);
    Bytes data;
    EXPECT_EQ(read_command(data_command(0x46, 0x00, 0, 0, 0x22, 3, 0x22), &data),
              (Bytes{0x40, 0x80, 0, 0, 0, 0x22, 3}));
    EXPECT_EQ(data, image_sector(y, 0, 1));
    // An ID of the old disc is not found on the new one.
    EXPECT_EQ(read_command(data_command(0x46, 0x00, 0, 0, 0xC1, 2, 0xC1)), (Bytes{0x40, 0x04, 0, 0, 0, 0xC1, 2}));
}

TEST_F(Fdc, AWriteAfterASeekWhileNotReadyLandsOnTheNewTrack) {
    DskBuilder disc = nine_sector_disc();
    insert(drive_a, disc);
    send({0x4A, 0x00});   // track 0 loaded
    results();
    fdc_motor = 0;
    // With the motor off the head moves but track 0 is still the one loaded; the write must fetch
    // track 5 before it stores anything.
    send({0x0F, 0x00, 5});
    fdc_motor = 1;
    send(data_command(0x45, 0x00, 5, 0, 0xC1, 2, 0xC1));
    write_transfer(Bytes(512, 0x77));
    EXPECT_EQ(results(), (Bytes{0x40, 0x80, 0, 5, 0, 0xC1, 2}));
    const DiskTrack *t5 = drive_a.track_table[5].track;
    EXPECT_EQ(drive_a.track_data[disk_sector_data(t5->sector[0])], 0x77);
    const DiskTrack *t0 = drive_a.track_table[0].track;
    // A write that still used the old track would leave 0x77 here instead of the builder's
    // pattern.
    EXPECT_EQ(drive_a.track_data[disk_sector_data(t0->sector[0])], DskBuilder::pattern(0, 0, 0));
}

TEST_F(Fdc, ScanCommandsEndAtOnceUnsatisfied) {
    insert(drive_a, nine_sector_disc());
    for (uint8_t op : {0x51, 0x59, 0x5D, 0x71}) {
        send(data_command(op, 0x00, 0, 0, 0xC1, 2, 0xC9));
        // The command goes straight to the result phase, 0xD0, without asking for a byte to
        // compare. ST2 0x04 means scan not satisfied, and R stays at the first sector, 0xC1,
        // though the range ends at 0xC9.
        EXPECT_EQ(fdc_read_status(), 0xD0);
        EXPECT_EQ(results(), (Bytes{0x40, 0, 0x04, 0, 0, 0xC1, 2})) << int(op);
    }
}

}  // namespace

namespace {

// The firmware's view: the motor at 0xFA7E, the status at 0xFB7E and the
// data register at 0xFB7F, reached through the port dispatch.
TEST_F(Fdc, TheProcessorReachesTheControllerThroughItsPorts) {
    DskBuilder disc = nine_sector_disc();
    insert(drive_a, disc);
    // In this table the addresses that reach the motor have bit 8 clear and bit 6 set. The zeros
    // sent elsewhere come after the motor is set to 1, so a stray hit would show, and the last row
    // leaves the motor running for the transfer below.
    for (const auto &m : {std::pair<uint32_t, uint8_t>{0xFA7E, 0}, {0xFA7E, 1}, {0xFA00, 0}, {0xFA3E, 0},
                          {0xFB7E, 0}, {0xFAFF, 0x81}}) {
        const uint8_t before = fdc_motor;
        z80_port_out(m.first, m.second);
        const bool reaches = m.first == 0xFA7E || m.first == 0xFAFF;
        EXPECT_EQ(fdc_motor, reaches ? m.second : before) << std::hex << m.first;
    }
    EXPECT_EQ(z80_port_in(0xFB7F, 0x3C), 0x3C);

    auto port_send = [](const Bytes &command) {
        for (size_t i = 0; i < command.size(); ++i) {
            // The first byte is taken in the idle state, 0x80, and later ones while busy, 0x90. A
            // failed ASSERT leaves only this lambda, not the test.
            ASSERT_EQ(z80_port_in(0xFB7E, 0), i == 0 ? 0x80 : 0x90);
            z80_port_out(0xFB7F, command[i]);
        }
    };
    port_send({0x0F, 0x00, 3});
    port_send(data_command(0x46, 0x00, 3, 0, 0xC2, 2, 0xC3));
    // The status ends the loop below, not a byte count. Its limit lets 1025 bytes through, one
    // more than two sectors hold, so a transfer that does not stop fails the comparison instead of
    // hanging.
    Bytes data;
    while (z80_port_in(0xFB7E, 0) == 0xF0 && data.size() <= 1024) data.push_back(z80_port_in(0xFB7F, 0));
    EXPECT_EQ(data, disc.sectors_bytes(3, {1, 2}));
    // Seven bytes are due; the limit of eight lets one extra byte be seen without looping for
    // ever.
    Bytes result;
    while (z80_port_in(0xFB7E, 0) == 0xD0 && result.size() < 8) result.push_back(z80_port_in(0xFB7F, 0));
    EXPECT_EQ(result, (Bytes{0x40, 0x80, 0, 3, 0, 0xC3, 2}));
    EXPECT_EQ(z80_port_in(0xFB7E, 0), 0x80);
}

}  // namespace
