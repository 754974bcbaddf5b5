// The message box, which reports the loaders' errors and waits until one of
// its buttons is pressed, and the About box, which stays open beside the
// running emulation. Both are built once at start-up and attached to the
// desktop only while shown.
#pragma once

#include <cstdint>

#include "frontend/layout.h"
#include "toolkit/toolkit.h"

struct RLE_SPRITE;

// One message: the title, the text ('|' breaks a line, at most four lines) and
// up to three buttons, each 0 for none or 1-5 for button_labels[id - 1].
struct AlertRecord {
    const char *title;
    const char *text;
    int32_t button[3];
};

constexpr int BUTTON_LABEL_COUNT = 5;
extern const char *const button_labels[BUTTON_LABEL_COUNT];   // "OK", "Cancel", "Abort", "Yes", "No"

// The message of each loader error code (media/disk_image.h, media/snapshot_file.h),
// titled "Error" with an "Abort" button; entry 0 is empty.
constexpr int ALERT_TABLE_SIZE = 8;
extern const AlertRecord alert_table[ALERT_TABLE_SIZE];

// The message of a loader's error code, or null for 0 and codes no loader gives.
const AlertRecord *alert_for_code(int code);

// Modal dialogs run their own event loop inside a handler of the main loop's
// poll; while one runs modal_depth is above 0 and the hot keys that would open
// a second dialog in the same windows do nothing. Every modal loop holds a
// ModalScope for its whole run.
extern int modal_depth;
struct ModalScope {
    ModalScope() { ++modal_depth; }
    ~ModalScope() { --modal_depth; }
    ModalScope(const ModalScope &) = delete;
    ModalScope &operator=(const ModalScope &) = delete;
};

// A modal dialog's loop: `dialog` attached on top of parent with the normal
// cursor, `focus` (when given) taking the keys, and its own event group
// (the hand cursor outside it) polled alone while `open` is non-zero, with
// a short sleep between polls; then it is taken away. Holds a ModalScope.
// A click sequence (a double click) starts afresh as the loop begins and
// ends, and a title-bar drag under way ends as it begins. Does nothing for a
// dialog whose loop runs already.
void run_modal(Window *dialog, Window *parent, const int32_t &open, Window *focus = nullptr);

// The slot (1-3) of the message box button pressed, or the file selector's
// result (1 OK, 2 Cancel).
extern int32_t dialog_result;
// The message box's loop runs while this is non-zero.
extern int32_t alert_modal;

extern FrameWindow *alert_window;
extern Icon *alert_icon;
extern Label *alert_label;
extern Button *alert_buttons[3];

extern FrameWindow *about_window;
extern Icon *about_logo;
extern Label *about_label;
extern Button *about_ok_button;
extern const char about_text[];

// Sizes and places, from the screen, the GUI font's height and the logo.
Placement alert_placement(int sw, int sh, int text_h);
Placement about_placement(int sw, int sh, int text_h, int logo_w, int logo_h);
// The x of the button shown `index`-th (0-based) of `shown` in the message
// box's client area: 70; 40, 100; 10, 70, 130.
int alert_button_x(int shown, int index);

// Builds both dialogs, unattached, for the screen size and the GUI font in
// use, with the message box icon `icon` and the About box `logo`;
// false when a window cannot be allocated.
bool create_dialogs(RLE_SPRITE *icon, RLE_SPRITE *logo);

// Shows rec over parent until a button is pressed and returns that button's
// id (rec's value in the slot, not the slot number); only a button closes it.
// While it is up the desktop, when it has the keyboard focus, keeps it and
// its hot keys; focus in a dialog beneath passes to the box, which drops
// every key, and comes back when it closes. A box asked for while one is up
// is not shown: 0.
int show_alert(Window *parent, const AlertRecord *rec, RLE_SPRITE *icon);

// The two halves of show_alert around its modal loop: the message box made
// up for rec (title, icon, text, the buttons of its slots attached and
// placed), and the id of the button dialog_result names.
void arrange_alert(const AlertRecord *rec, RLE_SPRITE *icon);
int alert_choice(const AlertRecord *rec);

void alert_button1();
void alert_button2();
void alert_button3();

// Opens the About box over the desktop and gives it the keyboard focus; the
// emulation goes on behind it. Choosing it again only gives the focus back.
void menu_about();
// Closes it, gives the focus back to the desktop and releases every CPC key.
void about_close();
// ESC closes it.
void about_key(int key);
