#include "hardware/video.h"

#include <algorithm>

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
uint64_t video_characters;

namespace {

// A program that changes pens 0-3 many times a frame (colour bars) would
// make the mode 1 tables again and again: past this many a frame, mode 1 is
// drawn from the pens directly until the frame ends.
constexpr uint32_t MODE1_TABLES_PER_FRAME = 4;
uint32_t mode1_tables_made;

void frame_end() {
    mode1_tables_made = 0;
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

// The character's video address: MA0-9 go to address bits 1-10, the raster
// line to bits 11-13 and MA12-13 to bits 14-15; bit 13 of the sum is the
// carry out of MA11 into MA12.
inline uint32_t video_address(uint32_t c, uint32_t row_addr, uint32_t raster_bits) {
    uint32_t a = c * 2 + row_addr;
    if (a & 0x2000) a += 0x4000;
    return ((a & ~0x3800u) | raster_bits) & 0xFFFF;
}

inline uint32_t raster_bits() { return static_cast<uint32_t>(crtc_raster_x8 & 0x38) << 8; }

// The full step of one character.
[[gnu::noinline]] void character_step() {
    video_plain_ahead = 0;
    z80_cycles += 4;
    ++video_characters;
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
    render_character(video_address(c, crtc_row_addr, raster_bits()));
}

// Characters the counter runs from `count` before it meets `reg`.
inline uint32_t chars_before(uint32_t reg, uint32_t count) { return (reg - count - 1) & 0xFF; }

// Draws the n characters after `count` in a row with the renderer's own
// byte routines: exact while no ink change waits, which only an OUT can
// make, between two video updates. `draw` draws a character at its pixels
// from its video address.
template <uint32_t Width, typename Draw>
inline void draw_run(uint32_t count, uint32_t n, Draw draw) {
    uint32_t pos = render_pos;
    const uint32_t end = bitmap_end;
    if (pos + n * Width > end) {
        // The last characters before the end of the bitmap: a character that
        // starts below it is drawn whole, then the beam stays at the end.
        if (pos >= end) return;
        n = (end - pos + Width - 1) / Width;
    }
    uint8_t *p = bitmap_pixels + pos;
    // The bitmap is more than the cache holds: ask for the line ahead early.
    __builtin_prefetch(p + 32 * Width, 1);
    const uint32_t row_addr = crtc_row_addr;
    const uint32_t raster = raster_bits();
    pos += n * Width;
    do {
        count = (count + 1) & 0xFF;
        draw(p, video_address(count, row_addr, raster));
        p += Width;
    } while (--n);
    render_pos = pos < end ? pos : end;
}

template <uint32_t Width, void (*Half)(uint8_t *, uint32_t)>
void draw_border_run(uint32_t count, uint32_t n) {
    const uint32_t ink = ga_palette[16];
    const uint32_t pos = render_pos;
    if (n <= 4 && pos + n * Width <= bitmap_end) {
        // Four characters' stores, the later ones on the last character when
        // there are fewer: every character of the run is drawn, no other,
        // and no branch follows the length.
        uint8_t *const p = bitmap_pixels + pos;
        const uint32_t last = (n - 1) * Width;
        const uint32_t second = last < Width ? last : Width, third = last < 2 * Width ? last : 2 * Width;
        auto put = [ink](uint8_t *c) {
            Half(c, ink);
            Half(c + Width / 2, ink);
        };
        put(p);
        put(p + second);
        put(p + third);
        put(p + last);
        render_pos = pos + n * Width;
        return;
    }
    draw_run<Width>(count, n, [ink](uint8_t *p, uint32_t) {
        Half(p, ink);
        Half(p + Width / 2, ink);
    });
}

// Draws the n screen characters after `count`; `bytes` draws one at its
// pixels from its two screen bytes. While the sum of row address and counter
// stays within a 2 KB page (nearly always), the characters' bytes follow
// each other in RAM; the row address is even but where a snapshot left it
// odd, so the second byte never wraps to address 0 there.
template <uint32_t Width, typename Bytes>
inline void draw_screen_run(uint32_t count, uint32_t n, Bytes bytes) {
    const uint32_t first = ((count + 1) & 0xFF) * 2 + crtc_row_addr;
    const uint32_t last = ((count + n) & 0xFF) * 2 + crtc_row_addr;
    if (((first ^ last) >> 11) != 0 || (first & 1) || last < first) {
        draw_run<Width>(count, n, [bytes](uint8_t *p, uint32_t a) { bytes(p, cpc_ram[a], cpc_ram[(a + 1) & 0xFFFF]); });
        return;
    }
    const uint32_t a = video_address((count + 1) & 0xFF, crtc_row_addr, raster_bits());
    const uint8_t *ram = cpc_ram + a;
    draw_run<Width>(count, n, [bytes, &ram](uint8_t *p, uint32_t) {
        bytes(p, ram[0], ram[1]);
        ram += 2;
    });
}

template <uint32_t Width, void (*Byte)(uint8_t *, uint8_t, const uint32_t *)>
void draw_pens_run(uint32_t count, uint32_t n) {
    draw_screen_run<Width>(count, n, [](uint8_t *p, uint8_t first, uint8_t second) {
        Byte(p, first, ga_palette);
        Byte(p + Width / 2, second, ga_palette);
    });
}

// Mode 1's host pixels of every screen byte for pens 0-3, so that a run of
// characters draws a byte with one load and one store. Before each run,
// matches() compares the pens with the palette, so that a change by any
// writer is seen, and make() makes the table for the palette as it stands.
template <typename Pixels, void (*Put)(uint8_t *, uint8_t, const uint32_t *)>
class Mode1Table {
public:
    bool matches() const { return std::memcmp(pens_, ga_palette, sizeof pens_) == 0; }
    [[gnu::noinline]] void make() {
        std::memcpy(pens_, ga_palette, sizeof pens_);
        for (unsigned b = 0; b < 256; ++b) {
            uint8_t pixels[sizeof(Pixels)];
            Put(pixels, static_cast<uint8_t>(b), pens_);
            std::memcpy(&pixels_[b], pixels, sizeof pixels);
        }
    }
    const Pixels *pixels() const { return pixels_.data(); }

private:
    uint32_t pens_[4] = {};
    std::array<Pixels, 256> pixels_{};   // as made for pens all 0
};

Mode1Table<uint64_t, put_mode1_wide> mode1_wide_table;
Mode1Table<uint32_t, put_mode1_narrow> mode1_narrow_table;

template <uint32_t Width, typename Table, Table &table>
inline void draw_mode1_table_run(uint32_t count, uint32_t n) {
    const auto *const pixels = table.pixels();
    draw_screen_run<Width>(count, n, [pixels](uint8_t *p, uint8_t first, uint8_t second) {
        std::memcpy(p, &pixels[first], Width / 2);
        std::memcpy(p + Width / 2, &pixels[second], Width / 2);
    });
}

// Pens 0-3 changed since the table was made.
template <uint32_t Width, typename Table, Table &table, void (*Byte)(uint8_t *, uint8_t, const uint32_t *)>
[[gnu::noinline]] void draw_mode1_run_changed(uint32_t count, uint32_t n) {
    if (mode1_tables_made >= MODE1_TABLES_PER_FRAME) return draw_pens_run<Width, Byte>(count, n);
    ++mode1_tables_made;
    table.make();
    draw_mode1_table_run<Width, Table, table>(count, n);
}

template <uint32_t Width, typename Table, Table &table, void (*Byte)(uint8_t *, uint8_t, const uint32_t *)>
void draw_mode1_run(uint32_t count, uint32_t n) {
    if (!table.matches()) return draw_mode1_run_changed<Width, Table, table, Byte>(count, n);
    draw_mode1_table_run<Width, Table, table>(count, n);
}

template <uint32_t Width, void (*Byte)(uint8_t *, uint8_t, uint32_t, uint32_t)>
void draw_mode2_run(uint32_t count, uint32_t n) {
    const uint32_t pen0 = ga_palette[0], pen1 = ga_palette[1];
    draw_screen_run<Width>(count, n, [pen0, pen1](uint8_t *p, uint8_t first, uint8_t second) {
        Byte(p, first, pen0, pen1);
        Byte(p + Width / 2, second, pen0, pen1);
    });
}

using RunDrawer = void (*)(uint32_t count, uint32_t n);

// A screen run kept ahead whose characters all lie in one 2 KB page of RAM
// and above the end of the bitmap is drawn by the updates that take it from
// RAM at ahead_ram_offset + 2 * character, with no address to form, page
// to check or end of the bitmap to meet. Its pens are checked when it is
// kept, not per update: only a full step changes them, and it drops the
// run, as must any other writer of the palette.
int32_t ahead_ram_offset;

// Whether the `left` characters after the counter can be drawn in place,
// noting where their bytes are.
template <uint32_t Width>
bool screen_run_in_place(uint32_t left) {
    const uint32_t count = crtc_char_count, row_addr = crtc_row_addr;
    const uint32_t next = (count + 1) & 0xFF;
    const uint32_t first = next * 2 + row_addr, last = ((count + left) & 0xFF) * 2 + row_addr;
    if (((first ^ last) >> 11) != 0 || (first & 1) || last < first) return false;
    if (render_pos + left * Width > bitmap_end) return false;
    ahead_ram_offset = static_cast<int32_t>(video_address(next, row_addr, raster_bits())) - static_cast<int32_t>(next * 2);
    return true;
}

template <uint32_t Width, typename Table, Table &table>
void take_mode1_in_place(uint32_t count, uint32_t n) {
    const uint32_t pos = render_pos;
    uint8_t *p = bitmap_pixels + pos;
    __builtin_prefetch(p + 32 * Width, 1);
    render_pos = pos + n * Width;
    const uint8_t *ram = cpc_ram + (ahead_ram_offset + static_cast<int32_t>(((count + 1) & 0xFF) * 2));
    const auto *const pixels = table.pixels();
    do {
        std::memcpy(p, &pixels[ram[0]], Width / 2);
        std::memcpy(p + Width / 2, &pixels[ram[1]], Width / 2);
        ram += 2;
        p += Width;
    } while (--n);
}

// The drawer in place for the `left` characters kept ahead, or null.
using InPlace = RunDrawer (*)(uint32_t left);

template <uint32_t Width, typename Table, Table &table>
RunDrawer mode1_in_place(uint32_t left) {
    if (!table.matches() || !screen_run_in_place<Width>(left)) return nullptr;
    return take_mode1_in_place<Width, Table, table>;
}

// A drawer that first counts the HSYNC down over the run, for the video
// updates that take a run ahead inside an HSYNC: so they need no branch on
// where the beam is.
template <RunDrawer Draw>
void draw_counting_hsync(uint32_t count, uint32_t n) {
    crtc_hsync_count = static_cast<uint8_t>(crtc_hsync_count - n);
    monitor_hsync_phase = static_cast<uint8_t>(monitor_hsync_phase + n);
    Draw(count, n);
}

struct RunDrawers {
    RunDrawer draw, draw_in_hsync;
    InPlace in_place;   // null where runs are always drawn by `draw`
};
template <RunDrawer Draw, InPlace InPlaceDrawer = nullptr>
constexpr RunDrawers run_drawers{Draw, draw_counting_hsync<Draw>, InPlaceDrawer};

// The run drawers for the characters about to be drawn, or null when they
// need the full step: a renderer not of our sets, or a skewed character.
inline const RunDrawers *run_drawer(uint32_t flags) {
    if ((flags & (CRTC_HDISP | CRTC_VDISP)) != (CRTC_HDISP | CRTC_VDISP)) {
        const Renderer border = renderer_table[RENDERER_BORDER];
        if (border == render_border_wide) return &run_drawers<draw_border_run<16, put_border_wide>>;
        if (border == render_border_narrow) return &run_drawers<draw_border_run<8, put_border_narrow>>;
        return nullptr;
    }
    if (crtc_skew_count) return nullptr;
    const Renderer screen = renderer_current;
    if (screen == render_mode1_wide)
        return &run_drawers<draw_mode1_run<16, decltype(mode1_wide_table), mode1_wide_table, put_mode1_wide>,
                            mode1_in_place<16, decltype(mode1_wide_table), mode1_wide_table>>;
    if (screen == render_mode0_wide) return &run_drawers<draw_pens_run<16, put_mode0_wide>>;
    if (screen == render_mode2_wide) return &run_drawers<draw_mode2_run<16, put_mode2_wide>>;
    if (screen == render_mode1_narrow)
        return &run_drawers<draw_mode1_run<8, decltype(mode1_narrow_table), mode1_narrow_table, put_mode1_narrow>,
                            mode1_in_place<8, decltype(mode1_narrow_table), mode1_narrow_table>>;
    if (screen == render_mode0_narrow) return &run_drawers<draw_pens_run<8, put_mode0_narrow>>;
    if (screen == render_mode2_narrow) return &run_drawers<draw_mode2_run<8, put_mode2_narrow>>;
    return nullptr;
}

// A run of plain characters: each changes nothing but the counter and the
// beam, and inside an HSYNC its count and the monitor's phase; none meets R1
// and none is the monitor's third HSYNC character, where the beam may move.
// One of them may start an HSYNC (it meets R2), or end one when the run is
// drawn as border (so the next mode cannot show in it), and the last may
// meet R0 (a line end becomes pending): none of that changes how the run is
// drawn.
constexpr uint32_t NO_EVENT = 0xFFFFFFFF;

struct PlainRun {
    uint32_t n;          // characters; 0 when the next one needs the full step
    uint32_t event_at;   // the one that starts or ends the HSYNC (1 = the first), or NO_EVENT
    bool ends_line;      // the last one meets R0
};

[[gnu::always_inline]] inline PlainRun plain_run(uint32_t flags, uint32_t count) {
    if ((flags & CRTC_LINE_END) || ga_ink_pending) return {0, NO_EVENT, false};
    const uint32_t to_r0 = chars_before(crtc_regs[0], count), to_r2 = chars_before(crtc_regs[2], count);
    uint32_t n = std::min(chars_before(crtc_regs[1], count), to_r0 + 1);
    uint32_t event_at = NO_EVENT;
    const uint32_t hsync_left = crtc_hsync_count, width = crtc_hsync_width;
    if (flags & CRTC_HSYNC) {
        if (hsync_left == 0) return {0, NO_EVENT, false};   // a state only a snapshot makes
        if (width) n = std::min(n, to_r2);
        const uint32_t to_third = (2u - monitor_hsync_phase) & 0xFF;
        const bool border = (flags & (CRTC_HDISP | CRTC_VDISP)) != (CRTC_HDISP | CRTC_VDISP);
        if (border && hsync_left <= to_third) {
            if (hsync_left <= n) event_at = hsync_left;
        } else {
            n = std::min(n, std::min(hsync_left - 1, to_third));
        }
    } else {
        if (hsync_left) return {0, NO_EVENT, false};
        // Into the new HSYNC up to the monitor's third character, while it lasts.
        if (width && to_r2 + 1 <= n) {
            event_at = to_r2 + 1;
            n = std::min(n, event_at + std::min(2u, width - 1));
        }
    }
    return {n, event_at, n == to_r0 + 1};
}

// Advances the state over k characters of a plain run after `count`, the
// run's event `event_at` characters on, its line end with the k-th.
[[gnu::always_inline]] inline void advance_plain(uint32_t flags, uint32_t count, uint32_t k, uint32_t event_at,
                                                 bool ends_line) {
    const uint32_t before = flags;
    if (k >= event_at) {
        if (flags & CRTC_HSYNC) {
            monitor_hsync_phase = static_cast<uint8_t>(monitor_hsync_phase + event_at);
            crtc_hsync_count = 0;
            flags &= ~CRTC_HSYNC;
            renderer_current = renderer_next;
            count_interrupt_line();
        } else {
            const uint32_t into = k - event_at;
            crtc_hsync_count = static_cast<uint8_t>(crtc_hsync_width - into);
            monitor_hsync_phase = static_cast<uint8_t>(into);
            monitor_hsync_limit = 0;
            monitor_hsync_count = 0;
            flags |= CRTC_HSYNC;
        }
    } else if (flags & CRTC_HSYNC) {
        crtc_hsync_count = static_cast<uint8_t>(crtc_hsync_count - k);
        monitor_hsync_phase = static_cast<uint8_t>(monitor_hsync_phase + k);
    }
    if (ends_line) flags |= CRTC_LINE_END;
    if (flags != before) crtc_flags = flags;
    crtc_char_count = (count + k) & 0xFF;
    z80_cycles += static_cast<int32_t>(4 * k);
    video_characters += k;
}

// The timing part of character_step for the character after `count` when it
// changes how it and those after it are drawn but not what they show: the
// counter meets R1 (horizontal display ends), or an HSYNC character moves
// the monitor on (the beam may move to the next line) and counts down (the
// HSYNC may end, with the next mode and the interrupt counter). False, with
// nothing done, for a line end, a waiting ink, the counter meeting R0 or R2,
// or an HSYNC state only a snapshot can make.
inline bool lead_timing(uint32_t flags, uint32_t count) {
    if ((flags & CRTC_LINE_END) || ga_ink_pending) return false;
    const uint32_t c = (count + 1) & 0xFF;
    if (c == crtc_regs[0] || (c == crtc_regs[2] && crtc_hsync_width)) return false;
    if (flags & CRTC_HSYNC) {
        if (crtc_hsync_count == 0) return false;
        monitor_step();
        if (--crtc_hsync_count == 0) {
            flags &= ~CRTC_HSYNC;
            renderer_current = renderer_next;
            count_interrupt_line();
        }
    } else if (crtc_hsync_count) {
        return false;
    }
    if (c == crtc_regs[1]) {
        flags &= ~CRTC_HDISP;
        crtc_row_chars = crtc_regs[1];
    }
    crtc_flags = flags;
    crtc_char_count = c;
    z80_cycles += 4;
    ++video_characters;
    return true;
}

// Characters until the balance is paid back: at least one.
inline uint32_t characters_wanted(int32_t cycles) {
    return cycles < 0 ? (0u - static_cast<uint32_t>(cycles) + 3) / 4 : 1;
}

// The rest of the last plain run, for the video updates that follow while
// the counter is where the run left it. A full step and every change of
// what decides the run (the registers, a waiting ink, the renderers, the
// timing state outside the video update) drop it: video_plain_ahead = 0.
struct PlainAhead {
    uint32_t count;
    uint32_t event_at;   // from count
    bool ends_line;
    const RunDrawers *drawers;
    RunDrawer take;      // draws and, inside an HSYNC, counts it down
} ahead;

// Keeps what is left of a plain run, after the state has advanced over and
// drawn part of it, as the run ahead.
inline void keep_ahead(uint32_t left, uint32_t event_at, bool ends_line, const RunDrawers *drawers) {
    video_plain_ahead = left;
    RunDrawer take = nullptr;
    if (crtc_flags & CRTC_HSYNC) take = drawers->draw_in_hsync;
    else if (left && drawers->in_place) take = drawers->in_place(left);
    ahead = {crtc_char_count, event_at, ends_line, drawers, take ? take : drawers->draw};
}

// Takes as much of a plain run after `count` as wanted, the first `taken`
// of its characters already advanced over, and keeps the rest ahead.
[[gnu::always_inline]] inline void take_and_keep(uint32_t flags, uint32_t count, uint32_t taken, const PlainRun &run,
                                                 uint32_t wanted, const RunDrawers *drawers) {
    const uint32_t n = std::min(run.n, wanted);
    const uint32_t event_at = run.event_at == NO_EVENT ? NO_EVENT : run.event_at - taken;
    advance_plain(flags, (count + taken) & 0xFF, n - taken, event_at, n == run.n && run.ends_line);
    drawers->draw(count, n);
    keep_ahead(run.n - n, run.event_at != NO_EVENT && run.event_at > n ? run.event_at - n : NO_EVENT,
               run.ends_line, drawers);
}

// Plain runs, taken as far as wanted with their rest kept ahead, and full
// steps for the other characters, until the balance is paid back. A
// character whose timing changes only how the run is drawn leads the run
// that follows it.
[[gnu::noinline]] void video_update_afresh() {
    for (;;) {
        const uint32_t wanted = characters_wanted(z80_cycles);
        const uint32_t flags = crtc_flags, count = crtc_char_count;
        PlainRun run = plain_run(flags, count);
        const RunDrawers *drawers = run.n ? run_drawer(flags) : nullptr;
        if (drawers) {
            take_and_keep(flags, count, 0, run, wanted, drawers);
        } else if (run.n == 0 && lead_timing(flags, count)) {
            const uint32_t c = crtc_char_count;
            drawers = run_drawer(crtc_flags);
            if (drawers) {
                run = plain_run(crtc_flags, c);
                ++run.n;
                if (run.event_at != NO_EVENT) ++run.event_at;
                take_and_keep(crtc_flags, count, 1, run, wanted, drawers);
            } else {
                video_plain_ahead = 0;
                render_character(video_address(c, crtc_row_addr, raster_bits()));
            }
        } else {
            character_step();
        }
        if (z80_cycles >= 0) return;
    }
}

// A video update that the run ahead covers, through its event.
[[gnu::noinline]] void take_ahead_event(uint32_t flags, uint32_t count, uint32_t wanted) {
    const uint32_t left = video_plain_ahead - wanted;
    const RunDrawers *const drawers = ahead.drawers;
    const bool ends_line = ahead.ends_line;
    advance_plain(flags, count, wanted, ahead.event_at, left == 0 && ends_line);
    drawers->draw(count, wanted);
    keep_ahead(left, NO_EVENT, ends_line, drawers);
}

// Takes `wanted` characters of the run ahead, short of its event.
[[gnu::always_inline]] inline void take_ahead(uint32_t flags, uint32_t count, uint32_t wanted) {
    // advance_plain, with the HSYNC counted down by ahead.take instead.
    const uint32_t left = video_plain_ahead - wanted, next = (count + wanted) & 0xFF;
    video_plain_ahead = left;
    ahead.count = next;
    ahead.event_at -= wanted;   // NO_EVENT stays far beyond any run
    // Without a branch: where the run ends is not predictable.
    const uint32_t ends = static_cast<uint32_t>(left == 0) & static_cast<uint32_t>(ahead.ends_line);
    crtc_flags = flags | (CRTC_LINE_END & (0u - ends));
    crtc_char_count = next;
    z80_cycles += static_cast<int32_t>(4 * wanted);
    video_characters += wanted;
    // The wide set's common takes are called directly, inlined here.
    const RunDrawer take = ahead.take;
    if (take == take_mode1_in_place<16, decltype(mode1_wide_table), mode1_wide_table>)
        take_mode1_in_place<16, decltype(mode1_wide_table), mode1_wide_table>(count, wanted);
    else if (take == draw_border_run<16, put_border_wide>)
        draw_border_run<16, put_border_wide>(count, wanted);
    else if (take == draw_counting_hsync<draw_border_run<16, put_border_wide>>)
        draw_counting_hsync<draw_border_run<16, put_border_wide>>(count, wanted);
    else
        take(count, wanted);
}

// More characters are wanted than the run ahead holds: the rest of it, as
// plain_run would find it again, then the general loop from its end.
[[gnu::noinline]] void video_update_beyond_ahead(uint32_t flags, uint32_t count) {
    if (const uint32_t rest = video_plain_ahead; rest && count == ahead.count) {
        if (rest >= ahead.event_at) take_ahead_event(flags, count, rest);
        else take_ahead(flags, count, rest);
    }
    video_update_afresh();
}

}  // namespace

uint32_t video_plain_ahead;

// Nearly always the plain run kept from an earlier update covers every
// character wanted.
void video_update() {
    const int32_t cycles = z80_cycles;
    if (cycles > 0) return;
    const uint32_t wanted = characters_wanted(cycles);
    const uint32_t flags = crtc_flags, count = crtc_char_count;
    if (wanted > video_plain_ahead || count != ahead.count) return video_update_beyond_ahead(flags, count);
    if (wanted >= ahead.event_at) return take_ahead_event(flags, count, wanted);
    take_ahead(flags, count, wanted);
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
    video_plain_ahead = 0;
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
    video_plain_ahead = 0;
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
    video_characters = 0;
    render_pos = render_line = 0;
}
