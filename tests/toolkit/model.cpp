/*
 * Works out which window should show at each pixel and checks the toolkit against it. build paints
 * the window tree into two per-pixel arrays, parents first and higher siblings last, so the final
 * writer of a pixel is its owner. compare_screen then compares the real screen with the colours
 * that record_proc should have left, and check_regions compares each window's region lists with
 * the same ownership. The model is a snapshot: after a window moves or the tree changes, build has
 * to run again before either check.
 */
#include "model.h"

#include <allegro.h>

#include <algorithm>
#include <sstream>

#include "fixture.h"

namespace tktest {

void (*paint_observer)(Window *w, const WinBox &clip) = nullptr;

void OwnerModel::build(Window *root, int w, int h) {
    w_ = w;
    h_ = h;
    owner_.assign(size_t(w) * h, nullptr);
    in_client_.assign(size_t(w) * h, 0);
    windows_.clear();
    // The root is taken to cover the whole screen whatever its own rect says, so every pixel gets
    // an owner and colour can use it without a null test.
    fill(root, Box{0, 0, w - 1, h - 1}, Box{0, 0, w - 1, h - 1});
}

void OwnerModel::fill(Window *win, Box rect, Box clip) {
    windows_.push_back(win);
    // A window wholly outside the clip gives an inverted box, and the loops below then write
    // nothing.
    Box r{std::max(rect.x1, clip.x1), std::max(rect.y1, clip.y1), std::min(rect.x2, clip.x2),
          std::min(rect.y2, clip.y2)};
    // Taken from the unclipped rect, because children are placed from the true client corner even
    // when that corner is hidden.
    Box client{rect.x1 + win->border, rect.y1 + win->border, rect.x2 - win->border, rect.y2 - win->border};
    for (int y = r.y1; y <= r.y2; y++)
        for (int x = r.x1; x <= r.x2; x++) {
            owner_[y * w_ + x] = win;
            in_client_[y * w_ + x] = x >= client.x1 && x <= client.x2 && y >= client.y1 && y <= client.y2;
        }
    Box cclip{std::max(clip.x1, client.x1), std::max(clip.y1, client.y1), std::min(clip.x2, client.x2),
              std::min(clip.y2, client.y2)};
    // Bottom child first, so the ones above overwrite it.
    for (Window *c = win->last_child; c; c = c->prev) {
        // Child positions are relative to the client area: in a window at x 10 with border 2, a
        // child at x 5 of width 20 covers 17 to 36.
        Box cr{client.x1 + c->x, client.y1 + c->y, client.x1 + c->x + c->width - 1,
               client.y1 + c->y + c->height - 1};
        fill(c, cr, cclip);
    }
}

int OwnerModel::colour(int x, int y) const {
    Window *o = owner(x, y);
    return in_client_[y * w_ + x] ? client_colour_of(o) : colour_of(o);
}

std::string OwnerModel::compare_screen() const {
    int bad = 0;
    std::ostringstream os;
    for (int y = 0; y < h_; y++)
        for (int x = 0; x < w_; x++)
            if (getpixel(screen, x, y) != colour(x, y)) {
                if (bad++ == 0)
                    os << "pixel (" << x << "," << y << ") is " << getpixel(screen, x, y) << ", model "
                       << colour(x, y);
            }
    if (bad) os << "; " << bad << " pixels differ";
    return os.str();
}

std::string OwnerModel::check_regions() const {
    std::ostringstream os;
    // Counts how many rects of the current region cover each pixel: 0 is outside, 1 inside, and
    // more means an overlap.
    std::vector<int> stamp(size_t(w_) * h_);
    auto in_subtree = [](Window *x, Window *top) {
        for (; x; x = x->parent)
            if (x == top) return true;
        return false;
    };
    for (Window *win : windows_) {
        for (int which = 0; which < 2; which++) {
            const WinRegion &reg = which ? win->visible_region : win->own_region;
            const char *name = which ? "visible" : "own-paint";
            std::fill(stamp.begin(), stamp.end(), 0);
            int n = 0;
            const WinRect *prev = nullptr;
            for (const WinRect *r = reg.first; r; prev = r, r = r->next) {
                n++;
                if (r->prev != prev || r->region != &reg) os << name << " list links broken; ";
                if (r->x1 > r->x2 || r->y1 > r->y2) os << name << " region holds an inverted rect; ";
                if (r->x1 < win->visible_rect.x1 || r->x2 > win->visible_rect.x2 ||
                    r->y1 < win->visible_rect.y1 || r->y2 > win->visible_rect.y2)
                    os << name << " rect outside the visible rect; ";
                // Clamped so that a rect reaching off the screen is reported above but cannot
                // write outside stamp.
                for (int y = std::max(r->y1, 0); y <= std::min(r->y2, h_ - 1); y++)
                    for (int x = std::max(r->x1, 0); x <= std::min(r->x2, w_ - 1); x++) stamp[y * w_ + x]++;
            }
            if (reg.last != prev) os << name << " last link wrong; ";
            if (n != reg.count) os << name << " count " << reg.count << " but " << n << " rects; ";
            for (int y = 0; y < h_; y++)
                for (int x = 0; x < w_; x++) {
                    Window *o = owner(x, y);
                    bool want = which ? in_subtree(o, win) : o == win;
                    int got = stamp[y * w_ + x];
                    if (got > 1) {
                        os << name << " rects overlap at (" << x << "," << y << "); ";
                        // Ends the outer loop along with the break, so each region reports one bad
                        // pixel at most.
                        y = h_;
                        break;
                    }
                    if (bool(got) != want) {
                        os << name << " region of window " << colour_of(win) << " at (" << x << "," << y
                           << ") is " << got << ", model " << want << "; ";
                        y = h_;
                        break;
                    }
                }
        }
        // Stops after the first window with a fault, with both of its regions checked.
        if (!os.str().empty()) break;
    }
    return os.str();
}

}  // namespace tktest
