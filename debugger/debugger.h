// The console debugger: the register dump and the command loop.
#pragma once

#include "core/z80.h"
#include "debugger/console.h"

// Two lines (the main set with the flags, then the alternate set and IFF1)
// and a blank line.
void dump_z80_registers(DebugConsole &console);

// The command loop; returns when the user quits or the input ends. The
// machine runs through `execute`, z80_execute or a routine of the caller's
// that keeps its own bookkeeping around it (as the frame loop does).
void run_debugger(DebugConsole &console, void (*execute)() = z80_execute);
