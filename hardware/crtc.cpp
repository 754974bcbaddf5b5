/*
 * Keeps the CRTC registers and turns each write into the values the video timing reads, so that no
 * decoding is needed per character. A write goes through crtc_write_table, indexed by register
 * number, to a function that stores the byte and refreshes what depends on it. Registers that
 * affect the choice of plain characters also reset video_plain_ahead, which ties this code to the
 * video update.
 */
#include "hardware/crtc.h"

#include <cstring>

#include "hardware/video.h"

const uint8_t crtc_preset_regs[18] = {0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00,
                                      0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {

// The monitor's pulse length for HSYNC widths 0-15.
constexpr uint8_t monitor_limit_for_width[16] = {4, 4, 255, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

// Bits 4-5 of R12 move up by one to leave the carry bit free, and the doubling turns a word
// address into a byte address. R12 = 0x30 with R13 = 0 gives hi = 0x60 and a start of 0xC000. It
// runs after either half is written, so between two writes the address mixes new and old halves.
void derive_start_address() {
    uint32_t hi = (crtc_regs[12] & 0x0Fu) | ((crtc_regs[12] & 0x30u) << 1);
    crtc_start_addr = ((hi << 8) | crtc_regs[13]) * 2;
}

// R0-R3 and R8 decide which characters the video update may run as plain.
void store_deciding(unsigned r, uint8_t v) {
    crtc_regs[r] = v;
    // Withdraws what was decided with the old register value, so the video update has to decide
    // again.
    video_plain_ahead = 0;
}

}  // namespace

// The presets again: the registers must hold them before any code runs.
uint8_t crtc_regs[18] = {0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00,
                         0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
uint32_t crtc_select;

uint8_t crtc_hsync_width;
uint8_t crtc_vsync_width;
uint8_t crtc_skew_count;
uint8_t monitor_hsync_limit;
uint8_t crtc_max_raster_x8;
uint32_t crtc_start_addr;

void crtc_write_r0(uint8_t v) { store_deciding(0, v); }
void crtc_write_r1(uint8_t v) { store_deciding(1, v); }
void crtc_write_r2(uint8_t v) { store_deciding(2, v); }

// The preset 0x8E, written here, gives an HSYNC width of 14, a VSYNC width of 8 and a monitor
// limit of 4.
void crtc_write_r3(uint8_t v) {
    store_deciding(3, v);
    crtc_hsync_width = v & 0x0F;
    crtc_vsync_width = (v >> 4) ? (v >> 4) : 16;
    monitor_hsync_limit = monitor_limit_for_width[v & 0x0F];
}

void crtc_write_r4(uint8_t v) { crtc_regs[4] = v; }
void crtc_write_r5(uint8_t v) { crtc_regs[5] = v; }
void crtc_write_r6(uint8_t v) { crtc_regs[6] = v; }
void crtc_write_r7(uint8_t v) { crtc_regs[7] = v; }

// The count is loaded once per write, not per line: it blanks only the next
// few displayed characters.
void crtc_write_r8(uint8_t v) {
    store_deciding(8, v);
    // Only bits 4-5 count: 0x10 blanks one character and 0x20 two, while 0x30 loads 255.
    uint8_t skew = (v >> 4) & 3;
    crtc_skew_count = skew == 3 ? 255 : skew;
}

void crtc_write_r9(uint8_t v) {
    crtc_regs[9] = v;
    // The product is cut to 8 bits: 7 gives 56, but 33 gives 264 - 256 = 8.
    crtc_max_raster_x8 = static_cast<uint8_t>(v * 8);
}

void crtc_write_r10(uint8_t v) { crtc_regs[10] = v; }
void crtc_write_r11(uint8_t v) { crtc_regs[11] = v; }

void crtc_write_r12(uint8_t v) {
    crtc_regs[12] = v;
    derive_start_address();
}

void crtc_write_r13(uint8_t v) {
    crtc_regs[13] = v;
    derive_start_address();
}

void crtc_write_r14(uint8_t v) { crtc_regs[14] = v; }
void crtc_write_r15(uint8_t v) { crtc_regs[15] = v; }
void crtc_write_r16(uint8_t v) { crtc_regs[16] = v; }
void crtc_write_r17(uint8_t v) { crtc_regs[17] = v; }

// Has entries for 0-17 only, while crtc_select can be as high as 31, so a caller must check the
// range before indexing.
CrtcWrite const crtc_write_table[18] = {
    crtc_write_r0,  crtc_write_r1,  crtc_write_r2,  crtc_write_r3,  crtc_write_r4,  crtc_write_r5,
    crtc_write_r6,  crtc_write_r7,  crtc_write_r8,  crtc_write_r9,  crtc_write_r10, crtc_write_r11,
    crtc_write_r12, crtc_write_r13, crtc_write_r14, crtc_write_r15, crtc_write_r16, crtc_write_r17,
};

uint8_t crtc_read_register() {
    return (crtc_select >= 12 && crtc_select <= 17) ? crtc_regs[crtc_select] : 0xFF;
}

// The derived values stay 0 although the registers hold the presets. There is thus no HSYNC until
// R3 is written, even though its preset would give a width of 14.
void crtc_power_on() {
    std::memcpy(crtc_regs, crtc_preset_regs, sizeof crtc_regs);
    video_plain_ahead = 0;
    crtc_select = 0;
    crtc_hsync_width = crtc_vsync_width = crtc_skew_count = 0;
    monitor_hsync_limit = crtc_max_raster_x8 = 0;
    crtc_start_addr = 0;
}
