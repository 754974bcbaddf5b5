// The run loop: fetch, table dispatch, end of instruction, interrupts.
#include "core/z80.h"
#include "core/z80_internal.h"
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/multiface.h"

namespace {

void load_working_registers() {
    z80_work.a = static_cast<uint8_t>(z80_regs.af);
    z80_work.f = static_cast<uint8_t>(z80_regs.af >> 8);
    z80_work.bc = static_cast<uint16_t>(z80_regs.bc);
    z80_work.de = static_cast<uint16_t>(z80_regs.de);
    z80_work.hl = static_cast<uint16_t>(z80_regs.hl);
    z80_work.pc = static_cast<uint16_t>(z80_regs.pc);
    z80_work.r = static_cast<uint8_t>(z80_regs.r);
}

void store_working_registers() {
    z80_regs.af = static_cast<uint32_t>(z80_work.a | z80_work.f << 8);
    z80_regs.bc = z80_work.bc;
    z80_regs.de = z80_work.de;
    z80_regs.hl = z80_work.hl;
    z80_regs.pc = z80_work.pc;
    z80_regs.r = (z80_regs.r & ~0xFFu) | z80_work.r;
}

// Maskable interrupt, taken with iff1 set and a request pending. The machine
// puts 0xFF on the bus, so mode 0 runs as RST 38h and mode 2 reads its vector
// at I*256 + 0xFF.
void z80_accept_interrupt() {
    count_r();
    z80_regs.iff1 = 0;
    z80_regs.iff2 = 0;
    z80_int_request = 0;
    ga_line_count &= static_cast<uint8_t>(~0x20);
    if (z80_halted) {
        z80_halted = 0;
        ++z80_work.pc;
    }
    if (z80_regs.im <= 1) {
        z80_cycles -= 20;
        push16(z80_work.pc);
        z80_work.pc = 0x0038;
    } else {
        z80_cycles -= 28;
        push16(z80_work.pc);
        z80_work.pc = mem_read16(static_cast<uint16_t>((z80_regs.i & 0xFF) << 8 | 0xFF));
    }
}

// The end step between two instructions: the single-step hook or the
// overrun count-down, video_update, the EI delay and interrupt acceptance.
// The loop keeps only video_update on its common path; the parts around it
// run here, when a merged test in the loop finds something to do.
void step_hook_or_overrun() {
    if (z80_single_step) {
        z80_breakpoint = z80_work.pc;
    } else if (fdc_overrun_timer != 0) {
        fdc_overrun_timer -= 4;
        if (fdc_overrun_timer == 0) fdc_flags |= 0x10;
    }
}

// After an acceptance the end step runs once more, so the hardware catches
// up with the acceptance's cost; that second pass never accepts again, as
// the flip-flops are then clear.
void ei_delay_and_interrupt() {
    for (;;) {
        if (z80_ei_delay != 0) {
            if (--z80_ei_delay != 0) return;
            z80_regs.iff1 = 4;
            z80_regs.iff2 = 4;
        }
        if (z80_int_request == 0 || z80_regs.iff1 == 0) return;
        z80_accept_interrupt();
        step_hook_or_overrun();
        video_update();
    }
}

// PC has reached the breakpoint. Returns true when the run ends there. With
// the Multiface fitted the breakpoint is its handshake instead: it is
// removed and the run goes on.
bool breakpoint_reached() {
    if (multiface_enabled != 1) {
        z80_single_step = 0;
        return true;
    }
    multiface_state = static_cast<uint8_t>((multiface_state & ~0x0A) | 0x04);
    z80_breakpoint = Z80_NO_BREAKPOINT;
    return false;
}

// Calls the opcode's routine from one of 2^BITS call sites, the one that
// `choice` (BITS wide) names. The host predicts each call site's target on
// its own, and one site that every instruction passes through is predicted
// badly: on the build machine the exerciser ran at less than half the speed
// from one site than from four chosen by the previous opcode, and each
// further bit of choice cost more in branches than it saved.
template <unsigned BITS, unsigned SITE>
[[gnu::always_inline]] inline void call_from_site(unsigned choice, Z80Op routine) {
    if constexpr (BITS == 0) {
        routine();
        // Differs from site to site, so the compiler cannot merge them.
        asm volatile("" ::"i"(SITE));
    } else if (choice & (1u << (BITS - 1))) {
        call_from_site<BITS - 1, SITE * 2 + 1>(choice, routine);
    } else {
        call_from_site<BITS - 1, SITE * 2>(choice, routine);
    }
}

}  // namespace

// Each pass is one instruction and its end step. The rare conditions share
// one test on each side of video_update, so that the common path branches
// only to choose the call site, into the routine, into the hook and back.
void z80_execute() {
    z80_stop = 0;
    load_working_registers();
    if (z80_work.pc != z80_breakpoint || !breakpoint_reached()) {
        unsigned previous = 0;
        for (;;) {
            uint8_t op = mem_read(z80_work.pc++);
            count_r();
            z80_cycles -= z80_op_cycles[op];
            // The site of the previous opcode's quarter of the opcode map.
            call_from_site<2, 0>(previous >> 6, z80_op_table[op]);
            previous = op;
            if (__builtin_expect((z80_prefix_redundant | z80_single_step | fdc_overrun_timer) != 0, 0)) {
                if (z80_prefix_redundant) {
                    // A DD or FD followed by another prefix: that prefix
                    // starts the instruction afresh, without an end step in
                    // between.
                    z80_prefix_redundant = 0;
                    video_update();
                    if (z80_stop) break;
                    continue;
                }
                step_hook_or_overrun();
            }
            video_update();
            if (__builtin_expect((z80_ei_delay | z80_int_request | z80_stop) != 0, 0)) {
                ei_delay_and_interrupt();
                if (z80_stop) break;
            }
            if (__builtin_expect(z80_work.pc == z80_breakpoint, 0) && breakpoint_reached()) break;
        }
    }
    store_working_registers();
}
