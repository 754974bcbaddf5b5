// STUB until the Multiface II lands: the port dispatch and the gate array
// link against these. Its own implementation replaces this whole file.
#include "hardware/multiface.h"

void multiface_shadow_write(uint32_t, uint8_t) {}
void multiface_page_in() {}
void multiface_page_out() {}
void multiface_map_memory() {}
