// Multiface II interface. Present but disabled: nothing sets the enable flag.
#pragma once

#include <cstdint>

inline uint8_t multiface_enabled;   // 1 = the interface is fitted
inline uint8_t multiface_state;     // bit 0 paged in, bit 2 paging disabled, bits 1/3 breakpoint handshake
