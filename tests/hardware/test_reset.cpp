#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/keyboard.h"
#include "hardware/multiface.h"
#include "hardware/ports.h"
#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/renderers.h"
#include "hardware/reset.h"
#include "hardware/settings.h"
#include "hardware/video.h"
#include "machine_state.h"

namespace {

using Reset = MachineState;

// Every device busy: a 6128 with its second 64 KB banked in, registers and
// flags set, a disc command under way, keys held, sound playing, an ink
// waiting and the Multiface paged in.
void dirty_everything(VideoHarness &m, std::vector<uint8_t> &slot7) {
    cpc_model = 2;
    std::memset(cpc_ram, 0x5C, sizeof cpc_ram);
    std::memset(multiface_memory, 0x6D, sizeof multiface_memory);
    z80_regs = Z80Regs{0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789A, 0x89AB,
                       0x9ABC, 0xABCD, 0xBCDE, 0xCDEF, 0x3F, 0x1FE, 2, 4, 4};
    z80_cycles = -12;
    z80_int_request = 1;
    z80_ei_delay = 1;
    z80_halted = 1;
    z80_breakpoint = 0x1234;
    z80_single_step = 1;

    m.program_standard_crtc();
    m.advance(3000);
    rom_slots[7] = slot7.data();
    m.out(0xDF00, 7);
    m.out(0x7F00, 0x03);
    m.out(0x7F00, 0x4C);   // pen 3 gets ink 0x0C...
    m.advance(1);
    m.out(0x7F00, 0x10);
    m.out(0x7F00, 0x55);   // ...and the border's ink is still waiting
    m.out(0x7F00, 0x80);   // mode 0, both ROMs on
    m.out(0x7F00, 0xC2);   // blocks 4-7

    keyboard_press(8, 5);
    keyboard_press(2, 5);
    m.out(0xF700, 0x82);   // PPI: A and C out, B in
    m.out(0xF400, 8);
    m.out(0xF600, 0xC0);   // select AY R8
    m.out(0xF600, 0x00);
    m.out(0xF400, 0x0F);
    m.out(0xF600, 0x80);   // write it
    m.out(0xF600, 0x45);   // keyboard row 5
    tone_a.count = 77;
    noise_seed = 0xCAFEF00D;

    fdc_motor = 1;
    fdc_weak_xor = 0x5A;
    fdc_phase = FDC_PHASE_EXECUTION;
    fdc_overrun_timer = 512;
    fdc_flags = FDC_FLAG_OVERRUN | FDC_FLAG_SEEK_END;
    fdc_cmd_index = 3;

    multiface_enabled = 1;
    m.out(0xFEE8, 0);
}

TEST_F(Reset, ColdStartStateAndWhatTheResetKeeps) {
    std::vector<uint8_t> slot7(CPC_BLOCK_SIZE, 0x77);
    dirty_everything(*this, slot7);
    const uint32_t palette3 = ga_palette[3], pending = ga_ink_value;
    ASSERT_EQ(read_page_map[0], multiface_memory);
    ASSERT_EQ(ga_ink_pending, 1);

    cpc_reset();

    // Memory: RAM and the Multiface RAM cleared, its ROM half kept.
    for (size_t i = 0; i < sizeof cpc_ram; ++i) ASSERT_EQ(cpc_ram[i], 0) << i;
    for (size_t i = 0; i < MULTIFACE_SIZE; ++i)
        ASSERT_EQ(multiface_memory[i], i < MULTIFACE_RAM ? 0x6D : 0) << i;

    // Processor: every register zero, interrupt mode 0, interrupts off;
    // the run control the debugger owns is kept.
    const Z80Regs zero{};
    EXPECT_EQ(std::memcmp(&z80_regs, &zero, sizeof zero), 0);
    EXPECT_EQ(z80_cycles, 0);
    EXPECT_EQ(z80_int_request, 0);
    EXPECT_EQ(z80_ei_delay, 0u);
    EXPECT_EQ(z80_halted, 0);
    EXPECT_EQ(z80_breakpoint, 0x1234u);
    EXPECT_EQ(z80_single_step, 1);

    for (unsigned row = 0; row < 16; ++row) EXPECT_EQ(keyboard_read_row(row), 0xFF) << row;

    // Banking: lower ROM, blocks 1-3 (the upper ROM off), writes to 0-3;
    // the Multiface paged out though still fitted.
    EXPECT_EQ(multiface_state, 0);
    EXPECT_EQ(read_page_map[0], system_rom);
    for (unsigned p = 1; p < 4; ++p) EXPECT_EQ(read_page_map[p], ram_block(p)) << p;
    for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(write_page_map[p], ram_block(p)) << p;
    EXPECT_EQ(ga_rom_config, 0x89);
    EXPECT_EQ(ga_ram_config, 0xC0);
    EXPECT_EQ(ga_pen_ptr, &ga_palette[0]);
    EXPECT_EQ(renderer_next, renderer_table[1]);
    // The ROM selected before comes back with the upper ROM.
    EXPECT_EQ(upper_rom_select, 7);
    out(0x7F00, 0x81);
    EXPECT_EQ(read_page_map[3], slot7.data());
    // The inks stay, and so does the one still waiting.
    EXPECT_EQ(ga_palette[3], palette3);
    EXPECT_EQ(ga_ink_pending, 1);
    EXPECT_EQ(ga_ink_value, pending);

    // Video: presets stored, counters and the interrupt counter cleared.
    EXPECT_EQ(crtc_select, 0u);
    EXPECT_EQ(crtc_regs[0], 0x3F);
    EXPECT_EQ(crtc_regs[12], 0x30);   // R12 is not preset
    EXPECT_EQ(crtc_regs[13], 0x00);
    EXPECT_EQ(crtc_flags, 0u);
    EXPECT_EQ(crtc_char_count, 0u);
    EXPECT_EQ(frame_lines, 0u);
    EXPECT_EQ(ga_line_count, 0);

    EXPECT_EQ(ppi_control, 0);
    EXPECT_EQ(ppi_port_a | ppi_port_b | ppi_port_c | keyboard_row, 0);

    // Disc controller: back in the command phase with no overrun pending;
    // motor and weak-sector value kept.
    EXPECT_EQ(fdc_phase, FDC_PHASE_COMMAND);
    EXPECT_EQ(fdc_overrun_timer, 0u);
    EXPECT_EQ(fdc_flags, 0);
    EXPECT_EQ(fdc_cmd_index, 0u);
    EXPECT_EQ(fdc_read_status(), 0x80);
    EXPECT_EQ(fdc_motor, 1);
    EXPECT_EQ(fdc_weak_xor, 0x5A);

    // Sound generator: registers cleared but R7, the bus idle; the tone
    // counters and the noise generator run on.
    for (unsigned r = 0; r < 16; ++r) EXPECT_EQ(psg_regs[r], r == 7 ? 0x3F : 0) << r;
    EXPECT_EQ(psg_select, 0);
    EXPECT_EQ(psg_control, 0);
    EXPECT_EQ(tone_a.amplitude, 0);
    EXPECT_EQ(tone_a.count, 77);
    EXPECT_EQ(noise_seed, 0xCAFEF00Du);

    EXPECT_EQ(cpc_model, 2);
}

// The first run after the reset starts the lower ROM at 0x0000 with the
// interrupts off, however the machine was left.
TEST_F(Reset, NextRunStartsTheLowerRomAtZero) {
    std::vector<uint8_t> slot7(CPC_BLOCK_SIZE, 0x77);
    dirty_everything(*this, slot7);
    multiface_enabled = 0;
    // ld a,i ; push af ; ld a,0x5A ; ld (0x8000),a ; halt
    const uint8_t program[] = {0xED, 0x57, 0xF5, 0x3E, 0x5A, 0x32, 0x00, 0x80, 0x76};
    std::memcpy(system_rom, program, sizeof program);
    z80_single_step = 0;
    z80_breakpoint = Z80_NO_BREAKPOINT;

    cpc_reset();
    z80_regs.sp = 0xC000;
    z80_int_request = 1;   // refused: interrupts are off
    z80_execute();

    EXPECT_EQ(cpc_ram[0x8000], 0x5A);
    EXPECT_EQ(z80_halted, 1);
    EXPECT_EQ(z80_regs.pc, 0x0008u);
    EXPECT_EQ(cpc_ram[0xBFFE] & 0x04, 0) << "LD A,I saw IFF2 set";
    EXPECT_EQ(z80_regs.im, 0u);
}

}  // namespace
