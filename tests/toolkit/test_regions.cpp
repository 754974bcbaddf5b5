// Region operations and the paint passes.
#include <cstdlib>
#include <tuple>

#include "fixture.h"

using namespace tktest;

namespace {

using Boxes = std::vector<std::tuple<int, int, int, int>>;

// Appends the boxes in the given order, as the toolkit's results depend on list order. The nodes
// come from calloc, and each test gives them back through win_region_free.
WinRegion make_region(WinBox bounds, const Boxes &boxes) {
    WinRegion r{};
    r.x1 = bounds.x1, r.y1 = bounds.y1, r.x2 = bounds.x2, r.y2 = bounds.y2;
    for (auto [x1, y1, x2, y2] : boxes) {
        WinRect *n = static_cast<WinRect *>(std::calloc(1, sizeof(WinRect)));
        *n = WinRect{nullptr, r.last, &r, x1, y1, x2, y2};
        (r.last ? r.last->next : r.first) = n;
        // The tail moves only after the old one has been used for both links; the first node, with
        // no tail before it, becomes `first`.
        r.last = n;
        r.count++;
    }
    return r;
}

// Walks the list from `first`, so a comparison checks the order as well as the coordinates. The
// stored count plays no part, hence the separate checks of it.
Boxes boxes_of(const WinRegion &r) {
    Boxes b;
    for (WinRect *p = r.first; p; p = p->next) b.emplace_back(p->x1, p->y1, p->x2, p->y2);
    return b;
}

// Both corners belong to a rectangle. Cutting columns 5 to 10 and rows 6 to 12 out of 0 to 20
// leaves rows 0 to 5 above, columns 0 to 4 left, 11 to 20 right and rows 13 to 20 below. A side
// the cut reaches or passes gives no piece, and an inverted cut removes nothing.
TEST(Region, SubtractLeavesPiecesInOrderAboveLeftRightBelow) {
    struct Case {
        const char *what;
        WinBox cut;
        Boxes want;
    } cases[] = {
        {"middle", {5, 6, 10, 12}, {{0, 0, 20, 5}, {0, 6, 4, 12}, {11, 6, 20, 12}, {0, 13, 20, 20}}},
        {"covering", {-1, -1, 30, 30}, {}},
        {"left edge", {-5, 5, 3, 8}, {{0, 0, 20, 4}, {4, 5, 20, 8}, {0, 9, 20, 20}}},
        {"misses the bounds", {25, 0, 30, 5}, {{0, 0, 20, 20}}},
        {"inverted", {10, 10, 5, 5}, {{0, 0, 20, 20}}},
    };
    for (const Case &c : cases) {
        WinRegion r = make_region({0, 0, 20, 20}, {{0, 0, 20, 20}});
        WinBox cut = c.cut;
        win_region_subtract(&r, &cut);
        EXPECT_EQ(boxes_of(r), c.want) << c.what;
        EXPECT_EQ(r.count, int(c.want.size())) << c.what;
        // The bounds stay as they were, even when the cut leaves no rectangle at all.
        EXPECT_EQ(std::make_tuple(r.x1, r.y1, r.x2, r.y2), std::make_tuple(0, 0, 20, 20)) << c.what;
        win_region_free(&r);
    }
}

TEST(Region, SubtractVisitsOnlyTheOriginalRectangles) {
    // The cut meets both; the pieces of the first are not cut again.
    WinRegion r = make_region({0, 0, 9, 9}, {{0, 0, 4, 9}, {5, 0, 9, 9}});
    WinBox cut{3, 3, 6, 6};
    win_region_subtract(&r, &cut);
    // Each original's pieces stand together, the first's before the second's. The first has no
    // right piece, since the cut runs past its column 4 to 6; the second has no left one.
    EXPECT_EQ(boxes_of(r), (Boxes{{0, 0, 4, 2}, {0, 3, 2, 6}, {0, 7, 4, 9}, {5, 0, 9, 2}, {7, 3, 9, 6}, {5, 7, 9, 9}}));
    win_region_free(&r);
}

// Neighbours touch when one starts a pixel after the other ends, as columns 4 and 5 do, and join
// only if the shared edge matches in full: rows 0 to 9 beside rows 0 to 8 stay apart.
TEST(Region, MergeJoinsWholeEdgesInOnePass) {
    struct Case {
        const char *what;
        Boxes in, want;
    } cases[] = {
        {"side by side, same rows", {{0, 0, 4, 9}, {5, 0, 9, 9}}, {{0, 0, 9, 9}}},
        {"side by side, rows differ", {{0, 0, 4, 9}, {5, 0, 9, 8}}, {{0, 0, 4, 9}, {5, 0, 9, 8}}},
        {"stacked, same columns", {{0, 5, 9, 9}, {0, 0, 9, 4}}, {{0, 0, 9, 9}}},
        {"not touching", {{0, 0, 3, 9}, {5, 0, 9, 9}}, {{0, 0, 3, 9}, {5, 0, 9, 9}}},
        // The grown rectangle is not compared again with the one before it.
        {"one pass", {{0, 5, 9, 9}, {0, 0, 4, 4}, {5, 0, 9, 4}}, {{0, 5, 9, 9}, {0, 0, 9, 4}}},
    };
    for (const Case &c : cases) {
        WinRegion r = make_region({0, 0, 9, 9}, c.in);
        win_region_merge(&r);
        EXPECT_EQ(boxes_of(r), c.want) << c.what;
        EXPECT_EQ(r.count, int(c.want.size())) << c.what;
        win_region_free(&r);
    }
}

TEST(Region, ClipCopyTakesTheRectAsBounds) {
    WinRegion src = make_region({0, 0, 20, 20}, {{0, 0, 9, 20}, {10, 0, 20, 5}});
    // Starts with a rectangle of its own, to show that the copy replaces the old contents.
    WinRegion dst = make_region({0, 0, 1, 1}, {{0, 0, 1, 1}});
    WinBox rect{5, 3, 30, 30};
    win_region_clip_copy(&src, &dst, &rect);
    EXPECT_EQ(boxes_of(dst), (Boxes{{5, 3, 9, 20}, {10, 3, 20, 5}}));
    // The bounds are the rect as asked for, up to 30, though the source ends at 20.
    EXPECT_EQ(std::make_tuple(dst.x1, dst.y1, dst.x2, dst.y2), std::make_tuple(5, 3, 30, 30));
    WinBox away{40, 40, 50, 50};
    win_region_clip_copy(&src, &dst, &away);
    EXPECT_EQ(dst.count, 0);
    EXPECT_EQ(dst.first, nullptr);
    win_region_free(&src);
    win_region_free(&dst);
}

// Gives each test a shown root on the headless screen and an empty call record, so that what it
// counts comes from its own windows and paints.
class Paint : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        // The user data holds the border colour in the low byte and the client colour in the next,
        // here 50 for both, where record_proc looks for them.
        root = track(win_create_root(reinterpret_cast<void *>(intptr_t(50 | 50 << 8)), record_proc));
        win_show_root(root);
        calls().clear();
    }
    // The PAINT clips `w` received, in order, as x1, y1, x2, y2 and the number of pieces still to
    // paint, the current one included.
    static std::vector<std::tuple<int, int, int, int, int>> paints(Window *w) {
        std::vector<std::tuple<int, int, int, int, int>> v;
        for (const Call &c : calls_of(w, WIN_EV_PAINT))
            v.emplace_back(int(c.event.word[1]), int(c.event.word[2]), int(c.event.word[3]), int(c.event.word[4]),
                           int(c.event.word[5]));
        return v;
    }
    Window *root = nullptr;
};

TEST_F(Paint, WindowCoveredBySiblingHasNoRegionNoPaintNoHit) {
    Window *low = make_window(root, 10, 10, 20, 20, 0, 1);
    Window *high = make_window(root, 5, 5, 40, 40, 0, 2);
    (void)high;
    calls().clear();
    win_redraw(root);
    // `visible` stays set although no pixel shows; it is the empty region that stops the paint and
    // the hit.
    EXPECT_EQ(low->visible, -1);
    EXPECT_EQ(low->visible_region.count, 0);
    EXPECT_TRUE(calls_of(low, WIN_EV_PAINT).empty());
    EXPECT_FALSE(win_lies_in(low, 15, 15));
    EXPECT_EQ(win_child_at(root, 15, 15), high);
}

TEST_F(Paint, WindowCoveredByChildrenPaintsOnlyThem) {
    Window *p = make_window(root, 10, 10, 20, 20, 0, 1);
    make_window(p, 0, 0, 10, 20, 0, 2);
    make_window(p, 10, 0, 10, 20, 0, 3);
    calls().clear();
    EXPECT_EQ(win_redraw(p), -1);
    EXPECT_EQ(p->own_region.count, 0);
    EXPECT_TRUE(calls_of(p, WIN_EV_PAINT).empty());
    // With no window named, the calls of all windows count: one for each child.
    EXPECT_EQ(calls_of(nullptr, WIN_EV_PAINT).size(), 2u);
}

TEST_F(Paint, PaintEventsCountDownWithinAPassAndTheClipIsResetAfter) {
    Window *w = make_window(root, 10, 10, 30, 30, 0, 1);
    make_window(w, 10, 10, 10, 10, 0, 2);   // a hole in the middle: four pieces
    calls().clear();
    win_redraw_self(w);
    auto p = paints(w);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], std::make_tuple(10, 10, 39, 19, 4));
    EXPECT_EQ(p[1], std::make_tuple(10, 20, 19, 29, 3));
    EXPECT_EQ(p[2], std::make_tuple(30, 20, 39, 29, 2));
    EXPECT_EQ(p[3], std::make_tuple(10, 30, 39, 39, 1));
    // Allegro keeps the right and bottom clip limits one past the last pixel, so the full clip
    // ends at w and h.
    EXPECT_EQ(std::make_tuple(screen->cl, screen->ct, screen->cr, screen->cb),
              std::make_tuple(0, 0, screen->w, screen->h));
    // A request rect that meets two of the pieces.
    calls().clear();
    // Meets only the pieces above and left of the hole, and the countdown starts at 2, not 4.
    WinBox req{0, 0, 15, 25};
    win_paint_area(w, &req);
    EXPECT_EQ(paints(w), (std::vector<std::tuple<int, int, int, int, int>>{{10, 10, 15, 19, 2}, {10, 20, 15, 25, 1}}));
}

// The rectangle of this window is 0, 0, 0, 0, which must still count as a real piece of one pixel
// and not as an empty one.
TEST_F(Paint, OneByOnePieceAtTheOriginPaintsOnlyItsPixel) {
    clear_to_color(screen, 0);
    Window *w = make_window(root, 0, 0, 1, 1, 0, 7);
    EXPECT_EQ(w->visible, -1);
    EXPECT_EQ(pixel(0, 0), 7);
    EXPECT_EQ(count_colour(0, 0, screen->w - 1, screen->h - 1, 7), 1);
}

TEST_F(Paint, OnePixelMoveRepaintsItWholeAndTheRestOnlyInTheOldRect) {
    Window *below = make_window(root, 0, 0, 100, 100, 0, 1);
    Window *w = make_window(root, 20, 20, 30, 30, 0, 2);
    calls().clear();
    win_set_x(w, 21);
    win_update_geometry(w);
    EXPECT_EQ(paints(w), (std::vector<std::tuple<int, int, int, int, int>>{{21, 20, 50, 49, 1}}));
    for (const Call &c : calls_of(below, WIN_EV_PAINT)) {
        EXPECT_GE(c.event.word[1], 20);
        EXPECT_LE(c.event.word[3], 49);
    }
    // The window moves from columns 20 to 49 to columns 21 to 50, so only column 20 is uncovered.
    EXPECT_EQ(paints(below), (std::vector<std::tuple<int, int, int, int, int>>{{20, 20, 20, 49, 1}}));
    // The root is covered there by `below`: nothing of it is repainted.
    EXPECT_TRUE(calls_of(root, WIN_EV_PAINT).empty());
}

TEST_F(Paint, PaintWithUsesTheChosenRegionAndOnlyScaresThePointer) {
    Window *w = make_window(root, 10, 10, 30, 30, 0, 1);
    make_window(w, 10, 10, 10, 10, 0, 2);
    // Static because the lambdas become plain function pointers and cannot capture.
    static std::vector<int> left;
    left.clear();
    WinProc fn = [](WinInfo *, WinEvent *e) { left.push_back(int(e->word[5])); };
    static std::string ops;
    ops.clear();
    win_pointer_hook = [](int op, BITMAP *, int, int) { ops += "hsSCU"[op]; };
    // -1 takes the visible region, one piece with the child's area included; 0 takes the window's
    // own region, four pieces around the child. The result is the number of pieces.
    EXPECT_EQ(win_paint_with(w, -1, fn), 1);
    EXPECT_EQ(left, (std::vector<int>{1}));
    left.clear();
    EXPECT_EQ(win_paint_with(w, 0, fn), 4);
    EXPECT_EQ(left, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ops, "CUCU") << "the library hides the pointer only where it lies in the area; never hidden for good";
    win_set_x(w, 400);   // off the root's client clip
    win_update_geometry(w);
    EXPECT_EQ(w->visible, 0);
    EXPECT_EQ(win_paint_with(w, -1, fn), 0);
}

TEST_F(Paint, PointerIsHiddenAndShownOnceForTheOutermostPass) {
    Window *w = make_window(root, 10, 10, 30, 30, 0, 1);
    make_window(w, 1, 1, 5, 5, 0, 2);
    make_window(w, 10, 1, 5, 5, 0, 3);
    static std::string ops;
    ops.clear();
    win_pointer_hook = [](int op, BITMAP *, int, int) { ops += op == WIN_POINTER_HIDE ? 'h' : 's'; };
    win_redraw(root);
    EXPECT_EQ(ops, "hs");
    EXPECT_EQ(win_painter, nullptr);
    ops.clear();
    win_remove(w);   // uncover paints the root in several calls, each its own pass
    // Hides and shows must alternate, however many passes the removal takes.
    EXPECT_EQ(ops.find("hh"), std::string::npos);
    EXPECT_EQ(ops.find("ss"), std::string::npos);
    // Once removed, the window no longer goes with the root, so the fixture must destroy it by
    // itself.
    track(w);
}

TEST_F(Paint, NothingIsPaintedWithoutAScreen) {
    Window *w = make_window(root, 10, 10, 30, 30, 0, 1);
    BITMAP *saved = screen;
    screen = nullptr;
    calls().clear();
    // Cleared so that a redraw that wrongly marked the window as realized would show.
    w->realized = 0;
    EXPECT_EQ(win_redraw(w), -1);
    EXPECT_EQ(w->realized, 0);
    // The piece is still counted, but the procedure is not called.
    EXPECT_EQ(win_paint_with(w, -1, record_proc), 1);
    EXPECT_TRUE(calls().empty());
    // The checks above do not leave the test on failure, so the global screen is put back before
    // the teardown.
    screen = saved;
}

}  // namespace
