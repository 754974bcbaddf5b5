// SNA snapshot files: the header checked, the model switched when the
// snapshot asks for another one, the machine reset, the RAM read and the
// header applied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "hardware/settings.h"

// Result codes of load_snapshot beside ERR_FILE_NOT_FOUND (media/media.h).
constexpr int ERR_SNA_INVALID = 5;       // no "MV - SNA", or shorter than its header and RAM
constexpr int ERR_SNA_MEMORY = 6;        // memory size neither 64 nor 128 KB
constexpr int ERR_SNA_ROM_MISSING = 7;   // the model asked for has no readable 32 KB system ROM

// The file the loader reads the system ROM of `model` from when the snapshot
// switches to another model: system_rom_file, unless the caller looks the
// name up in its own way (the program also takes a file whose name differs
// from it only in case).
using SnapshotRomFile = std::string (*)(int32_t model);

// Loads the snapshot at `path`: 0, or 1 (cannot be opened, or not a regular
// file), ERR_SNA_INVALID, ERR_SNA_MEMORY or ERR_SNA_ROM_MISSING. A failure
// leaves the machine, the model and the system ROM as they were. The header
// stays in work_buffer. Only between runs of the core.
int load_snapshot(const char *path, SnapshotRomFile rom_for_model = system_rom_file);

// The same on an open stream, read from its current position.
int load_snapshot_in(std::FILE *file, SnapshotRomFile rom_for_model = system_rom_file);

// The message for a result code of load_snapshot, or null for 0 and codes
// it never returns.
const char *snapshot_error_text(int code);
