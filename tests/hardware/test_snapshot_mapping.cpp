#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/gate_array.h"
#include "hardware/ports.h"
#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/renderers.h"
#include "hardware/reset.h"
#include "hardware/settings.h"
#include "hardware/snapshot.h"
#include "hardware/video.h"
#include "machine_state.h"
#include "media/media.h"
#include "tests/media/sna_builder.h"

namespace {

class SnapshotMapping : public MachineState {
protected:
    // What the loader does around the mapping: reset, then the header in
    // the work buffer applied.
    static void apply(const SnapshotHeader &h) {
        cpc_reset();
        std::memcpy(work_buffer, &h, sizeof h);
        snapshot_apply_header();
    }
    static SnapshotHeader filled() {
        snapshot_fill_header();
        SnapshotHeader h;
        std::memcpy(&h, work_buffer, sizeof h);
        return h;
    }
    static const uint8_t *bytes(const SnapshotHeader &h) { return reinterpret_cast<const uint8_t *>(&h); }
};

constexpr size_t EXTENSION = offsetof(SnapshotHeader, crtc_flags);
constexpr size_t EXTENSION_END = offsetof(SnapshotHeader, unused_82);

// Every byte of the header comes back through the machine. Versions 1 and 2
// carry no timing: the extension then reads what the reset left.
TEST_F(SnapshotMapping, HeaderRoundTripsThroughTheMachine) {
    cpc_reset();
    const SnapshotHeader after_reset = filled();
    for (uint8_t version : {1, 2, 3}) {
        SCOPED_TRACE(int(version));
        SnapshotHeader h = SnaBuilder::running().header;
        h.version = version;
        apply(h);
        const SnapshotHeader once = filled();
        EXPECT_EQ(std::memcmp(once.signature, "MV - SNA", 8), 0);
        EXPECT_EQ(once.version, 3);
        for (size_t i = offsetof(SnapshotHeader, f); i < EXTENSION; ++i)
            EXPECT_EQ(bytes(once)[i], bytes(h)[i]) << "offset 0x" << std::hex << i;
        const SnapshotHeader &ext = version >= 3 ? h : after_reset;
        for (size_t i = EXTENSION; i < EXTENSION_END; ++i)
            EXPECT_EQ(bytes(once)[i], bytes(ext)[i]) << "offset 0x" << std::hex << i;
        for (size_t i = EXTENSION_END; i < sizeof h; ++i) EXPECT_EQ(bytes(once)[i], 0);

        apply(once);
        const SnapshotHeader twice = filled();
        EXPECT_EQ(std::memcmp(&once, &twice, sizeof once), 0);
    }
}

TEST_F(SnapshotMapping, RegisterAndInkConversions) {
    SnapshotHeader h = SnaBuilder().header;
    h.a = 0x12, h.f = 0xD7, h.a_alt = 0x9A, h.f_alt = 0x01;
    h.bc[0] = 0x01, h.bc[1] = 0x02;   // C, then B
    h.r = 0x85;
    h.inks[0] = 0x00, h.inks[1] = 0x1F, h.inks[2] = 0x40, h.inks[3] = 0xF5;
    h.pen = 20;
    struct {
        uint8_t iff1, iff2;
        uint32_t want1, want2;
    } const flip_flops[] = {{1, 0, 4, 0}, {0, 1, 0, 4}, {2, 0xFF, 4, 4}, {0x40, 0x80, 4, 4}};
    for (const auto &c : flip_flops) {
        h.iff1 = c.iff1, h.iff2 = c.iff2;
        ga_ink_pending = 1;   // an ink change left from before the load
        apply(h);
        EXPECT_EQ(z80_regs.iff1, c.want1) << int(c.iff1);
        EXPECT_EQ(z80_regs.iff2, c.want2) << int(c.iff2);
    }
    EXPECT_EQ(z80_regs.af, 0xD712u);
    EXPECT_EQ(z80_regs.af_alt, 0x019Au);
    EXPECT_EQ(z80_regs.bc, 0x0201u);
    EXPECT_EQ(z80_regs.r, 0x10Au);
    EXPECT_EQ(ga_palette[0], 0x10101010u);
    EXPECT_EQ(ga_palette[1], 0x2F2F2F2Fu);
    EXPECT_EQ(ga_palette[2], 0x50505050u);   // beyond the CPC colours, kept
    EXPECT_EQ(ga_palette[3], 0x05050505u);   // wraps within the host palette's byte
    EXPECT_EQ(ga_pen_ptr, &ga_palette[16]);
    EXPECT_EQ(ga_ink_pending, 0);
    EXPECT_EQ(filled().inks[3], 0xF5);
}

TEST_F(SnapshotMapping, BankingFollowsTheConfigurationBytes) {
    std::vector<uint8_t> slot5(CPC_BLOCK_SIZE, 0x55);
    rom_slots[5] = slot5.data();
    struct {
        uint8_t rom_config, ram_config, rom_select;
        const uint8_t *page0, *page3;
        unsigned first_written;   // block written at page 0
    } const cases[] = {
        {0x8D, 0xC0, 7, ram_block(0), ram_block(3), 0},   // both ROMs off
        {0x81, 0xC0, 7, system_rom, basic_rom, 0},        // slot 7 empty: BASIC
        {0x81, 0xC0, 5, system_rom, slot5.data(), 0},
        {0x89, 0xC0, 5, system_rom, ram_block(3), 0},     // selected, but off
        {0x8C, 0xC2, 0, ram_block(4), ram_block(7), 4},   // the 6128's second 64 KB
    };
    for (const auto &c : cases) {
        SnapshotHeader h = SnaBuilder().header;
        h.rom_config = c.rom_config, h.ram_config = c.ram_config, h.rom_select = c.rom_select;
        apply(h);
        EXPECT_EQ(read_page_map[0], c.page0) << std::hex << int(c.rom_config);
        EXPECT_EQ(read_page_map[3], c.page3) << std::hex << int(c.rom_config);
        EXPECT_EQ(write_page_map[0], ram_block(c.first_written));
        EXPECT_EQ(upper_rom_select, c.rom_select);
    }
    rom_slots[5] = nullptr;
}

// The devices are written through their own routines, so what they derive
// follows; the envelope restarts last, with its period already in place.
TEST_F(SnapshotMapping, DerivedStateFollowsTheRegisters) {
    SnapshotHeader h = SnaBuilder().header;
    h.rom_config = 0x8E;      // mode 2
    h.crtc_regs[3] = 0x8E;
    h.crtc_regs[9] = 7;
    h.crtc_regs[12] = 0x2C, h.crtc_regs[13] = 0x10;
    h.crtc_select = 0xF3;     // kept whole, reaches no register
    h.psg_regs[0] = 100;
    h.psg_regs[7] = 0x3F;
    h.psg_regs[8] = 0x10;
    h.psg_regs[11] = 0x10;
    h.psg_regs[13] = 0x0D;
    h.psg_select = 0xF0;
    apply(h);

    EXPECT_EQ(renderer_next, renderer_table[2]);
    EXPECT_EQ(crtc_hsync_width, 14);
    EXPECT_EQ(crtc_vsync_width, 8);
    EXPECT_EQ(crtc_max_raster_x8, 56);
    EXPECT_EQ(crtc_start_addr, 0x9820u);   // MA12-13 = 2 at bits 14-15, MA0-11 0xC10 doubled
    EXPECT_EQ(crtc_select, 0xF3u);
    EXPECT_EQ(in(0xBF00), 0xFF);
    out(0xBD00, 0x99);
    for (unsigned r = 0; r < 18; ++r) EXPECT_NE(crtc_regs[r], 0x99) << r;

    EXPECT_EQ(tone_a.half_period, 17u);
    EXPECT_EQ(tone_a.frac, 0xA0);
    EXPECT_EQ(tone_a.amplitude, 0xFF);   // envelope
    EXPECT_EQ(psg_mixer, 0x3Fu);
    EXPECT_EQ(env_shape, 0x0D);
    EXPECT_EQ(env_period, 5u);
    EXPECT_EQ(env_count, 5);
    EXPECT_EQ(env_hold, 0);
    EXPECT_EQ(psg_select, 0xF0);
}

// Only version 3 brings the video timing and the interrupt state back;
// port B's VSYNC bit counts for every version, unless version 3's flags
// byte overrides it.
TEST_F(SnapshotMapping, TimingComesBackOnlyFromVersionThree) {
    SnapshotHeader h = SnaBuilder::running().header;
    h.ppi_b = 0x1F;
    h.crtc_flags = 0x0C;
    for (uint8_t version : {2, 3, 0xFF}) {
        SCOPED_TRACE(int(version));
        h.version = version;
        apply(h);
        const bool v3 = version >= 3;
        EXPECT_EQ(crtc_flags, v3 ? 0x0Cu : CRTC_VSYNC);
        EXPECT_EQ(crtc_char_count, v3 ? 17u : 0u);
        EXPECT_EQ(crtc_raster_x8, v3 ? 24 : 0);
        EXPECT_EQ(crtc_row_count, v3 ? 5 : 0);
        EXPECT_EQ(crtc_hsync_count, v3 ? 3 : 0);
        EXPECT_EQ(crtc_vsync_count, v3 ? 2 : 0);
        EXPECT_EQ(crtc_vadjust_count, v3 ? 1 : 0);
        EXPECT_EQ(crtc_row_addr, v3 ? 0x6190u : 0u);
        EXPECT_EQ(frame_lines, v3 ? 0x123u : 0u);
        EXPECT_EQ(ga_line_count, v3 ? 40 : 0);
        EXPECT_EQ(ga_vsync_int_delay, v3 ? 1 : 0);
        EXPECT_EQ(z80_int_request, v3 ? 1 : 0);
    }
    // The mode byte's interrupt reset comes before the restored request.
    h.version = 3;
    h.rom_config = 0x9D;
    h.z80_int_request = 7;
    apply(h);
    EXPECT_EQ(z80_int_request, 1);
    EXPECT_EQ(ga_line_count, 40);
}

// A version 2 snapshot taken during VSYNC restores the flag with nothing
// to count it down: it must end at the next line end, and the frames that
// follow are the standard 312 lines.
TEST_F(SnapshotMapping, VsyncFromPortBNeverFreezesTheFrame) {
    SnapshotHeader h = SnaBuilder::running().header;
    h.version = 2;
    h.ppi_b = 0x1F;
    apply(h);
    ASSERT_TRUE(crtc_flags & CRTC_VSYNC);
    advance(64);
    EXPECT_FALSE(crtc_flags & CRTC_VSYNC);
    run_frame();
    for (int n = 0; n < 3; ++n) EXPECT_EQ(run_frame(), 312u * 64) << n;
}

// Every byte at its most hostile: the frames still end and nothing is
// touched outside the machine's tables (the sanitizers watch).
TEST_F(SnapshotMapping, HostileHeaderStaysInBounds) {
    for (uint8_t fill : {0x00, 0x7F, 0x80, 0xFF}) {
        SCOPED_TRACE(int(fill));
        SnapshotHeader h;
        std::memset(&h, fill, sizeof h);
        std::memcpy(h.signature, SNAPSHOT_SIGNATURE, 8);
        apply(h);
        EXPECT_LE(ga_pen_ptr - ga_palette, 16);
        for (int n = 0; n < 3; ++n) EXPECT_LE(run_frame(), FRAME_WATCHDOG_LINES * 256);
        for (uint32_t port : {0xBF00u, 0xF400u, 0xF500u, 0xF600u, 0xFB7Eu, 0xFB7Fu}) in(port);
        out(0xBD00, fill);
        out(0xF400, fill);
        out(0xF600, 0x80);
        snapshot_fill_header();
    }
}

// What a read of each port would give: an input port shows its input.
TEST_F(SnapshotMapping, FillReadsThePortsAndSizesTheMemory) {
    SnapshotHeader h = SnaBuilder::running().header;
    h.ppi_control = 0x82;   // port B an input, as the firmware sets it
    apply(h);
    EXPECT_EQ(filled().ppi_b, 0x1E);
    crtc_flags |= CRTC_VSYNC;
    EXPECT_EQ(filled().ppi_b, 0x1F);

    for (int32_t model : {0, 2}) {
        cpc_model = model;
        std::memset(cpc_ram, 0x11, 4 * CPC_BLOCK_SIZE);
        std::memset(ram_block(4), 0, 4 * CPC_BLOCK_SIZE);
        SnapshotHeader f = filled();
        EXPECT_EQ(f.memory_kb[0] | f.memory_kb[1] << 8, 64);
        EXPECT_EQ(f.model, model);
        ram_block(5)[0x2345] = 1;
        f = filled();
        EXPECT_EQ(f.memory_kb[0] | f.memory_kb[1] << 8, 128) << model;
    }
}

}  // namespace
