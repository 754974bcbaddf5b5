#include "hardware/ppi.h"

#include "hardware/keyboard.h"
#include "hardware/psg.h"
#include "hardware/video.h"

uint8_t ppi_control;
uint8_t ppi_port_a, ppi_port_b, ppi_port_c;
uint8_t keyboard_row;
uint8_t psg_control;
uint8_t psg_select;
uint8_t distributor_id = 7;

namespace {

constexpr uint8_t PPI_A_IN = 0x10;
constexpr uint8_t PPI_B_IN = 0x02;
constexpr uint8_t PPI_C_LOW_IN = 0x01;
constexpr uint8_t PPI_C_HIGH_IN = 0x08;

// R7 bit 6: the AY's own I/O port (the keyboard lines) is an output.
bool psg_io_output() { return psg_regs[7] & 0x40; }

void psg_bus_cycle(uint8_t x) {
    switch (psg_control & 0xC0) {
    case PSG_BUS_LATCH:
        psg_select = x;
        break;
    case PSG_BUS_WRITE:
        if (psg_select > 15) break;
        if (psg_select == 14) {
            if (psg_io_output()) psg_regs[14] = x;
            break;
        }
        psg_regs[psg_select] = x;
        if (psg_select < 14) psg_handler_table[psg_select]();
        break;
    default:   // inactive, or read: a read happens when port A is read
        break;
    }
}

uint8_t psg_bus_read() {
    if (psg_control & 0x80) return ppi_port_a;   // write or latch: nothing driven
    if (psg_select > 15) return ppi_port_a;
    if (psg_select == 14) return psg_io_output() ? psg_regs[14] : keyboard_read_row(keyboard_row);
    return psg_regs[psg_select];
}

}  // namespace

void ppi_write_control(uint8_t value) {
    if (value & 0x80) {
        // A mode set clears the latches, nothing else: the row, the bus
        // function and the AY keep what they had.
        ppi_control = value;
        ppi_port_a = ppi_port_b = ppi_port_c = 0;
        return;
    }
    const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
    ppi_write_port_c(value & 1 ? ppi_port_c | bit : ppi_port_c & ~bit);
}

void ppi_write_port_a(uint8_t value) {
    ppi_port_a = value;
    if (!(ppi_control & PPI_A_IN)) psg_bus_cycle(value);
}

void ppi_write_port_b(uint8_t value) { ppi_port_b = value; }

void ppi_write_port_c(uint8_t value) {
    ppi_port_c = value;
    if ((ppi_control & (PPI_C_LOW_IN | PPI_C_HIGH_IN)) == (PPI_C_LOW_IN | PPI_C_HIGH_IN)) return;
    if (!(ppi_control & PPI_C_LOW_IN)) keyboard_row = value;
    if (!(ppi_control & PPI_C_HIGH_IN)) {
        psg_control = value;
        psg_bus_cycle(ppi_port_a);
    }
}

uint8_t ppi_read_port_a() {
    if (!(ppi_control & PPI_A_IN)) return ppi_port_a;
    return psg_bus_read();
}

uint8_t ppi_read_port_b() {
    if (!(ppi_control & PPI_B_IN)) return ppi_port_b;
    return static_cast<uint8_t>((crtc_flags & CRTC_VSYNC) | (distributor_id & 7) << 1 | 0x10);
}

uint8_t ppi_read_port_c() {
    // An input half has no latch to show: the low half reads all ones, the
    // high half the bus function (a latch reads as a write) with bit 5 set.
    uint8_t h = ppi_port_c & 0xC0;
    if (h == 0xC0) h = 0x80;
    const bool low_in = ppi_control & PPI_C_LOW_IN;
    const bool high_in = ppi_control & PPI_C_HIGH_IN;
    if (!low_in && !high_in) return ppi_port_c;
    if (low_in && !high_in) return ppi_port_c | 0x0F;
    if (!low_in) return static_cast<uint8_t>((ppi_port_c & 0x0F) | h | 0x20);
    return h | 0x2F;
}

void ppi_power_on() {
    ppi_control = 0;
    ppi_port_a = ppi_port_b = ppi_port_c = 0;
    keyboard_row = 0;
    psg_control = 0;
    psg_select = 0;
    distributor_id = 7;
}
