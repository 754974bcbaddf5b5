// The run loop: costs charged at dispatch and inside routines, breakpoints
// and single steps, the stop flag, and the prefix chains.
#include <set>

#include "core/z80_tables.h"
#include "tests/core/z80_fixture.h"

namespace {

using Dispatch = Z80Test;

// Any byte in memory can be fetched as a code, so all 256 indexes of each page need a routine, the
// undefined codes included.
TEST(Tables, EveryEntryHoldsARoutine) {
    for (int i = 0; i < 256; ++i) {
        EXPECT_NE(z80_op_table[i], nullptr) << i;
        EXPECT_NE(z80_cb_table[i], nullptr) << i;
        EXPECT_NE(z80_dd_table[i], nullptr) << i;
        EXPECT_NE(z80_fd_table[i], nullptr) << i;
        EXPECT_NE(z80_ed_table[i], nullptr) << i;
        EXPECT_NE(z80_xcb_table[i], nullptr) << i;
    }
}

// T-states are handed out in groups of four, so an entry that is not a multiple of 4 would put the
// processor between two characters.
TEST(Tables, CostsAreWholeCharacters) {
    for (const uint8_t *t : {z80_op_cycles, z80_cb_cycles, z80_idx_cycles, z80_ed_cycles, z80_xcb_cycles})
        for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i] % 4, 0) << i;
}

// The two tables are separate transcriptions: they must differ exactly in
// the indexed memory forms, which read a displacement.
TEST(Tables, IndexCostsDifferOnlyInTheDisplacedForms) {
    // The 25 codes that address memory through HL on the main page. 0x76 is absent because it is
    // HALT, and the prefix leaves its cost alone.
    std::set<int> displaced = {0x34, 0x35, 0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x70, 0x71, 0x72,
                               0x73, 0x74, 0x75, 0x77, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE};
    for (int i = 0; i < 256; ++i) {
        if (!displaced.count(i)) {
            EXPECT_EQ(z80_idx_cycles[i], z80_op_cycles[i]) << i;
        } else {
            // The displacement adds 8 in both groups: 12 becomes 20 for 0x34 to 0x36, and 8
            // becomes 16 for the rest. The DD or FD itself is charged apart, so INC (IX+d) comes
            // to 4 + 20 = 24.
            EXPECT_EQ(z80_idx_cycles[i], i <= 0x36 ? 20 : 16) << i;
            EXPECT_EQ(z80_op_cycles[i], i <= 0x36 ? 12 : 8) << i;
        }
    }
}

TEST(Tables, BitPageCostsFollowTheOperand) {
    for (int i = 0; i < 256; ++i) {
        // BIT on memory costs less than the other memory forms because it has no write. On the
        // indexed page the operand field makes no difference to the cost, as each code there works
        // on memory.
        bool memory = (i & 7) == 6, bit = (i & 0xC0) == 0x40;
        EXPECT_EQ(z80_cb_cycles[i], !memory ? 4 : bit ? 8 : 12) << i;
        EXPECT_EQ(z80_xcb_cycles[i], bit ? 16 : 20) << i;
        int row = i >> 4;
        // Rows 4 to 7, A and B hold the ED instructions. The other rows are undefined and cost 4,
        // which with the ED prefix makes the 8 T-states of a two-byte no-operation.
        if (!(row >= 4 && row <= 7) && row != 0xA && row != 0xB) {
            EXPECT_EQ(z80_ed_cycles[i], 4) << i;
        }
    }
}

// The index pages take the main page's routine wherever the prefix changes
// nothing, and hold their own at the same 86 places.
TEST(Tables, IndexPagesShareTheMainRoutinesElsewhere) {
    int own = 0;
    for (int i = 0; i < 256; ++i) {
        // Sharing is checked by comparing routine pointers, so a copy of a main page routine with
        // the same behaviour would still count as the index page's own.
        bool dd_own = z80_dd_table[i] != z80_op_table[i];
        EXPECT_EQ(dd_own, z80_fd_table[i] != z80_op_table[i]) << i;
        if (dd_own) {
            ++own;
            EXPECT_NE(z80_dd_table[i], z80_fd_table[i]) << i;
        }
    }
    EXPECT_EQ(own, 86);   // 85 routines of their own and the indexed bit page
    EXPECT_EQ(z80_dd_table[0xEB], z80_op_table[0xEB]);
    // ED after DD reaches the ordinary ED routine, so the index prefix has no effect on that page.
    EXPECT_EQ(z80_dd_table[0xED], z80_prefix_ed);
    EXPECT_EQ(z80_dd_table[0xCB], z80_prefix_ddcb);
    EXPECT_EQ(z80_fd_table[0xCB], z80_prefix_fdcb);
}

struct CostCase {
    const char *what;
    // A list only refers to its bytes, which live as long as the table that was built from the
    // braces; a case must not be copied out to outlive it.
    std::initializer_list<uint8_t> code;
    uint8_t f;   // flags before
    uint8_t b;   // B before
    int cost;
};

TEST_F(Dispatch, CostsIncludeTakenBranchesAndPortTails) {
    // Each cost is the total for the whole instruction, prefixes included. Taken branches add to
    // the table value: JR NZ goes from 8 to 12 and CALL Z from 12 to 20. DJNZ with B = 0 is taken,
    // since B wraps to 0xFF, while B = 1 reaches 0 and falls through.
    const CostCase cases[] = {
        {"NOP", {0x00}, 0, 0, 4},
        {"LD BC,nn", {0x01, 0, 0}, 0, 0, 12},
        {"CALL nn", {0xCD, 0, 0x90}, 0, 0, 20},
        {"JR NZ untaken", {0x20, 0x10}, 0x40, 0, 8},
        {"JR NZ taken", {0x20, 0x10}, 0x00, 0, 12},
        {"JR", {0x18, 0x10}, 0, 0, 12},
        {"DJNZ falls through", {0x10, 0x10}, 0, 1, 12},
        {"DJNZ taken", {0x10, 0x10}, 0, 0, 16},
        {"CALL Z untaken", {0xCC, 0, 0x90}, 0x00, 0, 12},
        {"CALL Z taken", {0xCC, 0, 0x90}, 0x40, 0, 20},
        {"RET C untaken", {0xD8}, 0x00, 0, 8},
        {"RET C taken", {0xD8}, 0x01, 0, 16},
        {"RET", {0xC9}, 0, 0, 12},
        {"JP PE untaken", {0xEA, 0, 0x90}, 0x00, 0, 12},
        {"JP PE taken", {0xEA, 0, 0x90}, 0x04, 0, 12},
        {"RST 38", {0xFF}, 0, 0, 16},
        {"PUSH BC", {0xC5}, 0, 0, 16},
        {"POP BC", {0xC1}, 0, 0, 12},
        {"EX (SP),HL", {0xE3}, 0, 0, 24},
        {"LD HL,(nn)", {0x2A, 0, 0x90}, 0, 0, 20},
        {"LD (HL),n", {0x36, 0}, 0, 0, 12},
        {"INC (HL)", {0x34}, 0, 0, 12},
        {"OUT (n),A", {0xD3, 0}, 0, 0, 12},
        {"IN A,(n)", {0xDB, 0}, 0, 0, 12},
        {"HALT", {0x76}, 0, 0, 4},
        {"CB 00 RLC B", {0xCB, 0x00}, 0, 0, 8},
        {"CB 06 RLC (HL)", {0xCB, 0x06}, 0, 0, 16},
        {"CB 46 BIT 0,(HL)", {0xCB, 0x46}, 0, 0, 12},
        {"CB 86 RES 0,(HL)", {0xCB, 0x86}, 0, 0, 16},
        {"CB FE SET 7,(HL)", {0xCB, 0xFE}, 0, 0, 16},
        {"CB FF SET 7,A", {0xCB, 0xFF}, 0, 0, 8},
        {"DD 21 LD IX,nn", {0xDD, 0x21, 0, 0}, 0, 0, 16},
        {"FD DD 21 LD IX,nn", {0xFD, 0xDD, 0x21, 0, 0}, 0, 0, 20},
        {"DD 00", {0xDD, 0x00}, 0, 0, 8},
        {"DD 34 INC (IX+d)", {0xDD, 0x34, 0}, 0, 0, 24},
        {"DD 46 LD B,(IX+d)", {0xDD, 0x46, 0}, 0, 0, 20},
        {"DD E3 EX (SP),IX", {0xDD, 0xE3}, 0, 0, 28},
        {"DD 20 JR NZ taken", {0xDD, 0x20, 0x10}, 0, 0, 16},
        {"DD CB d 06", {0xDD, 0xCB, 0, 0x06}, 0, 0, 28},
        {"DD CB d 46", {0xDD, 0xCB, 0, 0x46}, 0, 0, 24},
        {"FD CB d FE", {0xFD, 0xCB, 0, 0xFE}, 0, 0, 28},
        {"ED 44 NEG", {0xED, 0x44}, 0, 0, 8},
        {"DD ED 44 NEG", {0xDD, 0xED, 0x44}, 0, 0, 12},
        {"ED 40 IN B,(C)", {0xED, 0x40}, 0, 0, 16},
        {"ED 71 OUT (C),0", {0xED, 0x71}, 0, 0, 16},
        {"ED 42 SBC HL,BC", {0xED, 0x42}, 0, 0, 16},
        {"ED 43 LD (nn),BC", {0xED, 0x43, 0, 0x90}, 0, 0, 24},
        {"ED 63 LD (nn),HL", {0xED, 0x63, 0, 0x90}, 0, 0, 20},
        {"ED 6B LD HL,(nn)", {0xED, 0x6B, 0, 0x90}, 0, 0, 20},
        {"ED 45 RETN", {0xED, 0x45}, 0, 0, 16},
        {"ED 56 IM 1", {0xED, 0x56}, 0, 0, 8},
        {"ED 57 LD A,I", {0xED, 0x57}, 0, 0, 12},
        {"ED 67 RRD", {0xED, 0x67}, 0, 0, 20},
        {"ED 77", {0xED, 0x77}, 0, 0, 8},
        {"ED 00", {0xED, 0x00}, 0, 0, 8},
        {"ED FF", {0xED, 0xFF}, 0, 0, 8},
        {"ED DD", {0xED, 0xDD}, 0, 0, 8},
        {"ED A0 LDI", {0xED, 0xA0}, 0, 0, 20},
        {"ED A2 INI", {0xED, 0xA2}, 0, 0, 20},
        {"ED A3 OUTI", {0xED, 0xA3}, 0, 0, 20},
    };
    for (const CostCase &c : cases) {
        SetUp();
        z80_regs.bc = static_cast<uint32_t>(c.b) << 8;
        z80_regs.hl = 0x9000;
        set_af(0, c.f);
        load(0x8000, c.code);
        EXPECT_EQ(step(), c.cost) << c.what;
    }
}

// The port access of an I/O instruction falls after its first 4 T-states,
// with the hardware caught up to that point.
TEST_F(Dispatch, PortAccessFallsAfterTheFirstCharacter) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        uint32_t port;
        // T-states from the start of the instruction to the access. The single block transfers
        // make theirs late, 16 into their 20, while the plain forms make it at 4.
        int at;
    } cases[] = {
        {"OUT (n),A", {0xD3, 0x7F}, 0x7F7F, 4},
        {"IN A,(n)", {0xDB, 0x10}, 0x7F10, 4},
        {"OUT (C),C", {0xED, 0x49}, 0x7FCC, 4},
        {"IN B,(C)", {0xED, 0x40}, 0x7FCC, 4},
        {"OUTI", {0xED, 0xA3}, 0x7ECC, 16},
        {"INI", {0xED, 0xA2}, 0x7FCC, 16},
    };
    for (const Case &c : cases) {
        SetUp();
        set_af(0x7F, 0);
        z80_regs.bc = 0x7FCC;
        z80_regs.hl = 0x9000;
        load(0x8000, c.code);
        z80_cycles = 0;
        // The hook records absolute time, so the start is subtracted to get the offset within the
        // instruction.
        int64_t start = elapsed();
        step();
        ASSERT_EQ(hooks::ports.size(), 1u) << c.what;
        EXPECT_EQ(hooks::ports[0].port, c.port) << c.what;
        EXPECT_EQ(hooks::ports[0].at - start, c.at) << c.what;
        EXPECT_GE(hooks::ports[0].balance, 0) << c.what << ": the hardware had not caught up";
    }
}

// The breakpoint is tested before the first fetch, and it wins over a single step: no register, R
// or time may change. The step request is used up all the same, while the breakpoint stays set.
TEST_F(Dispatch, ARunStartedAtTheBreakpointExecutesNothing) {
    load(0x8000, {0x3E, 0x12});
    z80_regs.bc = 0x1234;
    z80_single_step = 1;
    z80_breakpoint = 0x8000;
    z80_execute();
    EXPECT_EQ(z80_regs.pc, 0x8000u);
    EXPECT_EQ(a(), 0);
    EXPECT_EQ(z80_regs.bc, 0x1234u);
    EXPECT_EQ(z80_regs.r, 0u);
    EXPECT_EQ(elapsed(), 0);
    EXPECT_EQ(z80_single_step, 0);
    EXPECT_EQ(z80_breakpoint, 0x8000u);
}

// The budget pays for 0x20000 NOPs, so PC meets each of the 0x10000 addresses two times; a resting
// value equal to some address would cut the run short.
TEST_F(Dispatch, TheNoBreakpointValueNeverStopsARun) {
    // A NOP sled through every address, twice round.
    EXPECT_EQ(run_for(4 * 0x20000), 4 * 0x20000);
    EXPECT_EQ(z80_regs.pc, 0x0000u);
}

TEST_F(Dispatch, ASingleStepRunsOneInstructionAndLeavesTheBreakpointAfterIt) {
    load(0x8000, {0x3E, 0x12, 0x06, 0x34});
    z80_single_step = 1;
    z80_execute();
    EXPECT_EQ(a(), 0x12);
    EXPECT_EQ(z80_regs.bc, 0u);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    // The step leaves a breakpoint on the next instruction. As a run started at its breakpoint
    // executes nothing, a caller has to change z80_breakpoint before it lets the program go on.
    EXPECT_EQ(z80_breakpoint, 0x8002u);
    EXPECT_EQ(z80_single_step, 0);
}

// The stop flag raised during an instruction ends the run at its end; the
// balance carries over into the next run.
TEST_F(Dispatch, TheStopFlagEndsTheRunAtTheNextBoundary) {
    // The hook raises the flag in the middle of the OUT. The port write must still happen and the
    // full 12 T-states be charged before the run ends.
    hooks::on_video = [] { z80_stop = 1; };
    set_af(0x55, 0);
    load(0x8000, {0xD3, 0x10, 0x00});   // OUT (0x10),A: the stop comes at its early update
    z80_execute();
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    ASSERT_EQ(hooks::ports.size(), 1u);
    EXPECT_EQ(z80_cycles, 0);
    EXPECT_EQ(elapsed(), 12);
    // Without the hook, the next run ends on its own budget of 4 and not on another stop.
    hooks::on_video = nullptr;
    EXPECT_EQ(run_for(4), 4);
    EXPECT_EQ(z80_regs.pc, 0x8003u);
}

// Each extra prefix costs 4 and counts once in R, and only the last one decides the register: DD
// DD FD DD 21 loads IX at 4 * 4 + 12 = 28 with five fetches. HL must stay 0, or the load ran as
// the main page's.
TEST_F(Dispatch, PrefixChainsTakeTheLastIndexPrefix) {
    struct Case {
        std::initializer_list<uint8_t> code;
        uint32_t ix, iy;
        int cost, r;
    } cases[] = {
        {{0xDD, 0x21, 0x34, 0x12}, 0x1234, 0, 16, 2},
        {{0xFD, 0xDD, 0x21, 0x34, 0x12}, 0x1234, 0, 20, 3},
        {{0xDD, 0xFD, 0x21, 0x34, 0x12}, 0, 0x1234, 20, 3},
        {{0xDD, 0xDD, 0xFD, 0xDD, 0x21, 0x34, 0x12}, 0x1234, 0, 28, 5},
    };
    for (const Case &c : cases) {
        SetUp();
        load(0x8000, c.code);
        EXPECT_EQ(step(), c.cost);
        EXPECT_EQ(z80_regs.ix, c.ix);
        EXPECT_EQ(z80_regs.iy, c.iy);
        EXPECT_EQ(z80_regs.hl, 0u);
        EXPECT_EQ(z80_regs.r, static_cast<uint32_t>(2 * c.r));
        EXPECT_EQ(z80_regs.pc, 0x8000u + static_cast<uint32_t>(c.code.size()));
    }
}

TEST_F(Dispatch, PrefixesBeforeEdAndCbPages) {
    set_af(0x01, 0);
    z80_regs.de = 0x0000;
    load(0x8000, {0xDD, 0xED, 0x44,    // NEG
                  0xCB, 0xCB,          // SET 1,E
                  0xED, 0xDD, 0x00,    // a two-byte no-operation, then NOP
                  0xDD, 0x00});        // the prefix changes nothing
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(a(), 0xFF);
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(z80_regs.de, 0x0002u);
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(z80_regs.pc, 0x8007u);
    // Only 4 T-states: the DD that followed ED was used up as an undefined code and does not act
    // as a prefix here.
    EXPECT_EQ(step(), 4);
    uint32_t r = z80_regs.r;
    EXPECT_EQ(step(), 8);
    // Two fetches, the prefix and the NOP, each counted as 2 in the doubled R.
    EXPECT_EQ(z80_regs.r - r, 4u);
    EXPECT_EQ(z80_regs.pc, 0x800Au);
}

// Memory full of DD prefixes never completes an instruction; the run must
// still end at the frame end.
TEST_F(Dispatch, ASledOfPrefixesStillEndsTheRun) {
    for (auto &block : ram)
        for (uint8_t &b : block) b = 0xDD;
    // Interrupts are enabled and one is pending, so only the rule that none is taken after a
    // prefix keeps the request standing through 100000 prefixes.
    z80_regs.iff1 = z80_regs.iff2 = 4;
    z80_int_request = 1;
    EXPECT_EQ(run_for(400000), 400000);
    EXPECT_EQ(z80_int_request, 1) << "an interrupt was taken between prefixes";
}

// A run that ends between two prefixes goes on with the instruction they
// start.
TEST_F(Dispatch, ARunEndingInsideAPrefixChainResumesIt) {
    load(0x8000, {0xDD, 0xDD, 0xFD, 0x21, 0x34, 0x12});
    EXPECT_EQ(run_for(4), 4);
    EXPECT_EQ(z80_regs.pc, 0x8001u);
    EXPECT_EQ(run_for(4), 4);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    // A run may end between two prefixes but not between the last prefix and its code. The budget
    // of 4 is spent on the FD, yet the load follows at once, so 4 + 12 = 16 is returned.
    EXPECT_EQ(run_for(4), 16);
    EXPECT_EQ(z80_regs.iy, 0x1234u);
    EXPECT_EQ(z80_regs.ix, 0u);
    EXPECT_EQ(z80_regs.hl, 0u);
}

}  // namespace
