// Builds SNA snapshots in memory for tests and fuzz seeds: any header, any
// RAM, written whole or cut short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hardware/snapshot.h"
#include "tests/support/files.h"

struct SnaBuilder {
    SnapshotHeader header;
    std::vector<uint8_t> ram;   // follows the header; its size need not match memory_kb

    // A zero header with the signature, version 3, `kb` of memory (and as
    // much zero RAM) and the CPC 6128.
    explicit SnaBuilder(unsigned kb = 64) : ram(size_t{kb} * 1024, 0) {
        std::memset(&header, 0, sizeof header);
        std::memcpy(header.signature, SNAPSHOT_SIGNATURE, sizeof header.signature);
        header.version = 3;
        put(header.memory_kb, kb);
        header.model = 2;
    }

    static void put(uint8_t (&w)[2], uint32_t v) {
        w[0] = uint8_t(v);
        w[1] = uint8_t(v >> 8);
    }

    // A machine in the middle of a frame of the firmware's standard screen:
    // every field a distinct value in its range, all PPI ports outputs and
    // no VSYNC, so every byte survives a trip through the machine.
    static SnaBuilder running(unsigned kb = 64) {
        SnaBuilder b(kb);
        SnapshotHeader &h = b.header;
        h.f = 0x34, h.a = 0x12;
        put(h.bc, 0x5678), put(h.de, 0x9ABC), put(h.hl, 0xDEF0);
        h.r = 0x85, h.i = 0x3B;
        h.iff1 = 1, h.iff2 = 1;
        put(h.ix, 0x1357), put(h.iy, 0x2468), put(h.sp, 0xBFE0), put(h.pc, 0x4123);
        h.im = 1;
        h.f_alt = 0x43, h.a_alt = 0x21;
        put(h.bc_alt, 0x8765), put(h.de_alt, 0xCBA9), put(h.hl_alt, 0x0FED);
        h.pen = 5;
        for (unsigned p = 0; p < 17; ++p) h.inks[p] = uint8_t((p * 7 + 3) & 31);
        h.rom_config = 0x8D;   // mode 1, both ROMs off
        h.ram_config = 0xC4;
        h.crtc_select = 12;
        const uint8_t crtc[18] = {0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00,
                                  0x07, 0x00, 0x00, 0x30, 0x00, 0x12, 0x34, 0x00, 0x00};
        std::memcpy(h.crtc_regs, crtc, sizeof crtc);
        h.rom_select = 7;
        h.ppi_a = 0x0E, h.ppi_b = 0x5E, h.ppi_c = 0x54, h.ppi_control = 0x80;
        h.psg_select = 7;
        const uint8_t psg[16] = {100, 0, 0x1C, 1, 0xFF, 0x0F, 9, 0x38, 15, 0x10, 5, 0x10, 0, 0x0D, 0xFF, 0};
        std::memcpy(h.psg_regs, psg, sizeof psg);
        h.crtc_flags = 0x0C;   // both display enables
        h.crtc_char_count = 17;
        h.crtc_raster_x8 = 24;
        h.crtc_row_count = 5;
        h.crtc_hsync_count = 3;
        h.crtc_vsync_count = 2;
        h.crtc_vadjust_count = 1;
        put(h.crtc_row_addr, 0x6190);
        put(h.frame_lines, 0x0123);
        h.ga_line_count = 40;
        h.ga_vsync_int_delay = 1;
        h.z80_int_request = 1;
        return b;
    }

    // Sized once: growing the vector behind the header made g++ -O2 warn of
    // a copy past the header's bounds where it was inlined.
    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out(sizeof header + ram.size());
        std::memcpy(out.data(), &header, sizeof header);
        std::copy(ram.begin(), ram.end(), out.begin() + sizeof header);
        return out;
    }

    bool write(const std::string &path) const { return write_file(path, build()); }
};
