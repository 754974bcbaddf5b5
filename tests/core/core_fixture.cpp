// Hook stubs for the bare core: no hardware is linked into the core tests.
#include "core/z80.h"

void video_update() {
    while (z80_cycles <= 0) z80_cycles += 4;
}
void z80_port_out(uint32_t, uint8_t) {}
uint8_t z80_port_in(uint32_t, uint8_t a) { return a; }
