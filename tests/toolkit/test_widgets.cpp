// Drawing helpers, desktop, frame window, button and label; the modal loop.
#include <cstring>
#include <string>

#include "fixture.h"

using namespace tktest;

namespace {

// Checks the drawing helpers pixel by pixel, then works the desktop, frame, button, label and a
// modal dialog as a user would. Expected pictures are digit rows or text drawn by Allegro
// directly. Widget tests pass a pointer position and a button mask to poll, then read widget
// fields, rectangles and pixels. A press or release is a change of mask from one poll to the next,
// so the order of polls matters. What callbacks record is kept in static or namespace variables.
class Drawing : public DesktopTest {};

TEST_F(Drawing, CentredTextRoundsDown) {
    struct Case {
        const char *text;
        int x1, x2, want_x;
    } cases[] = {
        {"abcde", 0, 99, 30},            // 40 pixels in 0..99
        {"abcdefghijklmn", 0, 100, -6},  // 112 pixels: floor(-11 / 2)
        {"ab", 10, 27, 11},
    };
    BITMAP *want = create_bitmap_ex(8, screen->w, screen->h);
    for (const Case &c : cases) {
        clear_to_color(screen, 0);
        clear_to_color(want, 0);
        draw_centred_text(c.x1, 20, c.x2, 29, c.text, font, 7);
        // Row 21 comes from the same rounding: 20 + floor((9 - 7) / 2) for 8-pixel text in rows
        // 20..29. In the last case x is 10 + floor((17 - 15) / 2) = 11.
        textout_ex(want, font, c.text, c.want_x, 21, 7, -1);
        bool same = true;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 200; x++) same = same && getpixel(screen, x, y) == getpixel(want, x, y);
        EXPECT_TRUE(same) << c.text;
    }
    destroy_bitmap(want);
}

TEST_F(Drawing, BevelBoxPixels) {
    clear_to_color(screen, 0);
    // Light 2 takes the left and top, dark 3 the right and bottom, and the two corners where they
    // meet get the face colour 4. Unfilled, colour 8 is only a one-pixel ring, so the 0 in the
    // middle survives.
    draw_bevel_box(1, 1, 6, 5, 2, 3, 8, 0);
    EXPECT_EQ(dump(1, 1, 6, 5), (std::vector<std::string>{
                                    "222224",
                                    "288883",
                                    "280083",
                                    "288883",
                                    "433333",
                                }));
    draw_bevel_box(1, 1, 6, 5, 3, 2, 9, -1);
    EXPECT_EQ(dump(1, 1, 6, 5), (std::vector<std::string>{
                                    "333334",
                                    "399992",
                                    "399992",
                                    "399992",
                                    "422222",
                                }));
}

TEST_F(Drawing, WindowFramePixels) {
    clear_to_color(screen, 0);
    draw_window_frame(0, 0, 9, 19, nullptr, 0);
    auto rows = dump(0, 0, 9, 19);
    EXPECT_EQ(rows[0], "1111111111");
    EXPECT_EQ(rows[1], "1222222241");
    // The title bar is filled even without a title; row 14 is the first that depends on the filled
    // flag.
    for (int y = 2; y <= 13; y++) EXPECT_EQ(rows[y], "1255555531") << "title bar row " << y;
    EXPECT_EQ(rows[14], "1200000031") << "not filled";
    EXPECT_EQ(rows[17], "1200000031");
    EXPECT_EQ(rows[18], "1433333331");
    EXPECT_EQ(rows[19], "1111111111");
    draw_window_frame(0, 0, 9, 19, "", -1);
    EXPECT_EQ(dump(0, 14, 9, 17), (std::vector<std::string>(4, "1244444431")));
}

using Widgets = DesktopTest;

TEST_F(Widgets, DesktopPaintsItsClipAndPassesKeys) {
    EXPECT_EQ(win_focus, desk->window);
    EXPECT_EQ(count_colour(0, 0, 319, 239, 12), 320 * 240) << "painted at the first poll";
    static std::vector<int> got;
    got.clear();
    desk->key = [](int k) { got.push_back(k); };
    key(KEY_F5, 0);
    poll(0, 0);
    EXPECT_EQ(got, (std::vector<int>{KEY_F5 << 8}));
    clear_to_color(screen, 0);
    WinBox part{10, 10, 19, 19};
    // The screen was just cleared to 0, so only this call's pixels count: 10..19 inclusive both
    // ways, 10 * 10 = 100.
    win_paint_area(desk->window, &part);
    EXPECT_EQ(count_colour(0, 0, 319, 239, 12), 100);
}

TEST_F(Widgets, FrameWindowDragsByItsTitleBar) {
    FrameWindow *f = keep(create_frame_window(desk->window, 50, 40, 100, 80, "Title", nullptr));
    FrameWindow *other = keep(create_frame_window(desk->window, 200, 40, 60, 60, "Other", nullptr));
    ASSERT_EQ(desk->window->first_child, other->window);
    move(60, 40 + 15);
    poll(60, 55, 1);
    EXPECT_EQ(desk->window->first_child, f->window) << "a press raises it";
    EXPECT_EQ(frame_drag_active, 0) << "row y1 + 15 is the body";
    poll(60, 55, 0);
    move(60, 40 + 14);
    poll(60, 54, 2);
    EXPECT_EQ(frame_drag_active, 0) << "the right button does nothing";
    poll(60, 54, 0);
    // The grab point lies (60 - 50, 54 - 40) = (10, 14) inside the frame, and the drag keeps that
    // offset.
    poll(60, 54, 1);
    ASSERT_EQ(frame_drag_active, -1);
    for (auto [x, y] : {std::pair{70, 60}, {5, 100}, {8, 20}}) {
        poll(x, y, 1);
        EXPECT_EQ(f->window->rect.x1, x - 10);
        EXPECT_EQ(f->window->rect.y1, y - 14);
    }
    poll(8, 20, 3);   // press the right one as well, then let it go
    // x moves to 9 in the same poll as a button change, and the frame stays at 8 - 10 = -2 instead
    // of following to -1.
    poll(9, 20, 1);
    EXPECT_EQ(frame_drag_active, -1) << "only the left button's release ends the drag";
    EXPECT_EQ(f->window->x, -2);
    poll(9, 20, 0);
    EXPECT_EQ(frame_drag_active, 0);
    EXPECT_EQ(desk->window->grab_child, nullptr);
    poll(40, 40);
    EXPECT_EQ(f->window->x, -2) << "no drag after the release";
}

// Records clicks for one button. b must be set before the first click, since the callback reads
// its pressed field to learn the state at the moment of the call.
struct Clicks {
    static int n;
    static int pressed_at_click;
    static Button *b;
    static void click() {
        n++;
        pressed_at_click = b->pressed;
    }
};
int Clicks::n, Clicks::pressed_at_click;
Button *Clicks::b;

TEST_F(Widgets, ButtonFiresOnReleaseWithoutLeavingFirst) {
    Clicks::n = 0;
    Button *b = keep(create_button(desk->window, 20, 20, 60, "OK", Clicks::click));
    Clicks::b = b;
    EXPECT_EQ(b->window->height, 16);
    move(30, 25);
    poll(30, 25, 1);
    EXPECT_EQ(b->pressed, -1);
    EXPECT_EQ(pixel(20, 20), 3) << "drawn sunken";
    move(150, 150);
    EXPECT_EQ(b->pressed, 0) << "leaving cancels";
    EXPECT_EQ(pixel(20, 20), 2);
    poll(150, 150, 0);
    EXPECT_EQ(Clicks::n, 0);
    move(30, 25);
    poll(30, 25, 1);
    // The mask goes 1, 3, 1, 0, and n is read only at the end, so the sequence as a whole must
    // give one click.
    poll(30, 25, 3);   // a second button on top
    poll(30, 25, 1);
    poll(30, 25, 0);
    EXPECT_EQ(Clicks::n, 1) << "one click, however many buttons";
    EXPECT_EQ(Clicks::pressed_at_click, 0);
    EXPECT_EQ(pixel(20, 20), 2) << "raised again before the callback";
}

// The label's rows: each text at the left (or centred) with the rest and the
// row below it in colour 4.
std::vector<std::string> label_rows(Label *l) {
    WinBox r = l->window->rect;
    return dump(r.x1, r.y1, r.x2, r.y2);
}

// dump reads the global `screen`, so a bitmap of the label's size stands in for it and must be
// swapped back before returning. That bitmap also cuts text wider than the label. Lines are 9 rows
// apart, 8 for the glyphs and 1 of background. Centring "centre me" in 120 pixels gives (120 - 72)
// / 2 = 24.
std::vector<std::string> expected_rows(int width, int lines, const std::vector<std::string> &text, bool centred) {
    BITMAP *saved = screen;
    screen = create_bitmap_ex(8, width, 9 * lines);
    clear_to_color(screen, 4);
    int y = 0;
    for (const std::string &t : text) {
        int off = centred ? (width - text_length(font, t.c_str())) / 2 : 0;
        textout_ex(screen, font, t.c_str(), off, y, 7, 4);
        y += 9;
    }
    auto rows = dump(0, 0, width - 1, 9 * lines - 1);
    destroy_bitmap(screen);
    screen = saved;
    return rows;
}

// A bar forces a break, a space allows one. At 8 pixels a character, "one two three" needs 104 of
// 80 pixels and wraps, while "three four" needs exactly 80 and stays whole. "enormousword" is 96
// wide in a label of 40, so it gets its own line and is cut, not split.
TEST_F(Widgets, LabelWordWrap) {
    struct Case {
        const char *text;
        int width, lines;
        bool centred;
        std::vector<std::string> want;
    } cases[] = {
        {"two|phrases", 100, 3, false, {"two", "phrases"}},
        {"one two three four", 80, 3, false, {"one two", "three four"}},
        {"wrap then|break", 64, 4, false, {"wrap", "then", "break"}},
        {"a enormousword b", 40, 4, false, {"a", "enormousword", "b"}},
        {"centre me|x", 120, 2, true, {"centre me", "x"}},
        {"", 40, 2, false, {}},
    };
    for (const Case &c : cases) {
        Label *l = keep(create_label(desk->window, 10, 10, c.width, c.lines, c.text, c.centred));
        EXPECT_EQ(l->window->height, 9 * c.lines);
        EXPECT_EQ(label_rows(l), expected_rows(c.width, c.lines, c.want, c.centred)) << c.text;
        win_remove(l->window);
        track(l->window);
    }
}

TEST_F(Widgets, OneLineLabels) {
    Label *l = keep(create_label(desk->window, 10, 10, 100, 1, "left", -1));
    EXPECT_EQ(l->window->height, 8);
    auto want = expected_rows(100, 1, {"left"}, false);
    // A one-line label has no background row under its text, so the ninth expected row is dropped.
    want.resize(8);
    EXPECT_EQ(label_rows(l), want) << "centred is not used for one line";
    Label *fit = keep(create_label(desk->window, 10, 30, 0, 1, "auto", 0));
    EXPECT_EQ(fit->window->width, 32);
    Label *empty = keep(create_label(desk->window, 10, 50, 0, 1, "", 0));
    EXPECT_EQ(empty->window->visible, 0) << "a label over an empty text has no width";
}

TEST_F(Widgets, LongLabelLinesAreCutNotOverrun) {
    std::string word(400, 'w');
    std::string text = "x " + word + " y";
    Label *l = keep(create_label(desk->window, 0, 0, 300, 3, text.c_str(), 0));
    // The rows cannot tell 255 characters from 400: 300 pixels show 37 and a half, so any count
    // from 38 up looks the same.
    EXPECT_EQ(label_rows(l), expected_rows(300, 3, {"x", std::string(255, 'w'), "y"}, false))
        << "the word stands alone on its line, cut at the right edge";
}

// A widget that holds the capture from its press to its release, as the
// scroll bar's thumb does.
std::vector<std::string> grabber_log;
void grabber_proc(WinInfo *info, WinEvent *e) {
    const char *who = static_cast<const char *>(info->user);
    if (e->word[0] == WIN_EV_PRESS) win_grab(info->window);
    if (e->word[0] == WIN_EV_RELEASE) {
        win_release(info->window);
        grabber_log.push_back(std::string(who) + " release");
    }
}

TEST_F(Widgets, ReleaseAfterADragGoesToTheCaptureNotTheWindowUnderTheMouse) {
    grabber_log.clear();
    FrameWindow *f = keep(create_frame_window(desk->window, 20, 20, 200, 120, "Dialog", nullptr));
    static char a_name[] = "bar", b_name[] = "list";
    // The frame's border of 2 shifts its children: the bar covers x 172..183 and the list x
    // 32..151, both on rows 42..121. The press at (175, 60) is thus on the bar and the release at
    // (61, 60) over the list.
    win_create(f->window, a_name, grabber_proc, 150, 20, 12, 80, 0, -1, 0);
    win_create(f->window, b_name, grabber_proc, 10, 20, 120, 80, 0, -1, 0);
    move(175, 60);
    poll(175, 60, 1);
    move(60, 60);
    move(61, 60);
    poll(61, 60, 0);
    EXPECT_EQ(grabber_log, (std::vector<std::string>{"bar release"}));
    EXPECT_EQ(desk->window->grab_child, nullptr);
}

int modal_running;
void end_modal() { modal_running = 0; }

TEST_F(Widgets, ModalDialogLoop) {
    FrameWindow *dialog = keep(create_frame_window(nullptr, 60, 50, 120, 70, "Question", nullptr));
    Button *ok = keep(create_button(dialog->window, 20, 30, 60, "OK", end_modal));
    Window *before = win_focus;
    ASSERT_EQ(win_attach(dialog->window, desk->window, 1), -1);
    EXPECT_EQ(pixel(60, 50), 1) << "attaching paints it";
    WinCursor *hand = win_cursor_create(nullptr, 7, 1);
    WinGroup *g = win_group_create(hand, nullptr, dialog->window, nullptr);
    win_set_focus(ok->window);
    // The user moves in, clicks OK; meanwhile the desktop's group is not polled.
    struct Sample {
        int x, y, b;
    } script[] = {{10, 10, 0}, {11, 10, 0}, {100, 90, 0}, {101, 90, 0}, {101, 90, 1}, {101, 90, 0}, {0, 0, 0}};
    modal_running = -1;
    int polls = 0;
    // The sixth sample is the release on OK, which covers (82, 82) to (141, 97). The bound of 7
    // stops a loop that is never ended from reading past the script.
    while (modal_running && polls < 7) {
        mouse(script[polls].x, script[polls].y, script[polls].b);
        win_group_poll(&g);
        polls++;
    }
    EXPECT_EQ(polls, 6) << "the release on OK ends the loop";
    EXPECT_EQ(win_current_cursor, hand) << "shown outside the dialog, and the dialog has none of its own";
    win_remove(dialog->window);
    track(dialog->window);
    win_group_destroy(&g);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(dialog->window->group, nullptr);
    win_set_focus(before);
    EXPECT_EQ(win_focus, desk->window);
    EXPECT_EQ(count_colour(60, 50, 179, 119, 12), 120 * 70) << "the desktop shows again";
    // The current cursor still points at hand, so it is cleared before that memory is freed.
    win_current_cursor = nullptr;
    std::free(hand);
}

}  // namespace
