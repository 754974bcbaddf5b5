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

class X11Menu : public XSession {};

// The motions that open System > More: onto the bar item, down onto "More",
// across into the sub-pop-up (at x 100, its first item on rows 22..31).
const char *open_path = "mousemove --window W 20 5 sleep 0.1 mousemove --window W 21 5 sleep 0.1 "
                        "mousemove --window W 22 5 sleep 0.1 mousemove --window W 40 27 sleep 0.1 "
                        "mousemove --window W 41 27 sleep 0.1 mousemove --window W 150 26 sleep 0.1 "
                        "mousemove --window W 151 26 sleep 0.1 ";

TEST_F(X11Menu, ToggleItemInASubPopupShowsItsTick) {
    Desktop *desk = create_desktop(WIN_COL_DESKTOP, nullptr);
    MenuNode *bar = create_menu(desk->window, main_menu, nullptr, 0, 0, 1);
    win_attach(bar->window, desk->window, 1);
    win_group_poll(&desk->group);
    MenuNode *sub = system_menu[1].child_node;
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->window->x, 100);
    ASSERT_EQ(speed_menu[0].start, 22);

    xdotool(std::string(open_path) + "mousedown 1 sleep 0.15 mouseup 1");
    EXPECT_TRUE(poll_until(&desk->group, [] { return toggled > 0; }));
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(speed_menu[0].flags, MENU_TOGGLE | MENU_CHECKED);
    EXPECT_EQ(sub->window->parent, nullptr) << "chosen: every pop-up closed";

    xdotool(std::string(open_path) + "sleep 0.1");
    EXPECT_TRUE(poll_until(&desk->group, [&] { return sub->window->parent && sub->highlighted == 0; }));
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
