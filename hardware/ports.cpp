/*
 * Routes Z80 port accesses to the devices by testing address bits: an OUT can reach several
 * devices, an IN is answered by the first match. It also holds the upper ROM choice, which the
 * gate array code reads whenever it maps page 3.
 */
#include "hardware/ports.h"

#include "core/z80.h"
#include "hardware/crtc.h"
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/multiface.h"
#include "hardware/ppi.h"

uint8_t upper_rom_select;
uint8_t *upper_rom_ptr = basic_rom;

// An empty slot falls back to BASIC, so the pointer set here is never null. The page map is
// untouched; the caller must remap page 3 to make the choice visible.
void ports_set_rom_select(uint8_t value) {
    upper_rom_select = value;
    upper_rom_ptr = rom_slots[value] ? rom_slots[value] : basic_rom;
}

namespace {

void select_upper_rom(uint8_t value) {
    ports_set_rom_select(value);
    // While the upper ROM is off the RAM beneath stays visible; enabling it
    // later maps the image chosen here.
    z80_map_page(read_page_map, 3, (ga_rom_config & 0x08) ? ga_ram_map[3] : upper_rom_ptr);
}

}  // namespace

// An OUT to 0x0000, for example, selects a CRTC register, selects an upper ROM and writes PPI port
// A.
void z80_port_out(uint32_t port, uint8_t value) {
    port &= 0xFFFF;
    const uint32_t b = port >> 8;
    if (multiface_enabled) multiface_shadow_write(port, value);

    // Independent tests: every device whose bit matches takes the byte.
    if ((b & 0xC0) == 0x40) ga_function_table[value >> 6](value);
    if (!(b & 0x40)) {
        if ((b & 3) == 0) {
            // Numbers 18-31 can be selected, but data written to them is dropped.
            crtc_select = value & 0x1F;
        } else if ((b & 3) == 1 && crtc_select <= 17) {
            crtc_write_table[crtc_select](value);
        }
    }
    if (!(b & 0x20)) select_upper_rom(value);
    if (!(b & 0x08)) {
        switch (b & 3) {
            case 0: ppi_write_port_a(value); break;
            case 1: ppi_write_port_b(value); break;
            case 2: ppi_write_port_c(value); break;
            default: ppi_write_control(value); break;
        }
    }

    // Fully decoded ports: the first match only.
    if (b == 0xFA) {
        // Address bits 0 and 7 are ignored, so 0xFA7E, 0xFA7F, 0xFAFE and 0xFAFF all reach the
        // motor.
        if ((port & 0x7E) == 0x7E) fdc_write_motor(value);
    } else if (port == 0xFB7F) {
        fdc_write_data(value);
    } else if (b == 0xFE && multiface_enabled) {
        if ((port & 0xFF) == 0xE8) multiface_page_in();
        else if ((port & 0xFF) == 0xEA) multiface_page_out();
    }
}

// The order of the tests decides who answers when several bits match: CRTC, PPI, then disc
// controller. Undriven reads give 0xFF.
uint8_t z80_port_in(uint32_t port, uint8_t a) {
    port &= 0xFFFF;
    const uint32_t b = port >> 8;
    if (!(b & 0x40)) return (b & 3) == 3 ? crtc_read_register() : 0xFF;
    if (!(b & 0x08)) {
        switch (b & 3) {
            case 0: return ppi_read_port_a();
            case 1: return ppi_read_port_b();
            case 2: return ppi_read_port_c();
            default: return 0xFF;
        }
    }
    if (!(b & 0x04)) {
        if (port == 0xFB7E) return fdc_read_status();
        if (port == 0xFB7F) return fdc_read_data(a);
    }
    return 0xFF;
}

// Leaves the page map alone; ga_power_on maps BASIC at page 3 to match.
void ports_power_on() {
    upper_rom_select = 0;
    upper_rom_ptr = basic_rom;
}
