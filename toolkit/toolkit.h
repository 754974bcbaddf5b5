// The window toolkit: overlapping windows in a tree with exact visible-region
// clipping, event groups with per-window masks, capture, focus and cursors,
// and the widget set built on them (desktop, frame window, button, label,
// edit box, list box and scroll bar, menus, check box, radio button, icon).
//
// Conventions shared by everything below:
// - Coordinates are screen pixels, y downwards; every rectangle is inclusive.
// - Operations return -1 for done and 0 for refused; flags hold -1 or 0.
// - Windows and widget records are allocated zero-filled with calloc and
//   belong to whoever created them; the toolkit owns only the rectangle lists
//   inside the regions. Nothing here throws.
// - Everything runs on the main thread except win_timer_tick, which the
//   library calls on its own timer thread; the words it shares are atomic,
//   and the tick and the poll change them under a lock of the toolkit.
// - The GUI colours are fixed palette indices (WIN_COL_*); the palette, the
//   GUI font (the library's `font`) and the cursors' sprites are the front
//   end's, loaded from its resource file.
#pragma once

#include <atomic>
#include <cstdint>

struct BITMAP;
struct FONT;
struct RLE_SPRITE;

struct Window;
struct WinGroup;
struct WinCursor;
struct WinEvent;
struct MenuNode;

// ---------------------------------------------------------------------------
// Rectangles and regions

struct WinBox {
    int32_t x1, y1, x2, y2;   // inclusive; empty when x1 > x2 or y1 > y2
};

struct WinRegion;

// One rectangle of a region; one allocation each.
struct WinRect {
    WinRect *next;
    WinRect *prev;
    WinRegion *region;   // the region that owns it
    int32_t x1, y1, x2, y2;
};

// A list of non-overlapping rectangles, all inside the window's visible rect.
// The bounds are the rectangle the region was built within; subtracting
// never shrinks them. An empty region has count 0 and meaningless bounds.
struct WinRegion {
    WinRect *first;
    WinRect *last;
    int32_t x1, y1, x2, y2;
    int32_t count;
};

// ---------------------------------------------------------------------------
// Windows

// First argument of every procedure call, built afresh for each call.
struct WinInfo {
    Window *window;
    int32_t x1, y1, x2, y2;   // the window's absolute outer rect at the call
    int32_t border;
    void *user;
};

typedef void (*WinProc)(WinInfo *info, WinEvent *event);
typedef void (*WinBackgroundProc)(WinGroup *group, WinEvent *event);

struct Window {
    Window *parent;        // NULL for a root or an unattached window
    Window *next;          // sibling directly below; NULL at the bottom
    Window *prev;          // sibling directly above; NULL at the top
    Window *last_child;    // bottom-most child
    Window *first_child;   // top-most child
    Window *grab_child;    // child on the path to the capture, or NULL
    Window *hover_child;   // visible child under the mouse as last computed
    Window *prev_member;   // group membership (top-level windows only)
    Window *next_member;
    WinGroup *group;
    int32_t x, y;          // relative to the parent's client area
    int32_t width, height; // outer size, border included
    int32_t border;        // inset of the client area on all four sides
    WinBox rect;           // absolute outer rect
    WinBox client_rect;    // rect inset by the border
    WinBox visible_rect;   // rect cut to the parent's client clip
    WinBox client_clip;    // client rect cut to the visible rect; may be empty
    WinRegion own_region;      // where the window's own procedure paints
    WinRegion visible_region;  // where the window shows, children included
    WinCursor *cursor;     // NULL: no cursor of its own
    int32_t event_mask;    // event types delivered to the procedure
    int32_t pass_mask;     // event types passed on to the grab or hover child
    void *user;            // handed to the procedure in WinInfo
    WinProc proc;
    int visible;           // -1 / 0
    int realized;          // -1 once painted whole / 0
};

// Host screen size: the graphics driver's, or the override (tests without a
// driver). A negative override size returns to the driver's.
void win_screen_size(int *w, int *h);
void win_override_screen_size(int w, int h);

Window *win_create(Window *parent, void *user, WinProc proc, int x, int y, int width, int height,
                   int border, int event_mask, int pass_mask);
Window *win_create_root(void *user, WinProc proc);
int win_link(Window *w, Window *parent, int pos);
int win_attach(Window *w, Window *parent, int pos);
int win_show_root(Window *w);
int win_remove(Window *w);
void win_destroy(Window *w);
int win_restack(Window *w, int pos);
void win_update_geometry(Window *w);
int win_get_position(Window *w, int sign);
int win_has_position(Window *parent, int pos);
void win_translate_point(Window *from, Window *to, int x, int y, int *out_x, int *out_y);
void win_compute_geometry(Window *w);

Window *win_get_parent(Window *w);
Window *win_get_next(Window *w);
Window *win_get_prev(Window *w);
Window *win_get_first_child(Window *w);
Window *win_get_last_child(Window *w);
WinGroup *win_get_group(Window *w);
int win_get_x(Window *w);
int win_get_y(Window *w);
int win_get_width(Window *w);
int win_get_height(Window *w);
int win_get_border(Window *w);
int win_get_event_mask(Window *w);
int win_get_pass_mask(Window *w);
int win_is_visible(Window *w);
WinBox win_get_rect(Window *w);
WinBox win_get_client_rect(Window *w);
int win_get_client_width(Window *w);
int win_get_client_height(Window *w);

// Setters only store; win_update_geometry commits the geometric ones.
void win_set_x(Window *w, int v);
void win_set_y(Window *w, int v);
void win_set_width(Window *w, int v);
void win_set_height(Window *w, int v);
void win_set_border(Window *w, int v);
void win_set_event_mask(Window *w, int v);
void win_set_pass_mask(Window *w, int v);

// ---------------------------------------------------------------------------
// Regions and painting

// The window whose paint pass hid the mouse pointer; NULL outside a pass.
extern Window *win_painter;

int win_box_meets(const WinBox *a, const WinBox *b);   // -1 when they share a pixel

void win_region_clip_copy(WinRegion *src, WinRegion *dst, WinBox *rect);
void win_region_subtract(WinRegion *region, WinBox *rect);
void win_region_merge(WinRegion *region);
void win_region_free(WinRegion *region);

void win_compute_regions(Window *w);
void win_compute_regions_tree(Window *w);
void win_subtract_tree(Window *w, WinBox *rect);
void win_hide_tree(Window *w);
void win_realize(Window *w);
void win_uncover(Window *w, Window *parent, Window *below);
void win_paint_area(Window *w, WinBox *rect);
void win_paint_area_tree(Window *w, WinBox *rect);
int win_redraw(Window *w);
int win_redraw_self(Window *w);
// Calls fn once per rectangle of w's visible region (whole non-zero) or
// own-paint region, clip set; returns the count. Unlike the passes, it takes
// the pointer off only when the pointer lies in w's area (and holds it still
// elsewhere meanwhile), so that a picture copied every frame leaves the
// pointer alone wherever else it is.
int win_paint_with(Window *w, int whole, WinProc fn);

// ---------------------------------------------------------------------------
// Events, groups and input state

constexpr int WIN_EV_PAINT = 1;
constexpr int WIN_EV_PRESS = 2;
constexpr int WIN_EV_HELD = 4;
constexpr int WIN_EV_RELEASE = 8;
constexpr int WIN_EV_MOVE_START = 16;
constexpr int WIN_EV_ENTER = 32;
constexpr int WIN_EV_MOVE = 64;
constexpr int WIN_EV_LEAVE = 128;
constexpr int WIN_EV_REST = 256;
constexpr int WIN_EV_KEY = 512;

// Word 0 is the type. Words a type leaves blank are not set.
//   PAINT                      1,2 clip x1,y1  3,4 clip x2,y2  5 rectangles left (n..1)
//   PRESS, HELD, RELEASE       1,2 mouse  3,4 relative  5 hover child  6 buttons
//                              7 click count  8 milliseconds since the last press
//   MOVE_START, REST, ENTER,
//   LEAVE                      1,2 mouse  3,4 relative  5 hover child  6 0
//   MOVE                       1,2 mouse  3,4 relative  5 new hover child  6 previous one
//   background forms           as above with 3,4 = mouse and 5 = NULL
//   KEY                        1 the readkey() value (scancode << 8 | character)
// "Relative" is the mouse minus the receiving window's rect.x1, rect.y1.
// The window words are pointer-sized; read them with win_event_window.
struct WinEvent {
    intptr_t word[9];
};

inline Window *win_event_window(const WinEvent *e, int i) {
    return reinterpret_cast<Window *>(e->word[i]);
}

struct WinGroup {
    Window *first_member;
    Window *last_member;       // the search for the target starts here
    Window *capture;           // member through which the mouse is captured
    Window *under_mouse;       // target of the last button or motion dispatch
    WinCursor *default_cursor; // shown while no member is under the mouse
    WinBackgroundProc background;
    int started;               // -1 after the first poll
    int busy;                  // -1 while a poll of this group runs
    int force_motion;          // -1: the next poll runs a motion pass
    int destroy_requested;     // -1: the running poll frees the group
};

// Sampled once per poll; 0 at start.
extern int32_t win_mouse_x, win_mouse_y, win_mouse_b;
extern int32_t win_press_x, win_press_y;
extern int32_t win_last_x, win_last_y, win_last_b;
extern int32_t win_event_clicks;
extern Window *win_focus;
// Shared with the timer thread.
extern std::atomic<int32_t> win_press_ms;
extern std::atomic<int32_t> win_click_count;
extern std::atomic<int32_t> win_click_ms;
extern std::atomic<int32_t> win_hover_state;   // 0 still, 1 moving, 2 rest due
extern std::atomic<int32_t> win_hover_ms;

// win_group_create(cursor, background, first, further windows..., NULL): the
// list ends at the first null pointer. A window already in a group is passed
// over; first must not be NULL (NULL is returned then).
WinGroup *win_group_create_list(WinCursor *cursor, WinBackgroundProc background, Window *const *members);
template <typename... More>
WinGroup *win_group_create(WinCursor *cursor, WinBackgroundProc background, Window *first, More... more) {
    Window *const list[] = {first, static_cast<Window *>(more)..., nullptr};
    return win_group_create_list(cursor, background, list);
}
int win_group_add(WinGroup *group, Window *w);
int win_group_remove(Window *w);
void win_group_destroy(WinGroup **g);
void win_group_poll(WinGroup **g);
int win_grab(Window *w);
int win_release(Window *w);
void win_set_focus(Window *w);
Window *win_child_at(Window *w, int x, int y);
void win_send(Window *w, WinEvent *event);
int win_lies_in(Window *w, int x, int y);   // -1 when the point is in w's visible region

// ---------------------------------------------------------------------------
// Start-up, timer and cursors

// A mouse pointer: sprite and hot spot. It does not own the sprite.
struct WinCursor {
    BITMAP *sprite;
    int32_t focus_x, focus_y;
};

extern int win_initialised;
extern WinCursor *win_current_cursor;
extern WinCursor *win_wanted_cursor;
extern std::atomic<int32_t> win_double_click_ms;   // 500; the front end sets 250
extern std::atomic<int32_t> win_hover_delay_ms;    // 500

// The two cursors of the resource file; the front end fills them at start-up.
inline WinCursor *normal_cursor = nullptr;
inline WinCursor *hand_cursor = nullptr;

// Starts the library (keyboard, timer, mouse) and the 100 ms toolkit timer,
// once. Returns -1 when done (also on later calls), 0 when the library cannot
// be started, e.g. without a display.
int win_system_init();
void win_timer_tick();
void win_set_double_click_time(int ms);
int win_get_double_click_time();
WinCursor *win_cursor_create(BITMAP *sprite, int focus_x, int focus_y);
int win_cursor_destroy(WinCursor **c);
void win_set_cursor(Window *w, WinCursor *c);
void win_lock_stub();
void win_lock_stub_end();

// Every change of the library's mouse pointer goes through these; a test can
// watch them through win_pointer_hook (NULL in the program).
constexpr int WIN_POINTER_HIDE = 0;
constexpr int WIN_POINTER_SHOW = 1;
constexpr int WIN_POINTER_SPRITE = 2;   // sprite NULL: the library's own arrow
constexpr int WIN_POINTER_SCARE = 3;    // off if it lies in an area about to be painted, else held still
constexpr int WIN_POINTER_UNSCARE = 4;  // back as it was before the scare
typedef void (*WinPointerHook)(int op, BITMAP *sprite, int focus_x, int focus_y);
extern WinPointerHook win_pointer_hook;
void win_hide_pointer();
void win_show_pointer();
void win_set_pointer_sprite(BITMAP *sprite, int focus_x, int focus_y);
void win_scare_pointer(const WinBox &area);
void win_unscare_pointer();

// ---------------------------------------------------------------------------
// Widgets: colours, helpers, callbacks

// Palette indices of the GUI colours.
constexpr int WIN_COL_OUTLINE = 1;      // frame and pop-up outline, line under the bar
constexpr int WIN_COL_LIGHT = 2;        // light bevel edge
constexpr int WIN_COL_DARK = 3;         // dark bevel edge, disabled menu text
constexpr int WIN_COL_FACE = 4;         // window body, button face, label and menu background
constexpr int WIN_COL_TITLE = 5;        // title bar
constexpr int WIN_COL_TITLE_TEXT = 6;
constexpr int WIN_COL_TEXT = 7;
constexpr int WIN_COL_FIELD = 8;        // edit box, list box, scroll bar trough
constexpr int WIN_COL_HIGHLIGHT = 9;    // selected row, cursor cell, menu highlight, set box
constexpr int WIN_COL_MENU_TITLE = 11;
constexpr int WIN_COL_DESKTOP = 12;

typedef void (*KeyCallback)(int key);   // key: scancode << 8 | character
typedef void (*ActionCallback)();       // a NULL callback is never called

void draw_centred_text(int x1, int y1, int x2, int y2, const char *text, FONT *f, int colour);
void draw_window_frame(int x1, int y1, int x2, int y2, const char *title, int filled);
void draw_bevel_box(int x1, int y1, int x2, int y2, int light, int dark, int fill, int filled);

// ---------------------------------------------------------------------------
// Desktop, frame window, button, label

struct Desktop {
    Window *window;   // the root window
    WinGroup *group;  // its event group, polled by the main loop
    int colour;
    KeyCallback key;
};

struct FrameWindow {
    Window *window;
    const char *title;   // not copied
    int drag_dx, drag_dy;
    KeyCallback key;
};

struct Button {
    Window *window;
    const char *label;   // not copied
    int pressed;         // 0 / -1
    ActionCallback click;
};

struct Label {
    Window *window;
    int width;
    int lines;
    const char *text;    // not copied: shown as it is at each paint
    int centred;
};

extern int frame_drag_active;   // -1 while a title-bar drag runs

Desktop *create_desktop(int colour, KeyCallback key);
FrameWindow *create_frame_window(Window *parent, int x, int y, int width, int height, const char *title,
                                 KeyCallback key);
Button *create_button(Window *parent, int x, int y, int width, const char *label, ActionCallback click);
Label *create_label(Window *parent, int x, int y, int width, int lines, const char *text, int centred);
void desktop_proc(WinInfo *info, WinEvent *event);
void frame_window_proc(WinInfo *info, WinEvent *event);
void button_proc(WinInfo *info, WinEvent *event);
void label_proc(WinInfo *info, WinEvent *event);

// ---------------------------------------------------------------------------
// Edit box

struct EditBox {
    Window *window;
    int max_length;
    int cursor;            // 0 .. length of the text
    char *text;            // the caller's buffer of max_length + 1 bytes, edited in place
    const char *allowed;   // the characters that may be typed
    int active;            // -1 while the mouse is over the box
    KeyCallback key;
};

EditBox *create_edit_box(Window *parent, int x, int y, int width, int max_length, char *text,
                         const char *allowed, KeyCallback key);
void edit_box_proc(WinInfo *info, WinEvent *event);

// ---------------------------------------------------------------------------
// List box and scroll bar

struct ScrollBar {
    Window *window;
    int horizontal;
    int length;
    int total;      // items of the list it scrolls
    int page;       // items shown at once
    int position;   // first item shown
    Window *owner;  // repainted when the position changes, or NULL
};

// The list's item count, rows and first shown item are its scroll bar's
// total, page and position; the owner writes those directly.
struct ListBox {
    Window *window;
    int selection;
    int typeahead_length;   // 0..11
    char typeahead[12];
    char **items;           // the caller's array of strings
    ScrollBar *scroll_bar;
    ActionCallback select;
    ActionCallback activate;
    KeyCallback key;
};

extern int scroll_drag_active;   // -1 while a thumb is dragged
extern int scroll_drag_offset;   // where in the thumb it was grabbed

ScrollBar *create_scroll_bar(Window *parent, int x, int y, int horizontal, int length, int total, int page,
                             int position, Window *owner);
ListBox *create_list_box(Window *parent, int x, int y, int width, int total, int rows, int selection,
                         char **items, ActionCallback select, ActionCallback activate, KeyCallback key);
void scroll_bar_proc(WinInfo *info, WinEvent *event);
void list_box_proc(WinInfo *info, WinEvent *event);

// ---------------------------------------------------------------------------
// Menus

constexpr int MENU_TOGGLE = 1;    // choosing the item flips MENU_CHECKED
constexpr int MENU_CHECKED = 2;   // a tick in front of the caption
constexpr int MENU_DISABLED = 4;  // never highlighted or chosen
constexpr int MENU_TITLE = 8;     // a heading

// Static tables, each ended by an item whose text is NULL. The text is
// "Caption" or "Caption\tShortcut", "" for a separator; it is never written.
// Tables may name only the leading fields: {"Reset\tF5", menu_reset}.
struct MenuItem {
    const char *text = nullptr;
    ActionCallback handler = nullptr;
    MenuItem *child_items = nullptr;   // the item's pop-up, NULL for a leaf
    MenuNode *child_node = nullptr;    // filled by create_menu
    int32_t start = 0, end = 0;        // filled by create_menu: extent along the menu
    int32_t flags = 0;
};

struct MenuNode {
    Window *window;
    MenuItem *items;
    MenuNode *parent;   // NULL for the bar
    int horizontal;
    int count;
    int highlighted;    // -1 for none
    Window *open;       // the pop-up this node has attached, or NULL
};

MenuNode *create_menu(Window *parent, MenuItem *items, MenuNode *parent_node, int x, int y, int horizontal);
void menu_proc(WinInfo *info, WinEvent *event);
void draw_menu(MenuNode *node, WinInfo *info);
void close_submenus(MenuNode *node);

// ---------------------------------------------------------------------------
// Check box, radio button, icon

struct CheckBox {
    Window *window;
    const char *label;
    int box_size;
    int checked;   // 0 / 1
};

struct RadioButton {
    Window *window;
    const char *label;
    int box_size;
    RadioButton **group;   // shared by the group; NULL in it: none selected
};

struct Icon {
    Window *window;
    RLE_SPRITE *sprite;
};

CheckBox *create_check_box(Window *parent, int x, int y, const char *label, int checked);
RadioButton *create_radio_button(Window *parent, int x, int y, const char *label, RadioButton **group);
Icon *create_icon(Window *parent, int x, int y, RLE_SPRITE *sprite);
void check_box_proc(WinInfo *info, WinEvent *event);
void radio_button_proc(WinInfo *info, WinEvent *event);
void icon_proc(WinInfo *info, WinEvent *event);
