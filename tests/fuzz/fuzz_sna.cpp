// The snapshot loader on any input, then one emulated frame of the machine
// it left. A load either fails with the machine untouched or succeeds, and
// the frame then ends with the beam, the sound and the page maps where they
// can be.
//
// An input with a valid header that only lacks RAM (the common case: seeds
// are a header and a little code) is loaded a second time with its RAM
// filled up with zeros, so that short inputs reach the frame. Byte 0x08, which
// the loader never reads, picks the host's settings: bit 0 stereo, bit 1 the
// wide renderers, bits 2-3 the line doubling.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hardware/snapshot.h"
#include "media/media.h"
#include "media/snapshot_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/files.h"
#include "tests/support/machine.h"

namespace {

constexpr uint16_t PC_SENTINEL = 0xBEEF;

std::vector<uint8_t> rom_6128(sizeof system_rom), rom_464(sizeof system_rom);
std::vector<uint8_t> bitmap(size_t{BITMAP_WIDTH} * BITMAP_HEIGHT);
std::string rom_dir;

void remove_rom_dir() {
    std::error_code ec;
    std::filesystem::remove_all(rom_dir, ec);
}

void write_rom(const char *name, const std::vector<uint8_t> &bytes) {
    FUZZ_CHECK(write_file(rom_dir + "/" + name, bytes));
}

// A ROM directory of its own: the 464's and the 6128's ROMs, and a 664 ROM
// cut to 16 KB, which no snapshot may load.
void make_rom_dir() {
    char name[] = "/tmp/orvix-fuzz-sna-XXXXXX";
    FUZZ_CHECK(mkdtemp(name));
    rom_dir = name;
    std::atexit(remove_rom_dir);
    for (size_t i = 0; i < rom_6128.size(); ++i) {
        rom_6128[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        rom_464[i] = static_cast<uint8_t>(i * 5 + (i >> 9));
    }
    write_rom("cpc6128.rom", rom_6128);
    write_rom("cpc464.rom", rom_464);
    write_rom("cpc664.rom", std::vector<uint8_t>(16384, 0xC9));
}

// A CPC 6128 at power-on with a bitmap and a sound ring attached, the way
// the emulator starts.
void power_on(uint8_t host) {
    power_on_machine();
    z80_regs.pc = PC_SENTINEL;
    rom_path = rom_dir;
    std::memcpy(system_rom, rom_6128.data(), sizeof system_rom);
    stereo = host & 1;
    double_x = (host >> 1) & 1;
    double_y = (host >> 2) & 3;
    renderers_attach_bitmap(bitmap.data(), double_x, double_y);
    attach_sound(22050);
}

int load(const uint8_t *data, size_t size) {
    InputStream in(data, size);
    return load_snapshot_in(in.file);
}

void check_untouched() {
    FUZZ_CHECK(z80_regs.pc == PC_SENTINEL);
    FUZZ_CHECK(cpc_model == 2);
    FUZZ_CHECK(std::memcmp(system_rom, rom_6128.data(), sizeof system_rom) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (rom_dir.empty()) make_rom_dir();
    power_on(size > 8 ? data[8] : 0);

    int code = load(data, size);
    FUZZ_CHECK(code == 0 || code == ERR_SNA_INVALID || code == ERR_SNA_MEMORY || code == ERR_SNA_ROM_MISSING);
    if (code == ERR_SNA_INVALID && size >= sizeof(SnapshotHeader)) {
        check_untouched();
        const size_t kb = get_le16(data + offsetof(SnapshotHeader, memory_kb));
        const size_t whole = sizeof(SnapshotHeader) + kb * 1024;
        if ((kb == 64 || kb == 128) && size < whole &&
            media_equal_nocase(data, SNAPSHOT_SIGNATURE, sizeof SNAPSHOT_SIGNATURE)) {
            std::vector<uint8_t> padded(data, data + size);
            padded.resize(whole, 0);
            code = load(padded.data(), padded.size());
            FUZZ_CHECK(code == 0 || code == ERR_SNA_ROM_MISSING);
        }
    }
    if (code != 0) {
        check_untouched();
        return 0;
    }
    FUZZ_CHECK(cpc_model >= 0 && cpc_model <= 2);
    FUZZ_CHECK(std::memcmp(system_rom, (cpc_model == 0 ? rom_464 : rom_6128).data(), sizeof system_rom) == 0);

    frame_lines = 0;
    z80_execute();
    FUZZ_CHECK(z80_stop == 1);
    FUZZ_CHECK(render_pos <= bitmap_end && render_line <= bitmap_end);
    FUZZ_CHECK(sound_buf_write >= sound_buf_start && sound_buf_write < sound_buf_end);
    FUZZ_CHECK(ga_pen_ptr >= ga_palette && ga_pen_ptr <= ga_palette + 16);
    for (unsigned p = 0; p < 4; ++p) {
        FUZZ_CHECK(read_page_map[p] && write_page_map[p]);
        FUZZ_CHECK(write_page_map[p] >= cpc_ram && write_page_map[p] < cpc_ram + sizeof cpc_ram);
    }
    snapshot_fill_header();
    return 0;
}
