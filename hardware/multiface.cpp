#include "hardware/multiface.h"

#include <cstring>

#include "core/z80.h"
#include "hardware/gate_array.h"

alignas(64) uint8_t multiface_memory[MULTIFACE_SIZE];

// The same address-bit tests as the port dispatch, in the same order: one
// OUT can reach several devices, and each of them gets its copy.
void multiface_shadow_write(uint32_t port, uint8_t value) {
    const uint32_t b = (port >> 8) & 0xFF;
    uint8_t *const m = multiface_memory;
    if ((b & 0xC0) == 0x40) {
        switch (value >> 6) {
        case 0: m[MF_PEN] = value; break;
        case 1: {
            const unsigned pen = m[MF_PEN] & 0x1F;
            m[pen < 16 ? MF_INKS + pen : MF_BORDER_INKS + (pen & 15)] = value;
            break;
        }
        case 2: m[MF_ROM_CONFIG] = value; break;
        default: m[MF_RAM_CONFIG] = value; break;
        }
    }
    if (!(b & 0x40)) {
        if ((b & 3) == 0) {
            m[MF_CRTC_SELECT] = value;
        } else if ((b & 3) == 1) {
            const unsigned r = m[MF_CRTC_SELECT] & 0x1F;
            if (r <= 17) m[MF_CRTC_REGS + r] = value;
        }
    }
    if (!(b & 0x20)) m[MF_ROM_SELECT] = value;
    if (!(b & 0x08) && (b & 3) == 3) m[MF_PPI_CONTROL] = value;
}

void multiface_page_in() {
    if (multiface_state & 0x04) return;
    multiface_state |= 0x01;
    z80_map_page(read_page_map, 0, multiface_memory);
    z80_map_page(write_page_map, 0, multiface_memory);
}

void multiface_page_out() {
    multiface_state &= static_cast<uint8_t>(~0x01);
    // Rebuilds both maps from the RAM configuration and the ROM enables.
    ga_set_ram_config(ga_ram_config);
}

void multiface_map_memory() {
    if (multiface_enabled != 1 || !(multiface_state & 0x01)) return;
    z80_map_page(read_page_map, 0, multiface_memory);
    z80_map_page(write_page_map, 0, multiface_memory);
}

void multiface_power_on() {
    multiface_enabled = 0;
    multiface_state = 0;
    std::memset(multiface_memory, 0, sizeof multiface_memory);
}
