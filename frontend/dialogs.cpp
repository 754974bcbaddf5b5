#include "frontend/dialogs.h"

#include <allegro.h>

#include "frontend/frame_loop.h"
#include "frontend/startup.h"
#include "hardware/keyboard.h"
#include "media/disk_image.h"
#include "media/media.h"
#include "media/snapshot_file.h"

const char *const button_labels[BUTTON_LABEL_COUNT] = {"OK", "Cancel", "Abort", "Yes", "No"};

namespace {

// A 1-based id, because 0 marks an unused slot: 3 selects button_labels[2].
constexpr int ABORT = 3;

}  // namespace

// The texts are the loaders' own: each names its codes' causes.
const AlertRecord alert_table[ALERT_TABLE_SIZE] = {
    {nullptr, nullptr, {0, 0, 0}},
    {"Error", disk_image_error_text(ERR_FILE_NOT_FOUND), {ABORT, 0, 0}},
    {"Error", disk_image_error_text(ERR_DSK_INVALID), {ABORT, 0, 0}},
    {"Error", disk_image_error_text(ERR_DSK_SIDES), {ABORT, 0, 0}},
    {"Error", disk_image_error_text(ERR_DSK_SECTORS), {ABORT, 0, 0}},
    {"Error", snapshot_error_text(ERR_SNA_INVALID), {ABORT, 0, 0}},
    {"Error", snapshot_error_text(ERR_SNA_MEMORY), {ABORT, 0, 0}},
    {"Error", snapshot_error_text(ERR_SNA_ROM_MISSING), {ABORT, 0, 0}},
};

static_assert(ERR_FILE_NOT_FOUND == 1 && ERR_DSK_INVALID == 2 && ERR_DSK_SIDES == 3 && ERR_DSK_SECTORS == 4 &&
                  ERR_SNA_INVALID == 5 && ERR_SNA_MEMORY == 6 && ERR_SNA_ROM_MISSING == 7,
              "alert_table is indexed by the loaders' codes");

const AlertRecord *alert_for_code(int code) {
    return code > 0 && code < ALERT_TABLE_SIZE ? &alert_table[code] : nullptr;
}

int modal_depth = 0;
int32_t dialog_result = 0;
int32_t alert_modal = 0;

FrameWindow *alert_window = nullptr;
Icon *alert_icon = nullptr;
Label *alert_label = nullptr;
Button *alert_buttons[3] = {};

FrameWindow *about_window = nullptr;
Icon *about_logo = nullptr;
Label *about_label = nullptr;
Button *about_ok_button = nullptr;
const char about_text[] = "Version 2.00b2|By the orvix developers|Art and fonts: orvix|See manual for full credits.";

namespace {

// The dialogs' inner layout, in their client areas: the icon or logo below
// the title bar, four lines of text, the buttons in the bottom row.
constexpr int ICON_X = 8, ICON_Y = 21;
constexpr int ALERT_WIDTH = 200;
constexpr int ALERT_LABEL_X = 48, ALERT_LABEL_WIDTH = 140;
constexpr int TEXT_LINES = 4;
constexpr int BUTTON_WIDTH = 56;
constexpr int BUTTON_FROM_BOTTOM = 24;

// Each line takes the font height plus one pixel, so an 8-pixel font gives 9 * 4 = 36.
int text_block(int text_h) { return (text_h + 1) * TEXT_LINES; }

}  // namespace

// With an 8-pixel font the height is 36 + 57 = 93: the text ends at 21 + 36 = 57 and the buttons
// start at 93 - 24 = 69.
Placement alert_placement(int sw, int sh, int text_h) {
    return centred(sw, sh, ALERT_WIDTH, text_block(text_h) + 57);
}

// The label starts at logo_h + 29, 8 pixels below the logo. With an 8-pixel font it ends at logo_h
// + 65, and the button starts at logo_h + 101 - 24 = logo_h + 77.
Placement about_placement(int sw, int sh, int text_h, int logo_w, int logo_h) {
    return centred(sw, sh, logo_w + 20, logo_h + text_block(text_h) + 65);
}

// Columns are 60 pixels apart, leaving 4 between buttons 56 wide.
int alert_button_x(int shown, int index) {
    static const int x[3][3] = {{70}, {40, 100}, {10, 70, 130}};
    return shown >= 1 && shown <= 3 && index >= 0 && index < shown ? x[shown - 1][index] : 0;
}

bool create_dialogs(RLE_SPRITE *icon, RLE_SPRITE *logo) {
    int sw, sh;
    win_screen_size(&sw, &sh);
    const int th = text_height(font);

    const Placement a = alert_placement(sw, sh, th);
    alert_window = create_frame_window(nullptr, a.x, a.y, a.width, a.height, nullptr, nullptr);
    if (!alert_window) return false;
    alert_icon = create_icon(alert_window->window, ICON_X, ICON_Y, icon);
    alert_label = create_label(alert_window->window, ALERT_LABEL_X, ICON_Y, ALERT_LABEL_WIDTH, TEXT_LINES, nullptr, 0);
    const ActionCallback clicks[3] = {alert_button1, alert_button2, alert_button3};
    // The buttons start without a parent because arrange_alert attaches just those a message uses.
    for (int i = 0; i < 3; ++i) {
        alert_buttons[i] =
            create_button(nullptr, ICON_X, a.height - BUTTON_FROM_BOTTOM, BUTTON_WIDTH, nullptr, clicks[i]);
        if (!alert_buttons[i]) return false;
    }
    if (!alert_icon || !alert_label) return false;

    const int logo_w = logo ? logo->w : 0, logo_h = logo ? logo->h : 0;
    const Placement b = about_placement(sw, sh, th, logo_w, logo_h);
    about_window = create_frame_window(nullptr, b.x, b.y, b.width, b.height, "About", about_key);
    if (!about_window) return false;
    about_logo = create_icon(about_window->window, ICON_X, ICON_Y, logo);
    about_label = create_label(about_window->window, ICON_X, logo_h + 29, b.width - 16, TEXT_LINES, about_text, -1);
    about_ok_button = create_button(about_window->window, (b.width - 60) / 2, b.height - BUTTON_FROM_BOTTOM,
                                    BUTTON_WIDTH, "OK", about_close);
    return about_logo && about_label && about_ok_button;
}

void arrange_alert(const AlertRecord *rec, RLE_SPRITE *icon) {
    alert_window->title = rec->title;
    alert_icon->sprite = icon;
    alert_label->text = rec->text;
    Window *shown[3];
    int count = 0;
    for (int slot = 0; slot < 3; ++slot) {
        Window *b = alert_buttons[slot]->window;
        const int id = rec->button[slot];
        if (id < 1 || id > BUTTON_LABEL_COUNT) {
            win_remove(b);   // an earlier message may have shown it
            continue;
        }
        alert_buttons[slot]->label = button_labels[id - 1];
        win_attach(b, alert_window->window, 1);
        shown[count++] = b;
        // Every button so far is placed again, since the row shifts as it grows: a first button at
        // 70 moves to 40 when a second arrives at 100. Empty slots leave no gap, yet each button
        // still reports its own slot.
        for (int i = 0; i < count; ++i) win_set_x(shown[i], alert_button_x(count, i));
    }
}

// For a record with buttons {3, 0, 0}, a press in slot 1 returns 3; a result outside 1-3 returns
// 0.
int alert_choice(const AlertRecord *rec) {
    return dialog_result >= 1 && dialog_result <= 3 ? rec->button[dialog_result - 1] : 0;
}

void run_modal(Window *dialog, Window *parent, const int32_t &open, Window *focus) {
    // A dialog whose loop runs already is not run again inside it: the
    // second loop's group would hold no window, and nothing could end it.
    if (win_get_group(dialog)) return;
    ModalScope modal;
    // A click sequence does not reach into a dialog or out of it: the click
    // that closes a box and one on the dialog beneath it are no double click.
    win_click_count = 0;
    // Nor does a title-bar drag of the window beneath: the flag is every
    // frame window's, and the dialog would follow the pointer.
    frame_drag_active = 0;
    win_attach(dialog, parent, 1);
    win_set_cursor(dialog, normal_cursor);
    WinGroup *group = win_group_create(hand_cursor, nullptr, dialog);
    if (focus) win_set_focus(focus);
    while (open) {
        win_group_poll(&group);
        idle_briefly();
    }
    win_remove(dialog);
    win_group_destroy(&group);
    win_click_count = 0;
}

int show_alert(Window *parent, const AlertRecord *rec, RLE_SPRITE *icon) {
    // One box at a time: a second would take over the windows of the first.
    if (alert_modal) return 0;
    arrange_alert(rec, icon);
    alert_modal = -1;
    // The desktop keeps its hot keys while the box is up. Any other window
    // with the focus lies in a dialog beneath the box, which must get no key
    // meanwhile (ENTER in the file list would open the box again): the box,
    // which takes no key, holds the focus until it closes.
    Window *had_focus = win_focus;
    const bool shield = had_focus && !(desktop && had_focus == desktop->window);
    run_modal(alert_window->window, parent, alert_modal, shield ? alert_window->window : nullptr);
    if (shield) win_set_focus(had_focus);
    return alert_choice(rec);
}

// The three handlers only record the slot and clear the flag; run_modal takes the box away once
// the current poll returns.
void alert_button1() {
    dialog_result = 1;
    alert_modal = 0;
}
void alert_button2() {
    dialog_result = 2;
    alert_modal = 0;
}
void alert_button3() {
    dialog_result = 3;
    alert_modal = 0;
}

void menu_about() {
    win_set_focus(about_window->window);
    win_attach(about_window->window, desktop->window, 1);
}

// The CPC keys are released so that one held across the change of focus does not stay down in the
// machine.
void about_close() {
    win_remove(about_window->window);
    win_set_focus(desktop->window);
    keyboard_release_all();
}

// The library's key value holds the scan code above the low byte, which carries the character, so
// the shift leaves the part to compare with KEY_ESC.
void about_key(int key) {
    if ((key >> 8) == KEY_ESC) about_close();
}
