// 6845 CRTC register file. Writes store the whole byte and, for R3, R8, R9,
// R12 and R13, derive at once the values the per-character timing consumes.
#pragma once

#include <cstdint>

extern uint8_t crtc_regs[18];
extern uint32_t crtc_select;   // selected register, 0-31; only 0-17 exist

using CrtcWrite = void (*)(uint8_t value);
extern CrtcWrite const crtc_write_table[18];

void crtc_write_r0(uint8_t value);
void crtc_write_r1(uint8_t value);
void crtc_write_r2(uint8_t value);
void crtc_write_r3(uint8_t value);
void crtc_write_r4(uint8_t value);
void crtc_write_r5(uint8_t value);
void crtc_write_r6(uint8_t value);
void crtc_write_r7(uint8_t value);
void crtc_write_r8(uint8_t value);
void crtc_write_r9(uint8_t value);
void crtc_write_r10(uint8_t value);
void crtc_write_r11(uint8_t value);
void crtc_write_r12(uint8_t value);
void crtc_write_r13(uint8_t value);
void crtc_write_r14(uint8_t value);
void crtc_write_r15(uint8_t value);
void crtc_write_r16(uint8_t value);
void crtc_write_r17(uint8_t value);

// IN from 0xBFxx: R12-R17 read back, everything else reads 0xFF.
uint8_t crtc_read_register();

// Derived values.
extern uint8_t crtc_hsync_width;     // R3 bits 0-3; 0 = no HSYNC
extern uint8_t crtc_vsync_width;     // R3 bits 4-7; 0 reads as 16
extern uint8_t crtc_skew_count;      // displayed characters still drawn as border (R8)
extern uint8_t monitor_hsync_limit;  // monitor pulse length (R3)
extern uint8_t crtc_max_raster_x8;   // R9 * 8, in 8 bits
// Screen start as a video address: bits 1-8 MA0-7, 9-12 MA8-11, 13 the
// carry catcher (0 here), 14-15 MA12-13.
extern uint32_t crtc_start_addr;

// R0-R17 at power-on; the machine reset stores R0-R11 of them again.
extern const uint8_t crtc_preset_regs[18];

// Registers at their power-on values, nothing derived yet, register 0 selected.
void crtc_power_on();
