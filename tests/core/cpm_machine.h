// A bare CP/M-style machine for the core alone: 64 KB of RAM on all four
// pages, BDOS console output (functions 2 and 9) trapped at 0x0005 through
// the breakpoint, and a warm boot at 0x0000 that ends the program. The
// exerciser test and the core benchmark run .COM programs on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CpmResult {
    bool finished = false;        // the program warm-booted
    uint64_t tstates = 0;         // emulated T-states run
    uint64_t instructions = 0;    // end-of-instruction steps seen
    double seconds = 0;           // host time of the run
};

// Runs `program` loaded at 0x0100 until it warm-boots or `max_tstates`
// have been emulated. Every completed output line goes to `on_line`.
CpmResult cpm_run(const std::vector<uint8_t> &program, uint64_t max_tstates,
                  const std::function<void(const std::string &)> &on_line);
