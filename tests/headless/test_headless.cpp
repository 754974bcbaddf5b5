// orvix-headless run end to end on test_rom.asm: the picture it leaves, the
// RAM the program wrote from the keys it was typed, and the tone it sounded.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "media/media.h"
#include "tests/headless/headless_test.h"

namespace {

class Headless : public HeadlessTest {
protected:
    fs::path upper_rom(uint8_t first) {
        Bytes image(16384, 0);
        image[0] = first;
        const fs::path p = dir / "upper.rom";
        EXPECT_TRUE(write_file(p.string(), image));
        return p;
    }
};

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Picture &o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

Picture read_ppm(const fs::path &p) {
    const Bytes data = read_file(p.string());
    Picture pic;
    int consumed = 0;
    const std::string head(data.begin(), data.begin() + static_cast<long>(std::min<size_t>(data.size(), 32)));
    if (std::sscanf(head.c_str(), "P6\n%u %u\n255\n%n", &pic.width, &pic.height, &consumed) != 2 || consumed == 0)
        return pic;
    pic.rgb.assign(data.begin() + consumed, data.end());
    return pic;
}

// What the test ROM draws, at `scale` host pixels per mode 1 pixel and scan
// line: a black border 32 pixels wide round the 320 x 200 screen, blue paper,
// ORVIX in yellow on character row 0 and, once K was read, KEY in red on row 2.
Picture expected_picture(bool key_text, unsigned sx, unsigned sy) {
    const Bytes rom = read_file(HEADLESS_TEST_ROM);
    const uint8_t *font = rom.data() + 0x1000;
    struct Rgb {
        uint8_t r, g, b;
    };
    const Rgb black{0, 0, 0}, blue{0, 0, 154}, yellow{255, 255, 0}, red{255, 0, 0};
    Picture pic;
    pic.width = 384 * sx;
    pic.height = 264 * sy;
    auto pixel = [&](unsigned x, unsigned y) {
        if (x < 32 || x >= 352 || y < 32 || y >= 232) return black;
        x -= 32;
        y -= 32;
        const unsigned row = y / 8, line = y % 8, col = x / 8, bit = 7 - x % 8;
        if (row == 0 && col < 5 && (font[col * 8 + line] >> bit & 1)) return yellow;
        if (key_text && row == 2 && col < 3 && (font[(5 + col) * 8 + line] >> bit & 1)) return red;
        return blue;
    };
    for (unsigned y = 0; y < pic.height; ++y)
        for (unsigned x = 0; x < pic.width; ++x) {
            const Rgb c = pixel(x / sx, y / sy);
            pic.rgb.insert(pic.rgb.end(), {c.r, c.g, c.b});
        }
    return pic;
}

TEST_F(Headless, TestRomDrawsReadsKeysAndSounds) {
    const fs::path shot = dir / "shot.ppm", ram = dir / "ram.bin", wav = dir / "sound.wav";
    // The quote is Shift+2; K comes six frames later, at frame 26.
    const RunResult r = run({"--rom", HEADLESS_TEST_ROM, "--upper", "7=" + upper_rom(0x5A).string(), "--frames", "40",
                       "--type", "20:\"k", "--shot", shot.string(), "--ram", ram.string(), "--wav=" + wav.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned long run_frames = 0;
    unsigned long long tstates = 0;
    double seconds = -1;
    int end = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "frames %lu tstates %llu seconds %lf%n", &run_frames, &tstates, &seconds, &end), 3)
        << r.out;
    EXPECT_EQ(r.out.substr(static_cast<size_t>(end)), "\n");
    EXPECT_EQ(run_frames, 40u);
    EXPECT_GE(seconds, 0.0);
    // 40 frames of 312 lines of 64 characters, the first after power-on longer.
    const double frames = static_cast<double>(tstates) / (312 * 64 * 4);
    EXPECT_GT(frames, 40.0);
    EXPECT_LT(frames, 42.0);

    const Bytes mem = read_file(ram.string());
    ASSERT_EQ(mem.size(), 131072u);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(mem[0x8010 + row], row == 2 ? 0xDF : row == 8 ? 0xFD : 0xFF) << "first keys, row " << row;
        EXPECT_EQ(mem[0x8020 + row], row == 4 ? 0xDF : 0xFF) << "K, row " << row;
    }
    EXPECT_EQ(mem[0x8004], 0x5A);    // upper ROM 7
    EXPECT_EQ(mem[0x10000], 0xA5);   // a 6128 banks block 4 in
    EXPECT_EQ(mem[0x4000], 0x00);
    const unsigned ticks = mem[0x8000] | mem[0x8001] << 8;
    EXPECT_GE(ticks, 6u * 38);   // six interrupts a frame
    EXPECT_LE(ticks, 6u * 41);

    EXPECT_TRUE(read_ppm(shot) == expected_picture(true, 1, 1));

    const Bytes w = read_file(wav.string());
    ASSERT_GE(w.size(), 44u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(get_le32(&w[24]), 22050u);
    EXPECT_EQ(w[22], 1);    // mono
    EXPECT_EQ(w[34], 8);    // bits per sample
    ASSERT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    ASSERT_EQ(get_le32(&w[40]), 40u * 441);
    const std::vector<uint8_t> s(w.begin() + 44, w.begin() + 44 + 40 * 441);
    // Silent until K is read during frame 26, then a 0/80 square wave.
    size_t onset = 0;
    while (onset < s.size() && s[onset] == 0) ++onset;
    EXPECT_GE(onset, 26u * 441);
    EXPECT_LT(onset, 27u * 441);
    std::vector<size_t> rises;
    for (size_t i = onset; i < s.size(); ++i) {
        ASSERT_TRUE(s[i] == 0 || s[i] == 80) << i;
        if (s[i] == 80 && (i == 0 || s[i - 1] == 0)) rises.push_back(i);
    }
    ASSERT_GT(rises.size(), 100u);
    // R0 = 142 is a half period of 25.05 samples, whole 25 to the 16th: 441 Hz.
    // The first wave may be short: the counter ran on before R0 was written.
    for (size_t i = 2; i < rises.size(); ++i) ASSERT_EQ(rises[i] - rises[i - 1], 50u) << i;
}

TEST_F(Headless, DoubledViewOnA464) {
    const fs::path shot = dir / "shot.ppm", ram = dir / "ram.bin";
    const RunResult r = run({"--rom", HEADLESS_TEST_ROM, "--model", "0", "--frames", "5", "--double-x", "--double-y",
                       "--shot", shot.string(), "--ram", ram.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_ppm(shot) == expected_picture(false, 2, 2));
    const Bytes mem = read_file(ram.string());
    ASSERT_EQ(mem.size(), 131072u);
    EXPECT_EQ(mem[0x4000], 0xA5);    // a 464 has no second 64 KB to bank
    EXPECT_EQ(mem[0x10000], 0x00);
    EXPECT_EQ(mem[0x8004], 0x00);    // slot 7 empty: BASIC, here the ROM's zero second half
}

TEST_F(Headless, BadInvocationsFailWithAMessage) {
    const std::string rom = HEADLESS_TEST_ROM;
    const fs::path short_rom = dir / "short.rom";
    ASSERT_TRUE(write_file(short_rom.string(), {0xF3}));
    // No writer ever comes to the FIFO, and /dev/zero never ends: a tool
    // that opened the one or read the other would wait or fill the memory.
    const std::string fifo = (dir / "pipe").string(), folder = (dir / "adir").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "--rom FILE is required"},
        {{"--rom", rom, "--bogus"}, "unknown option '--bogus'"},
        {{"--rom"}, "--rom wants FILE"},
        {{"--rom", (dir / "missing.rom").string()}, "cannot read system ROM"},
        {{"--rom", short_rom.string()}, "holds 1 bytes, not 32768"},
        {{"--rom", rom, "--frames", "ten"}, "--frames wants a number"},
        {{"--rom", rom, "--frames", "-1"}, "--frames wants a number"},
        {{"--rom", rom, "--model", "3"}, "--model wants a number from 0 to 2"},
        {{"--rom", rom, "--upper", "7"}, "--upper wants N=FILE"},
        {{"--rom", rom, "--upper", "256=" + rom}, "--upper wants a number from 0 to 255"},
        {{"--rom", rom, "--upper", "7=" + short_rom.string()}, "holds 1 bytes, not 16384"},
        {{"--rom", rom, "--type", "5"}, "--type wants FRAME:TEXT"},
        {{"--rom", rom, "--type", "5:caf\xC3\xA9"}, "no key for 0xC3"},
        {{"--rom", rom, "--type", "5:a~"}, "no key for '~'"},
        {{"--rom", rom, "--double-x=1"}, "--double-x takes no value"},
        {{"--rom", rom, "--frames", "1", "--ram", (dir / "no/such/dir/ram.bin").string()}, "cannot write RAM"},
        {{"--rom", fifo}, "system ROM '" + fifo + "' is not a regular file"},
        {{"--rom", "/dev/zero"}, "system ROM '/dev/zero' is not a regular file"},
        {{"--rom", folder}, "system ROM '" + folder + "' is not a regular file"},
        {{"--rom", rom, "--upper", "7=" + fifo}, "expansion ROM '" + fifo + "' is not a regular file"},
        {{"--rom", rom, "--upper", "7=/dev/zero"}, "expansion ROM '/dev/zero' is not a regular file"},
        {{"--rom", rom, "--disk-a", fifo}, "disk image '" + fifo + "' is not a regular file"},
        {{"--rom", rom, "--disk-b", "/dev/zero"}, "disk image '/dev/zero' is not a regular file"},
        {{"--rom", rom, "--disk-a", folder}, "disk image '" + folder + "' is not a regular file"},
        {{"--rom", rom, "--sna", fifo}, "snapshot '" + fifo + "' is not a regular file"},
        {{"--rom", rom, "--sna", "/dev/zero"}, "snapshot '/dev/zero' is not a regular file"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"60", ORVIX_HEADLESS};   // under a time limit, lest a case block
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_program("timeout", args, dir.string());
        std::string shown;
        for (const auto &a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

}  // namespace
