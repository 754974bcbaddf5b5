// The picture's set-up, where every window of the program stands, the CPC
// Screen window's raise and drag, the message box's buttons and the About box.
#include <allegro.h>

#include <cstring>
#include <vector>

#include "app_fixture.h"
#include "frontend/dialogs.h"
#include "frontend/screen_window.h"
#include "frontend/startup.h"
#include "hardware/keyboard.h"
#include "hardware/renderers.h"
#include "toolkit/toolkit.h"

namespace {

TEST_F(AppWindows, RenderersAndViewFollowTheDoublingSettings) {
    // Indexed as renderer_table is: entry 3 repeats the mode 0 renderer and entry 4 draws the
    // border.
    const Renderer narrow[5] = {render_mode0_narrow, render_mode1_narrow, render_mode2_narrow, render_mode0_narrow,
                                render_border_narrow};
    const Renderer wide[5] = {render_mode0_wide, render_mode1_wide, render_mode2_wide, render_mode0_wide,
                              render_border_wide};
    // Any double_x other than 0 selects the wide set, as 7 shows. For double_y, 0 is plain, 1
    // doubles lines, 2 dims them, and other values such as 3 and -1 give black lines. Each
    // doubling also doubles its half of the view: 88 and 384 become 176 and 768 across, 35 and 264
    // become 70 and 528 down. The pitch goes from 0x400 to 0x800 with double_y alone.
    const struct {
        int32_t double_x, double_y;
        const Renderer *set;
        uint32_t pitch;
        FrameEndRoutine frame_end;
        ViewGeometry view;
    } cases[] = {
        {0, 0, narrow, 0x400, frame_end_plain, {88, 35, 384, 264}},
        {1, 0, wide, 0x400, frame_end_plain, {176, 35, 768, 264}},
        {0, 1, narrow, 0x800, frame_end_double_lines, {88, 70, 384, 528}},
        {7, 2, wide, 0x800, frame_end_dim_lines, {176, 70, 768, 528}},
        {0, 3, narrow, 0x800, frame_end_black_lines, {88, 70, 384, 528}},
        {0, -1, narrow, 0x800, frame_end_black_lines, {88, 70, 384, 528}},
    };
    // A filler other than 0 makes both the cleared area and the untouched slack visible.
    std::vector<uint8_t> pixels(size_t{BITMAP_WIDTH} * BITMAP_HEIGHT, 0xAA);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "double_x " << c.double_x << ", double_y " << c.double_y);
        configure_picture(pixels.data(), c.double_x, c.double_y);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(renderer_table[i], c.set[i]) << i;
        EXPECT_EQ(bitmap_pitch, c.pitch);
        EXPECT_EQ(frame_end_routine, c.frame_end);
        EXPECT_EQ(bitmap_pixels, pixels.data());
        EXPECT_EQ(bitmap_end, BITMAP_DRAW_SIZE);
        EXPECT_EQ(render_pos, 0u);
        EXPECT_EQ(view_src_x, c.view.src_x);
        EXPECT_EQ(view_src_y, c.view.src_y);
        EXPECT_EQ(view_width, c.view.width);
        EXPECT_EQ(view_height, c.view.height);
        // The rows the renderers draw start cleared; the slack below is left.
        EXPECT_EQ(std::count(pixels.begin(), pixels.begin() + BITMAP_DRAW_SIZE, 0), long(BITMAP_DRAW_SIZE));
        EXPECT_EQ(pixels[BITMAP_DRAW_SIZE], 0xAA);
    }
    // The view is global and the CPC Screen window's placement is computed from it, so the
    // undoubled one is put back.
    configure_view(0, 0);
}

void expect_placement(const Placement &p, int x, int y, int w, int h) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
}

TEST_F(AppWindows, WindowsAndDialogsStandWhereStartUpPutsThem) {
    {
        SCOPED_TRACE("the CPC Screen window for each doubling");
        // The window is the view plus 4 columns and 17 rows, centred: 384 + 4 = 388 gives x = (640
        // - 388) / 2 = 126, and 264 + 17 = 281 gives y = 99. When doubled it is larger than the
        // screen and the origin goes negative: (640 - 772) / 2 = -66, and (480 - 545) / 2 = -32
        // since the division drops the half towards zero.
        const struct {
            int32_t double_x, double_y;
            int x, y, w, h;
        } cases[] = {{0, 0, 126, 99, 388, 281}, {1, 0, -66, 99, 772, 281}, {1, 1, -66, -32, 772, 545}};
        for (const auto &c : cases) {
            configure_view(c.double_x, c.double_y);
            expect_placement(screen_window_placement(640, 480), c.x, c.y, c.w, c.h);
        }
        configure_view(0, 0);
    }
    expect_placement(alert_placement(640, 480, 8), 220, 193, 200, 93);
    expect_placement(about_placement(640, 480, 8, 196, 80), 212, 149, 216, 181);
    // An empty screen gives half the box's size, negated: -200 / 2 = -100 and -93 / 2 = -46, again
    // rounded towards zero.
    expect_placement(alert_placement(0, 0, 8), -100, -46, 200, 93);

    SCOPED_TRACE("as made from the resources");
    // The geometry below holds only for this font height and logo size, the same numbers passed to
    // about_placement above, so a changed resource stops the test here.
    ASSERT_EQ(text_height(font), 8);
    ASSERT_EQ(logo_icon->w, 196);
    ASSERT_EQ(logo_icon->h, 80);
    expect_geometry({
        {screen_window->window, 126, 99, 388, 281},
        {alert_window->window, 220, 193, 200, 93},
        {about_window->window, 212, 149, 216, 181},
        {about_logo->window, 8, 21, 196, 80},
        {about_label->window, 8, 109, 200, 36},
        {about_ok_button->window, 78, 157, 56, 16},
        {alert_icon->window, 8, 21, 32, 32},
        {alert_label->window, 48, 21, 140, 36},
    });
    // Each line of the About text fits the label.
    for (const char *line = about_text; *line;) {
        // A bar separates the lines and the last one has none: "A|BC" gives "A", then "BC", after
        // which line stands on the terminator and the loop ends.
        const char *end = std::strchr(line, '|');
        const std::string text(line, end ? size_t(end - line) : std::strlen(line));
        EXPECT_LE(text_length(font, text.c_str()), 200) << text;
        line = end ? end + 1 : line + text.size();
    }
}

// One event to the window's procedure, with the live pointer state set first.
void send_pointer(Window *w, int type, int x, int y, int buttons) {
    mouse_x = x;
    mouse_y = y;
    mouse_b = buttons;
    // The event carries nothing but its type; the other fields are zero, so the window procedure
    // has to take position and buttons from Allegro's mouse variables.
    WinEvent e{};
    e.word[0] = type;
    win_send(w, &e);
}

TEST_F(AppWindows, ScreenWindowIsRaisedByTheLeftButtonAndDraggedByItsTitleBar) {
    Window *w = screen_window->window;
    // Created later on the same parent, it stands directly above the CPC Screen window.
    // win_get_prev names the window above, and null means the top.
    Window *cover = win_create(desktop->window, nullptr, [](WinInfo *, WinEvent *) {}, 0, 0, 10, 10, 0, 0, 0);
    ASSERT_EQ(win_get_prev(w), cover);

    // Row 105 lies in the title bar, so it is the button and not the place that keeps this press
    // from raising or dragging.
    send_pointer(w, WIN_EV_PRESS, 200, 105, 2);
    EXPECT_EQ(win_get_prev(w), cover) << "the right button raises nothing";
    EXPECT_EQ(screen_drag_active, 0);

    send_pointer(w, WIN_EV_PRESS, 200, 200, 1);
    EXPECT_EQ(win_get_prev(w), nullptr) << "a left press raises the window";
    EXPECT_EQ(screen_drag_active, 0) << "below the title bar it starts no drag";
    // Moving with the button down must not shift the window when the press began below the title
    // bar.
    send_pointer(w, WIN_EV_HELD, 260, 260, 1);
    send_pointer(w, WIN_EV_RELEASE, 260, 260, 0);
    EXPECT_EQ(win_get_x(w), 126);

    // The title bar is the top 15 rows of the window.
    send_pointer(w, WIN_EV_PRESS, 200, 99 + 14, 1);
    EXPECT_EQ(screen_drag_active, -1);
    // The press at (200, 113) took hold 74 columns and 14 rows inside the window, and the drag
    // keeps that offset: 260 - 74 = 186 and 165 - 14 = 151.
    send_pointer(w, WIN_EV_HELD, 260, 165, 1);
    EXPECT_EQ(win_get_x(w), 186);
    EXPECT_EQ(win_get_y(w), 151);
    // With the same offset, -300 - 74 = -374 and 600 - 14 = 586.
    send_pointer(w, WIN_EV_HELD, -300, 600, 1);   // not kept on the screen
    EXPECT_EQ(win_get_x(w), -374);
    EXPECT_EQ(win_get_y(w), 586);
    send_pointer(w, WIN_EV_RELEASE, -300, 600, 0);
    EXPECT_EQ(screen_drag_active, 0);
    // The button is reported down again, yet only a new press in the title bar can start a drag.
    send_pointer(w, WIN_EV_HELD, 0, 0, 1);
    EXPECT_EQ(win_get_x(w), -374) << "no drag after the release";

    // The extra window is removed and the CPC Screen window returns to the start-up position that
    // the placement test expects.
    win_destroy(cover);
    win_set_x(w, 126);
    win_set_y(w, 99);
    win_update_geometry(w);
}

TEST_F(AppWindows, MessageBoxShowsTheButtonsOfItsSlotsPlacedByTheirCount) {
    // An id of 0 means no button in that slot. Shown buttons are 60 apart and the row starts at
    // 100 - 30 * count, so three start at 10, two at 40 and one at 70. An empty first slot leaves
    // no gap: (0, 4, 5) is placed like any other pair. The order of cases matters too, as buttons
    // detached by one case must come back in the next.
    const struct {
        int32_t ids[3];
        std::vector<int> x;                 // of each slot's button; -1 detached
        std::vector<const char *> labels;   // of the shown ones
    } cases[] = {
        {{1, 2, 3}, {10, 70, 130}, {"OK", "Cancel", "Abort"}},
        {{3, 0, 0}, {70, -1, -1}, {"Abort"}},   // after three, one: the other two are gone
        {{1, 2, 0}, {40, 100, -1}, {"OK", "Cancel"}},
        {{0, 4, 5}, {-1, 40, 100}, {"Yes", "No"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ids[0] << ", " << c.ids[1] << ", " << c.ids[2]);
        const AlertRecord rec = {"Title", "Text", {c.ids[0], c.ids[1], c.ids[2]}};
        arrange_alert(&rec, error_icon);
        EXPECT_STREQ(alert_window->title, "Title");
        EXPECT_STREQ(alert_label->text, "Text");
        EXPECT_EQ(alert_icon->sprite, error_icon);
        // Labels are listed for shown buttons only, while x has an entry for each slot, so this
        // index advances separately from slot.
        size_t shown = 0;
        for (int slot = 0; slot < 3; ++slot) {
            Window *b = alert_buttons[slot]->window;
            if (c.x[slot] < 0) {
                // A button that is not shown has no parent but still exists, so a later
                // arrangement can attach it again.
                EXPECT_EQ(win_get_parent(b), nullptr) << slot;
                continue;
            }
            EXPECT_EQ(win_get_parent(b), alert_window->window) << slot;
            EXPECT_EQ(win_get_x(b), c.x[slot]) << slot;
            EXPECT_EQ(win_get_y(b), 93 - 24) << slot;
            EXPECT_STREQ(alert_buttons[slot]->label, c.labels[shown++]) << slot;
        }
    }
    // The second shown button of (0, 4, 5) is slot 3's: its id is the answer.
    const AlertRecord yes_no = {"Title", "Text", {0, 4, 5}};
    // The buttons still stand as the last case arranged them. A click records the slot and ends
    // the modal state, and alert_choice then looks up that slot's id in the record: the third slot
    // gives 5, the second gives 4.
    alert_buttons[2]->click();
    EXPECT_EQ(alert_modal, 0);
    EXPECT_EQ(alert_choice(&yes_no), 5);
    alert_buttons[1]->click();
    EXPECT_EQ(alert_choice(&yes_no), 4);
}

TEST_F(AppWindows, EveryLoaderErrorHasItsMessage) {
    // Codes start at 1, so the text for a code is at code - 1.
    const char *const texts[] = {
        "The selected file could not be found!",
        "The selected file is either corrupt or not a valid CPC DSK image!",
        "The selected DSK file has an invalid number of sides!",
        "The selected DSK image exceeds the maximum allowable number of sectors!",
        "The selected file is either corrupt or not a valid CPC snapshot!",
        "The selected snapshot uses an invalid memory size!",
        "The selected snapshot uses a CPC model for which the ROM file is missing!",
    };
    for (int code = 1; code <= 7; ++code) {
        SCOPED_TRACE(code);
        const AlertRecord *a = alert_for_code(code);
        // Has to stop the test on null, because the record is read right after.
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->title, "Error");
        EXPECT_STREQ(a->text, texts[code - 1]);
        // Id 3 is the button labelled "Abort"; with the other slots at 0 it stands alone in the
        // middle.
        EXPECT_EQ(a->button[0], 3);
        EXPECT_EQ(a->button[1], 0);
        EXPECT_EQ(a->button[2], 0);
    }
    // Codes just outside 1 to 7, and negative ones, have no record, so a caller must be ready for
    // null.
    EXPECT_EQ(alert_for_code(0), nullptr);
    EXPECT_EQ(alert_for_code(8), nullptr);
    EXPECT_EQ(alert_for_code(-1), nullptr);
}

TEST_F(AppWindows, AboutBoxOpensWithTheFocusAndClosesWithEscReleasingTheKeys) {
    Window *about = about_window->window;
    menu_about();
    EXPECT_EQ(win_get_parent(about), desktop->window);
    EXPECT_EQ(win_get_prev(about), nullptr) << "on top";
    EXPECT_EQ(win_focus, about);
    menu_about();   // again: only the focus
    EXPECT_EQ(win_get_parent(about), desktop->window);

    // A CPC key is held down while the box is open, so that closing has something to release.
    keyboard_press(4, 5);
    about_key(KEY_F5 << 8);
    EXPECT_EQ(win_get_parent(about), desktop->window) << "only ESC closes it";
    // The full key code for ESC: scancode in the high byte, character 27 in the low one.
    about_key(KEY_ESC << 8 | 27);
    // Closing detaches the window without destroying it, so the pointer stays good and the box can
    // be opened again below.
    EXPECT_EQ(win_get_parent(about), nullptr);
    EXPECT_EQ(win_focus, desktop->window);
    // Key rows read with a 0 bit for a pressed key, so 0xFF means that nothing in row 4 is held
    // any more.
    EXPECT_EQ(keyboard_read_row(4), 0xFF);

    menu_about();
    // The OK button has to end in the same state as ESC: window detached, focus back on the
    // desktop.
    about_ok_button->click();
    EXPECT_EQ(win_get_parent(about), nullptr);
    EXPECT_EQ(win_focus, desktop->window);
}

}  // namespace
