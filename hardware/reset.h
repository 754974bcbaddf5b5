// Machine reset: back to a cold start as far as the machine models one, so
// that the next run starts the system ROM at 0x0000.
#pragma once

// RAM and the Multiface RAM cleared, processor registers zero, keys
// released, then every device's own reset. Kept: the ROM images and the
// upper ROM selection, the palette and a waiting ink, the tone, noise and
// envelope counters, the disc motor, drive and loaded track, the drives'
// discs and the settings. Only between runs of the core.
void cpc_reset();
