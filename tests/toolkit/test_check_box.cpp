// Check box, radio button and icon.
#include "fixture.h"

using namespace tktest;

namespace {

using Boxes = DesktopTest;

// The box square as its bevel and face colours: light, dark, face.
std::tuple<int, int, int> box_look(Window *w) {
    // Samples one row below the top: the left column, the right column of the 8-pixel square, and
    // a point inside it.
    WinBox r = w->rect;
    return {getpixel(screen, r.x1, r.y1 + 1), getpixel(screen, r.x1 + 7, r.y1 + 1), getpixel(screen, r.x1 + 3, r.y1 + 3)};
}

TEST_F(Boxes, CheckBoxTogglesOnEachReleaseWhereverItHappens) {
    CheckBox *c = keep(create_check_box(desk->window, 20, 20, "Sound", 0));
    // Five characters of 8 pixels each, plus the 8-pixel box.
    EXPECT_EQ(c->window->width, 40 + 8);
    EXPECT_EQ(c->window->height, 8);
    EXPECT_EQ(c->box_size, 8);
    EXPECT_EQ(box_look(c->window), std::make_tuple(2, 3, 4)) << "raised, face 4";
    click(22, 22);
    EXPECT_EQ(c->checked, 1);
    EXPECT_EQ(box_look(c->window), std::make_tuple(3, 2, 9)) << "sunken, colour 9";
    move(22, 22);
    poll(22, 22, 1);
    // move passes no button value, so the button pressed above stays down during the drag, and the
    // release comes far outside the box.
    move(200, 200);
    poll(200, 200, 0);
    EXPECT_EQ(c->checked, 0) << "released off the box, still toggled";
    EXPECT_EQ(box_look(c->window), std::make_tuple(2, 3, 4));
    CheckBox *on = keep(create_check_box(desk->window, 20, 40, "On", 7));
    EXPECT_EQ(on->checked, 7) << "the value given is kept";
    EXPECT_EQ(std::get<2>(box_look(on->window)), 9);
}

TEST_F(Boxes, CheckBoxReleasedOffItselfInsideAFrameWindow) {
    FrameWindow *f = keep(create_frame_window(desk->window, 10, 10, 200, 100, "Options", nullptr));
    CheckBox *c = keep(create_check_box(f->window, 10, 20, "Sound", 0));
    Window *other = make_window(f->window, 10, 50, 100, 30, 0, 5);
    WinBox r = c->window->rect;
    move(r.x1 + 2, r.y1 + 2);
    poll(r.x1 + 2, r.y1 + 2, 1);
    move(60, 75);   // over the other child
    // Drops the calls logged on the way here, so the last check sees only what the release itself
    // sends.
    calls().clear();
    poll(60, 75, 0);
    EXPECT_EQ(c->checked, 1);
    EXPECT_TRUE(calls_of(other, WIN_EV_RELEASE).empty());
}

TEST_F(Boxes, RadioButtonsRepaintOnlyWhatChanges) {
    RadioButton *cell = nullptr;
    RadioButton *a = keep(create_radio_button(desk->window, 20, 20, "A", &cell));
    // Sharing the address of cell is what makes a and b one group; cell holds the button that is
    // set.
    RadioButton *b = keep(create_radio_button(desk->window, 20, 40, "B", &cell));
    // Covers a button with a colour its own painting does not use; repainted then holds only if no
    // such pixel is left, so a partial repaint does not count.
    auto mark = [](RadioButton *r) {
        WinBox w = r->window->rect;
        rectfill(screen, w.x1, w.y1, w.x2, w.y2, 0xee);
    };
    auto repainted = [](RadioButton *r) {
        WinBox w = r->window->rect;
        return count_colour(w.x1, w.y1, w.x2, w.y2, 0xee) == 0;
    };
    // The mouse is already on a before the marks go down, so entering the button cannot be what
    // wipes them.
    move(22, 22);
    mark(a);
    mark(b);
    click(22, 22);
    EXPECT_EQ(cell, a);
    EXPECT_TRUE(repainted(a));
    EXPECT_FALSE(repainted(b)) << "no button was set before: only this one repaints";
    EXPECT_EQ(std::get<2>(box_look(a->window)), 9);
    // Only a needs a new mark: b kept its first one, as the check above shows.
    mark(a);
    click(22, 22);
    EXPECT_FALSE(repainted(a)) << "releasing on the selected button repaints nothing";
    click(22, 42);
    EXPECT_EQ(cell, b);
    EXPECT_TRUE(repainted(a));
    EXPECT_EQ(std::get<2>(box_look(a->window)), 4);
    EXPECT_EQ(std::get<2>(box_look(b->window)), 9);
}

TEST_F(Boxes, IconIsItsSpriteSizeAndLeavesTransparentPixels) {
    BITMAP *b = create_bitmap_ex(8, 196, 80);
    // Colour 0 is the transparent colour of an 8-bit sprite, so only the filled square is drawn.
    clear_to_color(b, 0);
    rectfill(b, 10, 10, 20, 20, 33);
    RLE_SPRITE *sprite = get_rle_sprite(b);
    // The RLE sprite holds its own copy of the pixels.
    destroy_bitmap(b);
    Icon *i = keep(create_icon(desk->window, 30, 40, sprite));
    EXPECT_EQ(i->window->width, 196);
    EXPECT_EQ(i->window->height, 80);
    // With the icon at (30, 40), this is sprite pixel (15, 15), inside the square; (31, 41) is
    // sprite pixel (1, 1), outside it.
    EXPECT_EQ(pixel(45, 55), 33);
    EXPECT_EQ(pixel(31, 41), 12) << "transparent: the desktop shows through";
    // The sprite is freed before TearDown, so the window first leaves the desktop, where nothing
    // can repaint it. Once detached it no longer goes with the desktop and needs its own track.
    win_remove(i->window);
    track(i->window);
    destroy_rle_sprite(sprite);
}

}  // namespace
