#include "hardware/reset.h"

#include <cstring>

#include "core/z80.h"
#include "hardware/fdc.h"
#include "hardware/gate_array.h"
#include "hardware/keyboard.h"
#include "hardware/multiface.h"
#include "hardware/ppi.h"
#include "hardware/psg.h"
#include "hardware/video.h"

void cpc_reset() {
    std::memset(cpc_ram, 0, sizeof cpc_ram);
    std::memset(multiface_memory + MULTIFACE_RAM, 0, MULTIFACE_SIZE - MULTIFACE_RAM);

    z80_cycles = 0;
    z80_int_request = 0;
    z80_ei_delay = 0;
    z80_halted = 0;
    z80_regs = Z80Regs{};

    keyboard_release_all();
    crtc_reset();
    // Before the gate array's reset, whose banking would otherwise lay the
    // Multiface memory back over page 0.
    multiface_state = 0;
    ga_reset();

    ppi_control = 0;
    ppi_port_a = ppi_port_b = ppi_port_c = 0;
    keyboard_row = 0;

    fdc_reset();
    psg_reset();
}
