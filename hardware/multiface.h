// Multiface II interface. Present but disabled: nothing sets the enable flag.
#pragma once

#include <cstdint>

inline uint8_t multiface_enabled;   // 1 = the interface is fitted
inline uint8_t multiface_state;     // bit 0 paged in, bit 2 paging disabled, bits 1/3 breakpoint handshake

// Copies of the write-only registers an OUT reaches; called before the
// dispatch while the interface is fitted.
void multiface_shadow_write(uint32_t port, uint8_t value);
void multiface_page_in();    // OUT 0xFEE8; refused while multiface_state bit 2 is set
void multiface_page_out();   // OUT 0xFEEA
// Lays the paged-in Multiface memory over page 0 after a banking change.
void multiface_map_memory();
