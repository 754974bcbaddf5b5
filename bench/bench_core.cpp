// Speed of the bare core: runs the documented-flags exerciser (or, without
// the test data, a built-in instruction mix) with do-nothing hardware and
// prints emulated T-states and instructions per host second.
//   bench_core            a 10-billion-T-state slice of the exerciser
//   bench_core --full     the whole exerciser
//   bench_core --mix      the built-in instruction mix
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/core/cpm_machine.h"
#include "tests/support/files.h"

namespace {

// Loads, arithmetic, stack, CB and index instructions and a block move,
// looping for ever; the T-state budget ends it.
const std::vector<uint8_t> instruction_mix = {
    0x31, 0x00, 0xF0,        //       LD SP,0xF000
    0xDD, 0x21, 0x00, 0x80,  //       LD IX,0x8000
    0x21, 0x00, 0x90,        // loop: LD HL,0x9000
    0x06, 0x40,              //       LD B,0x40
    0x7E,                    // inner:LD A,(HL)
    0x86,                    //       ADD A,(HL)
    0x77,                    //       LD (HL),A
    0xCB, 0x27,              //       SLA A
    0xDD, 0x86, 0x05,        //       ADD A,(IX+5)
    0xDD, 0x77, 0x06,        //       LD (IX+6),A
    0xE5,                    //       PUSH HL
    0xE1,                    //       POP HL
    0x23,                    //       INC HL
    0x10, 0xF0,              //       DJNZ inner
    0x11, 0x00, 0xA0,        //       LD DE,0xA000
    0x01, 0x20, 0x00,        //       LD BC,0x0020
    0xED, 0xB0,              //       LDIR
    0x18, 0xE1,              //       JR loop
};

}  // namespace

int main(int argc, char **argv) {
    bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
    bool mix = argc > 1 && std::strcmp(argv[1], "--mix") == 0;
    std::vector<uint8_t> program;
    if (!mix) program = read_file(ORVIX_TESTDATA_DIR "/zex/zexdoc.com");
    const char *what = "zexdoc";
    if (program.empty()) {
        program = instruction_mix;
        what = "instruction mix";
        full = false;
    }
    uint64_t budget = full ? 80'000'000'000ull : 10'000'000'000ull;
    std::printf("bench_core: %s, %s\n", what, full ? "complete run" : "10 G T-state slice");
    CpmResult r = cpm_run(program, budget, [](const std::string &) {});
    std::printf("  %.3f G T-states, %.3f G instructions in %.2f s\n", r.tstates / 1e9, r.instructions / 1e9,
                r.seconds);
    std::printf("  %.0f million T-states per second\n", r.tstates / r.seconds / 1e6);
    std::printf("  %.0f million instructions per second\n", r.instructions / r.seconds / 1e6);
    return 0;
}
