// The scroll bar's geometry and mouse handling, and the list box's rows,
// clicks, keys and type-ahead.
#include <string>

#include "fixture.h"

using namespace tktest;

namespace {

std::vector<std::string> log_;
// The callbacks receive no list, so they read the selection from the list that make() created
// last.
ListBox *current = nullptr;
void on_select() { log_.push_back("select " + std::to_string(current->selection)); }
void on_activate() { log_.push_back("activate " + std::to_string(current->selection)); }
void on_key(int k) { log_.push_back("key " + std::to_string(k)); }

class List : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        log_.clear();
        // The drag flag is global, so a drag left open by one test would change the first press of
        // the next.
        scroll_drag_active = 0;
        for (int i = 0; i < 1000; i++) names.push_back("item" + std::to_string(i));
        // The pointers are taken after names has its full size. Growing the vector moves the
        // strings and would leave earlier pointers dangling.
        for (auto &n : names) ptrs.push_back(&n[0]);
        ptrs.push_back(nullptr);
    }
    ListBox *make(Window *parent, int total, int rows = 14, char **items = nullptr) {
        current = keep(create_list_box(parent, 10, 10, 120, total, rows, 0, items ? items : ptrs.data(), on_select,
                                       on_activate, on_key));
        // The scroll bar is handed over for clean-up separately from its list box.
        keep(current->scroll_bar);
        return current;
    }
    // Offset and length of the thumb as drawn, along the bar's inside.
    static std::pair<int, int> thumb(ScrollBar *s) {
        // Scans one column just inside the left edge and takes what differs from the field colour
        // as the thumb. Results count from the first inside row, so 0 is the top.
        WinBox r = s->window->rect;
        int top = -1, bottom = -1;
        for (int y = r.y1 + 1; y <= r.y2 - 1; y++)
            if (getpixel(screen, r.x1 + 1, y) != WIN_COL_FIELD) {
                if (top < 0) top = y;
                bottom = y;
            }
        return {top - (r.y1 + 1), bottom - top + 1};
    }
    void press_bar(ScrollBar *s, int p) {
        WinBox r = s->window->rect;
        // The motion comes first so that the hover chain leads to the bar when the button goes
        // down. Here p counts from the bar's outer edge, one more than the offsets thumb()
        // returns.
        move(r.x1 + 5, r.y1 + p);
        poll(r.x1 + 5, r.y1 + p, 1);
        poll(r.x1 + 5, r.y1 + p, 0);
    }
    void type(int scancode, int ch = 0) {
        key(scancode, ch);
        poll(mouse_x, mouse_y);
    }
    // Rows are 9 pixels high and start below a 2-pixel edge. Fourteen of them with both edges make
    // 14 * 9 + 4 = 130, the bar length checked below.
    int row_y(int row) { return current->window->rect.y1 + 2 + row * 9; }
    std::vector<std::string> names;
    std::vector<char *> ptrs;
};

TEST_F(List, ScrollBarGeometry) {
    // The inside is 130 - 2 = 128 pixels. For 100 items and a page of 14 the thumb is 128 * 14 /
    // 100, rounded to 18, and at 86 it starts at 128 * 86 / 100 = 110, so it ends exactly at 128.
    // For 1000 items the thumb would be 2 pixels; drawing it 6 long takes 4 from the track, and
    // 124 * 986 / 1000 gives 122.
    struct Case {
        int total, position, offset, thumb;
    } cases[] = {
        {100, 86, 110, 18},      // the last page: the thumb ends at the track's end
        {100, 0, 0, 18},
        {1000, 986, 122, 6},     // a 2-pixel thumb drawn 6 long on a 124-pixel track
        {0, 0, 0, 128},          // an empty list: the whole track
        {5, 0, 0, 128},          // a page longer than the list
    };
    ListBox *l = make(desk->window, 100);
    ScrollBar *s = l->scroll_bar;
    ASSERT_EQ(s->length, 130);
    ASSERT_EQ(s->window->width, 12);
    for (const Case &c : cases) {
        s->total = c.total;
        s->position = c.position;
        win_redraw_self(s->window);
        EXPECT_EQ(thumb(s), std::make_pair(c.offset, c.thumb)) << c.total << " at " << c.position;
    }
}

TEST_F(List, TroughClicksPageAndStopAtTheEnds) {
    ListBox *l = make(desk->window, 100);
    ScrollBar *s = l->scroll_bar;
    // A trough press moves by one page of 14: from 20 to 6, and then to 0 instead of -8.
    s->position = 20;
    press_bar(s, 3);   // above the thumb
    EXPECT_EQ(s->position, 6);
    press_bar(s, 3);
    EXPECT_EQ(s->position, 0);
    press_bar(s, 120);
    EXPECT_EQ(s->position, 14);
    press_bar(s, 125);
    EXPECT_EQ(s->position, 28);
    // From 28 the presses lead to 42, 56, 70 and 84, and the next is cut from 98 to 86, which is
    // 100 items less one page. The remaining presses leave it there.
    for (int i = 0; i < 8; i++) press_bar(s, 128);
    EXPECT_EQ(s->position, 86);
    EXPECT_EQ(thumb(s).first, 110) << "repainted";
    EXPECT_EQ(l->selection, 0) << "the selection stays";
}

TEST_F(List, ThumbDragRoundsWithHalfTheLengthAndClamps) {
    ListBox *l = make(desk->window, 100);
    ScrollBar *s = l->scroll_bar;
    WinBox r = s->window->rect;
    move(r.x1 + 5, r.y1 + 5);
    poll(r.x1 + 5, r.y1 + 5, 1);   // on the thumb, 5 into it
    EXPECT_EQ(scroll_drag_active, -1);
    EXPECT_EQ(scroll_drag_offset, 5);
    // The mouse is now 45 - 5 = 40 pixels below the start of the drag. (40 * 100 + 65) / 128 gives
    // 31, where 65 is half of the bar's full length of 130. Drawn again, item 31 puts the thumb at
    // 40, right under the mouse.
    poll(r.x1 + 5, r.y1 + 45, 1);
    EXPECT_EQ(s->position, (40 * 100 + 65) / 128);
    EXPECT_EQ(thumb(l->scroll_bar).first, (128 * 31 + 50) / 100);
    // The mouse is far below the bar here and above it in the next poll. The drag still follows
    // it, with the position held between 0 and 86.
    poll(r.x1 + 5, r.y1 + 200, 1);
    EXPECT_EQ(s->position, 86);
    poll(r.x1 + 5, r.y1 - 10, 1);
    EXPECT_EQ(s->position, 0);
    poll(r.x1 + 5, r.y1 - 10, 0);
    EXPECT_EQ(scroll_drag_active, 0);
}

// A bar 5 pixels long has 3 inside, and a thumb drawn at least 6 long leaves 3 - 6 = -3 for the
// track. The drag must cope with that value, and the position must not turn negative.
TEST_F(List, ShortBarHasNoTrackToDragAlong) {
    ScrollBar *s = keep(create_scroll_bar(desk->window, 200, 10, 0, 5, 1000, 14, 0, nullptr));
    WinBox r = s->window->rect;
    move(r.x1 + 5, r.y1 + 2);
    poll(r.x1 + 5, r.y1 + 2, 1);
    poll(r.x1 + 5, r.y1 + 3, 1);   // a drag with a track of -3 pixels
    poll(r.x1 + 5, r.y1 + 3, 0);
    EXPECT_GE(s->position, 0);
}

TEST_F(List, ClicksSelectAndDoubleClicksActivate) {
    ListBox *l = make(desk->window, 100);
    l->scroll_bar->position = 10;
    win_redraw_self(l->window);
    int x = l->window->rect.x1 + 20, y1 = l->window->rect.y1;
    // The row is (20 - 2) / 9 = 2, which added to the first shown item 10 gives 12.
    click(x, y1 + 20);
    EXPECT_EQ(l->selection, 12);
    click(x, y1 + 1);
    EXPECT_EQ(l->selection, 10) << "the bevel rows count as the first row";
    // Five ticks let the click count of the clicks above run out; otherwise the next click could
    // already count as a second one.
    win_timer_tick();
    win_timer_tick();
    win_timer_tick();
    win_timer_tick();
    win_timer_tick();
    log_.clear();
    move(x, y1 + 30);
    poll(x, y1 + 30, 1);
    poll(x, y1 + 30, 0);
    // No tick passes between the two clicks, so the second release activates. It does not select
    // again, which is why the log holds one "select".
    poll(x, y1 + 30, 1);
    poll(x, y1 + 30, 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"select 13", "activate 13"}));

    // A list shorter than its rows: a click below the last row does nothing.
    l->scroll_bar->total = 3;
    l->scroll_bar->position = 0;
    win_redraw_self(l->window);
    // Again the click count must have expired, so that the empty log is due to the missing row.
    for (int i = 0; i < 5; i++) win_timer_tick();
    log_.clear();
    click(x, row_y(5));
    EXPECT_TRUE(log_.empty());
    // Shortening the list from outside does not correct the selection, which still says 13 with
    // three items left.
    EXPECT_EQ(l->selection, 13);
}

TEST_F(List, Keys) {
    ListBox *l = make(desk->window, 100);
    ScrollBar *s = l->scroll_bar;
    win_set_focus(l->window);
    // PGDN and PGUP first go to the edge of the view and turn a page once the selection is there.
    // From 1 with first row 0, PGDN stops at 13; after DOWN has scrolled to 14 and 1, the
    // selection is on the last shown row, and PGDN adds 14 to both, giving 28 and 15.
    struct Step {
        int scancode;
        int selection, first;
    } steps[] = {
        {KEY_UP, 0, 0},     {KEY_PGUP, 0, 0},   {KEY_HOME, 0, 0},   {KEY_DOWN, 1, 0},   {KEY_PGDN, 13, 0},
        {KEY_DOWN, 14, 1},  {KEY_PGDN, 28, 15}, {KEY_PGUP, 15, 15}, {KEY_PGUP, 1, 1},   {KEY_UP, 0, 0},
        {KEY_END, 99, 86},  {KEY_DOWN, 99, 86}, {KEY_PGDN, 99, 86}, {KEY_HOME, 0, 0},
    };
    for (const Step &st : steps) {
        type(st.scancode);
        EXPECT_EQ(std::make_pair(l->selection, s->position), std::make_pair(st.selection, st.first))
            << "key " << st.scancode;
    }
    // UP on the first shown row scrolls by one; PGDN at the last shown row pages.
    s->position = 50;
    l->selection = 50;
    type(KEY_UP);
    EXPECT_EQ(std::make_pair(l->selection, s->position), std::make_pair(49, 49));
    // The view now starts at 49, so 62 is its last row, 49 + 13.
    l->selection = 62;
    type(KEY_PGDN);
    EXPECT_EQ(std::make_pair(l->selection, s->position), std::make_pair(76, 63));
    s->position = 80;
    l->selection = 93;
    type(KEY_PGDN);
    EXPECT_EQ(std::make_pair(l->selection, s->position), std::make_pair(99, 86)) << "paging stops at the end";

    log_.clear();
    // ENTER goes to on_activate, while F1 and the tilde are passed to on_key as the scancode in
    // the high byte and the character in the low byte.
    type(KEY_ENTER, 13);
    type(KEY_F1, 0);
    type(KEY_TILDE, '~');
    EXPECT_EQ(log_, (std::vector<std::string>{"activate 99", "key " + std::to_string(KEY_F1 << 8),
                                              "key " + std::to_string((KEY_TILDE << 8) | '~')}));
}

// The selection stays 0 although there is no item 0. An activate handler can therefore be called
// on an empty list and has to check the total itself.
TEST_F(List, EmptyListChangesNothingButEnterStillActivates) {
    ListBox *l = make(desk->window, 0);
    win_set_focus(l->window);
    for (int k : {KEY_HOME, KEY_END, KEY_UP, KEY_DOWN, KEY_PGUP, KEY_PGDN}) type(k);
    click(l->window->rect.x1 + 20, row_y(0));
    EXPECT_EQ(l->selection, 0);
    EXPECT_EQ(l->scroll_bar->position, 0);
    EXPECT_TRUE(log_.empty());
    type(KEY_ENTER, 13);
    EXPECT_EQ(log_, (std::vector<std::string>{"activate 0"}));
}

TEST_F(List, TypeAheadSearchesFromTheSelection) {
    static char n0[] = "..\\", n1[] = "A\\", n2[] = "GAMES\\", n3[] = "ab.dsk", n4[] = "Game1.dsk";
    static char *items[] = {n0, n1, n2, n3, n4, nullptr};
    ListBox *l = make(desk->window, 5, 14, items);
    win_set_focus(l->window);
    // The letters "g" to "game" all match "GAMES\\" at index 2, as case does not matter and the
    // search begins with the selected item itself. With the "1" that item drops out and index 4 is
    // found. The scancode is the same throughout, so it is the character that counts.
    const char *word = "game1";
    std::vector<int> sel;
    for (const char *c = word; *c; c++) {
        type(KEY_A, *c);
        sel.push_back(l->selection);
    }
    EXPECT_EQ(sel, (std::vector<int>{2, 2, 2, 2, 4}));
    EXPECT_STREQ(l->typeahead, "game1");
    type(KEY_UP);
    EXPECT_EQ(l->typeahead_length, 0) << "a key that moves empties it";
    // No item starts with x, but characters without a match are still collected until the buffer
    // holds 11.
    for (int i = 0; i < 12; i++) type(KEY_X, 'x');
    EXPECT_EQ(l->typeahead_length, 11) << "the twelfth character is ignored";
}

TEST_F(List, TypeAheadBelowTheViewScrollsItToTheTop) {
    ListBox *l = make(desk->window, 100);
    win_set_focus(l->window);
    // Item 14 is the first one below the view of 0 to 13. Its pointer is taken again because
    // assigning to a string may move its text.
    names[14] = "zebra";
    ptrs[14] = &names[14][0];
    type(KEY_Z, 'z');
    EXPECT_EQ(l->selection, 14);
    EXPECT_EQ(l->scroll_bar->position, 14);
    names[95] = "quail";
    ptrs[95] = &names[95][0];
    // Without this the q would be appended to the z typed before, and "zq" matches nothing.
    l->typeahead_length = 0;
    type(KEY_Q, 'q');
    EXPECT_EQ(l->selection, 95);
    EXPECT_EQ(l->scroll_bar->position, 86) << "as far as the end allows";
}

TEST_F(List, RowsShowCutNamesAndNothingStale) {
    static char longname[] = "averyveryverylongfilename.dsk";
    static char shortname[] = "a.dsk";
    static char *items[] = {shortname, longname, nullptr};
    ListBox *l = make(desk->window, 2, 14, items);
    WinBox r = l->window->rect;
    // Row 1: 102-pixel inside less the margins leaves room for 12 cells.
    std::string cut(longname, 12);
    // The expected cells are drawn separately in the unselected colours. Row 1 is compared because
    // row 0 is selected and has the highlight behind it.
    BITMAP *want = create_bitmap_ex(8, 8 * 12, 8);
    clear_to_color(want, WIN_COL_FIELD);
    textout_ex(want, font, cut.c_str(), 0, 0, WIN_COL_TEXT, WIN_COL_FIELD);
    int differ = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8 * 12; x++) differ += getpixel(want, x, y) != getpixel(screen, r.x1 + 6 + x, row_y(1) + y);
    destroy_bitmap(want);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(count_colour(r.x1 + 6 + 96, row_y(1), r.x2 - 2, row_y(1) + 7, WIN_COL_TEXT), 0);
    EXPECT_EQ(getpixel(screen, r.x1 + 2, row_y(0)), WIN_COL_HIGHLIGHT) << "the selected row";

    // The owner restores a position beyond the new list: the rows below the
    // last one drawn are background, not whatever was there before.
    rectfill(screen, r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2, 0xee);
    l->scroll_bar->position = 7;
    win_redraw_self(l->window);
    EXPECT_EQ(count_colour(r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2, 0xee), 0);
    // The total has to match the new table, since the box takes its rows from both.
    l->items = ptrs.data();
    l->scroll_bar->total = 20;
    l->scroll_bar->position = 10;   // ten rows, four short of a page
    rectfill(screen, r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2, 0xee);
    win_redraw_self(l->window);
    EXPECT_EQ(count_colour(r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2, 0xee), 0);
}

// The bar holds the capture during a drag, so it must get the release even over its neighbour.
// Otherwise the list would select a row and the bar would go on dragging.
TEST_F(List, ThumbDragReleasedOverTheListSelectsNothing) {
    FrameWindow *f = keep(create_frame_window(desk->window, 20, 20, 200, 160, "Files", nullptr));
    ListBox *l = make(f->window, 100);
    ScrollBar *s = l->scroll_bar;
    WinBox br = s->window->rect, lr = l->window->rect;
    move(br.x1 + 5, br.y1 + 5);
    poll(br.x1 + 5, br.y1 + 5, 1);
    ASSERT_EQ(scroll_drag_active, -1);
    // A drag of 30 - 5 = 25 pixels gives (25 * 100 + 65) / 128 = 20. The later polls keep the same
    // height, so the position stays there.
    poll(br.x1 + 5, br.y1 + 30, 1);
    int pos = s->position;
    EXPECT_GT(pos, 0);
    // Drag across onto the list and let go over a row there.
    poll(lr.x1 + 30, br.y1 + 30, 1);
    poll(lr.x1 + 31, br.y1 + 30, 1);
    log_.clear();
    poll(lr.x1 + 31, br.y1 + 30, 0);
    EXPECT_EQ(scroll_drag_active, 0) << "the bar saw its release";
    EXPECT_TRUE(log_.empty()) << "the list did not";
    EXPECT_EQ(l->selection, 0);
    press_bar(s, 120);
    EXPECT_EQ(s->position, pos + 14) << "the next trough press pages, it does not drag";
}

}  // namespace
