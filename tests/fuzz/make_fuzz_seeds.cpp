// Writes the seed archives of the zip targets with the tests' zip builder:
//   make_fuzz_seeds DIR...   (each DIR receives every seed)
// The seeds in corpus/ were made with it; run it again after changing it.
#include "tests/fuzz/seed_writer.h"
#include "tests/media/zip_builder.h"

namespace {

// Fixed bytes that depend on `seed`, so each run builds the same archive. The shifted term changes
// every 32 bytes and keeps the bytes from repeating after 256: with seed 1, byte 33 is 232 ^ 1 =
// 233.
Bytes pattern(size_t n, unsigned seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7 + seed) ^ (i >> 5));
    return b;
}

Seeds seeds() {
    Seeds out;
    // Builds the archive at the call, so a builder needs all its members and overrides before it
    // is kept.
    auto keep = [&](const char *name, ZipBuilder &zb) { out.emplace_back(name, zb.build()); };
    {
        ZipBuilder zb;
        zb.add("GAME.DSK", pattern(2048, 1));
        zb.add("readme.txt", pattern(40, 2), 0);
        zb.add("Side2.dsk", pattern(300, 3), 0);
        zb.add("SAVE.SNA", pattern(600, 4));
        keep("mixed.zip", zb);
    }
    {
        ZipBuilder zb;
        zb.add("desc.dsk", pattern(1500, 5)).descriptor = true;
        zb.add("empty.dsk", {});
        zb.add("stored.dsk", {}, 0);
        keep("descriptor.zip", zb);
    }
    {
        ZipBuilder zb;
        zb.add("a.dsk", pattern(100, 6));
        // The comment holds a complete end record, the signature and 18 zero bytes, which a search
        // back from the end of the file meets before the real one.
        zb.comment = std::string(30, 'c') + std::string("PK\x05\x06", 4) + std::string(18, '\0') +
                     std::string(188, 'c');
        keep("comment-decoy.zip", zb);
    }
    {
        ZipBuilder zb;
        zb.add("t.dsk", {}, 0);
        keep("tiny.zip", zb);
    }
    {
        ZipBuilder zb;
        zb.add("sub/x.dsk", pattern(64, 7));
        zb.add("../x.dsk", pattern(64, 8));
        zb.add("-x.dsk", pattern(64, 9), 0);
        zb.add("sub/", {}, 0);
        // The length is given because the string holds zero bytes and would otherwise end at the
        // first.
        zb.members[0].cd_extra = std::string("\x55\x54\x05\x00\x03\x00\x00\x00\x00", 9);
        zb.members[1].cd_comment = "member comment";
        keep("names.zip", zb);
    }
    {
        ZipBuilder zb;
        zb.add("zeros.dsk", Bytes(16384 * 2 + 1, 0));
        zb.add("e5.dsk", Bytes(9000, 0xE5));
        keep("blocks.zip", zb);
    }
    {
        ZipBuilder zb;
        Bytes noise(17000);
        unsigned x = 12345;
        // Takes bits 16 to 23 of each state, as the lowest bits of such a generator repeat after a
        // few steps.
        for (uint8_t &c : noise) c = uint8_t((x = x * 1103515245 + 12345) >> 16);
        zb.add("noise.dsk", noise);
        keep("incompressible.zip", zb);
    }
    {
        ZipBuilder zb;
        zb.add("badcrc.dsk", pattern(500, 10)).crc = 0xDEADBEEF;
        zb.add("method12.dsk", pattern(50, 11), 12);
        zb.add("crypt.dsk", pattern(50, 12)).flags = 1;
        keep("refused.zip", zb);
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) { return write_seeds("make_fuzz_seeds", argc, argv, seeds()); }
