// Video timing. STUB until the video timing lands: only what the PPI and the
// tick use.
#pragma once

#include <atomic>
#include <cstdint>

constexpr uint32_t CRTC_VSYNC = 0x01;   // crtc_flags bit 0, also PPI port B bit 0

extern uint32_t crtc_flags;
// Frames ended; the 50 Hz tick takes and clears it from its own thread.
extern std::atomic<uint32_t> frame_counter;
