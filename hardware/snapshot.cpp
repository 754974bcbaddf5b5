#include "hardware/snapshot.h"

#include <cstring>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/ports.h"
#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "hardware/video.h"
#include "media/media.h"

namespace {

// The register file keeps a flip-flop as 0 or 4, F's P/V bit, which LD A,I
// and LD A,R copy into F: a file's 2 or 0xFF must not reach other flags.
uint32_t flip_flop(uint8_t b) { return b ? 4u : 0u; }

}  // namespace

void snapshot_apply_header() {
    video_plain_ahead = 0;   // the timing state is replaced below
    SnapshotHeader h;
    std::memcpy(&h, work_buffer, sizeof h);

    Z80Regs &r = z80_regs;
    r.af = uint32_t{h.a} | uint32_t{h.f} << 8;
    r.bc = get_le16(h.bc);
    r.de = get_le16(h.de);
    r.hl = get_le16(h.hl);
    r.ix = get_le16(h.ix);
    r.iy = get_le16(h.iy);
    r.sp = get_le16(h.sp);
    r.pc = get_le16(h.pc);
    r.af_alt = uint32_t{h.a_alt} | uint32_t{h.f_alt} << 8;
    r.bc_alt = get_le16(h.bc_alt);
    r.de_alt = get_le16(h.de_alt);
    r.hl_alt = get_le16(h.hl_alt);
    r.r = uint32_t{h.r} * 2;
    r.i = h.i;
    r.iff1 = flip_flop(h.iff1);
    r.iff2 = flip_flop(h.iff2);
    r.im = h.im;

    // The page map is left to the configuration writes below.
    ports_set_rom_select(h.rom_select);

    ga_select_pen(h.pen);
    // Stored at once and whole, not through the gate array's ink write: an
    // ink number above 31 gives an index beyond the CPC colours (still a byte
    // of the host palette). A change still waiting from before would land on
    // the pen just restored.
    for (unsigned p = 0; p < 17; ++p)
        ga_palette[p] = static_cast<uint8_t>(PALETTE_CPC_FIRST + h.inks[p]) * 0x01010101u;
    ga_ink_pending = 0;

    ga_set_rom_config(h.rom_config);
    ga_set_ram_config(h.ram_config);

    // Kept whole; the register paths only ever reach 0-17.
    crtc_select = h.crtc_select;
    for (unsigned n = 0; n < 18; ++n) crtc_write_table[n](h.crtc_regs[n]);

    ppi_port_a = h.ppi_a;
    ppi_port_b = h.ppi_b;
    if (h.ppi_b & 1) crtc_flags |= CRTC_VSYNC;
    ppi_port_c = h.ppi_c;
    psg_control = h.ppi_c;
    keyboard_row = h.ppi_c;
    ppi_control = h.ppi_control;

    psg_select = h.psg_select;
    std::memcpy(psg_regs, h.psg_regs, sizeof psg_regs);
    // In register order, so R13 restarts the envelope after its period.
    for (unsigned n = 0; n < 14; ++n) psg_recompute_register(n);

    // Last: the ROM configuration write above may clear the interrupt state.
    if (h.version >= 3) {
        crtc_flags = h.crtc_flags;
        crtc_char_count = h.crtc_char_count;
        crtc_raster_x8 = h.crtc_raster_x8;
        crtc_row_count = h.crtc_row_count;
        crtc_hsync_count = h.crtc_hsync_count;
        crtc_vsync_count = h.crtc_vsync_count;
        crtc_vadjust_count = h.crtc_vadjust_count;
        crtc_row_addr = get_le16(h.crtc_row_addr);
        frame_lines = get_le16(h.frame_lines);
        ga_line_count = h.ga_line_count;
        ga_vsync_int_delay = h.ga_vsync_int_delay;
        z80_int_request = h.z80_int_request ? 1 : 0;
    }
}

void snapshot_fill_header() {
    SnapshotHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.signature, SNAPSHOT_SIGNATURE, sizeof h.signature);
    h.version = SNAPSHOT_VERSION;

    const Z80Regs &r = z80_regs;
    h.a = static_cast<uint8_t>(r.af);
    h.f = static_cast<uint8_t>(r.af >> 8);
    put_le16(h.bc, r.bc);
    put_le16(h.de, r.de);
    put_le16(h.hl, r.hl);
    put_le16(h.ix, r.ix);
    put_le16(h.iy, r.iy);
    put_le16(h.sp, r.sp);
    put_le16(h.pc, r.pc);
    h.a_alt = static_cast<uint8_t>(r.af_alt);
    h.f_alt = static_cast<uint8_t>(r.af_alt >> 8);
    put_le16(h.bc_alt, r.bc_alt);
    put_le16(h.de_alt, r.de_alt);
    put_le16(h.hl_alt, r.hl_alt);
    h.r = static_cast<uint8_t>(r.r >> 1);
    h.i = static_cast<uint8_t>(r.i);
    h.iff1 = static_cast<uint8_t>(r.iff1 >> 2);
    h.iff2 = static_cast<uint8_t>(r.iff2 >> 2);
    h.im = static_cast<uint8_t>(r.im);

    h.pen = static_cast<uint8_t>(ga_pen_ptr - ga_palette);
    for (unsigned p = 0; p < 17; ++p) h.inks[p] = static_cast<uint8_t>(ga_palette[p] - PALETTE_CPC_FIRST);
    h.rom_config = ga_rom_config;
    h.ram_config = ga_ram_config;
    h.crtc_select = static_cast<uint8_t>(crtc_select);
    std::memcpy(h.crtc_regs, crtc_regs, sizeof h.crtc_regs);
    h.rom_select = upper_rom_select;

    // What the processor would read now: an input port shows its input.
    h.ppi_a = ppi_read_port_a();
    h.ppi_b = ppi_read_port_b();
    h.ppi_c = ppi_read_port_c();
    h.ppi_control = ppi_control;
    h.psg_select = psg_select;
    std::memcpy(h.psg_regs, psg_regs, sizeof h.psg_regs);

    bool upper_used = false;
    for (size_t n = 4 * CPC_BLOCK_SIZE; n < sizeof cpc_ram && !upper_used; ++n) upper_used = cpc_ram[n] != 0;
    put_le16(h.memory_kb, upper_used ? 128 : 64);
    h.model = static_cast<uint8_t>(cpc_model);

    h.crtc_flags = static_cast<uint8_t>(crtc_flags);
    h.crtc_char_count = static_cast<uint8_t>(crtc_char_count);
    h.crtc_raster_x8 = crtc_raster_x8;
    h.crtc_row_count = crtc_row_count;
    h.crtc_hsync_count = crtc_hsync_count;
    h.crtc_vsync_count = crtc_vsync_count;
    h.crtc_vadjust_count = crtc_vadjust_count;
    put_le16(h.crtc_row_addr, crtc_row_addr);
    put_le16(h.frame_lines, frame_lines);
    h.ga_line_count = ga_line_count;
    h.ga_vsync_int_delay = ga_vsync_int_delay;
    h.z80_int_request = z80_int_request;

    std::memcpy(work_buffer, &h, sizeof h);
}
