#include "hardware/video.h"

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/psg.h"
#include "hardware/renderers.h"

uint32_t crtc_flags;
uint32_t crtc_char_count;
uint8_t crtc_raster_x8;
uint8_t crtc_row_count;
uint32_t crtc_row_addr;
uint32_t crtc_row_chars;
uint8_t crtc_hsync_count;
uint8_t crtc_vsync_count;
uint8_t crtc_vadjust_count;
uint8_t vsync_frame_delay1, vsync_frame_delay2;
uint8_t ga_vsync_int_delay;
uint8_t monitor_hsync_phase, monitor_hsync_count;

uint32_t frame_lines;
std::atomic<uint32_t> frame_counter{0};

namespace {

void frame_end() {
    psg_line_pos = line_sample_table;
    z80_stop = 1;
    frame_counter.fetch_add(1, std::memory_order_relaxed);
    frame_end_routine();
    render_pos = render_line = 0;
}

void new_frame() {
    crtc_flags |= CRTC_VDISP;
    crtc_raster_x8 = 0;
    crtc_row_count = 0;
    crtc_row_addr = crtc_start_addr;
    if (!(crtc_flags & CRTC_VSYNC)) crtc_vsync_check(0);
}

void line_end() {
    psg_render_line();
    crtc_flags = (crtc_flags & ~CRTC_LINE_END) | CRTC_HDISP;
    crtc_raster_x8 = static_cast<uint8_t>(crtc_raster_x8 + 8);
    ++frame_lines;

    // The frame ends at the fifth line end after a VSYNC start, provided the
    // run has lasted 272 lines; a frame that no VSYNC ends still ends at the
    // watchdog's line count.
    bool ended = false;
    if (vsync_frame_delay1 && --vsync_frame_delay1) {
        // first stage still running
    } else if (vsync_frame_delay2 && --vsync_frame_delay2 == 0 && frame_lines >= 272) {
        ended = true;
    }
    if (ended || frame_lines >= FRAME_WATCHDOG_LINES) frame_end();

    // A VSYNC whose count is already 0 (loaded from a snapshot) ends here
    // rather than never.
    if (crtc_vsync_count) {
        if (--crtc_vsync_count == 0) crtc_flags &= ~CRTC_VSYNC;
    } else {
        crtc_flags &= ~CRTC_VSYNC;
    }

    if (crtc_flags & CRTC_ROW_END) {
        crtc_flags &= ~CRTC_ROW_END;
        crtc_raster_x8 = 0;
        crtc_row_addr += crtc_row_chars * 2;
        // Bit 13 holds the carry out of MA11; fold it into MA12 now, so a
        // second carry within the same CRTC frame is not lost.
        if (crtc_row_addr & 0x2000) crtc_row_addr = ((crtc_row_addr & ~0x2000u) + 0x4000) & 0xFFFF;
        crtc_row_count = (crtc_row_count + 1) & 0x7F;
        if (!(crtc_flags & CRTC_VSYNC)) crtc_vsync_check(crtc_row_count);
    }

    if (crtc_vadjust_count && --crtc_vadjust_count == 0) new_frame();

    if (crtc_flags & CRTC_FRAME_END) {
        crtc_flags &= ~CRTC_FRAME_END;
        uint8_t adjust = crtc_regs[5] & 0x1F;
        if (adjust) crtc_vadjust_count = adjust;
        else new_frame();
    }

    if (crtc_raster_x8 == crtc_max_raster_x8) {
        crtc_flags |= CRTC_ROW_END;
        if (crtc_vadjust_count == 0 && crtc_row_count == crtc_regs[4]) crtc_flags |= CRTC_FRAME_END;
    }

    if (crtc_row_count == crtc_regs[6]) crtc_flags &= ~CRTC_VDISP;
}

// The gate array counts HSYNC ends; every 52nd raises the interrupt, and the
// second one after a VSYNC start resynchronises the count.
inline void count_interrupt_line() {
    uint8_t n = static_cast<uint8_t>(ga_line_count + 1);
    if (ga_vsync_int_delay && --ga_vsync_int_delay == 0) {
        if (n >= 32) z80_int_request = 1;
        ga_line_count = 0;
    } else if (n == 52) {
        z80_int_request = 1;
        ga_line_count = 0;
    } else {
        ga_line_count = n;
    }
}

// The monitor's horizontal retrace: the beam moves to the next output line
// at the third character of an HSYNC.
inline void monitor_step() {
    if (monitor_hsync_phase != 2) {
        ++monitor_hsync_phase;
        return;
    }
    if (monitor_hsync_count == monitor_hsync_limit) {
        uint32_t next = render_line + bitmap_pitch;
        render_line = next < bitmap_end ? next : bitmap_end;
        render_pos = render_line;
        monitor_hsync_phase = 3;
    } else {
        ++monitor_hsync_count;
    }
}

inline void character_step() {
    z80_cycles += 4;
    uint32_t c = (crtc_char_count + 1) & 0xFF;
    if (crtc_flags & CRTC_LINE_END) {
        line_end();
        c = 0;
    }
    uint32_t flags = crtc_flags;
    if (c == crtc_regs[0]) flags |= CRTC_LINE_END;
    if (flags & CRTC_HSYNC) monitor_step();
    if (crtc_hsync_count && --crtc_hsync_count == 0) {
        flags &= ~CRTC_HSYNC;
        renderer_current = renderer_next;
        count_interrupt_line();
    }
    if (c == crtc_regs[2] && crtc_hsync_width) {
        crtc_hsync_count = crtc_hsync_width;
        flags |= CRTC_HSYNC;
        monitor_hsync_phase = 0;
        monitor_hsync_limit = 0;
        monitor_hsync_count = 0;
    }
    if (c == crtc_regs[1]) {
        flags &= ~CRTC_HDISP;
        crtc_row_chars = crtc_regs[1];
    }
    crtc_char_count = c;
    crtc_flags = flags;

    // MA0-9 go to address bits 1-10, the raster line to bits 11-13 and MA12-13
    // to bits 14-15; bit 13 of the sum is the carry out of MA11 into MA12.
    uint32_t a = c * 2 + crtc_row_addr;
    if (a & 0x2000) a += 0x4000;
    a = ((a & ~0x3800u) | (static_cast<uint32_t>(crtc_raster_x8 & 0x38) << 8)) & 0xFFFF;
    render_character(a);
}

}  // namespace

void video_update() {
    if (z80_cycles > 0) return;
    do {
        character_step();
    } while (z80_cycles < 0);
}

void crtc_vsync_check(uint32_t row) {
    if (row != crtc_regs[7]) return;
    crtc_flags |= CRTC_VSYNC;
    vsync_frame_delay1 = 2;
    vsync_frame_delay2 = 4;
    // A width of 0 (R3 not yet written) would never count down: use R3's own
    // reading of 0 as 16.
    crtc_vsync_count = crtc_vsync_width ? crtc_vsync_width : 16;
    ga_vsync_int_delay = 2;
}

void crtc_reset() {
    crtc_select = 0;
    crtc_flags = 0;
    crtc_hsync_width = crtc_vsync_width = crtc_max_raster_x8 = 0;
    frame_lines = 0;
    crtc_char_count = 0;
    ga_vsync_int_delay = 0;
    crtc_hsync_count = 0;
    crtc_row_count = 0;
    crtc_raster_x8 = 0;
    ga_line_count = 0;
    crtc_vsync_count = 0;
    crtc_vadjust_count = 0;
    crtc_row_addr = 0;
    crtc_start_addr = 0;
    render_pos = render_line = 0;
    // Stored, not derived: the widths, row height and start address stay 0
    // until the registers are written.
    for (unsigned r = 0; r < 12; ++r) crtc_regs[r] = crtc_preset_regs[r];
    for (unsigned r = 13; r <= 16; ++r) crtc_regs[r] = 0;
}

void video_restart_frame() { render_pos = render_line = 0; }

void video_power_on() {
    crtc_flags = 0;
    crtc_char_count = 0;
    crtc_raster_x8 = 0;
    crtc_row_count = 0;
    crtc_row_addr = 0;
    crtc_row_chars = 0;
    crtc_hsync_count = crtc_vsync_count = crtc_vadjust_count = 0;
    vsync_frame_delay1 = vsync_frame_delay2 = 0;
    ga_vsync_int_delay = 0;
    monitor_hsync_phase = monitor_hsync_count = 0;
    frame_lines = 0;
    frame_counter.store(0, std::memory_order_relaxed);
    render_pos = render_line = 0;
}
