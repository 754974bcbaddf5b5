// Gate array: pens, inks, screen mode, ROM and RAM banking, interrupt counter;
// and the memory it banks: 128 KB of RAM, the system ROM, the upper ROM slots.
#pragma once

#include <cstdint>


// HSYNCs since the last interrupt; interrupt acceptance clears its bit 5.
inline uint8_t ga_line_count;

constexpr uint32_t CPC_BLOCK_SIZE = 0x4000;

// Eight 16 KB blocks. Blocks 0-3 are the base 64 KB, the only RAM the video
// reads; blocks 4-7 are the 6128's second 64 KB.
extern uint8_t cpc_ram[8 * CPC_BLOCK_SIZE];
// The model's system ROM: lower ROM, then BASIC (upper ROM 0).
extern uint8_t system_rom[2 * CPC_BLOCK_SIZE];
inline uint8_t *const basic_rom = system_rom + CPC_BLOCK_SIZE;
// One 16 KB image per value of the ROM select byte; null stands for BASIC.
extern uint8_t *rom_slots[256];

// Blocks mapped at pages 0-3 by each RAM configuration.
extern uint8_t *ram_config_table[8][4];

// A renderer draws one character at the render position from its two screen
// bytes (ignored by the border renderer); see hardware/renderers.h.
using Renderer = void (*)(uint8_t first, uint8_t second);

using GaFunction = void (*)(uint8_t value);
extern GaFunction const ga_function_table[4];

// Pens 0-15 and the border (16), each a host palette index (0x10 + hardware
// colour) repeated in all four bytes so one store paints four pixels.
extern uint32_t ga_palette[17];
extern uint32_t *ga_pen_ptr;
// An ink write waits here until the renderers store it between the two
// bytes of the next character they handle.
extern uint32_t ga_ink_value;
extern uint8_t ga_ink_pending;
extern uint8_t ga_rom_config;     // last function-2 byte, whole
extern uint8_t ga_ram_config;     // last function-3 byte, whole
extern uint8_t *const *ga_ram_map;  // row of ram_config_table in use
// Renderer of the mode last written; becomes current at the next HSYNC end.
extern Renderer renderer_next;

void ga_select_pen(uint8_t value);
void ga_set_ink(uint8_t value);
void ga_set_rom_config(uint8_t value);
void ga_set_ram_config(uint8_t value);
void ga_reset();

// Applies a waiting ink change to the pen selected now.
inline void ga_apply_pending_ink() {
    if (ga_ink_pending) {
        ga_ink_pending = 0;
        *ga_pen_ptr = ga_ink_value;
    }
}

// Initial state: RAM cleared, slots empty, palette black, the power-on page
// maps (lower ROM, blocks 1 and 2, BASIC; writes to blocks 0-3). The system
// ROM image is left as loaded.
void ga_power_on();
