// The window tree: linking positions, restacking, geometry, removal and
// destruction.
#include "fixture.h"

using namespace tktest;

namespace {

class Tree : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        root = track(win_create_root(reinterpret_cast<void *>(intptr_t(50 | 50 << 8)), record_proc));
        win_show_root(root);
        calls().clear();
    }
    // Children of p from the top, by their colour.
    static std::vector<int> order(Window *p) {
        std::vector<int> v;
        for (Window *c = p->first_child; c; c = c->next) v.push_back(colour_of(c));
        // The second walk goes from the last child backwards and inserts at the front, so the two
        // lists agree only if both link directions describe the same order.
        std::vector<int> up;
        for (Window *c = p->last_child; c; c = c->prev) up.insert(up.begin(), colour_of(c));
        EXPECT_EQ(v, up) << "next and previous links disagree";
        return v;
    }
    Window *root = nullptr;
};

// Positions count from 1 at the top and from -1 at the bottom, and may go one past the number of
// children. With three children, 4 and -1 both mean the bottom, 1 and -4 the top. Zero is accepted
// only by an empty parent.
TEST_F(Tree, LinkPositions) {
    Window *p = make_window(root, 0, 0, 100, 100, 0, 1);
    Window *a = make_window(nullptr, 0, 0, 5, 5, 0, 10);
    EXPECT_EQ(win_link(a, p, 0), -1) << "position 0 is taken by an empty parent";
    Window *b = make_window(nullptr, 0, 0, 5, 5, 0, 11);
    EXPECT_EQ(win_link(b, p, 0), 0);
    // The refusal just before must leave the window unlinked, or this second attempt would fail as
    // well.
    ASSERT_EQ(win_link(b, p, -1), -1);
    Window *c = make_window(nullptr, 0, 0, 5, 5, 0, 12);
    ASSERT_EQ(win_link(c, p, 3), -1);
    EXPECT_EQ(order(p), (std::vector<int>{10, 11, 12}));

    struct Case {
        int pos;
        int result;
        std::vector<int> order;
    } cases[] = {
        {4, -1, {10, 11, 12, 20}}, {-4, -1, {20, 10, 11, 12}}, {5, 0, {10, 11, 12}}, {-5, 0, {10, 11, 12}},
        {2, -1, {10, 20, 11, 12}}, {-2, -1, {10, 11, 20, 12}}, {1, -1, {20, 10, 11, 12}}, {-1, -1, {10, 11, 12, 20}},
    };
    for (const Case &k : cases) {
        Window *d = make_window(nullptr, 0, 0, 5, 5, 0, 20);
        EXPECT_EQ(win_link(d, p, k.pos), k.result) << "position " << k.pos;
        EXPECT_EQ(order(p), k.order) << "position " << k.pos;
        if (k.result) {
            EXPECT_EQ(win_link(d, root, 1), 0) << "a window with a parent is refused";
            // Puts the parent back to its three children, which the expected order of the next
            // case depends on.
            win_remove(d);
        }
        track(d);
    }
    EXPECT_EQ(win_get_position(a, 1), 1);
    EXPECT_EQ(win_get_position(c, -1), -1);
    EXPECT_EQ(win_get_position(b, -1), -2);
    EXPECT_EQ(win_get_position(b, 0), 0);
    // Accepts the same range as linking, up to one past the three children in either direction.
    EXPECT_EQ(win_has_position(p, 4), -1);
    EXPECT_EQ(win_has_position(p, -4), -1);
    EXPECT_EQ(win_has_position(p, 5), 0);
    EXPECT_EQ(win_has_position(p, 0), 0);
    EXPECT_EQ(win_has_position(a, 1), 0) << "no children";
}

TEST_F(Tree, CreateReturnsTheWindowUnattachedWhenAttachingAgainChangesNothing) {
    Window *a = make_window(root, 10, 10, 20, 20, 0, 1);
    Window *b = make_window(root, 40, 10, 20, 20, 0, 2);
    calls().clear();
    // The window already has a parent, so attaching is refused even though position 1 would move
    // it: it lies second, because newer windows go on top.
    EXPECT_EQ(win_attach(a, root, 1), 0);
    EXPECT_EQ(order(root), (std::vector<int>{2, 1}));
    EXPECT_TRUE(calls().empty());
    (void)b;
}

TEST_F(Tree, RestackRefusalsAndQuietMoves) {
    Window *a = make_window(root, 0, 0, 30, 30, 0, 1);
    Window *b = make_window(root, 10, 10, 30, 30, 0, 2);
    Window *c = make_window(root, 20, 20, 30, 30, 0, 3);
    ASSERT_EQ(order(root), (std::vector<int>{3, 2, 1}));
    calls().clear();
    EXPECT_EQ(win_restack(c, 1), 0) << "already there";
    // With three children, position -3 is the top one, the same place as 1.
    EXPECT_EQ(win_restack(c, -3), 0) << "already there, counted from the bottom";
    EXPECT_EQ(win_restack(b, 0), 0);
    EXPECT_EQ(win_restack(b, 5), 0);
    EXPECT_EQ(order(root), (std::vector<int>{3, 2, 1})) << "a refused restack puts it back";
    EXPECT_EQ(win_restack(b, -5), 0);
    EXPECT_EQ(order(root), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(calls().empty());

    // The window at 0..29 was partly under the one at 10..39, so raising it exposes pixels it has
    // to paint. Lowering it later uncovers only the others, and it receives no paint.
    EXPECT_EQ(win_restack(a, 1), -1);
    EXPECT_EQ(order(root), (std::vector<int>{1, 3, 2}));
    EXPECT_FALSE(calls_of(a, WIN_EV_PAINT).empty()) << "a raised window is repainted";

    calls().clear();
    EXPECT_EQ(win_restack(a, -1), -1);
    EXPECT_EQ(order(root), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(calls_of(a, WIN_EV_PAINT).empty()) << "a lowered window is not repainted";
    EXPECT_FALSE(calls_of(b, WIN_EV_PAINT).empty());

    // Out of sight: the order changes, nothing is painted, the result is 0.
    win_set_x(a, 1000);
    win_update_geometry(a);
    ASSERT_EQ(a->visible, 0);
    calls().clear();
    EXPECT_EQ(win_restack(a, 1), 0);
    EXPECT_EQ(order(root), (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(calls_of(nullptr, WIN_EV_PAINT).empty());
}

TEST_F(Tree, ChildOfAnUnrealizedParentIsPaintedWithIt) {
    Window *dialog = track(make_window(nullptr, 10, 10, 50, 40, 2, 1, 2));
    Window *child = make_window(dialog, 5, 5, 10, 10, 0, 3);
    EXPECT_EQ(child->realized, 0);
    EXPECT_TRUE(calls().empty());
    // The child would start at 10 + 2 + 5 = 17, the dialog's offset plus its border plus the
    // child's offset. The pixel still shows the root, since the dialog is not attached yet.
    EXPECT_EQ(pixel(17, 17), 50);
    ASSERT_EQ(win_attach(dialog, root, 1), -1);
    // The dialog was the last window tracked and now belongs to the root's tree, so it must not
    // stay listed as separately owned.
    owned_.pop_back();
    EXPECT_EQ(child->realized, -1);
    EXPECT_EQ(pixel(17, 17), 3);
    EXPECT_EQ(pixel(10, 10), 1);
    EXPECT_EQ(pixel(12, 12), 2);
}

TEST_F(Tree, Geometry) {
    // A parentless window lies at the origin with the screen's size.
    Window *r2 = track(make_window(nullptr, 33, 44, 5, 6, 0, 9));
    win_compute_geometry(r2);
    EXPECT_EQ(std::make_tuple(r2->x, r2->y, r2->width, r2->height), std::make_tuple(0, 0, 320, 240));
    EXPECT_EQ(r2->visible, -1);

    Window *p = make_window(root, 10, 20, 50, 40, 3, 1);
    // A border of 3 takes 6 from each dimension: 50 becomes 44 and 40 becomes 34. The client area
    // starts at 10 + 3 = 13 and ends at 13 + 44 - 1 = 56.
    EXPECT_EQ(win_get_client_width(p), 44);
    EXPECT_EQ(win_get_client_height(p), 34);
    WinBox cr = win_get_client_rect(p);
    EXPECT_EQ(std::make_tuple(cr.x1, cr.y1, cr.x2, cr.y2), std::make_tuple(13, 23, 56, 56));
    Window *big = make_window(p, -5, -5, 100, 100, 0, 2);
    EXPECT_EQ(std::make_tuple(big->visible_rect.x1, big->visible_rect.y1, big->visible_rect.x2, big->visible_rect.y2),
              std::make_tuple(13, 23, 56, 56));
    // An offset of 45 puts the left edge at 13 + 45 = 58, beyond the last client column 56. An
    // offset of 43 lands exactly on it.
    Window *out = make_window(p, 45, 0, 10, 10, 0, 3);
    EXPECT_EQ(out->visible, 0) << "entirely right of the client area";
    Window *edge = make_window(p, 43, 0, 10, 10, 0, 4);
    EXPECT_EQ(edge->visible, -1) << "one column inside";

    // A border of half the size leaves no client area: every child is out,
    // also one that reaches across from a negative offset.
    Window *thick = make_window(root, 100, 100, 20, 20, 10, 5);
    // The clip runs from 110 to 109. A plain overlap test could still accept a child spanning
    // 105..134, so an inverted clip has to be refused outright.
    EXPECT_GT(thick->client_clip.x1, thick->client_clip.x2);
    Window *across = make_window(thick, -5, -5, 30, 30, 0, 6);
    EXPECT_EQ(across->visible, 0);
    EXPECT_EQ(across->visible_region.count, 0);
    EXPECT_EQ(win_child_at(thick, 110, 110), nullptr);
    // A zero-width window is never visible.
    Window *flat = make_window(root, 200, 10, 0, 10, 0, 7);
    EXPECT_EQ(flat->visible, 0);

    int x, y;
    // Points go through screen coordinates. The large child lies at 13 - 5 = 8 and 23 - 5 = 18, so
    // (3,4) becomes (5,6). A null source window means the point is already in screen coordinates.
    win_translate_point(p, big, 3, 4, &x, &y);
    EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(3 + 10 - 8, 4 + 20 - 18));
    win_translate_point(nullptr, p, 30, 30, &x, &y);
    EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(20, 10));
}

TEST_F(Tree, RemoveAndAttachRepaintsItWhole) {
    Window *w = make_window(root, 10, 10, 40, 30, 2, 1, 2);
    make_window(w, 0, 0, 10, 10, 0, 3);
    ASSERT_EQ(win_remove(w), -1);
    EXPECT_EQ(win_remove(w), 0) << "no parent";
    EXPECT_EQ(w->visible, 0);
    EXPECT_EQ(w->realized, 0);
    // Removal also empties the regions of the descendants, though they stay linked to the removed
    // window.
    EXPECT_EQ(w->first_child->visible_region.count, 0);
    EXPECT_EQ(count_colour(10, 10, 49, 39, 50), 40 * 30);
    calls().clear();
    ASSERT_EQ(win_attach(w, root, 1), -1);
    // The border is what remains of 40 by 30 around the 36 by 26 client area, 264 pixels. The
    // child was not attached again by hand, yet its 100 pixels must be back.
    EXPECT_EQ(count_colour(10, 10, 49, 39, 1), 40 * 30 - 36 * 26);
    EXPECT_EQ(count_colour(12, 12, 47, 37, 3), 100);
}

TEST_F(Tree, RemovalReleasesTheCaptureAndForgetsTheWindow) {
    Window *dialog = make_window(root, 10, 10, 60, 60, 2, 1);
    Window *button = make_window(dialog, 5, 5, 20, 10, 0, 2);
    WinGroup *g = win_group_create(nullptr, nullptr, dialog, nullptr);
    ASSERT_EQ(win_grab(button), -1);
    // Grabbing for the button records the path to it: each ancestor's grab_child names the next
    // window down, and the group's capture names its member, the dialog.
    EXPECT_EQ(root->grab_child, dialog);
    EXPECT_EQ(g->capture, dialog);
    // The hover, group and focus pointers are set by hand to stand for earlier mouse and keyboard
    // input, so that removal has something to clear.
    root->hover_child = dialog;
    dialog->hover_child = button;
    g->under_mouse = dialog;
    win_focus = dialog;
    ASSERT_EQ(win_remove(dialog), -1);
    track(dialog);
    EXPECT_EQ(root->grab_child, nullptr);
    EXPECT_EQ(dialog->grab_child, nullptr);
    EXPECT_EQ(g->capture, nullptr);
    EXPECT_EQ(root->hover_child, nullptr) << "no click may reach the removed window";
    EXPECT_EQ(g->under_mouse, nullptr);
    EXPECT_EQ(dialog->group, nullptr);
    EXPECT_EQ(g->first_member, nullptr);
    EXPECT_EQ(win_focus, nullptr);
    win_group_destroy(&g);

    // Removing a window that contains the capture holder releases it too.
    Window *box = make_window(root, 100, 10, 60, 60, 2, 3);
    Window *inner = make_window(box, 5, 5, 30, 30, 0, 4);
    Window *leaf = make_window(inner, 1, 1, 5, 5, 0, 5);
    // The holder lies three levels below the root, so the path crosses root, box and inner, and
    // removing the box must clear all three links.
    ASSERT_EQ(win_grab(leaf), -1);
    ASSERT_EQ(win_remove(box), -1);
    track(box);
    EXPECT_EQ(root->grab_child, nullptr);
    EXPECT_EQ(box->grab_child, nullptr);
    EXPECT_EQ(inner->grab_child, nullptr);
    EXPECT_EQ(win_grab(make_window(root, 0, 0, 1, 1, 0, 6)), -1) << "the capture is free again";
}

TEST_F(Tree, DestroyForgetsTheWholeSubtree) {
    Window *a = make_window(root, 10, 10, 60, 60, 2, 1);
    Window *b = make_window(a, 5, 5, 20, 20, 0, 2);
    make_window(b, 1, 1, 5, 5, 0, 3);
    root->hover_child = a;
    // Focus lies on a child and not on the destroyed window, so the whole subtree has to be
    // compared with the global pointers.
    win_focus = b;
    win_destroy(a);
    EXPECT_EQ(root->first_child, nullptr);
    EXPECT_EQ(root->hover_child, nullptr);
    EXPECT_EQ(win_focus, nullptr);
    EXPECT_EQ(count_colour(10, 10, 69, 69, 50), 3600);

    // A root with a group and a painter in its subtree.
    Window *r2 = win_create_root(nullptr, record_proc);
    Window *c = make_window(r2, 0, 0, 10, 10, 0, 4);
    WinGroup *g = win_group_create(nullptr, nullptr, r2, nullptr);
    g->under_mouse = r2;
    win_painter = c;
    // The group outlives its member: it loses the window from its list and its mouse pointer, but
    // is still valid for the explicit destroy below, which also nulls the caller's pointer.
    win_destroy(r2);
    EXPECT_EQ(g->first_member, nullptr);
    EXPECT_EQ(g->under_mouse, nullptr);
    EXPECT_EQ(win_painter, nullptr);
    win_group_destroy(&g);
    EXPECT_EQ(g, nullptr);
}

}  // namespace
