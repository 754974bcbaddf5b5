// Builds DSK and EXTENDED DSK images in memory for tests and fuzz seeds: any
// tracks and sides, sector IDs, status bytes, stored lengths and data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

struct DskSector {
    uint8_t c = 0, h = 0, r = 0, n = 2;
    uint8_t st1 = 0, st2 = 0;
    int stored = -1;             // EXTENDED: bytes stored in the file; -1 = 128 << n
    std::vector<uint8_t> data;   // empty: DskBuilder::pattern
};

struct DskTrackSpec {
    bool present = true;          // EXTENDED: false = unformatted, not in the file
    uint8_t size_code = 2;        // the Track-Info block's N
    std::vector<DskSector> sectors;
    int table_units = -1;         // EXTENDED: the size table's byte; -1 = what the data needs
};

struct DskBuilder {
    bool extended = false;
    uint8_t tracks = 0;           // the header's track count
    uint8_t sides = 1;            // the header's sides byte (EXTENDED: | 0x80 for weak sectors)
    int track_size = -1;          // standard: the header's track size; -1 = what the largest track needs
    std::vector<DskTrackSpec> track_list;   // in file order: t0s0, t0s1, t1s0, ...

    // The default contents of byte `pos` of sector `sector` of table entry `entry`.
    static uint8_t pattern(size_t entry, size_t sector, size_t pos) {
        return uint8_t(entry * 37 + sector * 11 + pos * 3 + 1);
    }

    // tracks x sides, `count` sectors each with IDs C = track, H = side,
    // R = first_r + k, N = n.
    static DskBuilder uniform(bool extended, unsigned tracks, unsigned sides, unsigned count, uint8_t n,
                              uint8_t first_r = 0xC1) {
        DskBuilder b;
        b.extended = extended;
        b.tracks = uint8_t(tracks);
        b.sides = uint8_t(sides);
        for (unsigned t = 0; t < tracks; ++t)
            for (unsigned s = 0; s < sides; ++s) {
                DskTrackSpec spec;
                spec.size_code = n;
                for (unsigned k = 0; k < count; ++k) {
                    DskSector sec;
                    sec.c = uint8_t(t);
                    sec.h = uint8_t(s);
                    sec.r = uint8_t(first_r + k);
                    sec.n = n;
                    spec.sectors.push_back(sec);
                }
                b.track_list.push_back(spec);
            }
        return b;
    }

    // Bytes of one sector as the file stores them.
    std::vector<uint8_t> sector_bytes(size_t entry, size_t k) const {
        const DskTrackSpec &t = track_list[entry];
        const DskSector &s = t.sectors[k];
        size_t len = extended ? (s.stored >= 0 ? size_t(s.stored) : size_t(128) << s.n)
                              : size_t(128) << t.size_code;
        std::vector<uint8_t> out(len);
        for (size_t i = 0; i < len; ++i) out[i] = i < s.data.size() ? s.data[i] : pattern(entry, k, i);
        return out;
    }

    // Bytes of sectors of one entry, one after the other.
    std::vector<uint8_t> sectors_bytes(size_t entry, std::initializer_list<size_t> ks) const {
        std::vector<uint8_t> out;
        for (size_t k : ks) {
            const std::vector<uint8_t> s = sector_bytes(entry, k);
            out.insert(out.end(), s.begin(), s.end());
        }
        return out;
    }

    std::vector<uint8_t> track_bytes(size_t entry) const {
        const DskTrackSpec &t = track_list[entry];
        std::vector<uint8_t> out(256, 0);
        std::memcpy(out.data(), "Track-Info\r\n", 12);
        out[0x10] = uint8_t(entry / std::max(1, sides & 3));
        out[0x11] = uint8_t(entry % std::max(1, sides & 3));
        out[0x14] = t.size_code;
        out[0x15] = uint8_t(t.sectors.size());
        out[0x16] = 0x4E;
        out[0x17] = 0xE5;
        for (size_t k = 0; k < t.sectors.size() && 0x18 + 8 * k + 8 <= 256; ++k) {
            const DskSector &s = t.sectors[k];
            uint8_t *p = &out[0x18 + 8 * k];
            p[0] = s.c, p[1] = s.h, p[2] = s.r, p[3] = s.n, p[4] = s.st1, p[5] = s.st2;
            if (extended) {
                size_t len = s.stored >= 0 ? size_t(s.stored) : size_t(128) << s.n;
                p[6] = uint8_t(len), p[7] = uint8_t(len >> 8);
            }
        }
        for (size_t k = 0; k < t.sectors.size(); ++k) {
            std::vector<uint8_t> d = sector_bytes(entry, k);
            out.insert(out.end(), d.begin(), d.end());
        }
        return out;
    }

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out(256, 0);
        const char *sig = extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n"
                                   : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
        std::memcpy(out.data(), sig, std::strlen(sig));
        std::memcpy(&out[0x22], "orvix-test", 10);
        out[0x30] = tracks;
        out[0x31] = sides;
        std::vector<std::vector<uint8_t>> bodies;
        size_t largest = 256;
        for (size_t e = 0; e < track_list.size(); ++e) {
            bodies.push_back(track_list[e].present || !extended ? track_bytes(e) : std::vector<uint8_t>());
            largest = std::max(largest, bodies.back().size());
        }
        if (!extended) {
            size_t size = track_size >= 0 ? size_t(track_size) : (largest + 255) / 256 * 256;
            out[0x32] = uint8_t(size), out[0x33] = uint8_t(size >> 8);
            for (auto &b : bodies) {
                b.resize(size, 0);
                out.insert(out.end(), b.begin(), b.end());
            }
        } else {
            for (size_t e = 0; e < bodies.size(); ++e) {
                auto &b = bodies[e];
                size_t units = track_list[e].table_units >= 0 ? size_t(track_list[e].table_units)
                               : track_list[e].present        ? (b.size() + 255) / 256
                                                              : 0;
                if (0x34 + e < 256) out[0x34 + e] = uint8_t(units);
                b.resize(units * 256, 0);   // padded, or cut when the table says less
                out.insert(out.end(), b.begin(), b.end());
            }
        }
        return out;
    }
};
