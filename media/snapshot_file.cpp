#include "media/snapshot_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hardware/gate_array.h"
#include "hardware/reset.h"
#include "hardware/settings.h"
#include "hardware/snapshot.h"
#include "media/media.h"

namespace {

// Reads exactly n bytes; false for a short read or a read error.
bool read_all(std::FILE *file, uint8_t *to, size_t n) { return std::fread(to, 1, n, file) == n; }

}  // namespace

// Everything that can fail is read and checked before the machine is
// touched: a short file or a short ROM must not leave a machine reset, or
// a RAM or a system ROM of two halves.
int load_snapshot_in(std::FILE *file, SnapshotRomFile rom_for_model) {
    static_assert(WORK_BUFFER_SIZE >= sizeof(SnapshotHeader), "the header lies in the work buffer");
    const uint8_t *const h = work_buffer;
    if (!read_all(file, work_buffer, sizeof(SnapshotHeader)) ||
        !media_equal_nocase(h, SNAPSHOT_SIGNATURE, sizeof SNAPSHOT_SIGNATURE))
        return ERR_SNA_INVALID;
    const uint32_t kb = get_le16(h + offsetof(SnapshotHeader, memory_kb));
    if (kb != 64 && kb != 128) return ERR_SNA_MEMORY;

    const size_t ram_size = size_t{kb} * 1024;
    static_assert(sizeof cpc_ram == 128 * 1024, "a snapshot holds at most the whole RAM");
    std::vector<uint8_t> ram(ram_size);
    if (!read_all(file, ram.data(), ram_size)) return ERR_SNA_INVALID;

    // Versions of 1 or less carry no model; the byte is signed, so 0x80 and
    // above are no model either. A model beyond the three runs on the one
    // there is.
    const int model = static_cast<int8_t>(h[offsetof(SnapshotHeader, version)]) > 1
                          ? h[offsetof(SnapshotHeader, model)]
                          : -1;
    std::vector<uint8_t> rom;
    if (model >= 0 && model <= 2 && model != cpc_model) {
        std::FILE *rom_file = media_open_regular(rom_for_model(model).c_str());
        if (!rom_file) return ERR_SNA_ROM_MISSING;
        rom.resize(sizeof system_rom);
        const bool whole = read_all(rom_file, rom.data(), rom.size());
        std::fclose(rom_file);
        if (!whole) return ERR_SNA_ROM_MISSING;
    }

    if (!rom.empty()) {
        std::memcpy(system_rom, rom.data(), sizeof system_rom);
        cpc_model = model;
    }
    cpc_reset();
    std::memcpy(cpc_ram, ram.data(), ram_size);
    snapshot_apply_header();
    return 0;
}

int load_snapshot(const char *path, SnapshotRomFile rom_for_model) {
    media_file = media_open_regular(path);
    if (!media_file) return ERR_FILE_NOT_FOUND;
    const int code = load_snapshot_in(media_file, rom_for_model);
    std::fclose(media_file);
    media_file = nullptr;
    return code;
}

const char *snapshot_error_text(int code) {
    switch (code) {
    case ERR_FILE_NOT_FOUND: return "The selected file could not be found!";
    case ERR_SNA_INVALID: return "The selected file is either corrupt or not a valid CPC snapshot!";
    case ERR_SNA_MEMORY: return "The selected snapshot uses an invalid memory size!";
    case ERR_SNA_ROM_MISSING: return "The selected snapshot uses a CPC model for which the ROM file is missing!";
    default: return nullptr;
    }
}
