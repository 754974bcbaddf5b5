// Cursors: which one the motion pass puts up, and win_set_cursor.
#include "fixture.h"

using namespace tktest;

namespace {

std::vector<BITMAP *> sprites;   // every sprite set, in order (NULL: the library's arrow)

// Drives one group over a bare root window and logs each pointer sprite put up, so a test can tell
// a cursor that changed from one that was merely set again.
class Cursors : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        sprites.clear();
        // The common reset does not cover this global, and a pointer left from another test could
        // equal a new cursor and hide a change.
        win_current_cursor = nullptr;
        // Has to follow the base SetUp, which clears the hook.
        win_pointer_hook = [](int op, BITMAP *s, int, int) {
            if (op == WIN_POINTER_SPRITE) sprites.push_back(s);
        };
        for (BITMAP *&b : bmp) b = create_bitmap_ex(8, 4, 4);
        normal = win_cursor_create(bmp[0], 1, 1);
        hand = win_cursor_create(bmp[1], 7, 1);
        other = win_cursor_create(bmp[2], 0, 0);
        root = track(win_create_root(reinterpret_cast<void *>(intptr_t(50 | 50 << 8)), record_proc));
        g = win_group_create(nullptr, nullptr, root, nullptr);
        // Puts the mouse over the root, so a cursor set on the root afterwards shows at once.
        poll(0, 0, 0);
    }
    void TearDown() override {
        win_group_destroy(&g);
        win_current_cursor = nullptr;
        // Freed directly, since win_cursor_destroy refuses the current cursor; the global is
        // cleared first so that it does not keep a freed pointer.
        for (WinCursor *c : {normal, hand, other}) std::free(c);
        for (BITMAP *b : bmp) destroy_bitmap(b);
        Headless::TearDown();
    }
    void poll(int x, int y, int b = -1) {
        mouse(x, y, b);
        win_group_poll(&g);
    }
    WinGroup *g = nullptr;
    Window *root = nullptr;
    BITMAP *bmp[3] = {};
    WinCursor *normal = nullptr, *hand = nullptr, *other = nullptr;
};

TEST_F(Cursors, InnermostWindowWithACursorDecides) {
    win_set_cursor(root, normal);
    Window *a = make_window(root, 10, 10, 100, 100, 0, 1);
    Window *b = make_window(a, 10, 10, 30, 30, 0, 2);
    win_set_cursor(b, other);
    EXPECT_EQ(sprites, (std::vector<BITMAP *>{bmp[0]})) << "the mouse is over the root";
    // b covers 20 to 49 on the screen, so (50, 50) lies in a alone. The cursor there is still the
    // root's, and no sprite is logged for this step.
    poll(50, 50);
    poll(30, 30);
    EXPECT_EQ(win_current_cursor, other);
    poll(80, 80);
    EXPECT_EQ(win_current_cursor, normal) << "a has none of its own: the root's";
    EXPECT_EQ(sprites, (std::vector<BITMAP *>{bmp[0], bmp[2], bmp[0]}));
    poll(81, 80);
    EXPECT_EQ(sprites.size(), 3u) << "no put-up without a change";
}

TEST_F(Cursors, SettingACursorUnderAChildWithItsOwnWaitsForTheMouse) {
    Window *c = make_window(root, 10, 10, 50, 50, 0, 1);
    win_set_cursor(c, other);
    poll(21, 20);
    poll(20, 20);
    ASSERT_EQ(win_current_cursor, other);
    sprites.clear();
    // The mouse is over c, whose own cursor wins, so the root's new one shows only after the
    // motion to (100, 100).
    win_set_cursor(root, hand);
    EXPECT_TRUE(sprites.empty());
    EXPECT_EQ(win_current_cursor, other);
    poll(100, 100);
    EXPECT_EQ(win_current_cursor, hand);
}

TEST_F(Cursors, NullCursorShowsTheArrowButKeepsTheCurrentOne) {
    win_set_cursor(root, normal);
    Window *c = make_window(root, 10, 10, 50, 50, 0, 1);
    poll(21, 20);
    poll(20, 20);
    sprites.clear();
    win_set_cursor(c, nullptr);
    EXPECT_EQ(sprites, (std::vector<BITMAP *>{nullptr}));
    EXPECT_EQ(win_current_cursor, normal);
    // Back over the root, normal is wanted again, but it still equals win_current_cursor, so the
    // arrow stays up through both motions.
    poll(100, 100);
    poll(101, 100);
    EXPECT_EQ(sprites.size(), 1u) << "normal is still current: it is not put up again";
    win_set_cursor(c, hand);   // the mouse is not over c
    EXPECT_EQ(sprites.size(), 1u);
}

TEST_F(Cursors, ModalDialogCursorAndTheGroupDefault) {
    Window *dialog = make_window(root, 100, 100, 80, 60, 2, 1);
    // The dialog is this group's root and hand its default cursor, used while the mouse is outside
    // the dialog.
    WinGroup *modal = win_group_create(hand, nullptr, dialog, nullptr);
    auto mpoll = [&](int x, int y) {
        mouse(x, y, 0);
        win_group_poll(&modal);
    };
    mpoll(120, 120);
    win_set_cursor(dialog, normal);
    mpoll(121, 120);
    EXPECT_EQ(win_current_cursor, normal);
    mpoll(50, 50);
    EXPECT_EQ(win_current_cursor, normal) << "the motion that leaves keeps the cursor";
    mpoll(40, 50);
    EXPECT_EQ(win_current_cursor, hand) << "the next one shows the group's default";
    mpoll(130, 130);
    EXPECT_EQ(win_current_cursor, normal);
    win_group_destroy(&modal);
}

TEST_F(Cursors, DestroyRefusesTheCurrentCursorAndClearsTheCaller) {
    win_set_cursor(root, normal);
    ASSERT_EQ(win_current_cursor, normal);
    WinCursor *c = normal;
    // 0 means refused and leaves the caller's pointer as it was; -1 means destroyed and sets it to
    // null.
    EXPECT_EQ(win_cursor_destroy(&c), 0);
    EXPECT_EQ(c, normal);
    // Shares its bitmap with other, and TearDown destroys that bitmap, so destroying spare must
    // leave it alone.
    WinCursor *spare = win_cursor_create(bmp[2], 3, 3);
    sprites.clear();
    EXPECT_EQ(win_cursor_destroy(&spare), -1);
    EXPECT_EQ(spare, nullptr);
    EXPECT_TRUE(sprites.empty()) << "the pointer shown is not touched";
}

}  // namespace
