// The menu bar and its pop-ups, built once from the front end's static
// tables. Item texts are string literals: they are measured and drawn by
// length and never written.
#include <allegro.h>

#include <cstring>

#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace {

// Builds a menu tree from an item table, draws it and turns mouse events into highlights, pop-ups
// and handler calls. create_menu stores each item's extent and child node in the table itself;
// draw_menu and menu_proc later read them from there, comparing them directly with screen
// positions. Each node attaches at most one pop-up at a time and remembers it in `open`. Parent
// links lead back to the bar, so a choice in a nested pop-up can close the whole chain.
constexpr int CAPTION_LIMIT = 255;

// Length of the caption: the text before the tab, or all of it.
int caption_length(const char *text) {
    const char *tab = std::strchr(text, '\t');
    return tab ? int(tab - text) : int(std::strlen(text));
}

// Points into the item's own text. For "Reset\tF5" the caption length is 5 and this returns "F5";
// a text without a tab gives null, not an empty string.
const char *shortcut_of(const char *text) {
    const char *tab = std::strchr(text, '\t');
    return tab ? tab + 1 : nullptr;
}

MenuNode *root_of(MenuNode *n) {
    while (n->parent) n = n->parent;
    return n;
}

}  // namespace

// Recursive: each item with child_items gets its node here, but the pop-up's window stays
// unattached until menu_proc opens it. If a child cannot be allocated, its child_node is null and
// the item opens nothing.
MenuNode *create_menu(Window *parent, MenuItem *items, MenuNode *parent_node, int x, int y, int horizontal) {
    MenuNode *node = tk::new_record<MenuNode>();
    if (!node) return nullptr;
    node->items = items;
    node->parent = parent_node;
    node->horizontal = horizontal;
    int th = text_height(font);
    int count = 0;
    while (items[count].text) count++;
    int width, height;
    if (!horizontal) {
        // Rows are th + 2 pixels high and touch. With th = 8 and y = 0, the first item gets 2..11
        // and the second 12..21.
        int widest_caption = 4, widest_shortcut = 0, pos = y + 2;
        for (int i = 0; i < count; i++) {
            MenuItem &it = items[i];
            it.start = pos;
            pos += th + 2;
            it.end = pos - 1;
            if (const char *sc = shortcut_of(it.text)) {
                int w = tk::text_width(font, sc) + 8;
                if (w > widest_shortcut) widest_shortcut = w;
            }
            int w = tk::text_width(font, it.text, caption_length(it.text));
            if (w > widest_caption) widest_caption = w;
        }
        // The 36 covers what draw_menu puts around the texts: 18 pixels before the caption and 18
        // after the shortcut. The 8 added to each shortcut width keeps the widest caption and the
        // widest shortcut apart.
        width = widest_shortcut + widest_caption + 36;
        height = (th + 2) * count + 4;
        // Runs after the width is known, since a pop-up is placed at this menu's right edge,
        // overlapping it by two pixels.
        for (int i = 0; i < count; i++)
            if (items[i].child_items)
                items[i].child_node =
                    create_menu(parent, items[i].child_items, node, parent->x + x + width - 2, items[i].start - 3, 0);
    } else {
        int pos = parent->x + 2;
        for (int i = 0; i < count; i++) {
            MenuItem &it = items[i];
            it.start = pos;
            // The 16 is a margin of 8 pixels on either side of the caption, which draw_menu fills
            // separately.
            pos += tk::text_width(font, it.text, caption_length(it.text)) + 16;
            it.end = pos - 1;
            if (it.child_items) it.child_node = create_menu(parent, it.child_items, node, it.start, th + 3, 0);
        }
        width = parent->width;
        height = th + 5;
    }
    node->count = count;
    // Zero would mean the first item, so the zero-filled record is not enough here.
    node->highlighted = -1;
    node->window = win_create(nullptr, node, menu_proc, x, y, width, height, 0, -1, 0);
    return tk::finish(node);
}

// Called once per clip rectangle, so it must draw the same picture each time and change nothing in
// the node. Text and gaps are painted side by side with their own background instead of clearing
// the whole menu first.
void draw_menu(MenuNode *node, WinInfo *info) {
    int x1 = info->x1, y1 = info->y1, x2 = info->x2, y2 = info->y2;
    solid_mode();
    if (node->horizontal) {
        draw_bevel_box(x1, y1, x2, y2 - 1, WIN_COL_LIGHT, WIN_COL_DARK, WIN_COL_FACE, 0);
        tk::hline_g(x1, y2, x2, WIN_COL_OUTLINE);
        int last_end = x1;
        for (int i = 0; i < node->count; i++) {
            const MenuItem &it = node->items[i];
            bool disabled = it.flags & MENU_DISABLED;
            int fg = disabled ? WIN_COL_DARK : WIN_COL_TEXT;
            int bg = i == node->highlighted && !disabled ? WIN_COL_HIGHLIGHT : WIN_COL_FACE;
            tk::rectfill_g(it.start, y1 + 2, it.start + 7, y2 - 3, bg);
            tk::text_out(font, it.text, caption_length(it.text), CAPTION_LIMIT, it.start + 8, y1 + 2, fg, bg);
            tk::rectfill_g(it.end - 7, y1 + 2, it.end, y2 - 3, bg);
            last_end = it.end;
        }
        // Items wider than the bar leave no rest to fill.
        tk::rectfill_g(last_end + 1, y1 + 2, x2 - 2, y2 - 3, WIN_COL_FACE);
        return;
    }
    tk::rect_g(x1, y1, x2, y2, WIN_COL_OUTLINE);
    draw_bevel_box(x1 + 1, y1 + 1, x2 - 1, y2 - 1, WIN_COL_LIGHT, WIN_COL_DARK, WIN_COL_FACE, 0);
    int th = text_height(font);
    for (int i = 0; i < node->count; i++) {
        const MenuItem &it = node->items[i];
        int s = it.start, e = s + th + 1;
        // A separator: two lines across the middle of the row. With s = 100 and th = 8, e is 109
        // and m is 104, so the dark line is at 103 and the light one at 104.
        if (!it.text[0]) {
            tk::rectfill_g(x1 + 2, s, x2 - 2, e, WIN_COL_FACE);
            int m = s + (e - s) / 2;
            tk::hline_g(x1 + 5, m - 1, x2 - 5, WIN_COL_DARK);
            tk::hline_g(x1 + 5, m, x2 - 5, WIN_COL_LIGHT);
            continue;
        }
        bool disabled = it.flags & MENU_DISABLED;
        int fg = disabled ? WIN_COL_DARK : WIN_COL_TEXT;
        int bg = i == node->highlighted && !disabled ? WIN_COL_HIGHLIGHT : WIN_COL_FACE;
        int d = s + 1;
        int caption = caption_length(it.text);
        tk::hline_g(x1 + 2, s, x2 - 2, WIN_COL_FACE);
        if (it.flags & MENU_TITLE) {
            tk::rectfill_g(x1 + 2, d, x1 + 9, e - 1, bg);
            int w = tk::text_out(font, it.text, caption, CAPTION_LIMIT, x1 + 10, d, WIN_COL_MENU_TITLE, bg);
            tk::rectfill_g(x1 + 10 + w, d, x2 - 2, e - 1, bg);
        } else {
            tk::rectfill_g(x1 + 2, d, x1 + 17, e - 1, bg);
            if (it.flags & MENU_CHECKED) textout_ex(screen, font, "\x8d", x1 + 6, d, fg, bg);
            int w = tk::text_out(font, it.text, caption, CAPTION_LIMIT, x1 + 18, d, fg, bg);
            if (const char *sc = shortcut_of(it.text)) {
                int sw = tk::text_width(font, sc);
                // Shortcuts are right-aligned, each ending 18 pixels before the edge, which leaves
                // room for the submenu mark drawn at x2 - 10.
                int g = x2 - (sw + 18);
                tk::rectfill_g(x1 + 18 + w, d, g - 1, e - 1, bg);
                tk::text_out(font, sc, int(std::strlen(sc)), CAPTION_LIMIT, g, d, fg, bg);
                tk::rectfill_g(g + sw, d, x2 - 2, e - 1, bg);
            } else {
                tk::rectfill_g(x1 + 18 + w, d, x2 - 2, e - 1, bg);
            }
            if (it.child_items) textout_ex(screen, font, "\x8e", x2 - 10, d, fg, bg);
        }
        tk::hline_g(x1 + 2, e, x2 - 2, WIN_COL_FACE);
    }
}

// Highlight indices are kept: a pop-up shows its last choice when it opens
// again.
void close_submenus(MenuNode *node) {
    // Goes depth first, so the innermost pop-up is removed before the one that opened it. The
    // window of `node` itself stays; called on the root, this leaves just the bar.
    for (int i = 0; i < node->count; i++)
        if (MenuNode *child = node->items[i].child_node) close_submenus(child);
    if (node->open) {
        win_remove(node->open);
        node->open = nullptr;
    }
}

void menu_proc(WinInfo *info, WinEvent *event) {
    MenuNode *node = static_cast<MenuNode *>(info->user);
    Window *w = info->window;
    switch (event->word[0]) {
    case WIN_EV_PAINT:
        draw_menu(node, info);
        break;
    case WIN_EV_PRESS:
        win_grab(w);
        break;
    case WIN_EV_MOVE: {
        // An item's first and last row (or column) belong to no item.
        int c = node->horizontal ? mouse_x : mouse_y;
        int h = -1;
        for (int i = 0; i < node->count; i++) {
            const MenuItem &it = node->items[i];
            if (it.start < c && c < it.end) {
                if (!(it.flags & (MENU_DISABLED | MENU_TITLE))) h = i;
                break;
            }
        }
        // Movement within one item ends here, without a repaint and without closing and reopening
        // its pop-up.
        if (h == node->highlighted) break;
        close_submenus(node);
        node->highlighted = h;
        win_redraw_self(w);
        if (h >= 0 && node->items[h].child_items && node->items[h].child_node && w->parent) {
            node->open = node->items[h].child_node->window;
            // The pop-up becomes a sibling of this menu, not a child, because a child would be
            // clipped to the menu's own rectangle.
            win_attach(node->open, w->parent, 1);
        }
        break;
    }
    case WIN_EV_RELEASE: {
        win_release(w);
        int h = node->highlighted;
        // Releasing on an item with a pop-up leaves that pop-up open for the next choice.
        if (h < 0 || node->items[h].child_items) break;
        MenuItem &it = node->items[h];
        // Flipped before the handler runs, so the handler already sees the new state.
        if (it.flags & MENU_TOGGLE) it.flags ^= MENU_CHECKED;
        // The pop-ups go before the handler is called, so whatever it paints or opens is not
        // beneath them.
        close_submenus(root_of(node));
        if (it.handler) it.handler();
        break;
    }
    case WIN_EV_LEAVE:
        // Also makes the next move over the same item count as a change, which opens its pop-up
        // again.
        node->highlighted = -1;
        win_redraw_self(w);
        // With a pop-up open the pointer may be on its way into it, so the chain stays. Without
        // one, leaving this menu closes everything below the bar.
        if (!node->open) close_submenus(root_of(node));
        break;
    }
}
