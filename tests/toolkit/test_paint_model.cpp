// Random sequences of tree operations against the brute-force ownership
// model: after every step the screen shows exactly what a full redraw would,
// both regions of every window hold exactly the model's pixels, and a full
// redraw paints every pixel once, by the window that owns it.
#include <algorithm>
#include <random>

#include "fixture.h"
#include "model.h"

using namespace tktest;

namespace {

// Random positions run from -25 to 110 across and -25 to 80 down, with sizes up to 90 by 70, so
// windows can cross any edge of this screen.
constexpr int W = 128, H = 96;

// One counter per pixel, stored row by row. The observer is a plain function, so its results come
// back through these file-level variables, which verify resets before each full redraw.
std::vector<int> paint_count;
int wrong_painter = 0;
// Points at a local of verify, so count_paint may read it only while verify has the observer
// installed.
const OwnerModel *current_model = nullptr;

// The box is inclusive at both ends. Clamping it to the screen keeps the index in range, and a box
// wholly outside makes the loops run zero times.
void count_paint(Window *w, const WinBox &c) {
    for (int y = std::max(c.y1, 0); y <= std::min(c.y2, H - 1); y++)
        for (int x = std::max(c.x1, 0); x <= std::min(c.x2, W - 1); x++) {
            paint_count[y * W + x]++;
            if (current_model->owner(x, y) != w) wrong_painter++;
        }
}

class PaintModel : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        use_screen(W, H);
        root = track(win_create_root(reinterpret_cast<void *>(intptr_t(200 | (201 << 8))), record_proc));
        win_show_root(root);
    }

    // Every window of the tree below the root plus the detached ones.
    std::vector<Window *> attached() const {
        // The root comes first and only windows linked under it follow; those in `detached` are
        // not walked. Callers that must spare the root pick from index 1.
        std::vector<Window *> v;
        collect(root, v);
        return v;
    }
    static void collect(Window *w, std::vector<Window *> &v) {
        v.push_back(w);
        for (Window *c = w->first_child; c; c = c->next) collect(c, v);
    }
    static int children(Window *p) {
        int n = 0;
        for (Window *c = p->first_child; c; c = c->next) n++;
        return n;
    }

    // The order matters: the screen left by the operation itself is compared first, because the
    // full redraw below overwrites any stale pixel it left behind.
    void verify(const char *op, int step) {
        OwnerModel m;
        m.build(root, W, H);
        std::string s = m.compare_screen();
        ASSERT_EQ(s, "") << "after " << op << " at step " << step;
        s = m.check_regions();
        ASSERT_EQ(s, "") << "after " << op << " at step " << step;
        paint_count.assign(W * H, 0);
        wrong_painter = 0;
        current_model = &m;
        paint_observer = count_paint;
        // Window colours stop at 191 and the root carries 200 and 201, so a pixel that the redraw
        // misses keeps 255 and cannot pass for a painted one.
        clear_to_color(screen, 255);
        win_redraw(root);
        // Uninstalled before the assertions, since a failing ASSERT returns at once and the model
        // dies with this call.
        paint_observer = nullptr;
        ASSERT_EQ(wrong_painter, 0) << "after " << op << " at step " << step;
        // A count of 0 is a gap and 2 is an overpaint. Index 300, for example, is reported as
        // pixel (44,2).
        for (int i = 0; i < W * H; i++)
            ASSERT_EQ(paint_count[i], 1) << "pixel (" << i % W << "," << i / W << ") after " << op << " at step "
                                         << step;
        ASSERT_EQ(m.compare_screen(), "") << "full redraw after " << op << " at step " << step;
        ASSERT_EQ(win_painter, nullptr);
    }

    Window *root = nullptr;
    std::vector<Window *> detached;   // removed or created unattached, still owned
    // Each window takes an even colour and the odd one after it; after 190 the sequence starts
    // again at 2.
    int next_colour = 2;
};

TEST_F(PaintModel, RandomOperationsKeepScreenAndRegionsExact) {
    // The fixed seed makes a failing step repeatable with the same standard library. Adding or
    // dropping a single draw changes every later step.
    std::mt19937 rng(20240611);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int steps = 1500;
    // Counts attached and detached windows with their descendants, but not the root. Only create
    // and destroy change it.
    int live = 0;
    for (int step = 0; step < steps; step++) {
        std::vector<Window *> tree = attached();
        int op = rnd(0, 99);
        const char *name = "";
        // Below three windows any draw creates. At fourteen, draws under 22 fall through to
        // remove, so op 10 then removes a window.
        if ((op < 22 && live < 14) || live < 3) {
            name = "create";
            bool under_detached = !detached.empty() && rnd(0, 4) == 0;
            Window *parent = under_detached ? detached[rnd(0, int(detached.size()) - 1)]
                                            : tree[rnd(0, int(tree.size()) - 1)];
            int x = rnd(-25, 110), y = rnd(-25, 80), w = rnd(0, 90), h = rnd(0, 70), b = rnd(0, 5);
            int kind = rnd(0, 9);
            if (kind == 0) x = y = 0, w = h = 1;                 // a 1x1 piece at the origin
            if (kind == 1) w = 0;                                // zero width
            if (kind == 2) b = std::max(w, h) / 2 + rnd(0, 2);   // border swallows the client area
            int c = next_colour;
            next_colour = next_colour >= 190 ? 2 : next_colour + 2;
            bool unattached = rnd(0, 6) == 0;
            Window *n = make_window(unattached ? nullptr : parent, x, y, w, h, b, c, c + 1);
            ASSERT_NE(n, nullptr);
            if (unattached) {
                track(n);
                detached.push_back(n);
            }
            live++;
        } else if (op < 36) {
            name = "remove";
            // With only the root left there is nothing to act on; the step is used up without a
            // verify because nothing changed.
            if (tree.size() < 2) continue;
            Window *w = tree[rnd(1, int(tree.size()) - 1)];
            ASSERT_EQ(win_remove(w), -1);
            track(w);
            detached.push_back(w);
        } else if (op < 50) {
            name = "attach";
            if (detached.empty()) continue;
            size_t i = size_t(rnd(0, int(detached.size()) - 1));
            Window *w = detached[i];
            Window *p = tree[rnd(0, int(tree.size()) - 1)];
            int n = children(p);
            // With three children the draw spans -5 to 5, which includes refused positions. On
            // refusal the window stays in `detached` and in owned_, and verify still runs.
            int r = win_attach(w, p, rnd(-n - 2, n + 2));
            if (r) {
                detached.erase(detached.begin() + long(i));
                // From here the window is reached through the root, so it must leave the list of
                // separately owned windows.
                owned_.erase(std::find(owned_.begin(), owned_.end(), w));
            }
        } else if (op < 72) {
            name = "move/resize";
            if (tree.size() < 2) continue;
            Window *w = tree[rnd(1, int(tree.size()) - 1)];
            switch (rnd(0, 3)) {
            case 0: win_set_x(w, w->x + rnd(-12, 12)); win_set_y(w, w->y + rnd(-12, 12)); break;
            case 1: win_set_width(w, std::max(0, w->width + rnd(-15, 15))); win_set_height(w, std::max(0, w->height + rnd(-15, 15))); break;
            case 2: win_set_border(w, rnd(0, 6)); break;
            default: win_set_x(w, w->x + 1); break;
            }
            win_update_geometry(w);
        } else if (op < 94) {
            name = "restack";
            if (tree.size() < 2) continue;
            Window *w = tree[rnd(1, int(tree.size()) - 1)];
            int n = children(w->parent);
            // The result is ignored because refusals and moves without effect are both expected;
            // verify decides whether the outcome is right.
            win_restack(w, rnd(-n - 2, n + 2));
        } else {
            name = "destroy";
            std::vector<Window *> pool(tree.begin() + 1, tree.end());
            pool.insert(pool.end(), detached.begin(), detached.end());
            if (pool.empty()) continue;
            Window *w = pool[rnd(0, int(pool.size()) - 1)];
            // Drop every tracked window of w's subtree before freeing it.
            std::vector<Window *> sub;
            collect(w, sub);
            for (Window *s : sub) {
                detached.erase(std::remove(detached.begin(), detached.end(), s), detached.end());
                owned_.erase(std::remove(owned_.begin(), owned_.end(), s), owned_.end());
            }
            live -= int(sub.size());
            win_destroy(w);
        }
        verify(name, step);
        // An ASSERT inside verify leaves only verify, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
