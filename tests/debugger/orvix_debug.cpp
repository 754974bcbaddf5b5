// orvix-debug: the console debugger on the emulated machine, set up as
// orvix-headless sets it up (no window, no sound card), with a raw binary
// loaded into RAM if asked, on the terminal or on piped input. A
// development tool; the emulator itself has no way into the debugger.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/z80.h"
#include "debugger/console.h"
#include "debugger/debugger.h"
#include "hardware/video.h"
#include "tests/support/machine_setup.h"

namespace {

using tool::fail;

struct Settings : tool::MachineFiles {
    std::string bin;
    uint16_t bin_address = 0;
};

using Option = tool::Option<Settings>;

const Option options[] = {
    {"--bin", "ADDR=FILE", "a raw binary loaded into RAM at ADDR (hexadecimal), where PC then points",
     [](Settings &s, const std::string &o, const std::string &v) {
         const size_t eq = v.find('=');
         if (eq == std::string::npos || eq + 1 == v.size()) fail(o + " wants ADDR=FILE, not " + tool::quoted(v));
         s.bin_address = static_cast<uint16_t>(tool::parse_number(o, v.substr(0, eq), 0, 0xFFFF, 16));
         s.bin = v.substr(eq + 1);
     }},
};

// As the frame loop does, the scan-line count starts again with each frame:
// after a run that ended the frame, not after a stop at the breakpoint or a
// single step within it.
bool frame_ended = true;

void run_machine() {
    if (frame_ended) frame_lines = 0;
    z80_execute();
    frame_ended = z80_stop != 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<Option> all = tool::machine_options<Settings>();
    all.insert(all.end(), std::begin(options), std::end(options));
    Settings s;
    tool::parse_options(s, argc, argv, "orvix-debug (--rom FILE | --bin ADDR=FILE) [options]", all);
    if (s.rom.empty() && s.bin.empty()) fail("--rom FILE or --bin ADDR=FILE is required (--help lists the options)");

    tool::MachineHost host;
    tool::set_up_machine(s, host, 22050);
    if (!s.bin.empty()) {
        // What fits from the address to the end of the 64 KB, and no more.
        const size_t room = 0x10000 - s.bin_address;
        uint64_t size = 0;
        const std::vector<uint8_t> data = tool::read_file(s.bin, "binary", room, &size);
        if (size > room) {
            char at[8];
            std::snprintf(at, sizeof at, "%04X", s.bin_address);
            fail("binary " + tool::quoted(s.bin) + " holds " + std::to_string(size) + " bytes, more than fit from " +
                 at + " to FFFF");
        }
        // Through the write map, as the Z80 would store it.
        for (size_t i = 0; i < data.size(); ++i) z80_write_byte(static_cast<uint32_t>(s.bin_address + i), data[i]);
        z80_regs.pc = s.bin_address;
    }

    StdioConsole console;
    run_debugger(console, run_machine);
    return 0;
}
