// uPD765 disc controller.
#pragma once

#include <cstdint>

// Shared with the core's end-of-instruction step, which counts the overrun
// timer down by 4 per instruction and raises the overrun flag at zero.
inline uint8_t fdc_flags;             // bit 0 SK, 1 seek ended, 3 weak read, 4 overrun
inline uint32_t fdc_overrun_timer;    // a multiple of 4; 0 = not running
