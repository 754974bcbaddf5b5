// The unprefixed page: the flag rules, DAA, loads, exchanges, branches and
// direct port I/O.
#include "tests/core/z80_fixture.h"

namespace {

using MainPage = Z80Test;

// One row of the flag table. F is written as S 0x80, Z 0x40, H 0x10, P/V 0x04, N 0x02 and C 0x01,
// with 0x20 and 0x08 the two bits that have no arithmetic meaning.
struct FlagCase {
    const char *what;
    std::initializer_list<uint8_t> code;   // run to the end, one step per instruction
    int steps;
    uint8_t a, f, b;                       // before
    uint8_t a_after, f_after;
};

TEST_F(MainPage, FlagRules) {
    // An expected F is the sum of its bits: 0x7F + 1 = 0x80 is negative, carries out of bit 3 and
    // overflows, so 0x80 + 0x10 + 0x04 = 0x94. P/V means overflow after arithmetic and even parity
    // after logic and DAA, so 0x03 from OR gives 0x04. CCF moves the old carry into H, hence 0x10
    // after SCF.
    const FlagCase cases[] = {
        {"ADD A,1 overflows into S", {0xC6, 0x01}, 1, 0x7F, 0x00, 0, 0x80, 0x94},
        {"SUB 1 borrows", {0xD6, 0x01}, 1, 0x00, 0x00, 0, 0xFF, 0x93},
        {"CP A", {0xBF}, 1, 0x42, 0x00, 0, 0x42, 0x42},
        {"AND 0", {0xE6, 0x00}, 1, 0x5A, 0x00, 0, 0x00, 0x54},
        {"XOR A", {0xAF}, 1, 0x5A, 0xFF, 0, 0x00, 0x44},
        {"OR B, even parity", {0xB0}, 1, 0x02, 0x00, 0x01, 0x03, 0x04},
        {"ADC A,0 with carry", {0xCE, 0x00}, 1, 0xFF, 0x01, 0, 0x00, 0x51},
        {"ADC A,B half carry", {0x88}, 1, 0x0E, 0x01, 0x01, 0x10, 0x10},
        {"SBC A,B with carry", {0x98}, 1, 0x10, 0x01, 0x0F, 0x00, 0x52},
        {"SUB B signed overflow", {0x90}, 1, 0x80, 0x00, 0x01, 0x7F, 0x16},
        {"INC A keeps C", {0x3C}, 1, 0xFF, 0x01, 0, 0x00, 0x51},
        {"INC A into 0x80", {0x3C}, 1, 0x7F, 0x00, 0, 0x80, 0x94},
        {"DEC A from 0x80", {0x3D}, 1, 0x80, 0x00, 0, 0x7F, 0x16},
        {"DEC A to zero keeps C", {0x3D}, 1, 0x01, 0x01, 0, 0x00, 0x43},
        {"ADD 0x27 then DAA", {0xC6, 0x27, 0x27}, 2, 0x15, 0x00, 0, 0x42, 0x14},
        {"SUB 1 then DAA", {0xD6, 0x01, 0x27}, 2, 0x10, 0x00, 0, 0x09, 0x16},
        {"DAA corrects the low digit on H alone", {0xC6, 0x09, 0x27}, 2, 0x09, 0x00, 0, 0x18, 0x14},
        {"DAA after subtraction, low digit borrows", {0x27}, 1, 0x03, 0x12, 0, 0xFD, 0x93},
        {"DAA past 0x99 sets C", {0xC6, 0x01, 0x27}, 2, 0x99, 0x00, 0, 0x00, 0x55},
        {"SCF then CCF", {0x37, 0x3F}, 2, 0x00, 0x00, 0, 0x00, 0x10},
        {"CPL", {0x2F}, 1, 0x0F, 0x00, 0, 0xF0, 0x12},
        // Bits 5 and 3 only come from POP AF: kept by the rotates, cleared by
        // every operation that forms F from a result.
        {"RLCA keeps bits 5 and 3", {0x07}, 1, 0x80, 0xFF, 0, 0x01, 0xED},
        {"RRA takes the carry in", {0x1F}, 1, 0x01, 0x01, 0, 0x80, 0x01},
        {"ADD A,0 clears bits 5 and 3", {0xC6, 0x00}, 1, 0x80, 0xFF, 0, 0x80, 0x80},
        {"SCF keeps bits 5 and 3", {0x37}, 1, 0x00, 0xFE, 0, 0x00, 0xED},
    };
    for (const FlagCase &c : cases) {
        SetUp();
        set_af(c.a, c.f);
        // B is the high half of BC; C stays zero.
        z80_regs.bc = static_cast<uint32_t>(c.b) << 8;
        load(0x8000, c.code);
        // steps must cover each instruction in code, or the flags are compared halfway. Running
        // past the end would only meet NOPs in the cleared RAM.
        for (int i = 0; i < c.steps; ++i) step();
        EXPECT_EQ(a(), c.a_after) << c.what;
        EXPECT_EQ(f(), c.f_after) << c.what;
    }
}

TEST_F(MainPage, SixteenBitAdditionKeepsSZAndPV) {
    // Starts with S, Z and P/V set although neither operand suggests them, to show that they
    // survive. 0x0FFF + 1 carries out of bit 11 and adds H, giving 0xD4.
    set_af(0, 0xC4);
    z80_regs.hl = 0x0FFF;
    z80_regs.bc = 0x0001;
    load(0x8000, {0x09, 0x29});   // ADD HL,BC; ADD HL,HL
    step();
    EXPECT_EQ(z80_regs.hl, 0x1000u);
    EXPECT_EQ(f(), 0xD4);
    // 0x8000 doubled wraps to zero with a carry. Z stays clear despite the zero result, so F is
    // 0x01.
    z80_regs.hl = 0x8000;
    set_af(0, 0x00);
    step();
    EXPECT_EQ(z80_regs.hl, 0x0000u);
    EXPECT_EQ(f(), 0x01);
}

// Every register operand of the accumulator operations gives what the
// immediate form gives with the same value.
TEST_F(MainPage, RegisterOperandsDecodeLikeTheImmediateForm) {
    // Indexed by the opcode's register field: B, C, D, E, H, L, (HL), A.
    const uint8_t values[8] = {0x81, 0x3C, 0x0F, 0xF0, 0x90, 0x00, 0x55, 0x7E};
    for (int op = 0; op < 8; ++op) {
        for (int src = 0; src < 8; ++src) {
            SetUp();
            // Alternates the carry in over the sources, so ADC and SBC are tried both with and
            // without it.
            uint8_t carry = src & 1;
            z80_regs.bc = static_cast<uint32_t>(values[0] << 8 | values[1]);
            z80_regs.de = static_cast<uint32_t>(values[2] << 8 | values[3]);
            // HL has to address the memory operand, which fixes H at 0x90 and L at 0x00 when they
            // are operands themselves.
            z80_regs.hl = 0x9000;
            ram_at(0x9000) = values[6];
            uint8_t operand = src == 4 ? 0x90 : src == 5 ? 0x00 : values[src == 7 ? 7 : src];
            set_af(values[7], carry);
            // The operation sits in bits 5 to 3 and the source in bits 2 to 0: op 3 with src 6 is
            // 0x9E, SBC A,(HL), and its immediate form is 0xC6 + 24 = 0xDE.
            load(0x8000, {static_cast<uint8_t>(0x80 + 8 * op + src)});
            step();
            // Saved here because the SetUp for the immediate form wipes the registers.
            uint8_t ra = a(), rf = f();
            SetUp();
            set_af(values[7], carry);
            load(0x8000, {static_cast<uint8_t>(0xC6 + 8 * op), operand});
            step();
            EXPECT_EQ(ra, a()) << "op " << op << " src " << src;
            EXPECT_EQ(rf, f()) << "op " << op << " src " << src;
        }
    }
}

// LD r,r' over the whole grid: only the destination changes.
TEST_F(MainPage, RegisterLoadsCopyExactlyOneRegister) {
    for (int dst = 0; dst < 8; ++dst) {
        for (int src = 0; src < 8; ++src) {
            // This pair would encode 0x76, which halts instead of loading.
            if (dst == 6 && src == 6) continue;   // HALT
            SetUp();
            // All eight operands start with different values, so a copy from the wrong source
            // shows up. H and L, 0x90 and 0x66, also form the address of the memory operand.
            z80_regs.bc = 0x1122;
            z80_regs.de = 0x3344;
            z80_regs.hl = 0x9066;
            ram_at(0x9066) = 0x77;
            set_af(0x88, 0xA5);
            uint8_t before[8] = {0x11, 0x22, 0x33, 0x44, 0x90, 0x66, 0x77, 0x88};
            load(0x8000, {static_cast<uint8_t>(0x40 + 8 * dst + src)});
            // A form that touches (HL) costs 4 T-states more for the memory access.
            EXPECT_EQ(step(), dst == 6 || src == 6 ? 8 : 4);
            uint8_t after[8];
            for (int r = 0; r < 8; ++r) after[r] = reg8(r);
            if (dst == 6) after[6] = ram_at(0x9066);
            for (int r = 0; r < 8; ++r) {
                uint8_t want = r == dst ? before[src] : before[r];
                // LD H,B, for example, makes HL 0x1166, where reg8(6) would read a cleared byte
                // and not the 0x77 at 0x9066.
                if (dst == 4 || dst == 5) {
                    // (HL) moves with H or L; compare the registers only.
                    if (r == 6) continue;
                }
                EXPECT_EQ(after[r], want) << "LD " << dst << "," << src << " register " << r;
            }
            EXPECT_EQ(f(), 0xA5);
        }
    }
}

// The offset is signed and counts from the address after the instruction: 0x8002 - 2 jumps to
// itself, and 0xFFF2 + 0x20 wraps to 0x0012.
TEST_F(MainPage, RelativeJumpsWrap) {
    load(0x8000, {0x18, 0xFE});
    step();
    EXPECT_EQ(z80_regs.pc, 0x8000u);
    load(0xFFF0, {0x18, 0x20});
    step();
    EXPECT_EQ(z80_regs.pc, 0x0012u);
}

// B = 1 drops to zero and falls through in 12 T-states. The second run starts from that zero,
// wraps B to 0xFF and jumps, which costs 4 more. C and F stay as they were.
TEST_F(MainPage, DjnzCountsWithoutFlags) {
    set_af(0, 0xFF);
    z80_regs.bc = 0x0100;
    load(0x8000, {0x10, 0x10});
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(z80_regs.bc, 0x0000u);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    load(0x8000, {0x10, 0x10});
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(z80_regs.bc, 0xFF00u);
    EXPECT_EQ(z80_regs.pc, 0x8012u);
    EXPECT_EQ(f(), 0xFF);
}

TEST_F(MainPage, StackKeepsFAsStored) {
    set_af(0x12, 0x34);
    load(0x8000, {0xF5, 0xC1, 0x01, 0xFF, 0x56, 0xC5, 0xF1});   // PUSH AF; POP BC; LD BC,0x56FF; PUSH BC; POP AF
    step();
    step();
    // PUSH AF puts A in the high byte although z80_regs.af keeps A in its low one, so the push has
    // to swap the halves.
    EXPECT_EQ(z80_regs.bc, 0x1234u);
    step();
    step();
    step();
    EXPECT_EQ(a(), 0x56);
    // POP AF takes all eight bits, including 5 and 3.
    EXPECT_EQ(f(), 0xFF);
    EXPECT_EQ(z80_regs.sp, 0xF000u);
}

TEST_F(MainPage, ExchangeWithStackUnderRomWritesTheRamBeneath) {
    map_rom(0);
    z80_regs.sp = 0x0200;
    z80_regs.hl = 0xBEEF;
    load(0x8000, {0xE3});
    EXPECT_EQ(step(), 24);
    // The two ROM bytes are 0x01 and 0x08, so HL becomes 0x0801 while 0xBEEF lands in the RAM
    // below, low byte first.
    EXPECT_EQ(z80_regs.hl, static_cast<uint32_t>(rom_byte(0x201) << 8 | rom_byte(0x200)));
    EXPECT_EQ(ram_at(0x0200), 0xEF);
    EXPECT_EQ(ram_at(0x0201), 0xBE);
    EXPECT_EQ(rom[0x200], rom_byte(0x200));
}

TEST_F(MainPage, ExchangesSwapTheSets) {
    set_af(0x11, 0x22);
    // In this layout A is the low byte, so 0x4433 means A = 0x33 and F = 0x44, and the active pair
    // appears as 0x2211.
    z80_regs.af_alt = 0x4433;
    z80_regs.bc = 0x0102;
    z80_regs.de = 0x0304;
    z80_regs.hl = 0x0506;
    z80_regs.bc_alt = 0x0A0B;
    z80_regs.de_alt = 0x0C0D;
    z80_regs.hl_alt = 0x0E0F;
    load(0x8000, {0x08, 0xD9, 0xEB});
    step();
    EXPECT_EQ(z80_regs.af, 0x4433u);
    EXPECT_EQ(z80_regs.af_alt, 0x2211u);
    step();
    EXPECT_EQ(z80_regs.bc, 0x0A0Bu);
    EXPECT_EQ(z80_regs.de, 0x0C0Du);
    EXPECT_EQ(z80_regs.hl, 0x0E0Fu);
    EXPECT_EQ(z80_regs.bc_alt, 0x0102u);
    EXPECT_EQ(z80_regs.hl_alt, 0x0506u);
    // EX DE,HL works within the set that EXX has just made active, so it exchanges 0x0C0D and
    // 0x0E0F.
    step();
    EXPECT_EQ(z80_regs.de, 0x0E0Fu);
    EXPECT_EQ(z80_regs.hl, 0x0C0Du);
}

TEST_F(MainPage, CallReadsItsTargetBeforePushingOverIt) {
    // The return address 0x8003 is pushed over the operand bytes at 0x8001 and 0x8002. A push made
    // before the operand was read would send the CALL to 0x8003.
    z80_regs.sp = 0x8003;
    load(0x8000, {0xCD, 0x34, 0x12});
    step();
    EXPECT_EQ(z80_regs.pc, 0x1234u);
    EXPECT_EQ(ram_at(0x8001), 0x03);
    EXPECT_EQ(ram_at(0x8002), 0x80);
    EXPECT_EQ(z80_regs.sp, 0x8001u);
}

TEST_F(MainPage, CallsReturnsAndRestarts) {
    // Both conditions are met because Z is clear after SetUp, and neither CALL nor RET touches the
    // flags.
    load(0x8000, {0xC4, 0x00, 0x90, 0xEF});   // CALL NZ,0x9000; RST 28
    poke(0x9000, {0xC0});                     // RET NZ
    step();
    EXPECT_EQ(z80_regs.pc, 0x9000u);
    step();
    EXPECT_EQ(z80_regs.pc, 0x8003u);
    EXPECT_EQ(z80_regs.sp, 0xF000u);
    step();
    // RST takes its target from bits 5 to 3 of the opcode: 0xEF & 0x38 = 0x28.
    EXPECT_EQ(z80_regs.pc, 0x0028u);
    EXPECT_EQ(ram_at(0xEFFE), 0x04);
    EXPECT_EQ(ram_at(0xEFFF), 0x80);
    z80_regs.hl = 0x4321;
    load(0x8000, {0xE9});
    step();
    EXPECT_EQ(z80_regs.pc, 0x4321u);
}

TEST_F(MainPage, DirectPortsPutAOnTheHighByte) {
    // Zero differs from the 0xFF that a port reads by default, and it would disturb S if IN A,(n)
    // formed flags.
    hooks::input = [](uint32_t) { return uint8_t{0x00}; };
    set_af(0x7F, 0xFF);
    load(0x8000, {0xD3, 0x7F, 0xDB, 0x10});   // OUT (0x7F),A; IN A,(0x10)
    step();
    ASSERT_EQ(hooks::ports.size(), 1u);
    EXPECT_TRUE(hooks::ports[0].out);
    EXPECT_EQ(hooks::ports[0].port, 0x7F7Fu);
    EXPECT_EQ(hooks::ports[0].value, 0x7F);
    step();
    ASSERT_EQ(hooks::ports.size(), 2u);
    EXPECT_EQ(hooks::ports[1].port, 0x7F10u);
    // The port routine receives A as it was before the input replaced it.
    EXPECT_EQ(hooks::ports[1].a, 0x7F);
    EXPECT_EQ(a(), 0x00);
    EXPECT_EQ(f(), 0xFF) << "IN A,(n) changes no flag";
}

TEST_F(MainPage, MemoryIncrementUnderRomGoesToTheRamBeneath) {
    map_rom(0);
    z80_regs.hl = 0x0010;
    load(0x8000, {0x34, 0x35, 0x35});   // INC (HL); DEC (HL); DEC (HL)
    step();
    // The ROM byte at 0x0010 is 0x71, so INC leaves 0x72 in RAM; after both DECs it is 0x70.
    EXPECT_EQ(ram_at(0x0010), static_cast<uint8_t>(rom_byte(0x10) + 1));
    step();
    step();
    EXPECT_EQ(ram_at(0x0010), static_cast<uint8_t>(rom_byte(0x10) - 1));
    EXPECT_EQ(rom[0x10], rom_byte(0x10));
}

}  // namespace
