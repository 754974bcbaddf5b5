// The SNA snapshot header and its mapping to and from the machine. The
// header lies in the first 256 bytes of work_buffer for both directions;
// the RAM image follows it in the file.
#pragma once

#include <cstddef>
#include <cstdint>

// Words are little-endian byte pairs, so the record has no padding and no
// alignment of its own and can be copied to and from any buffer.
struct SnapshotHeader {
    uint8_t signature[8];          // 0x00 "MV - SNA"
    uint8_t unused_08[8];
    uint8_t version;               // 0x10: 3 when written; 3 or more makes the extension count
    uint8_t f, a;                  // 0x11, 0x12
    uint8_t bc[2], de[2], hl[2];   // 0x13 (C first), 0x15, 0x17
    uint8_t r, i;                  // 0x19, 0x1A
    uint8_t iff1, iff2;            // 0x1B, 0x1C: 0 or 1
    uint8_t ix[2], iy[2], sp[2], pc[2];   // 0x1D, 0x1F, 0x21, 0x23
    uint8_t im;                    // 0x25
    uint8_t f_alt, a_alt;          // 0x26, 0x27
    uint8_t bc_alt[2], de_alt[2], hl_alt[2];   // 0x28, 0x2A, 0x2C
    uint8_t pen;                   // 0x2E: 0-15, 16 the border
    uint8_t inks[17];              // 0x2F: hardware colour numbers of pens 0-15 and the border
    uint8_t rom_config;            // 0x40: last mode and ROM configuration byte
    uint8_t ram_config;            // 0x41: last RAM configuration byte
    uint8_t crtc_select;           // 0x42
    uint8_t crtc_regs[18];         // 0x43
    uint8_t rom_select;            // 0x55
    uint8_t ppi_a, ppi_b, ppi_c, ppi_control;   // 0x56-0x59
    uint8_t psg_select;            // 0x5A
    uint8_t psg_regs[16];          // 0x5B
    uint8_t memory_kb[2];          // 0x6B: 64 or 128
    uint8_t model;                 // 0x6D: 0 CPC 464, 1 CPC 664, 2 CPC 6128
    // Version 3: the video timing and the interrupt counter, so a snapshot
    // resumes mid-frame with the interrupts in step.
    uint8_t crtc_flags;            // 0x6E (low byte)
    uint8_t crtc_char_count;       // 0x6F
    uint8_t crtc_raster_x8;        // 0x70
    uint8_t crtc_row_count;        // 0x71
    uint8_t crtc_hsync_count;      // 0x72
    uint8_t crtc_vsync_count;      // 0x73
    uint8_t crtc_vadjust_count;    // 0x74
    uint8_t crtc_row_addr[2];      // 0x75
    uint8_t frame_lines[2];        // 0x77
    uint8_t ga_line_count;         // 0x79
    uint8_t unused_7a[6];
    uint8_t ga_vsync_int_delay;    // 0x80
    uint8_t z80_int_request;       // 0x81
    uint8_t unused_82[126];
};
static_assert(sizeof(SnapshotHeader) == 256, "the SNA header is 256 bytes");
static_assert(offsetof(SnapshotHeader, version) == 0x10 && offsetof(SnapshotHeader, im) == 0x25 &&
                  offsetof(SnapshotHeader, pen) == 0x2E && offsetof(SnapshotHeader, rom_config) == 0x40 &&
                  offsetof(SnapshotHeader, crtc_regs) == 0x43 && offsetof(SnapshotHeader, rom_select) == 0x55 &&
                  offsetof(SnapshotHeader, psg_regs) == 0x5B && offsetof(SnapshotHeader, memory_kb) == 0x6B &&
                  offsetof(SnapshotHeader, crtc_flags) == 0x6E && offsetof(SnapshotHeader, frame_lines) == 0x77 &&
                  offsetof(SnapshotHeader, ga_vsync_int_delay) == 0x80,
              "SNA header offsets");

constexpr char SNAPSHOT_SIGNATURE[8] = {'M', 'V', ' ', '-', ' ', 'S', 'N', 'A'};
constexpr uint8_t SNAPSHOT_VERSION = 3;

// Sets the registers and every device from the header in work_buffer, over
// a machine just reset and with the RAM already read. The devices are
// written through their own routines wherever those derive state. Every
// value is taken as it stands, but none can make the machine index outside
// a table. What the header does not carry keeps what the reset left.
void snapshot_apply_header();

// Writes a version 3 header of the machine as it stands into work_buffer.
void snapshot_fill_header();
