// Video timing: runs the CRTC and the gate array's interrupt counter one
// character (4 T-states) at a time behind the Z80, moves the monitor's beam,
// has each character drawn and each scan line's sound made, and ends frames.
#pragma once

#include <atomic>
#include <cstdint>

// crtc_flags bits.
constexpr uint32_t CRTC_VSYNC = 0x01;       // also PPI port B bit 0
constexpr uint32_t CRTC_HSYNC = 0x02;
constexpr uint32_t CRTC_HDISP = 0x04;       // horizontal display enable
constexpr uint32_t CRTC_VDISP = 0x08;       // vertical display enable
constexpr uint32_t CRTC_LINE_END = 0x10;    // counter met R0: the line ends at the next character
constexpr uint32_t CRTC_FRAME_END = 0x20;   // the last row ends at the next row end
constexpr uint32_t CRTC_ROW_END = 0x40;     // raster met R9: the row ends at the next line end

extern uint32_t crtc_flags;
extern uint32_t crtc_char_count;    // 0-255
extern uint8_t crtc_raster_x8;      // raster line within the row, times 8
extern uint8_t crtc_row_count;      // 0-127
extern uint32_t crtc_row_addr;      // video address of the row's first character
extern uint32_t crtc_row_chars;     // R1 latched where the counter met it
extern uint8_t crtc_hsync_count;    // HSYNC characters left
extern uint8_t crtc_vsync_count;    // VSYNC lines left
extern uint8_t crtc_vadjust_count;  // vertical adjust lines left
extern uint8_t vsync_frame_delay1, vsync_frame_delay2;  // frame-end countdown after a VSYNC start
extern uint8_t ga_vsync_int_delay;  // HSYNC ends until the interrupt counter resynchronises
extern uint8_t monitor_hsync_phase, monitor_hsync_count;

// Scan lines ended since the frame loop last zeroed it.
extern uint32_t frame_lines;
// Frames ended; the 50 Hz tick takes and clears it from its own thread.
extern std::atomic<uint32_t> frame_counter;
// Characters run since power-on, 4 T-states each: the machine's time.
extern uint64_t video_characters;

// A frame that no VSYNC ends (R7 beyond the frame, or 128 or more) still ends
// here, so the frame loop keeps control: four standard frames.
constexpr uint32_t FRAME_WATCHDOG_LINES = 4 * 312;

// Characters ahead that the video update knows to be plain: no event of the
// timing but an HSYNC start or end, drawn by one of our renderers. Whatever
// changes what decides that outside the video update (a register R0-R3 or
// R8, a waiting ink, the renderers, the timing state) sets it to 0.
extern uint32_t video_plain_ahead;

// Starts VSYNC if `row`, the row just begun, equals R7.
void crtc_vsync_check(uint32_t row);
// Machine reset of the CRTC: presets stored in R0-R11 and R13-R16 but not
// derived, counters and the interrupt counter cleared, beam to the top.
void crtc_reset();
// Puts the render position at the top of the bitmap.
void video_restart_frame();
// Every variable of the timing back to 0.
void video_power_on();
