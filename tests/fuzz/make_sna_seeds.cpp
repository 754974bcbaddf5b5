// Writes the seed snapshots of the snapshot target with the tests' snapshot
// builder:   make_sna_seeds DIR...
// Each seed is a header and the first bytes of its RAM; the target fills
// the rest with zeros. The seeds in corpus/fuzz_sna/ were made with it; run
// it again after changing it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tests/media/sna_builder.h"

namespace {

// At 0x0000 with both ROMs off: interrupts on in IM 1 (the handler at 0x38
// returns at once), mode 2, then a loop that fills the screen, reads PPI
// port B and selects CRTC registers from what it read.
const Bytes busy_program = {
    0x31, 0x00, 0xC0,   // ld sp,0xC000
    0xED, 0x56,         // im 1
    0xFB,               // ei
    0x01, 0x8E, 0x7F,   // ld bc,0x7F8E
    0xED, 0x49,         // out (c),c
    0x21, 0x00, 0xC0,   // ld hl,0xC000
    0x77,               // loop: ld (hl),a
    0x23,               // inc hl
    0x3C,               // inc a
    0x06, 0xF5,         // ld b,0xF5
    0xED, 0x78,         // in a,(c)
    0x06, 0xBC,         // ld b,0xBC
    0xED, 0x79,         // out (c),a
    0x18, 0xF3,         // jr loop
};

// A header and `code` at the start of the RAM, the RAM cut after it.
Bytes seed(const SnaBuilder &b, const Bytes &code) {
    Bytes out = b.build();
    std::copy(code.begin(), code.end(), out.begin() + sizeof(SnapshotHeader));
    out.resize(sizeof(SnapshotHeader) + std::max<size_t>(code.size(), 0x3A));
    out[sizeof(SnapshotHeader) + 0x38] = 0xFB;   // ei
    out[sizeof(SnapshotHeader) + 0x39] = 0xC9;   // ret
    return out;
}

Seeds seeds() {
    Seeds out;
    {
        SnaBuilder b = SnaBuilder::running();
        SnaBuilder::put(b.header.pc, 0);
        out.emplace_back("running-v3.sna", seed(b, busy_program));
        b.header.unused_08[0] = 0x07;   // the target's host byte: stereo, wide, doubled lines
        out.emplace_back("running-v3-stereo-doubled.sna", seed(b, busy_program));
    }
    {
        SnaBuilder b = SnaBuilder::running();
        b.header.version = 2;
        b.header.ppi_b = 0x1F;   // taken during VSYNC
        SnaBuilder::put(b.header.pc, 0);
        out.emplace_back("vsync-v2.sna", seed(b, busy_program));
    }
    {
        SnaBuilder b = SnaBuilder::running(128);
        b.header.ram_config = 0xC2;
        b.header.rom_config = 0x9C;   // mode 0, ROMs off, interrupt counter reset
        SnaBuilder::put(b.header.pc, 0);
        out.emplace_back("6128-banked.sna", seed(b, busy_program));
    }
    for (uint8_t model : {0, 1}) {
        SnaBuilder b = SnaBuilder::running();
        b.header.version = 2;
        b.header.model = model;
        b.header.rom_config = 0x81;   // the ROMs on: the switched model's ROM runs
        SnaBuilder::put(b.header.pc, 0);
        out.emplace_back(model == 0 ? "model-464.sna" : "model-664.sna", seed(b, {}));
    }
    {
        SnaBuilder b;   // everything zero: interrupts off, halted at once
        b.header.version = 1;
        out.emplace_back("halt-v1.sna", seed(b, {0x76}));
    }
    {
        SnaBuilder b;
        std::memset(&b.header, 0xFF, sizeof b.header);
        std::memcpy(b.header.signature, SNAPSHOT_SIGNATURE, 8);
        SnaBuilder::put(b.header.memory_kb, 64);
        out.emplace_back("all-ones.sna", seed(b, busy_program));
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) { return write_seeds("make_sna_seeds", argc, argv, seeds()); }
