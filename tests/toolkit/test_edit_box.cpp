// The edit box: shown part, cursor, editing keys and the key callback.
#include <cstring>

#include "fixture.h"

using namespace tktest;

namespace {

// Filled by the callback given in make, with whole key codes: scancode in the high byte, character
// in the low one.
std::vector<int> passed_keys;
int paint_passes;

class Edit : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        passed_keys.clear();
        paint_passes = 0;
        // Each paint pass hides the pointer once, so counting the hides counts the repaints. Set
        // after the base SetUp, which clears the hook.
        win_pointer_hook = [](int op, BITMAP *, int, int) { paint_passes += op == WIN_POINTER_HIDE; };
    }
    // The box edits buf in place, so both text and max must leave room for the ending zero in its
    // 64 bytes.
    EditBox *make(const char *text, int width, int max = 20) {
        std::strcpy(buf, text);
        box = keep(create_edit_box(desk->window, 20, 20, width, max, buf, allowed,
                                   [](int k) { passed_keys.push_back(k); }));
        return box;
    }
    void enter_box() { move(25, 22); }
    // Queues one key and polls without moving the mouse, so hover and activation stay as they
    // were.
    void type(int scancode, int ch = 0) {
        key(scancode, ch);
        poll(mouse_x, mouse_y);
    }
    // The row of cells as the text it shows, '#' for the highlighted cell.
    std::string shown() {
        std::string s;
        WinBox r = box->window->rect;
        // Cells are 8 pixels wide and start 2 pixels inside the box; one that would run into the
        // right margin is not read.
        for (int x = r.x1 + 2; x + 7 <= r.x2 - 2; x += 8) {
            int bg = getpixel(screen, x, r.y1 + 2);   // a glyph's top row is blank
            if (bg == WIN_COL_HIGHLIGHT) {
                s += '#';
                continue;
            }
            char found = ' ';
            // Draws each letter in the box's font and colours and compares all 64 pixels. Only a
            // to z are tried, so a digit reads as a space.
            for (char c = 'a'; c <= 'z' && found == ' '; c++) {
                BITMAP *g = create_bitmap_ex(8, 8, 8);
                clear_to_color(g, WIN_COL_FIELD);
                char one[2] = {c, 0};
                textout_ex(g, font, one, 0, 0, WIN_COL_TEXT, WIN_COL_FIELD);
                bool same = true;
                for (int y = 0; y < 8 && same; y++)
                    for (int dx = 0; dx < 8 && same; dx++) same = getpixel(g, dx, y) == getpixel(screen, x + dx, r.y1 + 2 + y);
                destroy_bitmap(g);
                if (same) found = c;
            }
            s += found;
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    char buf[64] = {};
    const char *allowed = "abcdefghijklmnopqrstuvwxyz0123456789";
    EditBox *box = nullptr;
};

TEST_F(Edit, NewBoxPutsTheCursorAfterTheText) {
    make("abc", 100);
    EXPECT_EQ(box->cursor, 3);
    // The 8-pixel font plus a 2-pixel margin above and below.
    EXPECT_EQ(box->window->height, 12);
    EXPECT_EQ(shown(), "abc");
    enter_box();
    EXPECT_EQ(box->active, -1);
    EXPECT_EQ(win_focus, box->window);
    EXPECT_EQ(shown(), "abc#") << "the end cell is a space, highlighted while active";
}

TEST_F(Edit, LongTextScrollsToKeepTheCursorCellInView) {
    make("abcdefghijklmnop", 60);   // room for six cells
    enter_box();
    // The cursor stands at 16, one past 'p', so the view begins at 'l', index 11.
    EXPECT_EQ(shown(), "lmnop#");
    type(KEY_HOME);
    EXPECT_EQ(shown(), "#bcdef");
    type(KEY_END);
    type(KEY_LEFT);
    type(KEY_LEFT);
    // Two steps left of 16 is index 14, and the six cells ending there begin at 'j', index 9.
    EXPECT_EQ(shown(), "jklmn#") << "cursor on 'o': the six cells ending there";
}

TEST_F(Edit, KeysThatChangeNothingDoNotRepaint) {
    make("abc", 100);
    enter_box();
    // Entering the box repaints it, so the count starts after that.
    paint_passes = 0;
    // At the end of the text there is nothing to delete and nowhere to go; after HOME the same
    // holds for the three keys that work leftwards.
    type(KEY_DEL);
    type(KEY_RIGHT);
    type(KEY_END);
    EXPECT_EQ(paint_passes, 0);
    type(KEY_HOME);
    EXPECT_EQ(paint_passes, 1);
    type(KEY_BACKSPACE);
    type(KEY_LEFT);
    type(KEY_HOME);
    EXPECT_EQ(paint_passes, 1);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(Edit, Editing) {
    make("abc", 100, 5);
    enter_box();
    type(KEY_LEFT);
    // Goes in before the character under the cursor: from index 2, "abc" becomes "abxc" and the
    // cursor moves to 3.
    type(KEY_X, 'x');
    EXPECT_STREQ(buf, "abxc");
    EXPECT_EQ(box->cursor, 3);
    type(KEY_BACKSPACE, 8);
    EXPECT_STREQ(buf, "abc");
    type(KEY_HOME);
    type(KEY_DEL, 127);
    EXPECT_STREQ(buf, "bc");
    type(KEY_END);
    type(KEY_D, 'd');
    type(KEY_E, 'e');
    type(KEY_F, 'f');
    EXPECT_STREQ(buf, "bcdef");
    // g is an allowed character, so only the maximum of 5 stops it. That makes it a key the box
    // drops, not one it hands to the callback.
    type(KEY_G, 'g');
    EXPECT_STREQ(buf, "bcdef") << "a full text takes no more";
    EXPECT_TRUE(passed_keys.empty()) << "and does not pass the character on";
}

TEST_F(Edit, RefusedKeysGoToTheCallback) {
    make("abc", 100);
    enter_box();
    // The full stop is missing from allowed, so it is refused like the keys that have no editing
    // meaning.
    type(KEY_STOP, '.');
    type(KEY_F1, 0);
    type(KEY_ESC, 27);
    EXPECT_EQ(passed_keys, (std::vector<int>{(KEY_STOP << 8) | '.', KEY_F1 << 8, (KEY_ESC << 8) | 27}));
    EXPECT_STREQ(buf, "abc");
}

// The box borrows the focus while it edits: once it stops (ENTER, or the
// pointer leaving), the keys go where they went before the pointer came in.
TEST_F(Edit, TheFocusGoesBackWhenTheEditingEnds) {
    static std::vector<int> desktop_keys;
    desktop_keys.clear();
    desk->key = [](int k) { desktop_keys.push_back(k); };
    make("abc", 100);
    ASSERT_EQ(win_focus, desk->window);
    enter_box();
    EXPECT_EQ(win_focus, box->window);
    type(KEY_ENTER, 13);
    EXPECT_EQ(box->active, 0);
    EXPECT_EQ(win_focus, desk->window) << "ENTER ends the editing, the pointer still over the box";
    EXPECT_EQ(shown(), "abc") << "no cursor cell";
    type(KEY_D, 'd');
    type(KEY_ESC, 27);
    EXPECT_STREQ(buf, "abc");
    move(200, 200);
    move(25, 22);
    type(KEY_D, 'd');
    EXPECT_STREQ(buf, "abcd") << "in again: it edits";
    move(200, 200);
    EXPECT_EQ(win_focus, desk->window) << "left: the focus is back";
    type(KEY_E, 'e');
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(desktop_keys, (std::vector<int>{(KEY_D << 8) | 'd', (KEY_ESC << 8) | 27, (KEY_E << 8) | 'e'}));
    EXPECT_TRUE(passed_keys.empty());
}

// Holding the focus without editing (given it by its owner, or its lender
// gone), the box takes no key and hands every one to its callback; nor does
// it show a cursor while another window has the focus.
TEST_F(Edit, AFocusedBoxThatDoesNotEditPassesEveryKeyOn) {
    make("abc", 100);
    win_set_focus(box->window);
    type(KEY_D, 'd');
    type(KEY_ESC, 27);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(passed_keys, (std::vector<int>{(KEY_D << 8) | 'd', (KEY_ESC << 8) | 27}));

    passed_keys.clear();
    Window *lender = make_window(desk->window, 200, 100, 20, 20, 0, 3);
    win_set_focus(lender);
    enter_box();
    EXPECT_EQ(win_focus, box->window);
    win_destroy(lender);
    move(200, 200);
    EXPECT_EQ(win_focus, box->window) << "nothing to give the focus back to";
    type(KEY_ESC, 27);
    EXPECT_EQ(passed_keys, (std::vector<int>{(KEY_ESC << 8) | 27}));

    enter_box();
    win_set_focus(desk->window);   // a dialog closing under the pointer
    win_redraw_self(box->window);
    EXPECT_EQ(box->active, -1);
    EXPECT_EQ(shown(), "abc");
}

TEST_F(Edit, ClickPlacesTheCursorFromTheBoxEdge) {
    make("abcdef", 100);
    int x1 = box->window->rect.x1;
    click(x1 + 200, 22);   // right of the text, outside the box: through the capture-less hover path
    // Six characters end 50 pixels from the edge, so this lies past the text but inside the box.
    click(x1 + 90, 22);
    EXPECT_EQ(box->cursor, 6) << "right of the last character: the end";
    // Still the last pixel column of the first character, which covers 2 to 9, yet steps of 8 from
    // the edge put 9 in the second cell.
    click(x1 + 9, 22);
    EXPECT_EQ(box->cursor, 1) << "the walk starts at x1, two pixels left of the first cell";
    click(x1 + 7, 22);
    EXPECT_EQ(box->cursor, 0);
}

TEST_F(Edit, TextLongerThanTheMaximumIsCut) {
    make("abcdefgh", 100, 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(box->cursor, 4);
    // The owner writes the buffer directly; the box keeps to its maximum.
    std::strcpy(buf, "zyxwvu");
    // The direct write went past the box unnoticed; the text is cut back to 4 characters once the
    // mouse enters.
    enter_box();
    EXPECT_STREQ(buf, "zyxw");
}

}  // namespace
