// The end of instruction: EI's delay, HALT, interrupt acceptance in every
// mode, the overrun count-down and the Multiface breakpoint handshake.
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/multiface.h"
#include "tests/core/z80_fixture.h"

namespace {

class Interrupts : public Z80Test {
protected:
    // Reads the RAM arrays directly, so a ROM mapped over the stack does not hide the pushed word.
    // Both addresses are masked, which lets a word at SP = 0xFFFF take its high byte from 0x0000.
    static uint16_t top_of_stack() { return static_cast<uint16_t>(ram_at(z80_regs.sp & 0xFFFF) | ram_at((z80_regs.sp + 1) & 0xFFFF) << 8); }
    // Sets the flip-flops without executing EI, so a pending request can be taken after the very
    // next instruction.
    static void enable() { z80_regs.iff1 = z80_regs.iff2 = 4; }
};

TEST_F(Interrupts, AcceptedAfterTheInstructionFollowingEi) {
    z80_regs.im = 1;
    z80_int_request = 1;
    load(0x8000, {0xFB, 0x00, 0x00});   // EI; NOP
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(z80_regs.pc, 0x8001u);
    // EI leaves IFF1 clear at first; the enabling takes effect with the instruction after it.
    EXPECT_EQ(z80_regs.iff1, 0u);
    // The NOP's 4 T-states and the acceptance's 20 fall within one step, since the acceptance
    // belongs to the end of the NOP.
    EXPECT_EQ(step(), 4 + 20);
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    EXPECT_EQ(top_of_stack(), 0x8002);
    EXPECT_EQ(z80_regs.iff1, 0u);
    EXPECT_EQ(z80_regs.iff2, 0u);
    EXPECT_EQ(z80_int_request, 0);
}

// The second EI starts the delay afresh, so the NOP still runs and 0x8003 is pushed, not 0x8002.
TEST_F(Interrupts, ASecondEiHoldsAcceptanceOffOnceMore) {
    z80_int_request = 1;
    load(0x8000, {0xFB, 0xFB, 0x00});
    step();
    step();
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    step();
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    EXPECT_EQ(top_of_stack(), 0x8003);
}

// Also when interrupts were enabled already: the request raised during the
// EI waits for the instruction after it.
TEST_F(Interrupts, EiWhileEnabledDelaysAcceptance) {
    enable();
    // Raises the request during the EI's own end step, which a request set before the run would
    // not test.
    hooks::on_video = [] { z80_int_request = 1; };
    load(0x8000, {0xFB, 0x00});
    step();
    EXPECT_EQ(z80_regs.pc, 0x8001u);
    step();
    EXPECT_EQ(z80_regs.pc, 0x0038u);
}

// DI cancels the enabling that EI left pending, so the NOP, the first place where acceptance could
// happen, runs on to 0x8003.
TEST_F(Interrupts, DiRightAfterEiKeepsThemDisabled) {
    z80_int_request = 1;
    load(0x8000, {0xFB, 0xF3, 0x00, 0x00});
    step();
    step();
    step();
    EXPECT_EQ(z80_regs.pc, 0x8003u);
    EXPECT_EQ(z80_regs.iff1, 0u);
    EXPECT_EQ(z80_int_request, 1) << "the request is still pending";
}

TEST_F(Interrupts, HaltRepeatsUntilAnAcceptancePushesTheAddressAfterIt) {
    load(0x8000, {0x76});
    EXPECT_EQ(run_for(400), 400);
    EXPECT_EQ(z80_regs.pc, 0x8000u);
    EXPECT_EQ(z80_halted, 1);
    // Each of the 100 repeats is an opcode fetch of 4 T-states, and z80_regs.r holds R shifted
    // left by one bit.
    EXPECT_EQ(z80_regs.r, 2u * 100);
    enable();
    z80_int_request = 1;
    // HALT runs once more before the request is looked at, hence 4 + 20.
    EXPECT_EQ(step(), 4 + 20);
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    EXPECT_EQ(top_of_stack(), 0x8001);
    EXPECT_EQ(z80_halted, 0);
}

TEST_F(Interrupts, HaltAtTheTopOfMemoryResumesAtZero) {
    load(0xFFFF, {0x76});
    enable();
    z80_int_request = 1;
    step();
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    // The address after 0xFFFF is cut to 16 bits before it is pushed.
    EXPECT_EQ(top_of_stack(), 0x0000);
}

TEST_F(Interrupts, AcceptanceByMode) {
    map_rom(0);
    ram_at(0x4000) = 0x9A;
    struct Case {
        uint32_t im;
        uint32_t pc;
        int cost;
    } cases[] = {
        {0, 0x0038, 20},
        {1, 0x0038, 20},
        // Vector at 0x3FFF: its low byte through page 0 (the ROM), its high
        // byte through page 1.
        {2, static_cast<uint32_t>(0x9A << 8 | rom_byte(0x3FFF)), 28},
    };
    for (const Case &c : cases) {
        // Resets the registers alone: calling SetUp here would unmap the ROM and clear the
        // vector's high byte at 0x4000.
        z80_regs = Z80Regs{};
        z80_regs.sp = 0xF000;
        z80_regs.i = 0x3F;
        z80_regs.im = c.im;
        // R = 0xFF in shifted form. The NOP's fetch takes it to 0x80 and the acceptance to 0x81,
        // stored as 0x102.
        z80_regs.r = 0x1FE;
        enable();
        z80_int_request = 1;
        ga_line_count = 0x2C;
        hooks::video_calls = 0;
        load(0x8000, {0x00});
        EXPECT_EQ(step(), 4 + c.cost) << "mode " << c.im;
        EXPECT_EQ(z80_regs.pc, c.pc) << "mode " << c.im;
        EXPECT_EQ(top_of_stack(), 0x8001);
        EXPECT_EQ(ga_line_count, 0x0C) << "bit 5 of the line counter is cleared";
        EXPECT_EQ(z80_regs.r, 0x102u) << "the acceptance counts R once, keeping bit 7";
        EXPECT_EQ(hooks::video_calls, 2) << "the end step runs again after the acceptance";
    }
}

// Each instruction takes 4 off the timer whatever its length: 8 to 4 for the NOP, 4 to 0 for the
// 12 T-state LD. Reaching zero raises bit 4 of fdc_flags, and a timer at zero stays there.
TEST_F(Interrupts, OverrunTimerCountsInstructionsNotTStates) {
    fdc_overrun_timer = 8;
    load(0x8000, {0x00, 0x01, 0x00, 0x00});   // NOP; LD BC,nn
    run_for(4);
    EXPECT_EQ(fdc_overrun_timer, 4u);
    EXPECT_EQ(fdc_flags & 0x10, 0);
    run_for(4);
    EXPECT_EQ(fdc_overrun_timer, 0u);
    EXPECT_EQ(fdc_flags & 0x10, 0x10);
    run_for(4);
    EXPECT_EQ(fdc_overrun_timer, 0u);
}

TEST_F(Interrupts, OverrunTimerCountsTheAcceptanceButNotSingleSteps) {
    fdc_overrun_timer = 8;
    load(0x8000, {0x00, 0x00});
    step();
    EXPECT_EQ(fdc_overrun_timer, 8u);
    enable();
    z80_int_request = 1;
    // The NOP and the acceptance take 4 each, so the timer goes from 8 to 0 in one run. The stop
    // flag raised meanwhile does not hold the acceptance back.
    run_for(4);
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    EXPECT_EQ(fdc_overrun_timer, 0u);
    EXPECT_EQ(fdc_flags & 0x10, 0x10);
}

// A request out of range of the flag's 0/1 (a snapshot can put any byte
// there) is still a request.
TEST_F(Interrupts, AnyNonZeroRequestIsTaken) {
    enable();
    // The value 2 has bit 0 clear, so a test of that bit alone would miss it.
    z80_int_request = 2;
    load(0x8000, {0x00});
    step();
    EXPECT_EQ(z80_regs.pc, 0x0038u);
    EXPECT_EQ(z80_int_request, 0);
}

TEST_F(Interrupts, MultifaceTakesTheBreakpointAsItsHandshake) {
    multiface_enabled = 1;
    // These four states all end as 0x04, and the breakpoint is used up each time, so it has to be
    // set again for each state.
    for (uint8_t state : {0x0A, 0x08, 0x02, 0x00}) {
        multiface_state = state;
        load(0x8000, {0x00, 0x00});
        z80_breakpoint = 0x8000;
        // The stop is set by hand because the run must go through z80_execute with the breakpoint
        // in place, whereas step() would clear it.
        hooks::stop_at = hooks::ticks + 4;
        z80_execute();
        EXPECT_EQ(z80_regs.pc, 0x8001u) << "the run went on through the breakpoint";
        EXPECT_EQ(multiface_state, 0x04) << int(state);
        EXPECT_EQ(z80_breakpoint, Z80_NO_BREAKPOINT);
    }
}

}  // namespace
