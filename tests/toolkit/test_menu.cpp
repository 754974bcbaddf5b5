// Menus over string-literal tables, as the front end builds them.
#include <string>

#include "fixture.h"

using namespace tktest;

namespace {

std::vector<std::string> ran;
// Handlers take no arguments, so note() reaches the menu through this pointer.
MenuNode *bar_node = nullptr;
bool popup_open_in_handler = false;

void note(const char *what) {
    ran.push_back(what);
    // Every pop-up is closed before a handler runs.
    popup_open_in_handler = bar_node->open != nullptr;
    // A closed pop-up has no parent and has nothing open of its own. Checking open as well covers
    // a sub-pop-up one level further down.
    for (int i = 0; i < bar_node->count; i++)
        if (MenuNode *c = bar_node->items[i].child_node)
            popup_open_in_handler = popup_open_in_handler || c->window->parent || c->open;
}
void menu_reset() { note("reset"); }
void menu_speed() { note("speed"); }
void menu_snapshot() { note("snapshot"); }
void menu_insert() { note("insert"); }
void menu_about() { note("about"); }
void menu_deep() { note("deep"); }

// A tab divides the caption from the shortcut text, and an entry with a null caption ends the
// table.
MenuItem deep_menu[] = {{"Deeper\tF9", menu_deep}, {nullptr}};

// The tests address these entries by index: 2 and 4 are separators, 3 the toggle, 6 a disabled
// item and 7 the one with a sub-pop-up. Adding or moving an entry shifts those numbers and the
// expected heights.
MenuItem system_menu[] = {
    {"Reset\tF5", menu_reset},
    {"Pause", nullptr},
    {"", nullptr, nullptr, nullptr, 0, 0, MENU_DISABLED},
    {"Original Speed\tF12", menu_speed, nullptr, nullptr, 0, 0, MENU_TOGGLE | MENU_CHECKED},
    {"", nullptr, nullptr, nullptr, 0, 0, MENU_DISABLED},
    {"Load Snapshot...\tF2", menu_snapshot},
    {"Save Snapshot...\tF4", menu_snapshot, nullptr, nullptr, 0, 0, MENU_DISABLED},
    {"More", nullptr, deep_menu},
    {"Exit\tF10", nullptr},
    {nullptr},
};
MenuItem disk_menu[] = {
    {"Drive A", nullptr, nullptr, nullptr, 0, 0, MENU_TITLE},
    {"Insert Disk...\tF6", menu_insert},
    {nullptr},
};
MenuItem help_menu[] = {{"About...", menu_about}, {nullptr}};
MenuItem main_menu[] = {
    {"System", nullptr, system_menu},
    {"Disk", nullptr, disk_menu},
    {"Tape", nullptr, nullptr, nullptr, 0, 0, MENU_DISABLED},
    {"Help", nullptr, help_menu},
    {nullptr},
};

class Menus : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ran.clear();
        // The tables are static: every test starts from their first state.
        system_menu[3].flags = MENU_TOGGLE | MENU_CHECKED;
        bar_node = keep_menu(create_menu(desk->window, main_menu, nullptr, 0, 0, 1));
        ASSERT_NE(bar_node, nullptr);
        ASSERT_EQ(win_attach(bar_node->window, desk->window, 1), -1);
        // create_menu writes into the tables: it stores the pop-up nodes as child_node and the
        // item positions as start and end. The nodes can be picked up here once the call has
        // returned.
        system = main_menu[0].child_node;
        more = system_menu[7].child_node;
    }
    // Three motion polls ending at (x, y): the window there is entered and
    // then sees a MOVE.
    void point(int x, int y) {
        if (win_hover_state == 2) poll(mouse_x, mouse_y);
        // The first motion may go out as MOVE_START, which enters nothing. The second is then the
        // MOVE that enters the window, and the third is the one its items react to.
        poll(x + 2, y);
        poll(x + 1, y);
        poll(x, y);
    }
    void press_release() {
        poll(mouse_x, mouse_y, 1);
        poll(mouse_x, mouse_y, 0);
    }
    // Four pixels into the item, because its first row belongs to no item.
    int item_y(MenuNode *n, int i) { return n->items[i].start + 4; }
    // The picture equals a full redraw of the desktop.
    void expect_exact_picture() {
        // Compares what the step-by-step updates left on the screen with a complete redraw, which
        // shows up remains of closed pop-ups. The redraw also leaves the screen fresh, so a later
        // check does not report the same remains again.
        BITMAP *now = create_bitmap_ex(8, screen->w, screen->h);
        blit(screen, now, 0, 0, 0, 0, screen->w, screen->h);
        win_redraw(desk->window);
        int differ = 0;
        for (int y = 0; y < screen->h; y++)
            for (int x = 0; x < screen->w; x++) differ += getpixel(now, x, y) != getpixel(screen, x, y);
        destroy_bitmap(now);
        EXPECT_EQ(differ, 0);
    }
    MenuNode *system = nullptr, *more = nullptr;
};

TEST_F(Menus, Layout) {
    EXPECT_EQ(bar_node->window->width, 320);
    EXPECT_EQ(bar_node->window->height, 13);
    // A bar item is as wide as its caption at 8 pixels a letter, plus 16. "System" takes 48 + 16 =
    // 64 pixels, from 2 to 65, and "Disk" follows at 66.
    EXPECT_EQ(main_menu[0].start, 2);
    EXPECT_EQ(main_menu[0].end, 2 + 48 + 16 - 1);
    EXPECT_EQ(main_menu[1].start, 66);
    EXPECT_EQ(system->window->x, 2);
    // The bar is 13 high and the pop-up overlaps it by 2. Items start 2 below the pop-up's top, at
    // 13, and each takes 10 rows, so item 7 starts at 83. Nine items with the edges make the 94
    // expected below.
    EXPECT_EQ(system->window->y, 11);
    EXPECT_EQ(system_menu[0].start, 13);
    EXPECT_EQ(system_menu[0].end, 22);
    EXPECT_EQ(system_menu[1].start, 23);
    EXPECT_EQ(system->window->height, 10 * 9 + 4);
    // 36 + the widest caption ("Load Snapshot...", 128) + the widest shortcut (24) + 8.
    EXPECT_EQ(system->window->width, 36 + 128 + 24 + 8);
    EXPECT_EQ(main_menu[3].child_node->window->width, 36 + 64) << "no shortcut: 36 + the widest caption";
    // The sub-pop-up beside its owner, overlapping by two, its first item level with it.
    EXPECT_EQ(more->window->x, 0 + 2 + 196 - 2);
    // With item 7 at 83 the sub-pop-up starts at 80 and its first item at 82.
    EXPECT_EQ(more->window->y, system_menu[7].start - 3);
    EXPECT_EQ(deep_menu[0].start, system_menu[7].start - 1);
    static MenuItem tiny[] = {{"", nullptr, nullptr, nullptr, 0, 0, MENU_DISABLED}, {nullptr}};
    // An empty caption would give 36 + 0 = 36, which is raised to the minimum.
    MenuNode *t = keep_menu(create_menu(desk->window, tiny, nullptr, 0, 0, 0));
    EXPECT_EQ(t->window->width, 40) << "at least 40";
}

TEST_F(Menus, HighlightOpensAndSwitchesPopups) {
    point(20, 5);
    EXPECT_EQ(bar_node->highlighted, 0);
    ASSERT_EQ(bar_node->open, system->window);
    EXPECT_EQ(system->window->parent, desk->window);
    EXPECT_EQ(desk->window->first_child, system->window) << "attached on top";
    EXPECT_EQ(getpixel(screen, 3, 4), WIN_COL_HIGHLIGHT);
    expect_exact_picture();
    // 70 lies in "Disk", which runs from 66 to 113. Moving along the bar swaps the pop-ups without
    // a click.
    point(70, 5);
    EXPECT_EQ(bar_node->highlighted, 1);
    EXPECT_EQ(system->window->parent, nullptr) << "the first pop-up closed";
    EXPECT_EQ(bar_node->open, main_menu[1].child_node->window);
    expect_exact_picture();
    point(main_menu[2].start + 10, 5);
    EXPECT_EQ(bar_node->highlighted, -1) << "a disabled bar item";
    EXPECT_EQ(bar_node->open, nullptr);
    // point() arrives from the right: 164 and 163 lie within the item, and the last poll at 162 is
    // its first column, where the highlight has to go again.
    point(main_menu[3].start, 5);
    EXPECT_EQ(bar_node->highlighted, -1) << "an item's first column belongs to no item";
}

TEST_F(Menus, PopupItemsSeparatorsAndDisabledOnes) {
    point(20, 5);
    // Highlighting an item that has a table of its own opens it at once, without a click.
    point(20, item_y(system, 7));
    EXPECT_EQ(system->highlighted, 7);
    ASSERT_EQ(system->open, more->window);
    // Moving to an item that cannot be highlighted also closes the sub-pop-up, while the pop-up
    // around it stays open.
    point(20, item_y(system, 6));   // "Save Snapshot..." is disabled
    EXPECT_EQ(system->highlighted, -1);
    EXPECT_EQ(system->open, nullptr);
    EXPECT_EQ(more->window->parent, nullptr);
    point(20, item_y(system, 1));
    EXPECT_EQ(system->highlighted, 1);
    point(20, item_y(system, 2));   // the separator
    EXPECT_EQ(system->highlighted, -1);
    point(20, system_menu[1].start);
    EXPECT_EQ(system->highlighted, -1) << "an item's first row belongs to no item";
    expect_exact_picture();
}

TEST_F(Menus, ToggleFlipsBeforeTheHandlerAndEveryPopupIsClosedFirst) {
    for (int round = 0; round < 2; round++) {
        point(20, 5);
        point(20, item_y(system, 3));
        press_release();
        EXPECT_FALSE(popup_open_in_handler);
        // SetUp leaves the item checked, so the first round clears the flag and the second sets it
        // again.
        EXPECT_EQ(system_menu[3].flags & MENU_CHECKED, round == 0 ? 0 : MENU_CHECKED);
        EXPECT_EQ(system->window->parent, nullptr);
        // Takes the mouse off the menu, so that the next round starts by entering the bar anew.
        point(150, 150);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"speed", "speed"}));
    // From a sub-pop-up, too.
    point(20, 5);
    point(20, item_y(system, 7));
    // The mouse jumps straight from one pop-up into the other. Leaving the first for its own
    // sub-pop-up must not close the tree.
    point(more->window->rect.x1 + 20, item_y(more, 0));
    press_release();
    EXPECT_EQ(ran.back(), "deep");
    EXPECT_FALSE(popup_open_in_handler);
    expect_exact_picture();
}

TEST_F(Menus, ASecondClickWithoutMotionRunsNothing) {
    point(20, 5);
    point(20, item_y(system, 0));
    press_release();
    // The handler's click closed the pop-up under the mouse. At y = 17 the mouse is below the
    // 13-pixel bar, and without motion nothing opens again, so this click finds no item.
    press_release();
    EXPECT_EQ(ran, (std::vector<std::string>{"reset"}));
    // The double click: its second release comes within the double-click time.
    point(20, 5);
    point(20, item_y(system, 0));
    poll(mouse_x, mouse_y, 1);
    poll(mouse_x, mouse_y, 0);
    poll(mouse_x, mouse_y, 1);
    poll(mouse_x, mouse_y, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"reset", "reset"}));
}

TEST_F(Menus, ReleaseOnABarItemKeepsItsPopupAndAReopenedPopupKeepsItsHighlight) {
    point(20, 5);
    // The bar item has a pop-up and no handler, so a click on it runs nothing and leaves the
    // pop-up open.
    press_release();
    EXPECT_EQ(bar_node->open, system->window);
    EXPECT_TRUE(ran.empty());
    point(20, item_y(system, 5));
    press_release();
    EXPECT_EQ(ran, (std::vector<std::string>{"snapshot"}));
    point(150, 150);
    point(20, 5);
    // Closing the pop-up after the click did not reset its highlight. Opening it again must draw
    // item 5 highlighted, although the mouse is still on the bar.
    EXPECT_EQ(system->highlighted, 5) << "shown as it was left";
    int y = item_y(system, 5);
    EXPECT_EQ(getpixel(screen, system->window->rect.x1 + 3, y), WIN_COL_HIGHLIGHT);
}

TEST_F(Menus, LeavingAPopupClosesTheTree) {
    point(20, 5);
    point(20, item_y(system, 1));
    // The pop-up ends at 197 across and 104 down, so this point is outside both it and the bar.
    point(250, 200);   // out of the pop-up onto the desktop
    EXPECT_EQ(system->window->parent, nullptr);
    EXPECT_EQ(bar_node->open, nullptr);
    EXPECT_EQ(bar_node->highlighted, -1);
    expect_exact_picture();
}

TEST_F(Menus, Glyphs) {
    point(20, 5);
    WinBox r = system->window->rect;
    int d = system_menu[3].start + 1;
    // Draws the expected glyph in the same font and colours and compares it pixel by pixel. The
    // mouse is on the bar, so no item of the pop-up is highlighted and the plain face colour is
    // right behind the glyph.
    BITMAP *tick = create_bitmap_ex(8, 8, 8);
    clear_to_color(tick, WIN_COL_FACE);
    textout_ex(tick, font, "\x8d", 0, 0, WIN_COL_TEXT, WIN_COL_FACE);
    int differ = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) differ += getpixel(tick, x, y) != getpixel(screen, r.x1 + 6 + x, d + y);
    EXPECT_EQ(differ, 0) << "the tick before a checked item";
    clear_to_color(tick, WIN_COL_FACE);
    textout_ex(tick, font, "\x8e", 0, 0, WIN_COL_TEXT, WIN_COL_FACE);
    differ = 0;
    d = system_menu[7].start + 1;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) differ += getpixel(tick, x, y) != getpixel(screen, r.x2 - 10 + x, d + y);
    EXPECT_EQ(differ, 0) << "the arrow of an item with a pop-up";
    destroy_bitmap(tick);
    point(70, 5);
    MenuNode *disk = main_menu[1].child_node;
    WinBox dr = disk->window->rect;
    // The title's text falls in the columns from 10 on. The 8 columns before it, over 8 rows, must
    // be 64 pixels of plain face colour.
    EXPECT_GT(count_colour(dr.x1 + 10, disk_menu[0].start + 1, dr.x1 + 60, disk_menu[0].start + 8, WIN_COL_MENU_TITLE), 0);
    EXPECT_EQ(count_colour(dr.x1 + 2, disk_menu[0].start + 1, dr.x1 + 9, disk_menu[0].start + 8, WIN_COL_FACE), 64)
        << "a title has no tick margin";
}

TEST_F(Menus, BarItemsWiderThanTheBarLeaveTheirCaptionsAlone) {
    use_screen(120, 60);
    Desktop *d = keep(create_desktop(12, nullptr));
    track(d->window);
    static MenuItem wide[] = {{"Alpha"}, {"Beta"}, {nullptr}};   // 2..70, 71..134 on a 120-pixel bar
    MenuNode *m = keep_menu(create_menu(d->window, wide, nullptr, 0, 0, 1));
    WinGroup *g = d->group;
    // The first poll realizes the new desktop before the bar is attached, so the attach itself has
    // to draw the bar.
    win_group_poll(&g);
    win_attach(m->window, d->window, 1);
    // The second item runs past the right edge of the 120-pixel bar. The part of its caption that
    // fits must still be drawn, so text pixels are looked for up to column 117.
    EXPECT_GT(count_colour(wide[1].start + 8, 2, 117, 9, WIN_COL_TEXT), 0);
    // This desktop was made inside the test, so its group is destroyed here, through the desktop's
    // own pointer and not the local copy g.
    win_group_destroy(&d->group);
}

}  // namespace
