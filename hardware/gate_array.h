// Gate array: pens, inks, screen mode, ROM and RAM banking, interrupt counter.
#pragma once

#include <cstdint>

// HSYNCs since the last interrupt; interrupt acceptance clears its bit 5.
inline uint8_t ga_line_count;
