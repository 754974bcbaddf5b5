// The program's test ROM reads drive A every 16 frames and shows the first
// byte of the sector it found, its ID's R, the status and a count of reads as
// rows of cells; the end-to-end tests read them from screenshots. Here the
// driver's picture of the view is read the same way.
#include <string>
#include <vector>

#include "tests/headless/headless_test.h"
#include "tests/media/dsk_builder.h"

namespace {

// The byte in cell row `row` of the view as a PPM: cells of 8 x 8 pixels from
// (32, 32), white for a 1 bit and blue for a 0; -1 for any other colour.
int cell_byte(const Bytes &ppm, int row) {
    const std::string header = "P6\n384 264\n255\n";
    if (ppm.size() != header.size() + 384 * 264 * 3) return -1;
    int v = 0;
    for (int c = 0; c < 8; ++c) {
        const size_t at = header.size() + (size_t(32 + row * 8 + 4) * 384 + 32 + c * 8 + 4) * 3;
        const bool white = ppm[at] == 255 && ppm[at + 1] == 255 && ppm[at + 2] == 255;
        const bool blue = ppm[at] == 0 && ppm[at + 1] == 0 && ppm[at + 2] > 100;
        if (!white && !blue) return -1;
        v = v << 1 | (white ? 1 : 0);
    }
    return v;
}

constexpr int BYTE_ROW = 13, R_ROW = 14, ST0_ROW = 15, ST1_ROW = 16, READS_ROW = 17;

TEST_F(HeadlessTest, AppRomShowsWhatItReadsFromDriveA) {
    const DskBuilder disc = DskBuilder::uniform(false, 40, 1, 9, 2);
    const fs::path image = dir / "a.dsk", shot = dir / "shot.ppm", empty_shot = dir / "empty.ppm";
    ASSERT_TRUE(write_file(image.string(), disc.build()));

    RunResult r =
        run({"--rom", HEADLESS_APP_ROM, "--frames", "60", "--disk-a", image.string(), "--shot", shot.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes seen = read_file(shot.string());
    const int sector = cell_byte(seen, R_ROW) - 0xC1;
    ASSERT_GE(sector, 0);
    ASSERT_LT(sector, 9);
    EXPECT_EQ(cell_byte(seen, BYTE_ROW), disc.sector_bytes(0, size_t(sector))[0]);
    EXPECT_EQ(cell_byte(seen, ST0_ROW), 0x40) << "a read to its sector's end";
    EXPECT_EQ(cell_byte(seen, ST1_ROW), 0x80);
    EXPECT_GE(cell_byte(seen, READS_ROW), 2) << "read again and again";

    r = run({"--rom", HEADLESS_APP_ROM, "--frames", "60", "--shot", empty_shot.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes none = read_file(empty_shot.string());
    EXPECT_EQ(cell_byte(none, ST0_ROW), 0x48) << "not ready: no disc";
    EXPECT_EQ(cell_byte(none, READS_ROW), 0);
    EXPECT_EQ(cell_byte(none, BYTE_ROW), 0);
}

}  // namespace
