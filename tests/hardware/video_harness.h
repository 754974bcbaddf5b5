// A headless CPC for the device tests: the whole machine at power-on, a
// full-size bitmap, and a scripted stand-in for the Z80
// that advances the hardware N characters and then makes a port access, in
// the order the core makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/z80.h"
#include "hardware/gate_array.h"

struct Interrupt {
    uint32_t line;   // frame_lines when it was raised
    uint32_t chr;    // crtc_char_count then
};

class VideoHarness : public ::testing::Test {
public:
    void SetUp() override;

    // Wide set with doubled lines unless told otherwise.
    void attach_bitmap(int32_t double_x = 1, int32_t double_y = 1);

    // Runs n characters: what the core's charge of 4 * n T-states and its
    // video_update call do. Requests are taken as the core accepts them
    // (request cleared, bit 5 of the gate array's counter cleared), unless
    // interrupts are held off.
    void advance(uint32_t n);
    // Runs characters until the counter reaches `chr` (at least one).
    void advance_to_char(uint32_t chr);
    // Runs until the video timing ends a frame, then zeroes frame_lines and
    // the stop flag as the frame loop does. Returns the characters run.
    uint32_t run_frame();

    void out(uint32_t port, uint8_t value) { z80_port_out(port, value); }
    uint8_t in(uint32_t port, uint8_t a = 0) { return z80_port_in(port, a); }
    void crtc(uint8_t reg, uint8_t value) {
        out(0xBC00, reg);
        out(0xBD00, value);
    }
    // R0-R13 of the firmware's standard screen, at 0xC000.
    void program_standard_crtc(uint8_t r12 = 0x30, uint8_t r13 = 0x00);
    // Pen 0 ink 0x14 (index 0x24), pen 1 ink 0x0B (0x1B), border ink 0x04 (0x14),
    // then the first function-2 byte.
    void program_standard_inks(uint8_t rom_config = 0x8A);
    // Power-on, standard CRTC and inks, then the first (long) run so the next
    // run is a steady frame.
    void start_steady(uint8_t rom_config = 0x8A);

    // Where the beam draws character `chr` of the j-th scan line after a frame
    // end in the standard timing (beam advance at character 49).
    const uint8_t *pixels_at(uint32_t j, uint32_t chr) const;

    std::vector<uint8_t> bitmap;
    std::vector<Interrupt> interrupts;
    bool hold_interrupts = false;
    uint64_t chars_run = 0;
};

// RAM block n (0-7) as the gate array banks it.
inline uint8_t *ram_block(unsigned n) { return cpc_ram + n * CPC_BLOCK_SIZE; }

// Fills the base 64 KB so that the two bytes at every even address A hold A
// itself (high byte first): in mode 2 the 16 pixels of a character then spell
// its video address.
void fill_ram_with_addresses();
// Reads back such an address from 16 wide mode-2 host pixels drawn with pen 1
// index `one`.
uint32_t decode_address(const uint8_t *pixels, uint8_t one);
