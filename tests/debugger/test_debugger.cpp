// The console debugger driven through a scripted console: what each command
// prints, letter for letter, and what it does to the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "debugger/console.h"
#include "debugger/debugger.h"
#include "tests/core/z80_fixture.h"

namespace {

// Keys typed from a string, output into one.
class StringConsole : public DebugConsole {
public:
    explicit StringConsole(std::string input) : input_(std::move(input)) {}
    std::string out;
    void write(const char *text) override { out += text; }

protected:
    int read_byte() override { return pos_ < input_.size() ? static_cast<unsigned char>(input_[pos_++]) : END; }

private:
    std::string input_;
    size_t pos_ = 0;
};

// Each run of the machine is a frame of 1,000 T-states.
void run_frame() {
    hooks::stop_at = hooks::ticks + 1000;
    z80_execute();
}

const char *const entry =
    "Z80 Debugger entered..\r\n\r\n"
    "  AF:0000 BC:0000 DE:0000 HL:0000 IR:0000 IX:0000 IY:0000 SP:F000  ........\r\n"
    "' AF:0000 BC:0000 DE:0000 HL:0000 IFF1:0\r\n\r\n"
    "  8000  3E 05       LD   A,05\r\n";

class Debugger : public Z80Test {
protected:
    void SetUp() override {
        Z80Test::SetUp();
        // A loop that counts A up from 5.
        load(0x8000, {0x3E, 0x05,     // 8000 LD A,05
                      0x3C,           // 8002 INC A
                      0x00,           // 8003 NOP
                      0x18, 0xFC});   // 8004 JR 8002
    }

    static std::string session(const std::string &input, void (*execute)() = run_frame) {
        StringConsole console(input);
        run_debugger(console, execute);
        return console.out;
    }
    // What the session printed after the entry text.
    static std::string after_entry(const std::string &input, void (*execute)() = run_frame) {
        const std::string out = session(input, execute);
        EXPECT_EQ(out.substr(0, std::string(entry).size()), entry);
        return out.substr(std::string(entry).size());
    }
};

TEST_F(Debugger, EveryCommandPrintsItsText) {
    EXPECT_EQ(session("q"), std::string(entry) + "> quit..\r\n");
    EXPECT_EQ(after_entry("?tdorxzq"),
              "> ?\r\n"
              "  b - set breakpoint\r\n"
              "  d - disassemble next 8 instructions\r\n"
              "  g - continue emulation\r\n"
              "  m - memory dump\r\n"
              "  o - return to current opcode\r\n"
              "  q - quit debugger\r\n"
              "  r - display registers & flags\r\n"
              "  t - trace to next instruction\r\n"
              "> t\r\n"
              "  AF:0500 BC:0000 DE:0000 HL:0000 IR:0001 IX:0000 IY:0000 SP:F000  ........\r\n"
              "' AF:0000 BC:0000 DE:0000 HL:0000 IFF1:0\r\n\r\n"
              "  8002  3C          INC  A\r\n"
              "> d\r\n"
              "  8003  00          NOP\r\n"
              "  8004  18 FC       JR   8002\r\n"
              "  8006  00          NOP\r\n"
              "  8007  00          NOP\r\n"
              "  8008  00          NOP\r\n"
              "  8009  00          NOP\r\n"
              "  800A  00          NOP\r\n"
              "  800B  00          NOP\r\n"
              "> o\r\n"
              "  8002  3C          INC  A\r\n"
              "> r\r\n"
              "  AF:0500 BC:0000 DE:0000 HL:0000 IR:0001 IX:0000 IY:0000 SP:F000  ........\r\n"
              "' AF:0000 BC:0000 DE:0000 HL:0000 IFF1:0\r\n\r\n"
              "> > \b\b> quit..\r\n");
}

TEST_F(Debugger, RegisterDumpShowsThePairsTheFlagsAndThePlainR) {
    struct Case {
        uint8_t f;
        uint32_t r;   // as stored, doubled
        const char *af, *ir, *flags;
    } cases[] = {
        {0xC1, 0x068, "AF:ABC1", "IR:1234", "SZ.....C"},
        {0x44, 0x1FE, "AF:AB44", "IR:12FF", ".Z...P.."},
        {0xFF, 0x100, "AF:ABFF", "IR:1280", "SZ5H3PNC"},
        {0x28, 0x000, "AF:AB28", "IR:1200", "..5.3..."},
    };
    for (const Case &c : cases) {
        z80_regs.af = 0xAB | c.f << 8;
        z80_regs.bc = 0x3456;
        z80_regs.de = 0x789A;
        z80_regs.hl = 0xBCDE;
        z80_regs.i = 0x12;
        z80_regs.r = c.r;
        z80_regs.ix = 0x1111;
        z80_regs.iy = 0x2222;
        z80_regs.sp = 0x3333;
        z80_regs.af_alt = 0xCD | 0x01 << 8;
        z80_regs.bc_alt = 0x5555;
        z80_regs.de_alt = 0x6666;
        z80_regs.hl_alt = 0x7777;
        z80_regs.iff1 = 4;
        StringConsole console("");
        dump_z80_registers(console);
        EXPECT_EQ(console.out, std::string("  ") + c.af + " BC:3456 DE:789A HL:BCDE " + c.ir +
                                   " IX:1111 IY:2222 SP:3333  " + c.flags +
                                   "\r\n' AF:CD01 BC:5555 DE:6666 HL:7777 IFF1:4\r\n\r\n");
    }
}

TEST_F(Debugger, EnterRepeatsTheLastCommandAndTracesFirst) {
    const std::string out = after_entry("\rg\rx\rz\rq");
    EXPECT_EQ(out.substr(0, 5), "> t\r\n");
    // After g, ENTER traces.
    const size_t go = out.find("> g\r\n");
    ASSERT_NE(go, std::string::npos) << out;
    EXPECT_NE(out.find("\r\n> t\r\n", go), std::string::npos) << out;
    // x does nothing, again; an unknown key backs over its prompt, again.
    const std::string tail = "> > > \b\b> \b\b> quit..\r\n";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(Debugger, TraceRunsOneInstructionAndLeavesTheBreakpointAfterIt) {
    after_entry("ttq");
    EXPECT_EQ(z80_regs.pc, 0x8003u);
    EXPECT_EQ(a(), 6);
    EXPECT_EQ(z80_breakpoint, 0x8003u);
    EXPECT_EQ(z80_single_step, 0);
}

TEST_F(Debugger, DisassemblyListsFromPcAfterEntryAndAfterTheShownInstructionLater) {
    std::string out = after_entry("ddq");
    EXPECT_EQ(out.find("> d\r\n  8000  3E 05       LD   A,05\r\n  8002  3C          INC  A\r\n"), 0u) << out;
    EXPECT_NE(out.find("  8009  00          NOP\r\n> d\r\n  800A  00          NOP\r\n"), std::string::npos) << out;
    out = after_entry("tdq");
    EXPECT_NE(out.find("> d\r\n  8003  00          NOP\r\n"), std::string::npos) << out;
}

TEST_F(Debugger, MemoryDumpContinuesOnEnterAndWraps) {
    for (int i = 0; i < 256; ++i) ram_at(static_cast<uint16_t>(0x0100 + i)) = static_cast<uint8_t>(i);
    std::string out = after_entry("m100\n\rq");
    const std::string first = "> m 100\r\n  0100  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   ................\r\n";
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("  0120  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F    !\"#$%&'()*+,-./\r\n"),
              std::string::npos);
    // DEL and the upper half show as dots; ENTER goes on where the dump ended.
    EXPECT_NE(out.find("  0170  70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F   pqrstuvwxyz{|}~.\r\n> m \r\n"
                       "  0180  80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F   ................\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  01F0  F0"), std::string::npos);
    EXPECT_EQ(out.find("  0200"), std::string::npos);

    out = after_entry("mFFC0\n\rq");
    std::string addresses;
    for (size_t at = 0; (at = out.find("\n  ", at)) != std::string::npos; ++at) addresses += out.substr(at + 3, 4) + " ";
    EXPECT_EQ(addresses, "FFC0 FFD0 FFE0 FFF0 0000 0010 0020 0030 0040 0050 0060 0070 0080 0090 00A0 00B0 ");
}

TEST_F(Debugger, GoStopsAtTheBreakpointAndGoesOnFromIt) {
    std::string out = after_entry("b8003\ngq");
    EXPECT_NE(out.find("> b 8003\r\n> g\r\n  AF:0600 "), std::string::npos) << out;
    EXPECT_NE(out.find("  8003  00          NOP\r\n> quit..\r\n"), std::string::npos) << out;
    EXPECT_EQ(z80_regs.pc, 0x8003u);
    EXPECT_EQ(z80_breakpoint, 0x8003u);

    // At the breakpoint, g runs the instruction there and goes round the
    // loop to it again.
    session("gq");
    EXPECT_EQ(z80_regs.pc, 0x8003u);
    EXPECT_EQ(a(), 7);

    // A trace leaves the breakpoint after the traced instruction, and g from
    // there still goes on.
    session("tgq");
    EXPECT_EQ(z80_regs.pc, 0x8004u);
    EXPECT_EQ(a(), 8);
}

TEST_F(Debugger, GoWithoutBreakpointRunsToTheEndOfTheFrame) {
    after_entry("gq");
    EXPECT_GT(a(), 40);   // 1,000 T-states: some fifty rounds of the loop
    EXPECT_EQ(z80_breakpoint, Z80_NO_BREAKPOINT);
}

int runs;
// The first run's frame ends within its first instruction; later runs are
// frames of 1,000 T-states.
void first_frame_ends_at_once() {
    hooks::stop_at = hooks::ticks + (runs++ == 0 ? 0 : 1000);
    z80_execute();
}

TEST_F(Debugger, TraceThatEndsAFrameLeavesNoSingleStepBehind) {
    runs = 0;
    after_entry("t", first_frame_ends_at_once);
    EXPECT_EQ(z80_regs.pc, 0x8002u);
    EXPECT_EQ(z80_single_step, 0);
    session("b8010\ngq", first_frame_ends_at_once);
    EXPECT_GT(a(), 40);
}

TEST_F(Debugger, NumbersAreReadAsWholeLines) {
    struct Case {
        const char *input;
        uint32_t breakpoint;   // Z80_NO_BREAKPOINT: left as it was
        const char *shown;     // what follows the prompt
    } cases[] = {
        {"b8004\nq", 0x8004, "b 8004\r\n> quit..\r\n"},
        {"b0x8004\nq", 0x8004, "b 0x8004\r\n> quit..\r\n"},
        {"b 8004 \nq", 0x8004, "b  8004 \r\n> quit..\r\n"},
        {"bfedc\nq", 0xFEDC, "b fedc\r\n> quit..\r\n"},
        {"b12345\nq", 0x2345, "b 12345\r\n> quit..\r\n"},
        {"b80x\b04\nq", 0x8004, "b 80x\b \b04\r\n> quit..\r\n"},
        // CR LF is one line end.
        {"b8004\r\nq", 0x8004, "b 8004\r\n> quit..\r\n"},
        // A line that is not a number is dropped whole, its letters taken
        // for no command.
        {"bzz g\nq", Z80_NO_BREAKPOINT, "b zz g\r\n  not a hexadecimal number\r\n> quit..\r\n"},
        {"b80 04\nq", Z80_NO_BREAKPOINT, "b 80 04\r\n  not a hexadecimal number\r\n> quit..\r\n"},
        {"b\nq", Z80_NO_BREAKPOINT, "b \r\n  not a hexadecimal number\r\n> quit..\r\n"},
        {"b0x\nq", Z80_NO_BREAKPOINT, "b 0x\r\n  not a hexadecimal number\r\n> quit..\r\n"},
        {"mzz t\nq", Z80_NO_BREAKPOINT, "m zz t\r\n  not a hexadecimal number\r\n> quit..\r\n"},
        // The input ends within the line, and then the session.
        {"b80", 0x0080, "b 80\r\n> quit..\r\n"},
        {"", Z80_NO_BREAKPOINT, "quit..\r\n"},
    };
    for (const Case &c : cases) {
        z80_breakpoint = Z80_NO_BREAKPOINT;
        EXPECT_EQ(after_entry(c.input), std::string("> ") + c.shown) << c.input;
        EXPECT_EQ(z80_breakpoint, c.breakpoint) << c.input;
    }
}

}  // namespace
