// The one-line edit box over a caller-owned text buffer.
#include <allegro.h>

#include <cstring>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace {

int cell_width(char c) {
    char one[2] = {c, 0};
    return text_length(font, one);
}

// The cells shown: from `first` up to `last` (the cursor when scrolled, the
// end position otherwise).
struct Shown {
    int first, last;
    bool scrolled;
};

// The buffer holds max_length + 1 bytes; the owner writes it directly, so
// the text is cut to the maximum again before each use, as at creation.
int text_len(EditBox *e) {
    int len = int(strnlen(e->text, size_t(e->max_length) + 1));
    if (len > e->max_length) {
        e->text[e->max_length] = 0;
        len = e->max_length;
    }
    if (e->cursor > len) e->cursor = len;
    if (e->cursor < 0) e->cursor = 0;
    return len;
}

Shown shown(EditBox *e, const WinInfo *info, int len) {
    int room = (info->x2 - info->x1) - 4;
    int sum = e->cursor == len ? cell_width(' ') : 0;
    int count = 0;
    bool over = false;
    for (int i = e->cursor; i >= 0; i--) {
        if (i < len) sum += cell_width(e->text[i]);
        count++;
        if (sum > room) {
            over = true;
            break;
        }
    }
    if (over) {
        int k = count - 1;
        return Shown{e->cursor - k + 1, e->cursor, true};
    }
    return Shown{0, len, false};
}

// Editing: the pointer came in (and no ENTER since) and the box holds the
// focus. A box left active by a dialog that closed under the pointer, with
// the focus given elsewhere since, does not edit and shows no cursor.
bool editing(const EditBox *e) { return e->active && win_focus == e->window; }

// The box holds the focus only while it edits; the window it came from, which
// a key would have reached had the pointer not passed by, has it again.
void stop_editing(EditBox *e) {
    e->active = 0;
    tk::return_focus(e->window);
    win_redraw_self(e->window);
}

void paint(EditBox *e, const WinInfo *info, int len, const Shown &s) {
    int th = text_height(font);
    int room = (info->x2 - info->x1) - 4;
    draw_bevel_box(info->x1, info->y1, info->x2, info->y2, WIN_COL_DARK, WIN_COL_LIGHT, WIN_COL_FIELD, 0);
    int off = 0;
    for (int i = s.first; i <= s.last; i++) {
        char cell = i < len ? e->text[i] : ' ';
        int w = cell_width(cell);
        if (off + w > room) break;
        char one[2] = {cell, 0};
        int bg = i == e->cursor && editing(e) ? WIN_COL_HIGHLIGHT : WIN_COL_FIELD;
        textout_ex(screen, font, one, info->x1 + 2 + off, info->y1 + 2, WIN_COL_TEXT, bg);
        off += w;
    }
    tk::rectfill_g(info->x1 + 2 + off, info->y1 + 2, info->x2 - 2, info->y1 + 1 + th, WIN_COL_FIELD);
}

// True when the key changed the text or the cursor.
bool edit_key(EditBox *e, int key, int len) {
    char *t = e->text;
    switch (key >> 8) {
    case KEY_BACKSPACE:
        if (e->cursor == 0) return false;
        e->cursor--;
        std::memmove(t + e->cursor, t + e->cursor + 1, size_t(len - e->cursor));
        return true;
    case KEY_DEL:
        if (e->cursor >= len) return false;
        std::memmove(t + e->cursor, t + e->cursor + 1, size_t(len - e->cursor));
        return true;
    case KEY_HOME:
        if (e->cursor == 0) return false;
        e->cursor = 0;
        return true;
    case KEY_END:
        if (e->cursor == len) return false;
        e->cursor = len;
        return true;
    case KEY_LEFT:
        if (e->cursor == 0) return false;
        e->cursor--;
        return true;
    case KEY_RIGHT:
        if (e->cursor >= len) return false;
        e->cursor++;
        return true;
    default:
        break;
    }
    // The NUL would match the allowed set's terminator: no character at all
    // (a function key) goes to the callback like any refused one.
    char c = char(key & 0xff);
    if (c == 0 || !e->allowed || !std::strchr(e->allowed, c)) {
        if (e->key) e->key(key);
        return false;
    }
    if (len >= e->max_length) return false;
    std::memmove(t + e->cursor + 1, t + e->cursor, size_t(len - e->cursor + 1));
    t[e->cursor++] = c;
    return true;
}

}  // namespace

EditBox *create_edit_box(Window *parent, int x, int y, int width, int max_length, char *text, const char *allowed,
                         KeyCallback key) {
    EditBox *e = tk::new_record<EditBox>();
    if (!e) return nullptr;
    e->max_length = max_length < 0 ? 0 : max_length;
    e->text = text;
    e->allowed = allowed;
    e->key = key;
    e->cursor = text_len(e);   // cuts the text; the cursor goes to its end
    e->window = win_create(parent, e, edit_box_proc, x, y, width, text_height(font) + 4, 0, -1, 0);
    return tk::finish(e);
}

void edit_box_proc(WinInfo *info, WinEvent *event) {
    EditBox *e = static_cast<EditBox *>(info->user);
    Window *w = info->window;
    int len = text_len(e);
    Shown s = shown(e, info, len);
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        paint(e, info, len, s);
        break;
    case WIN_EV_RELEASE: {
        // The walk starts at the box's edge, two pixels left of the first cell.
        int x = info->x1;
        int i = s.first;
        int end = s.scrolled ? e->cursor : len;
        while (i < end) {
            x += cell_width(e->text[i]);
            if (x > mouse_x) break;
            i++;
        }
        e->cursor = i < 0 ? 0 : i > len ? len : i;
        win_redraw_self(w);
        break;
    }
    case WIN_EV_ENTER:
        tk::lend_focus(w);
        e->active = -1;
        win_redraw_self(w);
        break;
    case WIN_EV_LEAVE:
        stop_editing(e);
        break;
    case WIN_EV_KEY: {
        int key = int(event->word[1]);
        if (!editing(e)) {
            // Focus with nobody to give it back to: the box takes no key,
            // and its owner gets them all, ESC included.
            if (e->key) e->key(key);
        } else if ((key >> 8) == KEY_ENTER) {
            stop_editing(e);
        } else if (edit_key(e, key, len)) {
            win_redraw_self(w);
        }
        break;
    }
    }
}
