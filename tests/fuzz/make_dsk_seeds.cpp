// Writes the seed images of the disk image target with the tests' image
// builder:   make_dsk_seeds DIR...
// The seeds in corpus/fuzz_dsk/ were made with it; run it again after changing it.
#include "tests/fuzz/seed_writer.h"
#include "tests/media/dsk_builder.h"

namespace {

Seeds seeds() {
    Seeds out;
    out.emplace_back("standard.dsk", DskBuilder::uniform(false, 3, 1, 4, 1).build());
    out.emplace_back("standard-2-sides.dsk", DskBuilder::uniform(false, 2, 2, 2, 1, 0x41).build());
    {
        // Weak, deleted, empty and mislabelled sectors, an unformatted
        // track, a bad cylinder and a track without sectors.
        DskBuilder b = DskBuilder::uniform(true, 4, 1, 4, 0, 1);
        b.sides = 0x81;
        auto &t0 = b.track_list[0].sectors;
        t0[0].st1 = 0x20;
        t0[1].st2 = 0x40;
        t0[2].stored = 0;
        t0[3].n = 3;
        t0[3].stored = 128;
        b.track_list[1].present = false;
        b.track_list[2].sectors[0].c = 0xFF;
        b.track_list[3].sectors.clear();
        out.emplace_back("extended-mixed.dsk", b.build());
    }
    out.emplace_back("extended-2-sides.dsk", DskBuilder::uniform(true, 2, 2, 3, 0).build());
    {
        DskBuilder b = DskBuilder::uniform(false, 1, 1, 2, 0);
        std::vector<uint8_t> bytes = b.build();
        bytes[256 + 0x14] = 30;   // sectors far apart in the buffer
        out.emplace_back("standard-far-sectors.dsk", bytes);
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) { return write_seeds("make_dsk_seeds", argc, argv, seeds()); }
