// Multiface II interface: 8 KB of ROM and 8 KB of RAM that page in over
// 0x0000-0x3FFF, and copies of the machine's write-only registers kept in
// that RAM so its software can read them. Present but not fitted: nothing
// sets the enable flag, and every path below is guarded by it.
#pragma once

#include <cstdint>

inline uint8_t multiface_enabled;   // 1 = the interface is fitted
inline uint8_t multiface_state;     // bit 0 paged in, bit 2 paging disabled, bits 1/3 breakpoint handshake

constexpr uint32_t MULTIFACE_SIZE = 0x4000;
constexpr uint32_t MULTIFACE_RAM = 0x2000;   // offset of the RAM half; the ROM half comes first
// As the Z80 sees it at 0x0000-0x3FFF while paged in. No ROM image is ever
// loaded, so its ROM half stays zero.
extern uint8_t multiface_memory[MULTIFACE_SIZE];

// Where the register copies sit in multiface_memory (the Z80 addresses they
// show at while paged in).
constexpr uint32_t MF_PEN = 0x3FCF;          // last pen select byte
constexpr uint32_t MF_INKS = 0x3F90;         // + pen 0-15: last ink byte written to it
constexpr uint32_t MF_BORDER_INKS = 0x3FD0;  // + (pen AND 15) for pens 16-31
constexpr uint32_t MF_ROM_CONFIG = 0x3FEF;   // last mode and ROM configuration byte
constexpr uint32_t MF_RAM_CONFIG = 0x3FFF;   // last RAM configuration byte
constexpr uint32_t MF_CRTC_SELECT = 0x3CFF;  // last CRTC register select byte
constexpr uint32_t MF_CRTC_REGS = 0x3DB0;    // + register 0-17: last byte written to it
constexpr uint32_t MF_ROM_SELECT = 0x3AAC;   // last upper ROM select byte
constexpr uint32_t MF_PPI_CONTROL = 0x37FF;  // last PPI control word

// Copies what an OUT writes into the registers it reaches; the port
// dispatch calls it first, and only while the interface is fitted.
void multiface_shadow_write(uint32_t port, uint8_t value);
void multiface_page_in();    // OUT 0xFEE8; refused while multiface_state bit 2 is set
void multiface_page_out();   // OUT 0xFEEA
// Lays the paged-in Multiface memory over page 0 again after a banking
// change; nothing while the interface is not fitted or not paged in.
void multiface_map_memory();

// Not fitted, nothing paged in, both halves of the memory zero.
void multiface_power_on();
