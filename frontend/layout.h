// Where the front end's windows stand: each is placed from the screen size and
// its own size, so the placement can be worked out (and tested) before any
// window exists.
#pragma once

struct Placement {
    int x, y, width, height;
};

// Centred on a screen of sw x sh pixels; the division truncates toward zero,
// so a window larger than the screen stands equally far out on both sides.
constexpr Placement centred(int sw, int sh, int width, int height) {
    return {(sw - width) / 2, (sh - height) / 2, width, height};
}
