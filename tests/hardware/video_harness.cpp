/*
 * Drives the emulated video hardware without a Z80: each character is charged as 4 T-states and
 * run by video_update, and a raised interrupt is logged and acknowledged at once unless held off.
 * Register setup and frame runs build on that step. The machine state is global, so SetUp must
 * come first.
 */
#include "video_harness.h"

#include "tests/support/machine.h"

// Called again within a test, this leaves interrupts, chars_run and hold_interrupts as they were.
void VideoHarness::SetUp() {
    power_on_machine();
    attach_bitmap();
}

void VideoHarness::attach_bitmap(int32_t double_x, int32_t double_y) {
    bitmap.assign(BITMAP_WIDTH * BITMAP_HEIGHT, 0);
    renderers_attach_bitmap(bitmap.data(), double_x, double_y);
}

void VideoHarness::advance(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        z80_cycles -= 4;
        video_update();
        ++chars_run;
        if (z80_int_request && !hold_interrupts) {
            interrupts.push_back({frame_lines, crtc_char_count});
            z80_int_request = 0;
            ga_line_count &= ~0x20;
        }
    }
}

void VideoHarness::advance_to_char(uint32_t chr) {
    // If the counter already equals chr, this runs on to the next match, a whole line later.
    do advance(1);
    while (crtc_char_count != chr);
}

uint32_t VideoHarness::run_frame() {
    uint64_t start = chars_run;
    while (!z80_stop) advance(1);
    z80_stop = 0;
    frame_lines = 0;
    return static_cast<uint32_t>(chars_run - start);
}

void VideoHarness::program_standard_crtc(uint8_t r12, uint8_t r13) {
    const uint8_t regs[14] = {0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00, 0x07, 0x00, 0x00, r12, r13};
    for (uint8_t r = 0; r < 14; ++r) crtc(r, regs[r]);
}

void VideoHarness::program_standard_inks(uint8_t rom_config) {
    // A character passes between two OUTs of the Z80, so each ink lands in
    // the pen selected just before it.
    for (uint8_t v : {uint8_t{0x00}, uint8_t{0x54}, uint8_t{0x01}, uint8_t{0x4B}, uint8_t{0x10}, uint8_t{0x44},
                      rom_config}) {
        out(0x7F00, v);
        advance(3);
    }
}

void VideoHarness::start_steady(uint8_t rom_config) {
    program_standard_crtc();
    program_standard_inks(rom_config);
    run_frame();
    interrupts.clear();
}

const uint8_t *VideoHarness::pixels_at(uint32_t j, uint32_t chr) const {
    uint32_t row = chr >= 49 ? j + 1 : j;
    uint32_t x = chr >= 49 ? (chr - 49) * 16 : (j == 0 ? chr * 16 : (chr + 15) * 16);
    return bitmap.data() + row * bitmap_pitch + x;
}

void fill_ram_with_addresses() {
    for (uint32_t a = 0; a < 0x10000; a += 2) {
        cpc_ram[a] = static_cast<uint8_t>(a >> 8);
        cpc_ram[a + 1] = static_cast<uint8_t>(a);
    }
}

uint32_t decode_address(const uint8_t *pixels, uint8_t one) {
    uint32_t a = 0;
    // The leftmost pixel is bit 15: 0xC002 lights pixels 0, 1 and 14.
    for (int i = 0; i < 16; ++i) a = (a << 1) | (pixels[i] == one ? 1u : 0u);
    return a;
}
