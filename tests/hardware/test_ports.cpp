#include <gtest/gtest.h>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/ports.h"
#include "hardware/ppi.h"
#include "hardware/video.h"
#include "video_harness.h"

namespace {

using Ports = VideoHarness;

// Which of the bit-decoded devices an OUT reached, seen from their state.
struct Reached {
    bool gate_array, crtc_select, rom_select, ppi;
};

TEST_F(Ports, OutReachesEveryDeviceWhoseBitMatches) {
    struct Case { uint32_t port; uint8_t value; Reached expect; };
    // Each value selects pen 3 if it reaches the gate array (function 0),
    // register value & 0x1F at the CRTC and ROM `value` at the ROM select.
    const Case cases[] = {
        {0x0000, 0x03, {false, true, true, true}},    // CRTC select, ROM select, PPI port A
        {0x5F00, 0x03, {true, false, true, false}},   // gate array, ROM select
        {0x7F00, 0x03, {true, false, false, false}},
        {0x7FFF, 0x03, {true, false, false, false}},
        {0xBC00, 0x03, {false, true, false, false}},
        {0xBD00, 0x03, {false, false, false, false}}, // a register write, not a select
        {0xDF00, 0x03, {false, false, true, false}},
        {0x9F00, 0x03, {false, false, true, false}},  // CRTC with bits 1-0 = 3 (nothing), ROM select
        {0x1C00, 0x03, {false, true, true, false}},
        {0x4000, 0x03, {true, false, true, true}},    // gate array, ROM select, PPI port A
        {0xF400, 0x03, {false, false, false, true}},
        {0xF500, 0x03, {false, false, false, false}}, // PPI port B
        {0xFA7E, 0x03, {false, false, false, false}},
        {0xFB7F, 0x03, {false, false, false, false}},
    };
    for (const Case &c : cases) {
        SetUp();
        crtc_select = 9;
        upper_rom_select = 0x77;
        ppi_port_a = 0x77;
        out(c.port, c.value);
        SCOPED_TRACE(testing::Message() << std::hex << "port " << c.port);
        EXPECT_EQ(ga_pen_ptr == &ga_palette[3], c.expect.gate_array);
        EXPECT_EQ(crtc_select == 3, c.expect.crtc_select);
        EXPECT_EQ(upper_rom_select == 3, c.expect.rom_select);
        EXPECT_EQ(ppi_port_a == 3, c.expect.ppi);
    }
}

TEST_F(Ports, DiscControllerAnswersOnlyAtItsExactPorts) {
    struct Case { uint32_t port; bool motor; };
    const Case motors[] = {{0xFA7E, true}, {0xFA7F, true}, {0xFAFE, true}, {0xFAFF, true},
                           {0xFA00, false}, {0xFA7C, false}, {0xFB7E, false}, {0xFB7F, false}, {0xF87E, false}};
    for (const Case &c : motors) {
        fdc_motor = 0;
        out(c.port, 0x01);
        EXPECT_EQ(fdc_motor, c.motor ? 1 : 0) << std::hex << c.port;
    }
    // Sense Interrupt Status is a one-byte command: written at the data
    // register it moves the controller to its result phase.
    for (uint32_t port : {0xFB7Eu, 0xFB00u, 0xFA7Fu, 0xFF7Fu}) {
        fdc_reset();
        out(port, 0x08);
        EXPECT_EQ(fdc_phase, FDC_PHASE_COMMAND) << std::hex << port;
    }
    fdc_reset();
    out(0xFB7F, 0x08);
    EXPECT_EQ(fdc_phase, FDC_PHASE_RESULT);
    EXPECT_EQ(in(0xFB7E) & 0xC0, 0xC0);  // the result waits to be read
    fdc_reset();
}

TEST_F(Ports, GateArrayFunctionComesFromTheTopBits) {
    out(0x7F00, 0x8D);  // mode 1, both ROMs off: only function 2
    EXPECT_EQ(ga_rom_config, 0x8D);
    EXPECT_EQ(ga_ram_config, 0xC0);
    EXPECT_EQ(ga_ink_pending, 0);
    EXPECT_EQ(ga_pen_ptr, &ga_palette[0]);
    out(0x7F00, 0xC4);
    EXPECT_EQ(ga_ram_config, 0xC4);
    out(0x7F00, 0x05);
    EXPECT_EQ(ga_pen_ptr, &ga_palette[5]);
    out(0x7F00, 0x4B);
    EXPECT_EQ(ga_ink_pending, 1);
    EXPECT_EQ(ga_ink_value, 0x1B1B1B1Bu);
}

TEST_F(Ports, CrtcWritesGoToTheSelectedRegisterOnly) {
    out(0xBC00, 0x2C);  // 0x2C & 0x1F = 12
    EXPECT_EQ(crtc_select, 12u);
    out(0xBD00, 0x30);
    EXPECT_EQ(crtc_regs[12], 0x30);
    EXPECT_EQ(crtc_start_addr, 0xC000u);
    out(0xBE00, 0x99);
    out(0xBF00, 0x99);
    EXPECT_EQ(crtc_regs[12], 0x30);
}

TEST_F(Ports, InTakesTheFirstDeviceThatAnswers) {
    crtc(12, 0x2A);
    out(0xBC00, 12);
    struct Case { uint32_t port; uint8_t a; uint8_t expect; };
    const Case cases[] = {
        {0xBF00, 0x00, 0x2A},   // CRTC register read
        {0xBE00, 0x00, 0xFF},   // no status register
        {0xBC00, 0x00, 0xFF},
        {0x0000, 0x00, 0xFF},   // CRTC decode wins over the PPI; bits 1-0 = 0
        {0x0300, 0x00, 0x2A},   // CRTC read at any port with bit 6 clear and bits 1-0 = 3
        {0x7F00, 0x00, 0xFF},   // the gate array cannot be read
        {0xDF00, 0x00, 0xFF},
        {0xF700, 0x00, 0xFF},   // PPI control register
        {0xFB00, 0x00, 0xFF},
        {0xFA7E, 0x00, 0xFF},
        {0xFB7F, 0x5C, 0x5C},   // the idle controller drives nothing: A comes back
        {0xFF00, 0x00, 0xFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(in(c.port, c.a), c.expect) << std::hex << c.port;
    EXPECT_EQ(in(0xFB7E), fdc_read_status());
    EXPECT_EQ(in(0xF400), ppi_read_port_a());
    EXPECT_EQ(in(0xF500), ppi_read_port_b());
    EXPECT_EQ(in(0xF600), ppi_read_port_c());
}

TEST_F(Ports, VsyncReachesPpiPortB) {
    start_steady();
    out(0xF700, 0x82);  // port B an input
    uint32_t high = 0, low = 0;
    while (!z80_stop) {
        advance(1);
        uint8_t b = in(0xF500);
        bool vsync = crtc_flags & CRTC_VSYNC;
        ASSERT_EQ(b, vsync ? 0x1F : 0x1E);
        (vsync ? high : low)++;
    }
    EXPECT_EQ(high, 8u * 64);
    EXPECT_EQ(low, 304u * 64);
}

TEST_F(Ports, RomSelectOfAnEmptySlotMapsBasic) {
    static uint8_t rom7[CPC_BLOCK_SIZE];
    rom7[0] = 0xA7;
    basic_rom[0] = 0xB0;
    rom_slots[7] = rom7;
    out(0x7F00, 0x81);  // upper ROM on
    out(0xDF00, 7);
    EXPECT_EQ(upper_rom_ptr, rom7);
    EXPECT_EQ(z80_peek(0xC000), 0xA7);
    out(0xDF00, 5);
    EXPECT_EQ(upper_rom_select, 5);
    EXPECT_EQ(upper_rom_ptr, basic_rom);
    EXPECT_EQ(z80_peek(0xC000), 0xB0);
    out(0xDF00, 0x87);  // the whole byte indexes the slots
    EXPECT_EQ(upper_rom_ptr, basic_rom);
}

TEST_F(Ports, RomSelectWhileUpperRomIsOffKeepsRamVisible) {
    static uint8_t rom7[CPC_BLOCK_SIZE];
    rom7[0] = 0xA7;
    rom_slots[7] = rom7;
    out(0x7F00, 0x89);  // upper ROM off
    cpc_ram[3 * CPC_BLOCK_SIZE] = 0x33;
    out(0xDF00, 7);
    EXPECT_EQ(upper_rom_select, 7);
    EXPECT_EQ(upper_rom_ptr, rom7);
    EXPECT_EQ(z80_peek(0xC000), 0x33);
    z80_write_byte(0xC001, 0x44);
    EXPECT_EQ(cpc_ram[3 * CPC_BLOCK_SIZE + 1], 0x44);
    out(0x7F00, 0x81);
    EXPECT_EQ(z80_peek(0xC000), 0xA7);
    EXPECT_EQ(rom7[1], 0);
}

}  // namespace
