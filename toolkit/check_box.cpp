// The check box, the radio button and the icon.
#include <allegro.h>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace {

// Makes and runs a check box, a radio button and an icon. Each create function passes its record
// to win_create as the user pointer, and the matching proc gets it back in info->user. For the two
// boxes, a press grabs the mouse so that the release comes back to them, and the release changes
// the state and repaints. A set box swaps the light and dark edges to look sunken.
void paint_box(const WinInfo *info, int size, bool set, const char *label) {
    draw_bevel_box(info->x1, info->y1, info->x1 + size - 1, info->y1 + size - 1, set ? WIN_COL_DARK : WIN_COL_LIGHT,
                   set ? WIN_COL_LIGHT : WIN_COL_DARK, set ? WIN_COL_HIGHLIGHT : WIN_COL_FACE, -1);
    if (label) textout_ex(screen, font, label, info->x1 + size, info->y1, WIN_COL_TEXT, WIN_COL_FACE);
}

// The label starts right after a square box as wide as the text is high: "Yes" in an 8-pixel font
// needs 24 + 8 = 32.
int box_width(const char *label) { return (label ? text_length(font, label) : 0) + text_height(font); }

}  // namespace

CheckBox *create_check_box(Window *parent, int x, int y, const char *label, int checked) {
    CheckBox *c = tk::new_record<CheckBox>();
    if (!c) return nullptr;
    c->label = label;
    c->box_size = text_height(font);
    c->checked = checked;
    c->window = win_create(parent, c, check_box_proc, x, y, box_width(label), c->box_size, 0, -1, 0);
    return tk::finish(c);
}

// All buttons of a set share one variable through group. It holds the chosen button or null, and
// must outlive them. With a null group the button never shows as set.
RadioButton *create_radio_button(Window *parent, int x, int y, const char *label, RadioButton **group) {
    RadioButton *r = tk::new_record<RadioButton>();
    if (!r) return nullptr;
    r->label = label;
    r->box_size = text_height(font);
    r->group = group;
    r->window = win_create(parent, r, radio_button_proc, x, y, box_width(label), r->box_size, 0, -1, 0);
    return tk::finish(r);
}

Icon *create_icon(Window *parent, int x, int y, RLE_SPRITE *sprite) {
    Icon *i = tk::new_record<Icon>();
    if (!i) return nullptr;
    i->sprite = sprite;
    i->window = win_create(parent, i, icon_proc, x, y, sprite ? sprite->w : 0, sprite ? sprite->h : 0, 0, -1, 0);
    return tk::finish(i);
}

void check_box_proc(WinInfo *info, WinEvent *event) {
    CheckBox *c = static_cast<CheckBox *>(info->user);
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        paint_box(info, c->box_size, c->checked != 0, c->label);
        break;
    case WIN_EV_PRESS:
        win_grab(info->window);
        break;
    case WIN_EV_RELEASE:
        // Wherever the mouse is now: the press on the box decided.
        win_release(info->window);
        // Any nonzero value counts as set, so a box created with -1 goes to 0 and then to 1.
        c->checked = c->checked ? 0 : 1;
        win_redraw_self(info->window);
        break;
    }
}

void radio_button_proc(WinInfo *info, WinEvent *event) {
    RadioButton *r = static_cast<RadioButton *>(info->user);
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        paint_box(info, r->box_size, r->group && *r->group == r, r->label);
        break;
    case WIN_EV_PRESS:
        win_grab(info->window);
        break;
    case WIN_EV_RELEASE: {
        win_release(info->window);
        if (!r->group || *r->group == r) break;
        // Kept before the assignment, because both repaints compare against *group and must
        // already see the new choice.
        RadioButton *old = *r->group;
        *r->group = r;
        if (old) win_redraw_self(old->window);
        win_redraw_self(info->window);
        break;
    }
    }
}

void icon_proc(WinInfo *info, WinEvent *event) {
    Icon *i = static_cast<Icon *>(info->user);
    if (event->word[0] == WIN_EV_PAINT && i->sprite) draw_rle_sprite(screen, i->sprite, info->x1, info->y1);
}
