// orvix-headless with a disc in each drive, read through the ports by
// disk_rom.asm.
#include <string>
#include <vector>

#include "tests/headless/headless_test.h"
#include "tests/media/dsk_builder.h"

namespace {

// Runs a ROM on generated disc images and checks the RAM dump it leaves, or the exit status and
// error text when the drive options are refused. Images are built in memory, then written to the
// test's directory, because the driver takes them by path.
class HeadlessDisk : public HeadlessTest {
protected:
    std::string image(const char *name, const DskBuilder &b) {
        const fs::path p = dir / name;
        // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(write_file(p.string(), b.build()));
        return p.string();
    }
};

TEST_F(HeadlessDisk, AProgramReadsSectorsFromBothDrives) {
    const DskBuilder a = DskBuilder::uniform(false, 40, 1, 9, 2);
    const DskBuilder b = DskBuilder::uniform(true, 40, 2, 9, 2, 0x41);
    const fs::path ram = dir / "ram.bin";
    const RunResult r = run({"--rom", HEADLESS_DISK_ROM, "--disk-a", image("a.dsk", a), "--disk-b=" + image("b.dsk", b),
                             "--frames", "3", "--ram", ram.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes mem = read_file(ram.string());
    ASSERT_EQ(mem.size(), 131072u);
    EXPECT_EQ(mem[0x8020], 0xAA);
    EXPECT_EQ(std::vector<uint8_t>(&mem[0x8000], &mem[0x8002]), (std::vector<uint8_t>{0x20, 1}));
    // ST0, ST1, ST2, then C, H, R, N: R is 0xC3, the second sector read.
    EXPECT_EQ(std::vector<uint8_t>(&mem[0x8008], &mem[0x800F]), (std::vector<uint8_t>{0x40, 0x80, 0, 1, 0, 0xC3, 2}));
    // Bit 0 of ST0 is the unit number, here drive B.
    EXPECT_EQ(std::vector<uint8_t>(&mem[0x8010], &mem[0x8017]), (std::vector<uint8_t>{0x41, 0x80, 0, 0, 0, 0x41, 2}));
    // Entry 1 is track 1 on a one-sided disc; two sectors of 128 << 2 bytes fill 0x400.
    EXPECT_EQ(std::vector<uint8_t>(&mem[0x9000], &mem[0x9400]), a.sectors_bytes(1, {1, 2}));
    EXPECT_EQ(std::vector<uint8_t>(&mem[0x9400], &mem[0x9600]), b.sectors_bytes(0, {0}));
}

TEST_F(HeadlessDisk, AnImageThatDoesNotLoadStopsTheRunWithItsMessage) {
    DskBuilder sides = DskBuilder::uniform(false, 2, 1, 9, 2);
    // Changes the header's byte but adds no tracks.
    sides.sides = 3;
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--disk-a", (dir / "none.dsk").string()}, "drive A: The selected file could not be found!"},
        {{"--disk-b", image("sides.dsk", sides)}, "drive B: The selected DSK file has an invalid number of sides!"},
        {{"--disk-a"}, "--disk-a wants FILE"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--rom", HEADLESS_DISK_ROM, "--frames", "1"};
        // Appended last, so a bare --disk-a has nothing after it to take as FILE.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
