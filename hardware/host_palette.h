// The host palette's fixed entries, as the graphics library takes them (each
// component 0-63): the window toolkit's colours at 0-15, the CPC's 32
// hardware colours at 0x10 + n and their dimmed copies at 0x30 + n, which the
// dimmed-lines frame end draws every second row with. The entries from 80 on
// belong to the front end's resource pictures.
#pragma once

#include <array>
#include <cstdint>

struct HostRgb {
    uint8_t r, g, b;
    bool operator==(const HostRgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr unsigned HOST_PALETTE_FIXED = 80;

extern const std::array<HostRgb, HOST_PALETTE_FIXED> host_palette;
