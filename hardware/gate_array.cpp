#include "hardware/gate_array.h"

#include <cstring>

#include "core/z80.h"
#include "hardware/multiface.h"
#include "hardware/ports.h"
#include "hardware/renderers.h"
#include "hardware/settings.h"
#include "hardware/video.h"

alignas(64) uint8_t cpc_ram[8 * CPC_BLOCK_SIZE];
alignas(64) uint8_t system_rom[2 * CPC_BLOCK_SIZE];
uint8_t *rom_slots[256];

namespace {
constexpr uint8_t *block(unsigned n) { return cpc_ram + n * CPC_BLOCK_SIZE; }
}  // namespace

uint8_t *ram_config_table[8][4] = {
    {block(0), block(1), block(2), block(3)}, {block(0), block(1), block(2), block(7)},
    {block(4), block(5), block(6), block(7)}, {block(0), block(3), block(2), block(7)},
    {block(0), block(4), block(2), block(3)}, {block(0), block(5), block(2), block(3)},
    {block(0), block(6), block(2), block(3)}, {block(0), block(7), block(2), block(3)},
};

GaFunction const ga_function_table[4] = {ga_select_pen, ga_set_ink, ga_set_rom_config, ga_set_ram_config};

uint32_t ga_palette[17];
uint32_t *ga_pen_ptr = &ga_palette[0];
uint32_t ga_ink_value;
uint8_t ga_ink_pending;
uint8_t ga_rom_config = 0x89;
uint8_t ga_ram_config = 0xC0;
uint8_t *const *ga_ram_map = ram_config_table[0];
Renderer renderer_next = render_mode1_wide;

namespace {

// The page maps as they stand before the first gate array write: BASIC shows
// at page 3 although ga_rom_config says the upper ROM is off, until the first
// function 2 or 3 write makes them agree.
void map_power_on_pages() {
    z80_map_page(read_page_map, 0, system_rom);
    z80_map_page(read_page_map, 1, block(1));
    z80_map_page(read_page_map, 2, block(2));
    z80_map_page(read_page_map, 3, basic_rom);
    for (unsigned p = 0; p < 4; ++p) z80_map_page(write_page_map, p, block(p));
}

// The page maps need an entry before anything runs; they belong to the core,
// so they are filled here, at static initialisation, through the one helper.
const bool power_on_pages_mapped = (map_power_on_pages(), true);

}  // namespace

void ga_select_pen(uint8_t v) {
    unsigned p = v & 0x1F;
    if (p > 16) p = 16;
    ga_pen_ptr = &ga_palette[p];
}

void ga_set_ink(uint8_t v) {
    uint32_t c = (v & 0x1Fu) + PALETTE_CPC_FIRST;
    ga_ink_value = c * 0x01010101u;
    ga_ink_pending = 1;
    video_plain_ahead = 0;   // the next character takes the full step
}

void ga_set_rom_config(uint8_t v) {
    ga_rom_config = v;
    z80_map_page(read_page_map, 0, (v & 0x04) ? ga_ram_map[0] : system_rom);
    z80_map_page(read_page_map, 3, (v & 0x08) ? ga_ram_map[3] : upper_rom_ptr);
    if (v & 0x10) {
        z80_int_request = 0;
        ga_line_count = 0;
    }
    renderer_next = renderer_table[v & 3];
    multiface_map_memory();
}

void ga_set_ram_config(uint8_t v) {
    ga_ram_config = v;
    unsigned row = cpc_model == 2 ? (v & 7u) : 0u;
    ga_ram_map = ram_config_table[row];
    for (unsigned p = 0; p < 4; ++p) {
        z80_map_page(read_page_map, p, ga_ram_map[p]);
        z80_map_page(write_page_map, p, ga_ram_map[p]);
    }
    if (!(ga_rom_config & 0x04)) z80_map_page(read_page_map, 0, system_rom);
    if (!(ga_rom_config & 0x08)) z80_map_page(read_page_map, 3, upper_rom_ptr);
    multiface_map_memory();
}

// The palette and a waiting ink survive the reset.
void ga_reset() {
    ga_pen_ptr = &ga_palette[0];
    ga_set_rom_config(0x89);
    ga_set_ram_config(0xC0);
}

void ga_power_on() {
    (void)power_on_pages_mapped;
    std::memset(cpc_ram, 0, sizeof cpc_ram);
    std::memset(rom_slots, 0, sizeof rom_slots);
    std::memset(ga_palette, 0, sizeof ga_palette);
    ga_pen_ptr = &ga_palette[0];
    ga_ink_value = 0;
    ga_ink_pending = 0;
    ga_rom_config = 0x89;
    ga_ram_config = 0xC0;
    ga_ram_map = ram_config_table[0];
    ga_line_count = 0;
    renderer_next = render_mode1_wide;
    map_power_on_pages();
}
