// End to end under X: the menu bar opened with the mouse, a sub-pop-up, a
// toggle item chosen, and the tick it then shows, read back from `screen`.
#include <atomic>
#include <cstdlib>

#include "xsession.h"

using namespace tktest;

namespace {

std::atomic<int> toggled{0};
void on_toggle() { toggled++; }

MenuItem speed_menu[] = {{"Original Speed\tF12", on_toggle, nullptr, nullptr, 0, 0, MENU_TOGGLE}, {nullptr}};
MenuItem system_menu[] = {{"Reset\tF5"}, {"More", nullptr, speed_menu}, {nullptr}};
MenuItem main_menu[] = {{"System", nullptr, system_menu}, {"Help"}, {nullptr}};

class X11Menu : public XSession {
protected:
    // Opens System > More with the pointer: onto the bar item, down onto
    // "More", across into the sub-pop-up (at x 100, its first item on rows
    // 22..31). Within each window the first motion enters it and the next
    // one highlights; the very first may only start the mouse moving.
    void open_path(WinGroup **g, MenuNode *system, MenuNode *sub) {
        ASSERT_TRUE(move(g, 20, 5));
        ASSERT_TRUE(move(g, 21, 5));
        ASSERT_TRUE(move(g, 22, 5));
        ASSERT_NE(system->window->parent, nullptr) << "System opens";
        ASSERT_TRUE(move(g, 40, 27));
        ASSERT_TRUE(move(g, 41, 27));
        ASSERT_EQ(system->highlighted, 1);
        ASSERT_NE(sub->window->parent, nullptr) << "More opens";
        ASSERT_TRUE(move(g, 150, 26));
        ASSERT_TRUE(move(g, 151, 26));
        ASSERT_EQ(sub->highlighted, 0);
    }
};

TEST_F(X11Menu, ToggleItemInASubPopupShowsItsTick) {
    stop_toolkit_time();
    Desktop *desk = create_desktop(WIN_COL_DESKTOP, nullptr);
    MenuNode *bar = create_menu(desk->window, main_menu, nullptr, 0, 0, 1);
    win_attach(bar->window, desk->window, 1);
    WinGroup **g = &desk->group;
    win_group_poll(g);
    MenuNode *system = main_menu[0].child_node;
    MenuNode *sub = system_menu[1].child_node;
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->window->x, 100);
    ASSERT_EQ(speed_menu[0].start, 22);

    ASSERT_NO_FATAL_FAILURE(open_path(g, system, sub));
    ASSERT_TRUE(press(g));
    EXPECT_EQ(toggled, 0);
    ASSERT_TRUE(release(g));
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(speed_menu[0].flags, MENU_TOGGLE | MENU_CHECKED);
    EXPECT_EQ(sub->window->parent, nullptr) << "chosen: every pop-up closed";
    EXPECT_EQ(system->window->parent, nullptr);

    ASSERT_NO_FATAL_FAILURE(open_path(g, system, sub));
    show_mouse(nullptr);
    // The tick glyph at (x1 + 6, row 23) on the highlighted background.
    BITMAP *tick = create_bitmap_ex(8, 8, 8);
    textout_ex(tick, font, "\x8d", 0, 0, WIN_COL_TEXT, WIN_COL_HIGHLIGHT);
    int differ = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) differ += getpixel(tick, x, y) != getpixel(screen, 106 + x, 23 + y);
    EXPECT_EQ(differ, 0);
    destroy_bitmap(tick);
    BITMAP *now = create_bitmap_ex(8, SCREEN_W, SCREEN_H);
    blit(screen, now, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    win_redraw(desk->window);
    show_mouse(nullptr);
    differ = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) differ += getpixel(now, x, y) != getpixel(screen, x, y);
    EXPECT_EQ(differ, 0) << "the open menus show exactly what a full redraw paints";
    destroy_bitmap(now);

    close_submenus(bar);
    win_group_destroy(&desk->group);
    win_destroy(sub->window);
    std::free(sub);
    win_destroy(main_menu[0].child_node->window);
    std::free(main_menu[0].child_node);
    win_destroy(bar->window);
    std::free(bar);
    win_destroy(desk->window);
    std::free(desk);
}

}  // namespace
