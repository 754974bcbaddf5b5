#include "frontend/file_selector.h"

#include <allegro.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/config.h"
#include "frontend/dialogs.h"
#include "frontend/startup.h"
#include "hardware/keyboard.h"
#include "hardware/settings.h"
#include "media/disk_image.h"
#include "media/listing.h"
#include "media/snapshot_file.h"
#include "media/temp_file.h"
#include "media/zip.h"
#include "toolkit/toolkit.h"

FrameWindow *fs_window = nullptr;
Label *fs_path_label = nullptr;
EditBox *fs_name_edit = nullptr;
ListBox *fs_file_list = nullptr;
ListBox *fs_drive_list = nullptr;
Button *fs_ok_button = nullptr;
Button *fs_cancel_button = nullptr;

char scratch_path[FS_NAME_MAX + 1];
const char file_name_chars[] = "!#&'+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
char *drive_list[FS_DRIVES_MAX + 1];
int32_t fs_modal = 0;

namespace {

constexpr int DRIVE_ROWS = 6;
constexpr int BUTTON_WIDTH = 56;
// Beyond these a configured size only overflows the arithmetic: no screen is
// that high or that wide.
constexpr int MAX_ROWS = 2048;
constexpr int MAX_WIDTH = 16384;
// The narrowest the list and the buttons beside it can be.
constexpr int MIN_WIDTH = 100;

int list_rows() { return fs_entries < 1 ? 1 : fs_entries > MAX_ROWS ? MAX_ROWS : fs_entries; }

char root_drive[] = "/";
char home_drive[] = "~";

// The longest path a record holds, with its NUL.
constexpr size_t PATH_MAX_LENGTH = sizeof(MediaRecord::path) - 1;

const AlertRecord path_too_long = {"Error", "The selected path is too long!", {3, 0, 0}};
const AlertRecord no_temp_file = {"Error", "The selected file cannot be unpacked: no temporary file can be made!",
                                  {3, 0, 0}};

Window *dialog_parent() {
    Window *p = fs_window ? win_get_parent(fs_window->window) : nullptr;
    return p ? p : desktop ? desktop->window : nullptr;
}

void alert(const AlertRecord *rec, Window *parent) {
    if (rec) show_alert(parent, rec, error_icon);
}

int file_total() { return fs_file_list->scroll_bar->total; }
int file_page() { return fs_file_list->scroll_bar->page; }

// The name at `row` of the file list, or null outside it.
const char *file_row(int row) { return row >= 0 && row < file_total() ? name_list[row] : nullptr; }

bool has_marker(const char *name) { return std::strchr(name, '\\') != nullptr; }

void set_edit_text(const char *text) {
    std::snprintf(scratch_path, sizeof scratch_path, "%s", text);
    fs_name_edit->cursor = static_cast<int>(std::strlen(scratch_path));
}

// Scroll and selection within the list: the saved ones may come from a
// longer listing.
void clamp_view() {
    const int total = file_total(), page = file_page();
    ScrollBar *s = fs_file_list->scroll_bar;
    const int top = total - page > 0 ? total - page : 0;
    if (s->position > top) s->position = top;
    if (s->position < 0) s->position = 0;
    int &sel = fs_file_list->selection;
    if (sel >= total) sel = total - 1;
    if (sel < 0) sel = 0;
}

void repaint_listing() {
    win_redraw_self(fs_file_list->window);
    win_redraw_self(fs_file_list->scroll_bar->window);
    win_redraw_self(fs_path_label->window);
}

// The file list shows the listing just made; its store may have moved. What
// the listing had to leave out is said on stderr: no folder or archive
// comes near its limit.
void show_listing(int count) {
    fs_file_list->items = name_list;
    fs_file_list->scroll_bar->total = count;
    if (name_list_left_out > 0)
        std::fprintf(stderr, "orvix: %s lists %d entries, %d more are left out (a list holds at most %d)\n",
                     current_media->path, count, name_list_left_out, name_list_limit);
}

// Points the record at a directory and lists it.
void list_into(const std::string &dir) {
    std::memcpy(current_media->path, dir.c_str(), dir.size() + 1);
    current_media->in_zip = 0;
    show_listing(list_directory());
}

// False, with a message, for a path the record cannot hold.
bool path_fits(const std::string &path) {
    if (path.size() <= PATH_MAX_LENGTH) return true;
    alert(&path_too_long, dialog_parent());
    return false;
}

// The row of `entry` (a whole list entry, marker included), case ignored.
int find_row(const std::string &entry) {
    for (int i = 0; i < file_total(); ++i)
        if (strcasecmp(name_list[i], entry.c_str()) == 0) return i;
    return -1;
}

// Selects `row`, scrolled from `position` only as far as it takes to show it.
void show_row(int row, int position) {
    ScrollBar *s = fs_file_list->scroll_bar;
    fs_file_list->selection = row;
    s->position = position;
    const int total = file_total(), page = file_page();
    if (row < s->position || row >= s->position + page)
        s->position = row + page < total ? row : (total - page > 0 ? total - page : 0);
    clamp_view();
}

// Into a directory, or up through "..\", where the directory or archive left
// is selected again and scrolled into view.
void enter_directory(const char *entry) {
    MediaRecord *rec = current_media;
    std::string path = rec->path;
    std::string left;
    if (std::strcmp(entry, PARENT_ENTRY) == 0) {
        std::string here = path;
        if (!here.empty() && here.back() == '/') here.pop_back();
        left = here.substr(here.rfind('/') + 1);
        if (!rec->in_zip) left += '\\';
    }
    if (rec->in_zip) path += '/';   // the archive becomes a level the "..\" takes off
    const std::string dir = with_trailing_slash(canonical_path(path + entry));
    if (!path_fits(dir)) return;
    list_into(dir);

    fs_file_list->scroll_bar->position = 0;
    const int row = left.empty() ? -1 : find_row(left);
    if (left.empty())
        fs_file_list->selection = 0;
    else if (row >= 0)   // else the selection stays as it was
        show_row(row, 0);
    clamp_view();
    repaint_listing();
}

// Into an archive: its matching members are listed, and one alone is
// accepted at once. One that cannot be listed leaves the directory as it was.
void enter_archive(const char *entry) {
    MediaRecord *rec = current_media;
    const std::string archive = std::string(rec->path) + entry;
    if (!path_fits(archive)) return;
    const int count = list_zip_members(archive.c_str());
    if (count <= 0) {
        const int selection = fs_file_list->selection, position = fs_file_list->scroll_bar->position;
        list_into(rec->path);
        fs_file_list->selection = selection;
        fs_file_list->scroll_bar->position = position;
        clamp_view();
        repaint_listing();
        return;
    }
    std::memcpy(rec->path, archive.c_str(), archive.size() + 1);
    rec->in_zip = 1;
    show_listing(count);
    fs_file_list->scroll_bar->position = 0;
    // "..\" heads the list; an only member follows it.
    ZipListEntry e;
    if (count == 2 && zip_list_entry(1, e)) {
        fs_file_list->selection = 1;
        set_edit_text(name_list[1]);
        file_selector_ok();
        return;
    }
    fs_file_list->selection = 0;
    repaint_listing();
}

// The drive list for this opening: the file system's root, and the user's
// home directory when there is one.
void probe_drives() {
    int n = 0;
    drive_list[n++] = root_drive;
    const char *home = std::getenv("HOME");
    struct stat st;
    if (home && *home && stat(home, &st) == 0 && S_ISDIR(st.st_mode)) drive_list[n++] = home_drive;
    drive_list[n] = nullptr;
    fs_drive_list->scroll_bar->total = n;
    if (fs_drive_list->selection >= n) fs_drive_list->selection = 0;
}

// A record whose archive has gone since is shown its archive's directory.
void list_record(MediaRecord *rec) {
    if (rec->in_zip) {
        const int count = list_zip_members(rec->path);
        if (count > 0) {
            show_listing(count);
            return;
        }
        std::string dir = rec->path;
        dir.resize(dir.rfind('/') + 1);
        list_into(dir.empty() ? "/" : dir);
        return;
    }
    show_listing(list_directory());
}

// The name snapshot_rom_file looked for last, for the message when that file
// is missing.
std::string snapshot_rom_wanted;

// The system ROM a snapshot of another model needs, as the snapshot loader
// takes it: the model's file in the ROM folder, found in any case, as
// start-up finds the system ROM.
std::string snapshot_rom_file(int32_t model) {
    snapshot_rom_wanted = system_rom_file(model);
    const std::string found = find_file_nocase(snapshot_rom_wanted);
    return found.empty() ? snapshot_rom_wanted : found;
}

int load_file(const char *path, DiskDrive *drive) {
    return drive ? load_disk_image(path, drive) : load_snapshot(path, snapshot_rom_file);
}

enum class MemberLoad { loaded, no_temp_file, not_extracted };

// Extracts member `index` of the archive into a fresh file of our own and
// loads that; the file is gone when this returns, however it went.
MemberLoad load_member(const char *zip, int index, DiskDrive *drive, int *code) {
    TempFile temp;
    // A temporary folder that does not take the file (a read-only start
    // directory) gives way to the system's.
    if (!temp.create(temp_path.c_str()) && !temp.create(nullptr)) return MemberLoad::no_temp_file;
    if (extract_zip_member(zip, temp.path(), index) != 1) return MemberLoad::not_extracted;
    *code = load_file(temp.path(), drive);
    return MemberLoad::loaded;
}

// The message of a loader's code; the missing ROM's also names the file.
void report_load_error(int code, Window *parent) {
    const AlertRecord *rec = alert_for_code(code);
    if (!rec) return;
    if (code != ERR_SNA_ROM_MISSING || snapshot_rom_wanted.empty()) {
        alert(rec, parent);
        return;
    }
    // The box has room for the file's name; its folder is the ROM folder.
    std::fprintf(stderr, "orvix: the snapshot needs the system ROM %s (the ROM folder is path_rom in [file])\n",
                 snapshot_rom_wanted.c_str());
    const size_t slash = snapshot_rom_wanted.rfind('/');
    const std::string text = std::string(rec->text) + "|" + snapshot_rom_wanted.substr(slash + 1);
    AlertRecord named = *rec;
    named.text = text.c_str();
    alert(&named, parent);
}

}  // namespace

int named_row(const char *name, int count, bool members) {
    if (!name[0]) return -1;
    const size_t n = std::strlen(name);
    int folded = -1, begun = -1;
    ZipListEntry e;
    for (int i = 0; i < count && name_list[i]; ++i) {
        const char *entry = name_list[i];
        if (members ? !zip_list_entry(i, e) : has_marker(entry)) continue;
        if (std::strcmp(entry, name) == 0) return i;
        if (folded < 0 && strcasecmp(entry, name) == 0) folded = i;
        if (members && begun < 0 && strncasecmp(entry, name, n) == 0) begun = i;
    }
    return folded >= 0 ? folded : begun;
}

Placement file_selector_placement(int sw, int sh, int th) {
    int w = fs_width < MIN_WIDTH ? MIN_WIDTH : fs_width > MAX_WIDTH ? MAX_WIDTH : fs_width;
    int rows = list_rows();
    // On a screen, the whole dialog shows: its title to drag it by, its list
    // and its buttons.
    const bool screen = sw > 0 && sh > 0;
    if (screen) {
        if (w > sw) w = sw < MIN_WIDTH ? MIN_WIDTH : sw;
        const int fit = (sh - 60) / (th + 1);
        if (rows > fit) rows = fit < 1 ? 1 : fit;
    }
    const int h = (th + 1) * rows + 60;
    if (fs_x < 0 || fs_y < 0) return centred(sw, sh, w, h);
    Placement p{fs_x, fs_y, w, h};
    if (screen) {
        p.x = std::max(0, std::min(p.x, sw - w));
        p.y = std::max(0, std::min(p.y, sh - h));
    }
    return p;
}

void note_file_selector_placement(const Placement &p, int sw, int sh, int th) {
    const int rows = (p.height - 60) / (th + 1);
    if (p.width < std::min<int>(fs_width, MAX_WIDTH))
        config_note("file", "fs_width", "%d pixels do not fit the %d-pixel wide screen; using %d",
                    static_cast<int>(fs_width), sw, p.width);
    if (rows < list_rows())
        config_note("file", "fs_entries", "%d rows do not fit the %d-pixel high screen; using %d",
                    static_cast<int>(fs_entries), sh, rows);
    if (fs_x < 0 || fs_y < 0) return;   // centred
    const char *off = "%d puts part of the dialog off the screen; using %d";
    if (p.x != fs_x) config_note("file", "fs_x", off, static_cast<int>(fs_x), p.x);
    if (p.y != fs_y) config_note("file", "fs_y", off, static_cast<int>(fs_y), p.y);
}

bool create_file_selector() {
    int sw, sh;
    win_screen_size(&sw, &sh);
    const int th = text_height(font);
    const Placement p = file_selector_placement(sw, sh, th);
    note_file_selector_placement(p, sw, sh, th);
    const int w = p.width, h = p.height, rows = (h - 60) / (th + 1);
    fs_x = p.x;
    fs_y = p.y;

    fs_window = create_frame_window(nullptr, p.x, p.y, w, h, "File Selector", file_selector_key);
    if (!fs_window) return false;
    Window *win = fs_window->window;
    fs_path_label = create_label(win, 10, 18, w - 24, 1, scratch_path, 0);
    fs_name_edit = create_edit_box(win, 8, 32, w - 20, FS_NAME_MAX, scratch_path, file_name_chars, file_selector_key);
    fs_file_list = create_list_box(win, 8, 48, w - 84, 0, rows, 0, name_list, file_list_select,
                                   file_list_activate, file_selector_key);
    fs_drive_list = create_list_box(win, w - 68, 48, BUTTON_WIDTH, 0, DRIVE_ROWS, 0, drive_list, nullptr,
                                    drive_list_activate, file_selector_key);
    fs_ok_button = create_button(win, w - 68, h - 44, BUTTON_WIDTH, "OK", file_selector_ok);
    fs_cancel_button = create_button(win, w - 68, h - 24, BUTTON_WIDTH, "Cancel", file_selector_cancel);
    return fs_path_label && fs_name_edit && fs_file_list && fs_drive_list && fs_ok_button && fs_cancel_button;
}

int run_file_selector(Window *parent, const char *title, MediaRecord *rec) {
    if (fs_modal) return 0;   // open already: its windows and listing are in use
    current_media = rec;
    fs_path_label->text = rec->path;
    set_edit_text(rec->file_name);
    probe_drives();
    list_record(rec);
    // The disc the record names is the row that OK takes, in an archive as
    // in a folder.
    const int named = named_row(rec->file_name, file_total(), rec->in_zip != 0);
    if (named >= 0) {
        show_row(named, rec->scroll);
    } else {
        fs_file_list->scroll_bar->position = rec->scroll;
        fs_file_list->selection = rec->selection;
        clamp_view();
    }
    fs_window->title = title;
    // Letters typed at the last opening are no start of a name at this one.
    fs_file_list->typeahead_length = 0;
    fs_file_list->typeahead[0] = 0;

    dialog_result = 0;
    fs_modal = -1;
    run_modal(fs_window->window, parent, fs_modal, fs_file_list->window);

    rec->scroll = fs_file_list->scroll_bar->position;
    rec->selection = fs_file_list->selection;
    win_set_focus(parent);
    // A key pressed while the dialog was open must not stay down in the machine.
    keyboard_release_all();

    if (dialog_result != 1 || scratch_path[0] == 0) return 0;
    // In an archive the selected member is what loads, so its name is what
    // the record keeps, whatever the name field says.
    ZipListEntry e;
    const char *name = rec->in_zip && zip_list_entry(rec->selection, e) ? name_list[rec->selection] : scratch_path;
    std::memmove(rec->file_name, name, std::strlen(name) + 1);
    return 1;
}

void file_selector_ok() {
    dialog_result = 1;
    fs_modal = 0;
}

void file_selector_cancel() {
    dialog_result = 2;
    fs_modal = 0;
}

void file_selector_key(int key) {
    if ((key >> 8) == KEY_ESC) file_selector_cancel();
}

void file_list_select() {
    const char *name = file_row(fs_file_list->selection);
    set_edit_text(name && !has_marker(name) && !has_zip_extension(name) ? name : "");
    win_redraw_self(fs_name_edit->window);
}

void file_list_activate() {
    // ENTER also comes with an empty list or a selection beyond it.
    const char *name = file_row(fs_file_list->selection);
    if (!name) return;
    if (has_marker(name))
        enter_directory(name);
    else if (!has_zip_extension(name))
        file_selector_ok();   // the selection put the name into the edit box
    else
        enter_archive(name);
}

void drive_list_activate() {
    const int row = fs_drive_list->selection;
    if (row < 0 || row >= fs_drive_list->scroll_bar->total || !drive_list[row]) return;
    const std::string dir = with_trailing_slash(canonical_path(drive_list[row]));
    if (!path_fits(dir)) return;
    list_into(dir);
    fs_file_list->scroll_bar->position = 0;
    fs_file_list->selection = 0;
    repaint_listing();
}

bool load_chosen_file(MediaRecord *rec, DiskDrive *drive) {
    Window *parent = desktop ? desktop->window : nullptr;
    snapshot_rom_wanted.clear();
    int code = 0;
    if (!rec->in_zip) {
        code = load_file((std::string(rec->path) + rec->file_name).c_str(), drive);
    } else {
        // The member is the selected row; "..\" or a row beyond the list is none.
        ZipListEntry e;
        if (!zip_list_entry(rec->selection, e)) return false;
        switch (load_member(rec->path, rec->selection, drive, &code)) {
        case MemberLoad::loaded: break;
        case MemberLoad::no_temp_file:
            std::fprintf(stderr, "orvix: cannot create a temporary file in %s or the system's temporary folder\n",
                         temp_path.c_str());
            alert(&no_temp_file, parent);
            return false;
        case MemberLoad::not_extracted:
            // Reported as what it is to the user: a file that does not load.
            code = drive ? ERR_DSK_INVALID : ERR_SNA_INVALID;
            break;
        }
    }
    if (code != 0) report_load_error(code, parent);
    return code == 0;
}

namespace {

// Why a file does not open, as a loader that cannot open it does not say.
std::string why_not_opened(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "it " + why_not_there(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "it cannot be read (" + std::string(std::strerror(errno)) + ")";
    std::fclose(f);
    return "it cannot be opened";
}

// The loader's reason for a code of load_disk_image, for a line on stderr.
std::string why_not_loaded(int code, const std::string &path) {
    switch (code) {
    case ERR_FILE_NOT_FOUND: return why_not_opened(path);
    case ERR_DSK_INVALID: return "it is corrupt or no CPC DSK image";
    case ERR_DSK_SIDES: return "its number of sides is invalid";
    case ERR_DSK_SECTORS: return "it holds more sectors than a track may";
    default: return "error " + std::to_string(code);
    }
}

// Loads the disk a drive's record names; "" when it is in the drive, else
// the reason, for a line naming the file.
std::string load_configured_disk(MediaRecord *rec, DiskDrive *drive) {
    if (!rec->in_zip) {
        const std::string path = std::string(rec->path) + rec->file_name;
        const int code = load_disk_image(path.c_str(), drive);
        return code ? why_not_loaded(code, path) : "";
    }
    current_media = rec;
    const int count = list_zip_members(rec->path);
    if (count <= 0) return "the archive cannot be listed";
    const int row = named_row(rec->file_name, count, true);
    if (row < 0) return "the archive holds no member of that name";
    int code = 0;
    switch (load_member(rec->path, row, drive, &code)) {
    case MemberLoad::loaded: return code ? why_not_loaded(code, rec->path) : "";
    case MemberLoad::no_temp_file:
        return "no temporary file can be made in " + temp_path + " or the system's temporary folder";
    case MemberLoad::not_extracted: return "the member " + std::string(name_list[row]) + " cannot be unpacked";
    }
    return "";
}

}  // namespace

void load_configured_disks() {
    const struct {
        MediaRecord *rec;
        DiskDrive *drive;
        const char *path_key, *name_key, *name;
    } drives[] = {{&drive_a_media, &drive_a, "path_driveA", "drvA_file", "A"},
                  {&drive_b_media, &drive_b, "path_driveB", "drvB_file", "B"}};
    for (const auto &d : drives) {
        MediaRecord *rec = d.rec;
        if (!rec->file_name[0]) continue;
        // A disc is looked for only in its own folder, not in the one the
        // session uses instead.
        std::string reason;
        if (unusable_path(d.path_key, nullptr, &reason)) {
            config_note("file", d.name_key, "%s is not loaded, as %s cannot be used (%s); drive %s is empty",
                        rec->file_name, d.path_key, reason.c_str(), d.name);
            continue;
        }
        reason = load_configured_disk(rec, d.drive);
        if (reason.empty()) continue;
        const std::string file = rec->in_zip ? std::string(rec->file_name) + " in " + rec->path
                                             : std::string(rec->path) + rec->file_name;
        config_note("file", d.name_key, "%s does not load: %s; drive %s is empty", file.c_str(), reason.c_str(),
                    d.name);
    }
}
