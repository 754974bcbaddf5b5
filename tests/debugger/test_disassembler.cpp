// The disassembler: the listing of chosen instructions line by line, and a
// sweep of every opcode of every page against the line format, the core's
// own instruction lengths and, for the instructions the assembler knows,
// the assembler's encoding.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "debugger/disassembler.h"
#include "tests/core/z80_fixture.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"

namespace {

constexpr size_t TEXT_COLUMN = 18;   // "AAAA  " and four "XX " fields

struct Listing {
    std::vector<uint8_t> bytes;
    uint16_t address;
    std::vector<std::string> lines;
    int next;
};

void PrintTo(const Listing &l, std::ostream *os) { *os << l.lines.back(); }

class DisassemblyTable : public Z80Test, public ::testing::WithParamInterface<Listing> {};

TEST_P(DisassemblyTable, ListsAddressBytesAndMnemonic) {
    const Listing &c = GetParam();
    uint16_t a = c.address;
    for (uint8_t b : c.bytes) ram_at(a++) = b;
    int addr = c.address;
    for (const std::string &expected : c.lines) {
        char line[Z80_DISASM_LINE];
        addr = disassemble_z80(line, addr);
        EXPECT_EQ(std::string(line), expected);
    }
    EXPECT_EQ(addr, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, DisassemblyTable,
    ::testing::Values(
        Listing{{0x3E, 0x05}, 0x8000, {"8000  3E 05       LD   A,05"}, 0x8002},
        Listing{{0x21, 0x34, 0x12}, 0x8000, {"8000  21 34 12    LD   HL,1234"}, 0x8003},
        Listing{{0xCD, 0x00, 0xBB}, 0x8000, {"8000  CD 00 BB    CALL BB00"}, 0x8003},
        Listing{{0x18, 0xFE}, 0x4000, {"4000  18 FE       JR   4000"}, 0x4002},
        Listing{{0x18, 0x20}, 0xFFF0, {"FFF0  18 20       JR   0012"}, 0xFFF2},
        Listing{{0xDD, 0x29}, 0x8000, {"8000  DD 29       ADD  IX,IX"}, 0x8002},
        Listing{{0xFD, 0x65}, 0x8000, {"8000  FD 65       LD   IYh,IYl"}, 0x8002},
        Listing{{0xDD, 0x36, 0xFE, 0x11}, 0x8000, {"8000  DD 36 FE 11 LD   (IX+FE),11"}, 0x8004},
        Listing{{0xFD, 0xCB, 0x05, 0xC6}, 0x8000, {"8000  FD CB 05 C6 SET  0,(IY+05)"}, 0x8004},
        Listing{{0xDD, 0xCB, 0x10, 0x07}, 0x8000, {"8000  DD CB 10 07 LD   A,RLC (IX+10)"}, 0x8004},
        Listing{{0xDD, 0x18, 0x05}, 0x8000, {"8000  DD 18 05    JR   05"}, 0x8003},
        Listing{{0xDD, 0xDD, 0x21, 0x00, 0x00},
                0x8000,
                {"8000  DD DD       [DD]", "8002  21 00 00    LD   HL,0000"},
                0x8005},
        Listing{{0xED, 0x4E}, 0x8000, {"8000  ED 4E       IM   ?"}, 0x8002},
        Listing{{0xED, 0x70}, 0x8000, {"8000  ED 70       IN   X,(C)"}, 0x8002},
        Listing{{0xED, 0x00}, 0x8000, {"8000  ED 00       NOP"}, 0x8002},
        Listing{{0xFF}, 0x8000, {"8000  FF          RST  38H"}, 0x8001},
        Listing{{0xC7}, 0x8000, {"8000  C7          RST  0"}, 0x8001},
        // The operand wraps to 0x0000, and so does the next address.
        Listing{{0x21, 0x34, 0x12}, 0xFFFF, {"FFFF  21 34 12    LD   HL,1234"}, 0x0002},
        // The longest line.
        Listing{{0xDD, 0xCB, 0xFF, 0x80}, 0xFFFC, {"FFFC  DD CB FF 80 LD   B,RES 0,(IX+FF)"}, 0x0000},
        Listing{{0xED, 0x43, 0x34, 0x12}, 0x8000, {"8000  ED 43 34 12 LD   (1234),BC"}, 0x8004}));

using Disassembler = Z80Test;

TEST_F(Disassembler, ReadsWhatTheZ80WouldRead) {
    ram_at(0x0000) = 0x00;   // beneath the ROM
    map_rom(0);
    char line[Z80_DISASM_LINE];
    EXPECT_EQ(disassemble_z80(line, 0x10000), 3);
    // ROM bytes 01 08 0F: LD BC,0F08.
    EXPECT_STREQ(line, "0000  01 08 0F    LD   BC,0F08");
}

// ------------------------------------------------------------------ sweep

// Every instruction encoding, once per page: the first byte or bytes that
// choose the page, then the opcode, with operand bytes of 12 after it.
using Encoding = std::vector<uint8_t>;

std::vector<Encoding> every_encoding() {
    std::vector<Encoding> all;
    constexpr uint8_t n = 0x12;
    for (int op = 0; op < 256; ++op) {
        const uint8_t o = static_cast<uint8_t>(op);
        if (o != 0xCB && o != 0xDD && o != 0xED && o != 0xFD) all.push_back({o, n, n, n});
        all.push_back({0xCB, o, n, n});
        all.push_back({0xED, o, n, n});
        for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
            if (o != 0xCB) all.push_back({prefix, o, n, n, n});
            all.push_back({prefix, 0xCB, n, o});
        }
    }
    return all;
}

enum class Flow { straight, conditional, jump };

Flow flow_of(const std::string &text) {
    const std::string word = text.substr(0, text.find(' '));
    const bool has_condition = text.find(',') != std::string::npos;
    if (word == "JP" || word == "JR" || word == "CALL") return has_condition ? Flow::conditional : Flow::jump;
    if (word == "RET") return text.size() > 3 ? Flow::conditional : Flow::jump;
    for (const char *w : {"DJNZ", "LDIR", "LDDR", "CPIR", "CPDR", "INIR", "INDR", "OTIR", "OTDR"})
        if (word == w) return Flow::conditional;
    for (const char *w : {"RETI", "RETN", "RST", "HALT"})
        if (word == w) return Flow::jump;
    return Flow::straight;
}

class DisassemblerSweep : public Z80Test {
protected:
    static constexpr uint16_t at = 0x8000;

    static void place(const Encoding &e) {
        uint16_t a = at;
        for (uint8_t b : e) ram_at(a++) = b;
    }

    // The line's mnemonic, after checking the line's layout and that its
    // bytes are the instruction's, `length` of them.
    static std::string checked_text(const std::string &line, int length, const std::string &what) {
        EXPECT_LE(line.size(), Z80_DISASM_LINE - 1) << what;
        EXPECT_EQ(line.substr(0, 6), "8000  ") << what;
        for (int i = 0; i < 4; ++i) {
            const std::string field = line.substr(6 + 3 * i, 3);
            if (i < length) {
                char expected[4];
                std::snprintf(expected, sizeof expected, "%02X ", ram_at(static_cast<uint16_t>(at + i)));
                EXPECT_EQ(field, expected) << what << ": byte " << i;
            } else {
                EXPECT_EQ(field, "   ") << what << ": the bytes printed are more than the length " << length;
            }
        }
        const std::string text = line.size() > TEXT_COLUMN ? line.substr(TEXT_COLUMN) : "";
        EXPECT_FALSE(text.empty() || text[0] == ' ') << what;
        EXPECT_EQ(text.find_first_of("^!%@#"), std::string::npos) << what << ": a placeholder left";
        return text;
    }

    // The length of the instruction at `at` as the core steps it, from a
    // state in which nothing it touches lies near the code.
    static int stepped_length(const Encoding &e, uint8_t f, uint16_t bc) {
        place(e);
        z80_regs = Z80Regs{};
        z80_regs.pc = at;
        z80_regs.sp = 0xF000;
        z80_regs.af = static_cast<uint32_t>(f) << 8;
        z80_regs.bc = bc;
        z80_regs.de = 0xC100;
        z80_regs.hl = 0xC000;
        z80_regs.ix = 0xC200;
        z80_regs.iy = 0xC300;
        z80_halted = 0;
        z80_ei_delay = 0;
        z80_int_request = 0;
        step();
        return static_cast<int>((z80_regs.pc - at) & 0xFFFF);
    }
};

TEST_F(DisassemblerSweep, EveryOpcodeListsItsBytesAndRunsAsLongAsTheCoreSteps) {
    // Both flag extremes and both counts of one make every conditional
    // branch and every block repeat fall through in at least one state.
    const struct {
        uint8_t f;
        uint16_t bc;
    } states[] = {{0x00, 0x0101}, {0x00, 0x0001}, {0xFF, 0x0101}, {0xFF, 0x0001}};

    std::vector<std::string> mismatches;
    for (const Encoding &e : every_encoding()) {
        place(e);
        char line[Z80_DISASM_LINE];
        const int length = (disassemble_z80(line, at) - at) & 0xFFFF;
        std::string what;
        for (uint8_t b : e) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            what += hex;
        }
        what += "-> " + std::string(line);
        EXPECT_TRUE(length >= 1 && length <= 4) << what;
        const std::string text = checked_text(line, length, what);

        // A prefix before another prefix is listed on a line of its own; the
        // core runs it as part of the instruction that follows.
        const bool prefix_run = (e[0] | 0x20) == 0xFD && (e[1] == 0xDD || e[1] == 0xED || e[1] == 0xFD);
        EXPECT_EQ(text[0] == '[', prefix_run) << what;
        if (prefix_run) {
            EXPECT_EQ(length, 2) << what;
            continue;
        }

        const Flow flow = flow_of(text);
        if (flow == Flow::jump) continue;
        int matching = 0;
        std::string seen;
        for (const auto &s : states) {
            const int stepped = stepped_length(e, s.f, s.bc);
            matching += stepped == length;
            seen += " " + std::to_string(stepped);
        }
        if (flow == Flow::straight ? matching != 4 : matching == 0)
            mismatches.push_back(what + ": listed as " + std::to_string(length) + " bytes, stepped" + seen);
    }
    std::string all;
    for (const std::string &m : mismatches) all += m + "\n";
    EXPECT_TRUE(mismatches.empty()) << all;
}

// ------------------------------------------------------------------ assembler

// The listing of an instruction in the assembler's syntax: two- and
// four-digit hex operands get their 0x (operand bytes of 12 and code at
// 0x8000 make every number start with a digit, unlike a register's name),
// and the assembler's names for SLL and IN F,(C).
std::string for_assembler(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
        std::string word = text.substr(i, j - i);
        const bool number = std::isdigit(static_cast<unsigned char>(word[0])) &&
                            word.find_first_not_of("0123456789ABCDEF") == std::string::npos;
        for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (number && (word.size() == 2 || word.size() == 4)) word = "0x" + word;
        if (word == "SLL") word = "SLI";
        if (word == "X") word = "F";
        out += word;
        i = j;
    }
    return out;
}

// Encodings the assembler produces for their listing: none of the ED
// opcodes that repeat another or do nothing, no prefix without effect, none
// of the indexed bit operations that also load a register, and nothing on
// an index half, which the assembler does not know or encodes wrongly
// (ADD A,IXH as DD 85).
bool assembles_back(const Encoding &e, const std::string &text) {
    const uint8_t first = e[0], second = e[1];
    if (first == 0xED) {
        if (second >= 0xA0 && second < 0xC0) return (second & 0x04) == 0;   // the block instructions
        static const uint8_t distinct[] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A,
                                           0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x56, 0x57, 0x58, 0x59,
                                           0x5A, 0x5B, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x67, 0x68, 0x69, 0x6A,
                                           0x6F, 0x70, 0x71, 0x72, 0x73, 0x78, 0x79, 0x7A, 0x7B};
        for (uint8_t op : distinct)
            if (op == second) return true;
        return false;
    }
    if (first == 0xDD || first == 0xFD) {
        if (second == 0xCB) return (e[3] & 7) == 6;
        const bool indexed = text.find("IX") != std::string::npos || text.find("IY") != std::string::npos;
        const bool half = text.find_first_of("hl") != std::string::npos;
        return indexed && !half;
    }
    return true;
}

TEST_F(Disassembler, ListingsAssembleBackToTheirBytes) {
    // Every instruction the assembler knows, one after another at 0x8000, listed and
    // handed to the assembler in one source.
    std::vector<uint8_t> image;
    std::string source = "\torg 0x8000\n";
    int addr = 0x8000;
    for (const Encoding &e : every_encoding()) {
        for (size_t i = 0; i < e.size(); ++i) ram_at(static_cast<uint16_t>(addr + i)) = e[i];
        char line[Z80_DISASM_LINE];
        const int next = disassemble_z80(line, addr);
        const std::string text = std::string(line).substr(TEXT_COLUMN);
        if (!assembles_back(e, text)) continue;
        for (int a = addr; a < next; ++a) image.push_back(ram_at(static_cast<uint16_t>(a)));
        source += "\t" + for_assembler(text) + "\n";
        addr = next;
    }
    ASSERT_GT(image.size(), 1200u);
    ASSERT_LT(addr, 0xA000) << "operands would no longer start with a digit";

    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    ASSERT_TRUE(write_file(dir.at("all.asm"), Bytes(source.begin(), source.end())));
    const std::string command =
        std::string(Z80ASM) + " -o " + dir.at("all.bin") + " " + dir.at("all.asm") + " 2>" + dir.at("errors");
    const int status = std::system(command.c_str());
    const Bytes errors = read_file(dir.at("errors"));
    ASSERT_EQ(status, 0) << std::string(errors.begin(), errors.end());
    const Bytes assembled = read_file(dir.at("all.bin"));

    // The first difference, shown with the line that made it.
    size_t i = 0;
    while (i < image.size() && i < assembled.size() && assembled[i] == image[i]) ++i;
    if (i < image.size() || i < assembled.size()) {
        char line[Z80_DISASM_LINE];
        int a = 0x8000;
        while (disassemble_z80(line, a) <= static_cast<int>(0x8000 + i)) a = disassemble_z80(line, a);
        ADD_FAILURE() << "assembled differently from " << std::hex << 0x8000 + i << " on: " << line;
    }
}

}  // namespace
