// I/O port dispatch. The CPC decodes most devices by a single bit of the
// port's high byte, so one OUT can reach several devices; an IN is answered
// by the first device that matches, 0xFF where none does. The hooks
// z80_port_out and z80_port_in themselves are declared in core/z80.h.
#pragma once

#include <cstdint>

// Last byte written to the ROM select port (0xDFxx).
extern uint8_t upper_rom_select;
// The image the ROM select chose (BASIC for an empty slot), mapped at page 3
// whenever the upper ROM is enabled.
extern uint8_t *upper_rom_ptr;

// Stores the ROM select byte and the image it chooses, but leaves page 3 as
// it is: for a caller that rebuilds the page maps itself.
void ports_set_rom_select(uint8_t value);

// ROM 0 selected, BASIC as the upper ROM image.
void ports_power_on();
