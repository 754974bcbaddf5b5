#include "debugger/debugger.h"

#include <cstdarg>
#include <cstdio>

#include "debugger/disassembler.h"

namespace {

__attribute__((format(printf, 2, 3))) void print(DebugConsole &console, const char *format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console.write(text);
}

// A register pair as the Z80 names it: `af` holds A in its low byte.
unsigned accumulator_and_flags(uint32_t af) { return (af & 0xFF) << 8 | (af >> 8 & 0xFF); }

const char *const help_lines[] = {
    "  b - set breakpoint\r\n",
    "  d - disassemble next 8 instructions\r\n",
    "  g - continue emulation\r\n",
    "  m - memory dump\r\n",
    "  o - return to current opcode\r\n",
    "  q - quit debugger\r\n",
    "  r - display registers & flags\r\n",
    "  t - trace to next instruction\r\n",
};

const char *const not_a_number = "  not a hexadecimal number\r\n";

class Session {
public:
    Session(DebugConsole &console, void (*execute)()) : console_(console), execute_(execute) {}

    void run() {
        console_.write("Z80 Debugger entered..\r\n\r\n");
        dump_z80_registers(console_);
        show_pc();
        listing_ = z80_regs.pc & 0xFFFF;
        int last = 't';
        for (;;) {
            console_.write("> ");
            int key = console_.read_key();
            const bool from_enter = key == DebugConsole::ENTER;
            if (from_enter) key = last;
            if (key == DebugConsole::END) key = 'q';
            last = command(key, from_enter);
            if (key == 'q') return;
        }
    }

private:
    DebugConsole &console_;
    void (*execute_)();
    int listing_ = 0;   // where the next d or continued m starts

    // Carries out one command; returns what ENTER repeats next.
    int command(int key, bool from_enter) {
        switch (key) {
        case '?':
            console_.write("?\r\n");
            for (const char *line : help_lines) console_.write(line);
            break;
        case 'b': {
            console_.write("b ");
            uint32_t value;
            if (console_.read_hex_line(value))
                z80_breakpoint = value & 0xFFFF;
            else
                console_.write(not_a_number);
            break;
        }
        case 'd': {
            console_.write("d\r\n");
            char line[Z80_DISASM_LINE];
            for (int i = 0; i < 8; ++i) {
                listing_ = disassemble_z80(line, listing_);
                print(console_, "  %s\r\n", line);
            }
            break;
        }
        case 'g':
            console_.write("g\r\n");
            go();
            dump_z80_registers(console_);
            show_pc();
            return 't';
        case 'm':
            console_.write("m ");
            if (from_enter) {
                console_.write("\r\n");
            } else {
                uint32_t value;
                if (!console_.read_hex_line(value)) {
                    console_.write(not_a_number);
                    break;
                }
                listing_ = static_cast<int>(value & 0xFFFF);
            }
            dump_memory();
            break;
        case 'o':
            console_.write("o\r\n");
            show_pc();
            break;
        case 'q':
            console_.write("quit..\r\n");
            break;
        case 'r':
            console_.write("r\r\n");
            dump_z80_registers(console_);
            break;
        case 't':
            console_.write("t\r\n");
            z80_breakpoint = Z80_NO_BREAKPOINT;
            step();
            dump_z80_registers(console_);
            show_pc();
            break;
        case 'x':
            break;
        default:
            // Unechoed: the next prompt is printed over this one.
            console_.write("\b\b");
            break;
        }
        return key;
    }

    // One instruction, and an interrupt accepted after it. The core leaves
    // the breakpoint at the address after it. A frame that ends within the
    // instruction ends the run before the single step is seen, so the flag
    // is cleared here rather than left to stop a later run.
    void step() {
        z80_single_step = 1;
        execute_();
        z80_single_step = 0;
    }

    // A run to the end of the frame or to the breakpoint. Standing at the
    // breakpoint, the instruction there runs first; otherwise the run would
    // end before it began.
    void go() {
        const uint32_t breakpoint = z80_breakpoint;
        if (breakpoint == (z80_regs.pc & 0xFFFF)) {
            z80_breakpoint = Z80_NO_BREAKPOINT;
            step();
            z80_breakpoint = breakpoint;
            if (z80_stop) return;   // the frame ended within that instruction
        }
        execute_();
    }

    // The instruction at PC; the listing goes on after it.
    void show_pc() {
        char line[Z80_DISASM_LINE];
        listing_ = disassemble_z80(line, static_cast<int>(z80_regs.pc & 0xFFFF));
        print(console_, "  %s\r\n", line);
    }

    void dump_memory() {
        for (int row = 0; row < 8; ++row) {
            char line[96];
            int n = std::snprintf(line, sizeof line, "  %04X  ", listing_);
            for (int i = 0; i < 16; ++i) n += std::snprintf(line + n, sizeof line - n, "%02X ", z80_peek(listing_ + i));
            line[n++] = ' ';
            line[n++] = ' ';
            // Control codes, DEL and the upper half would upset a terminal.
            for (int i = 0; i < 16; ++i) {
                const uint8_t c = z80_peek(listing_ + i);
                line[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
            }
            line[n++] = '\r';
            line[n++] = '\n';
            line[n] = '\0';
            console_.write(line);
            listing_ = (listing_ + 16) & 0xFFFF;
        }
    }
};

}  // namespace

void dump_z80_registers(DebugConsole &console) {
    const unsigned f = z80_regs.af >> 8 & 0xFF;
    char flags[9];
    for (int bit = 0; bit < 8; ++bit) flags[bit] = f & (0x80 >> bit) ? "SZ5H3PNC"[bit] : '.';
    flags[8] = '\0';
    // R is held doubled: its plain value is the field's bits 1 to 8.
    const unsigned ir = (z80_regs.i & 0xFF) << 8 | (z80_regs.r >> 1 & 0xFF);
    print(console, "  AF:%04X BC:%04X DE:%04X HL:%04X IR:%04X IX:%04X IY:%04X SP:%04X",
          accumulator_and_flags(z80_regs.af), z80_regs.bc & 0xFFFF, z80_regs.de & 0xFFFF, z80_regs.hl & 0xFFFF, ir,
          z80_regs.ix & 0xFFFF, z80_regs.iy & 0xFFFF, z80_regs.sp & 0xFFFF);
    print(console, "  %s\r\n' AF:%04X BC:%04X DE:%04X HL:%04X IFF1:%01X\r\n\r\n", flags,
          accumulator_and_flags(z80_regs.af_alt), z80_regs.bc_alt & 0xFFFF, z80_regs.de_alt & 0xFFFF,
          z80_regs.hl_alt & 0xFFFF, z80_regs.iff1 & 0xF);
}

void run_debugger(DebugConsole &console, void (*execute)()) { Session(console, execute).run(); }
