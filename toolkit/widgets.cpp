// The desktop, the frame window, the push button and the text label.
#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

// Builds four kinds of widget, each a record paired with a window whose procedure gets the record
// back through info->user and acts on the event code in word[0]. The create functions fill the
// record, make the window around it and return null when the record cannot be allocated. After
// that events drive everything: paint events draw, mouse events raise, drag or click, and key
// events go to the callback given at creation. This flag is shared by the frame windows: a press
// on the title strip sets it, held events move a frame only while it is set, and letting go of the
// left button clears it.
int frame_drag_active = 0;

using tk::finish;
using tk::new_record;

// The root is created but not shown; win_show_root puts it on the screen. A null key callback is
// allowed and drops key events.
Desktop *create_desktop(int colour, KeyCallback key) {
    Desktop *d = new_record<Desktop>();
    if (!d) return nullptr;
    d->colour = colour;
    d->key = key;
    d->window = win_create_root(d, desktop_proc);
    if (!d->window) {
        std::free(d);
        return nullptr;
    }
    // The group is built on the root window, so it has to come after the check above.
    d->group = win_group_create(nullptr, nullptr, d->window, nullptr);
    win_set_focus(d->window);
    return d;
}

void desktop_proc(WinInfo *info, WinEvent *event) {
    Desktop *d = static_cast<Desktop *>(info->user);
    if (event->word[0] == WIN_EV_PAINT) {
        solid_mode();
        // The four words are the corners of the area to repaint, used directly as screen
        // coordinates, so only that part is filled and not the whole desktop.
        rectfill(screen, int(event->word[1]), int(event->word[2]), int(event->word[3]), int(event->word[4]),
                 d->colour);
    } else if (event->word[0] == WIN_EV_KEY && d->key) {
        d->key(int(event->word[1]));
    }
}

// The records are filled before the window is created: a parent that is on
// the screen already paints the new window from inside win_create.
FrameWindow *create_frame_window(Window *parent, int x, int y, int width, int height, const char *title,
                                 KeyCallback key) {
    FrameWindow *f = new_record<FrameWindow>();
    if (!f) return nullptr;
    f->title = title;
    f->key = key;
    f->window = win_create(parent, f, frame_window_proc, x, y, width, height, 2, -1, -1);
    return finish(f);
}

void frame_window_proc(WinInfo *info, WinEvent *event) {
    FrameWindow *f = static_cast<FrameWindow *>(info->user);
    Window *w = info->window;
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        draw_window_frame(info->x1, info->y1, info->x2, info->y2, f->title, -1);
        break;
    case WIN_EV_PRESS:
        // Only the left button raises or drags; a press of another button ends here.
        if (!(mouse_b & 1)) break;
        win_restack(w, 1);
        // The top 15 rows act as the handle: with y1 at 100, a press on rows 100 to 114 starts a
        // drag, and one on row 115 only raises the frame.
        if (mouse_y < info->y1 + 15) {
            win_grab(w);
            frame_drag_active = -1;
            // Remembers where inside the frame it was caught, so that it does not jump to the
            // pointer. Caught at 130 with x1 at 100, the offset is 30, and a pointer at 150 later
            // sets x to 120.
            f->drag_dx = mouse_x - info->x1;
            f->drag_dy = mouse_y - info->y1;
        }
        break;
    case WIN_EV_HELD:
        if ((mouse_b & 1) && frame_drag_active) {
            win_set_x(w, mouse_x - f->drag_dx);
            win_set_y(w, mouse_y - f->drag_dy);
            // The two setters only store numbers; one update after both moves the frame on both
            // axes with a single repaint.
            win_update_geometry(w);
        }
        break;
    case WIN_EV_RELEASE:
        // Letting go of another button while the left one is still down keeps the drag going.
        if (!(mouse_b & 1)) {
            win_release(w);
            frame_drag_active = 0;
        }
        break;
    case WIN_EV_KEY:
        if (f->key) f->key(int(event->word[1]));
        break;
    }
}

// The label pointer is kept, not its characters, so the string must outlive the button.
Button *create_button(Window *parent, int x, int y, int width, const char *label, ActionCallback click) {
    Button *b = new_record<Button>();
    if (!b) return nullptr;
    b->label = label;
    b->click = click;
    b->window = win_create(parent, b, button_proc, x, y, width, text_height(font) + 8, 0, -1, 0);
    return finish(b);
}

void button_proc(WinInfo *info, WinEvent *event) {
    Button *b = static_cast<Button *>(info->user);
    Window *w = info->window;
    switch (event->word[0]) {
    case WIN_EV_PAINT: {
        // A pressed button swaps its light and dark edges and shifts the text one pixel right and
        // down, which makes it look sunken.
        int off = b->pressed ? 1 : 0;
        draw_bevel_box(info->x1, info->y1, info->x2, info->y2, b->pressed ? WIN_COL_DARK : WIN_COL_LIGHT,
                       b->pressed ? WIN_COL_LIGHT : WIN_COL_DARK, WIN_COL_FACE, -1);
        if (b->label)
            draw_centred_text(info->x1 + off, info->y1 + off, info->x2 + off, info->y2 + off, b->label, font,
                              WIN_COL_TEXT);
        break;
    }
    case WIN_EV_PRESS:
        win_grab(w);
        b->pressed = -1;
        win_redraw_self(w);
        break;
    case WIN_EV_RELEASE:
        win_release(w);
        // A leave event clears pressed, so a release that follows it does not count as a click.
        // The callback runs last, after the button is drawn raised again, and nothing here uses
        // the record once it returns.
        if (b->pressed) {
            b->pressed = 0;
            win_redraw_self(w);
            if (b->click) b->click();
        }
        break;
    case WIN_EV_LEAVE:
        if (b->pressed) {
            win_release(w);
            b->pressed = 0;
            win_redraw_self(w);
        }
        break;
    }
}

Label *create_label(Window *parent, int x, int y, int width, int lines, const char *text, int centred) {
    Label *l = new_record<Label>();
    if (!l) return nullptr;
    // The width is settled before it is stored, because label_proc wraps and centres by l->width.
    // Null text without a width gives 0.
    if (width <= 0) width = text ? text_length(font, text) : 0;
    int th = text_height(font);
    l->width = width;
    l->lines = lines;
    l->text = text;
    l->centred = centred;
    // Each wrapped line takes the text height plus one spare row, matching the step in label_line:
    // height 8 and 3 lines give 27 rows.
    l->window = win_create(parent, l, label_proc, x, y, width, lines < 2 ? th : (th + 1) * lines, 0, 0, 0);
    return finish(l);
}

namespace {

// One line of a multi-line label at y, with its background and the spare
// row under it; returns the next line's y.
int label_line(const Label *l, const WinInfo *info, const char *s, int n, int y) {
    int th = text_height(font);
    int x1 = info->x1, x2 = info->x2;
    // Measures at most 255 characters, the same limit given to text_out, so the background starts
    // where the drawn text ends.
    int w = tk::text_width(font, s, n > 255 ? 255 : n);
    if (!l->centred) {
        tk::text_out(font, s, n, 255, x1, y, WIN_COL_TEXT, WIN_COL_FACE);
        tk::rectfill_g(x1 + w, y, x2, y + th, WIN_COL_FACE);
    } else {
        // With a label width of 100 and text 40 wide, off is 30: background fills offsets 0 to 29,
        // and again from 70 on.
        int off = (l->width - w) / 2;
        tk::rectfill_g(x1, y, x1 + off - 1, y + th, WIN_COL_FACE);
        tk::text_out(font, s, n, 255, x1 + off, y, WIN_COL_TEXT, WIN_COL_FACE);
        tk::rectfill_g(x1 + off + w, y, x2, y + th, WIN_COL_FACE);
    }
    tk::hline_g(x1, y + th, x2, WIN_COL_FACE);
    return y + th + 1;
}

}  // namespace

void label_proc(WinInfo *info, WinEvent *event) {
    if (event->word[0] != WIN_EV_PAINT) return;
    const Label *l = static_cast<const Label *>(info->user);
    const char *t = l->text ? l->text : "";
    solid_mode();
    if (l->lines < 2) {
        textout_ex(screen, font, t, info->x1, info->y1, WIN_COL_TEXT, WIN_COL_FACE);
        int w = text_length(font, t);
        if (w < l->width) tk::rectfill_g(info->x1 + w, info->y1, info->x2, info->y2, WIN_COL_FACE);
        return;
    }
    // Word wrap: a word ends at a space, a "|" or the end; the line breaks
    // before a word that would make it wider than the label, unless the word
    // begins the line; a "|" always breaks.
    int len = int(std::strlen(t));
    int y = info->y1;
    // start is where the current line begins and i where the next word begins. If five characters
    // fit, "aa bb cc" breaks at the third word: word is 6, so 5 characters are drawn and start
    // becomes 6.
    int start = 0, i = 0;
    for (;;) {
        int word = i, end = i;
        while (end < len && t[end] != ' ' && t[end] != '|') end++;
        if (word > start && tk::text_width(font, t + start, end - start) > l->width) {
            y = label_line(l, info, t + start, word - 1 - start, y);
            start = word;
        }
        // The last line is drawn even when it is empty, so empty text or a closing "|" still
        // paints one blank line.
        if (end >= len) {
            y = label_line(l, info, t + start, len - start, y);
            break;
        }
        if (t[end] == '|') {
            y = label_line(l, info, t + start, end - start, y);
            start = end + 1;
        }
        i = end + 1;
    }
    // Clears the rows left over when the text needs fewer lines than the label has room for.
    if (y <= info->y2) tk::rectfill_g(info->x1, y, info->x2, info->y2, WIN_COL_FACE);
}
