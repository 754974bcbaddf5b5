// 8255 PPI: port A is the AY's data bus, port B reads VSYNC and the machine's
// links, port C selects the keyboard row (bits 0-3) and drives the AY's bus
// function (bits 7-6). Every port works as a plain latch; the mode bits of
// the control word are kept and otherwise ignored.
#pragma once

#include <cstdint>

extern uint8_t ppi_control;   // last mode-set word: bit 4 A in, bit 1 B in, bit 0 C low in, bit 3 C high in
extern uint8_t ppi_port_a, ppi_port_b, ppi_port_c;   // output latches, whatever the direction
extern uint8_t keyboard_row;  // port C as last written while its low half was an output
extern uint8_t psg_control;   // port C as last written while its high half was an output
extern uint8_t psg_select;    // the AY's latched register number, whole (only 0-15 address one)
extern uint8_t distributor_id;   // read on port B bits 1-3

// AY bus functions, bits 7-6 of psg_control.
constexpr uint8_t PSG_BUS_INACTIVE = 0x00;
constexpr uint8_t PSG_BUS_READ = 0x40;
constexpr uint8_t PSG_BUS_WRITE = 0x80;
constexpr uint8_t PSG_BUS_LATCH = 0xC0;

void ppi_write_port_a(uint8_t value);
void ppi_write_port_b(uint8_t value);
void ppi_write_port_c(uint8_t value);
void ppi_write_control(uint8_t value);
uint8_t ppi_read_port_a();
uint8_t ppi_read_port_b();
uint8_t ppi_read_port_c();

// Every PPI variable back to 0, as at power-on (tests; the machine reset
// clears the control word, latches and row itself).
void ppi_power_on();
