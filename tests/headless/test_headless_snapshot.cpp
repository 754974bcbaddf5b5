// orvix-headless --sna: a snapshot of sna_program.asm, taken in the middle
// of a routine with an interrupt pending, runs on from where it was taken.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "media/media.h"
#include "tests/headless/headless_test.h"
#include "tests/media/sna_builder.h"

namespace {

class HeadlessSnapshot : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        fs::create_directories(dir / "roms");
        // The driver needs a system ROM; the snapshot keeps it paged out.
        ASSERT_TRUE(write_file((dir / "roms" / "system.rom").string(), Bytes(32768, 0)));
    }

    RunResult run_with_rom(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--rom", (dir / "roms" / "system.rom").string()});
        return run(args);
    }
};

unsigned word(const Bytes &ram, size_t at) { return get_le16(&ram[at]); }

// The snapshot: taken at `resume` (0x0200) with `back` (0x0300) on the
// stack, an interrupt pending mid-frame, IM 1 and the interrupts on, both
// ROMs off, a blue paper in a red border and a 440 Hz tone on channel A.
SnaBuilder program_snapshot() {
    SnaBuilder b = SnaBuilder::running();
    SnapshotHeader &h = b.header;
    SnaBuilder::put(h.pc, 0x0200);
    SnaBuilder::put(h.sp, 0xBFF0);
    h.rom_config = 0x8D;
    h.ram_config = 0xC0;
    h.inks[0] = 0x04;
    h.inks[16] = 0x0C;
    const uint8_t psg[16] = {142, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(h.psg_regs, psg, sizeof psg);
    const Bytes program = read_file(HEADLESS_SNA_PROGRAM);
    std::copy(program.begin(), program.end(), b.ram.begin());
    b.ram[0xBFF0] = 0x00, b.ram[0xBFF1] = 0x03;   // the caller's return address
    b.ram[0x9002] = 1000 & 0xFF, b.ram[0x9003] = 1000 >> 8;
    return b;
}

TEST_F(HeadlessSnapshot, RunsOnFromWhereItWasTaken) {
    ASSERT_FALSE(read_file(HEADLESS_SNA_PROGRAM).empty());
    ASSERT_TRUE(program_snapshot().write((dir / "prog.sna").string()));
    const fs::path ram = dir / "ram.bin", shot = dir / "shot.ppm", wav = dir / "sound.wav";
    const RunResult r = run_with_rom({"--sna", (dir / "prog.sna").string(), "--frames", "10", "--ram", ram.string(),
                                      "--shot", shot.string(), "--wav", wav.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const Bytes m = read_file(ram.string());
    ASSERT_EQ(m.size(), 131072u);
    EXPECT_EQ(m[0x9004], 0) << "started from 0x0000";
    // The registers as the snapshot held them.
    const unsigned want[] = {0xBFF0, 0x5678, 0x9ABC, 0xDEF0, 0x1357, 0x2468, 0x1234, 0x8765, 0xCBA9, 0x0FED, 0x2143};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(word(m, 0x9010 + 2 * i), want[i]) << "register word " << i;
    EXPECT_EQ(m[0x9010 + 23], 0x3B) << "I";
    EXPECT_TRUE(m[0x9010 + 22] & 0x04) << "IFF2 as LD A,I sees it";
    // Returned to its caller, which has counted one pass per interrupt on
    // from the saved count. An interrupt every 52 lines, six a frame; the
    // first frame, resumed at row 5, runs on through the next VSYNC, as it
    // is too short to end at the first. The interrupt that was pending when
    // the snapshot was taken came first, right after the first instruction
    // (LD (nn),SP, 4 bytes), before the caller's loop.
    const unsigned ticks = word(m, 0x9000), passes = word(m, 0x9002) - 1000;
    EXPECT_GE(ticks, 60u);
    EXPECT_LE(ticks, 72u);
    EXPECT_EQ(word(m, 0x9006), 0x0204u) << "where the first interrupt came";
    EXPECT_GE(passes + 1, ticks);
    EXPECT_LE(passes, ticks);

    // The picture: the restored inks on the restored CRTC's screen.
    const Bytes ppm = read_file(shot.string());
    const std::string head = "P6\n384 264\n255\n";
    ASSERT_GE(ppm.size(), head.size() + 384 * 264 * 3);
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(head.size())), head);
    auto rgb = [&](unsigned x, unsigned y) {
        const size_t at = head.size() + (size_t{y} * 384 + x) * 3;
        return std::vector<unsigned>{ppm[at], ppm[at + 1], ppm[at + 2]};
    };
    EXPECT_EQ(rgb(4, 4), (std::vector<unsigned>{255, 0, 0}));
    EXPECT_EQ(rgb(192, 132), (std::vector<unsigned>{0, 0, 154}));

    // The tone: 440 Hz at full level, 88 periods in 10 frames.
    const Bytes w = read_file(wav.string());
    ASSERT_GT(w.size(), 44u);
    unsigned rises = 0;
    for (size_t i = 45; i < w.size(); ++i) rises += w[i - 1] == 0 && w[i] == 80;
    EXPECT_GE(rises, 84u);
    EXPECT_LE(rises, 92u);
}

TEST_F(HeadlessSnapshot, LoadErrorsAreReported) {
    RunResult r = run_with_rom({"--sna", (dir / "absent.sna").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("The selected file could not be found!"), std::string::npos) << r.err;

    // A CPC 464 snapshot on the 6128: its ROM is looked for beside --rom.
    SnaBuilder b = program_snapshot();
    b.header.model = 0;
    ASSERT_TRUE(b.write((dir / "464.sna").string()));
    r = run_with_rom({"--sna", (dir / "464.sna").string(), "--frames", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("The selected snapshot uses a CPC model for which the ROM file is missing!"),
              std::string::npos)
        << r.err;
    ASSERT_TRUE(write_file((dir / "roms" / "cpc464.rom").string(), Bytes(32768, 0)));
    r = run_with_rom({"--sna", (dir / "464.sna").string(), "--frames", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
