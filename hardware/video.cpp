// STUB until the video timing lands: the PPI and the tick link against this.
// The video timing's own implementation replaces this whole file.
#include "hardware/video.h"

uint32_t crtc_flags;
std::atomic<uint32_t> frame_counter{0};
