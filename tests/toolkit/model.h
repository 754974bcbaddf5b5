// Brute-force ownership model of the screen: for every pixel, the window that
// shows there, worked out from the tree links and each window's x, y, width,
// height and border alone (descend from the root into the top-most child
// whose rect holds the pixel inside its parent's client area).
#pragma once

#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace tktest {

class OwnerModel {
public:
    void build(Window *root, int w, int h);
    Window *owner(int x, int y) const { return owner_[y * w_ + x]; }
    // The colour record_proc leaves at (x, y): border or client colour.
    int colour(int x, int y) const;
    // Empty when the screen shows the model's colours, else the first mismatch.
    std::string compare_screen() const;
    // Empty when every window's two regions hold exactly the model's pixels
    // (own-paint: owned by the window; visible: owned by its subtree) and
    // are well formed (no overlap, inside the visible rect, count right).
    std::string check_regions() const;
    const std::vector<Window *> &windows() const { return windows_; }

private:
    struct Box {
        int x1, y1, x2, y2;
    };
    void fill(Window *win, Box rect, Box clip);
    int w_ = 0, h_ = 0;
    std::vector<Window *> owner_;
    std::vector<unsigned char> in_client_;
    std::vector<Window *> windows_;   // every window of the tree, root first
};

// While set, record_proc reports each PAINT clip here.
extern void (*paint_observer)(Window *w, const WinBox &clip);

}  // namespace tktest
