#include "frontend/config.h"

#include <allegro.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "frontend/config_file.h"
#include "hardware/gate_array.h"
#include "hardware/settings.h"
#include "media/listing.h"
#include "media/media.h"
#include "toolkit/toolkit.h"

std::string start_dir;
std::string temp_path;
std::string sdump_path;
// The start values from here to fs_y repeat the defaults load_config uses for missing keys, so
// change both together.
int32_t fs_entries = 14;
int32_t fs_width = 300;
int32_t fs_x = -1;
int32_t fs_y = -1;

// Pairs the names used in the file with Allegro's driver identifiers, four characters packed into
// an integer by AL_ID. The row "none" has to stay, since load_config falls back on it.
const std::array<DriverNameEntry, JOY_TYPE_NAME_COUNT> joy_type_names = {{
    {"none", 0},
    {"one", AL_ID('S', 'T', 'D', ' ')},
    {"two", AL_ID('2', 'P', 'A', 'D')},
    {"sidewinder", AL_ID('S', 'W', ' ', ' ')},
    {"gamepad_pro", AL_ID('G', 'P', 'R', 'O')},
    {"grip", AL_ID('G', 'R', 'I', '4')},
    {"snes_lpt1", AL_ID('S', 'N', 'E', '1')},
    {"snes_lpt2", AL_ID('S', 'N', 'E', '2')},
    {"snes_lpt3", AL_ID('S', 'N', 'E', '3')},
    {"psx_lpt1", AL_ID('P', 'S', 'X', '1')},
    {"psx_lpt2", AL_ID('P', 'S', 'X', '2')},
    {"psx_lpt3", AL_ID('P', 'S', 'X', '3')},
    {"n64_lpt1", AL_ID('N', '6', '4', '1')},
    {"n64_lpt2", AL_ID('N', '6', '4', '2')},
    {"n64_lpt3", AL_ID('N', '6', '4', '3')},
    {"db9_lpt1", AL_ID('D', 'B', '9', '1')},
    {"db9_lpt2", AL_ID('D', 'B', '9', '2')},
    {"db9_lpt3", AL_ID('D', 'B', '9', '3')},
    {"tgfx_lpt1", AL_ID('T', 'G', 'X', '1')},
    {"tgfx_lpt2", AL_ID('T', 'G', 'X', '2')},
    {"tgfx_lpt3", AL_ID('T', 'G', 'X', '3')},
    {"sega_isa", AL_ID('S', 'E', 'G', 'I')},
    {"sega_pci", AL_ID('S', 'E', 'G', 'P')},
    {"sega_pci2", AL_ID('S', 'G', 'P', 'F')},
    {"linux", AL_ID('L', 'N', 'X', 'A')},
}};

// The library's own autodetection takes the whole screen and changes the
// desktop's mode, which nobody expects from a first start: "auto" opens a
// window.
const std::array<DriverNameEntry, GFX_DRIVER_NAME_COUNT> gfx_driver_names = {{
    {"auto", GFX_AUTODETECT_WINDOWED},
    {"vga", AL_ID('V', 'G', 'A', ' ')},
    {"modex", AL_ID('M', 'O', 'D', 'X')},
    {"vesa1", AL_ID('V', 'B', 'E', '1')},
    {"vesa2b", AL_ID('V', 'B', '2', 'B')},
    {"vesa2l", AL_ID('V', 'B', '2', 'L')},
    {"vesa3", AL_ID('V', 'B', 'E', '3')},
    {"vbeaf", AL_ID('V', 'B', 'A', 'F')},
    {"windowed", GFX_AUTODETECT_WINDOWED},
    {"fullscreen", GFX_AUTODETECT_FULLSCREEN},
    {"xwin", AL_ID('X', 'W', 'I', 'N')},
    {"xwin_fs", AL_ID('X', 'W', 'F', 'S')},
    {"dga2", AL_ID('D', 'G', 'A', '2')},
}};

// The row "auto" has to stay, since load_config names it as the default.
const std::array<DriverNameEntry, SOUND_DRIVER_NAME_COUNT> sound_driver_names = {{
    {"auto", DIGI_AUTODETECT},
    {"none", DIGI_NONE},
    {"sb10", AL_ID('S', 'B', '1', '0')},
    {"sb15", AL_ID('S', 'B', '1', '5')},
    {"sb20", AL_ID('S', 'B', '2', '0')},
    {"sbpro", AL_ID('S', 'B', 'P', ' ')},
    {"ess", AL_ID('E', 'S', 'S', ' ')},
    {"ensoniq", AL_ID('E', 'S', 'C', ' ')},
    {"wss", AL_ID('W', 'S', 'S', ' ')},
    {"alsa", AL_ID('A', 'L', 'S', 'A')},
    {"oss", AL_ID('O', 'S', 'S', 'D')},
}};

namespace {

constexpr const char CONFIG_FILE_NAME[] = "orvix.cfg";
// Paths kept in strings are refused only where no system call could take them.
constexpr size_t STRING_PATH_MAX = PATH_MAX - 1;
constexpr int EXPANSION_ROM_FIRST = 2, EXPANSION_ROM_LAST = 15;

// The window sizes the graphics library opens: X takes sizes of 16 bits
// (65536 comes as 0 and aborts the program), and a size of 0 or below
// aborts or corrupts the library's memory. A larger size it cannot make is
// refused as any mode is.
constexpr int32_t SCREEN_SIZE_MAX = 32767;
bool valid_screen_size(int32_t v) { return v >= 1 && v <= SCREEN_SIZE_MAX; }

// The images of expansion ROMs 2-15, pointed at from rom_slots. Static, so a
// second configuration load reuses them instead of leaking.
uint8_t expansion_roms[EXPANSION_ROM_LAST + 1][CPC_BLOCK_SIZE];

// The file as it was read (or last saved), and whether it may be replaced
// at all.
ConfigText config_text;
bool config_replaceable = true;

// The [file] keys whose value the session could not use as written: at Exit
// their lines stay as they are, unless the session chose another value.
std::set<std::string> kept_as_written;

// The folders that could not be used, by key: why, and the folder as
// configured (absolute; empty for a text too long to be one).
struct Unusable {
    std::string configured, reason;
};
std::map<std::string, Unusable> unusable_paths;

// What Exit saves for a medium. The record itself follows the file
// selector's browsing; what is saved for it follows what the medium holds:
// the disc in a drive (also one named that did not load at start) with the
// folder or archive it came from, or the snapshot last loaded. A medium that
// holds nothing saves where the selector was left.
struct MediaKeys {
    MediaRecord *rec;
    const char *path_key, *name_key;   // no name key for snapshots
    std::string loaded_path;           // the record's path as load_config left it
    bool holds = false;
    std::string held_path, held_name;
    bool chosen = false;               // held_* come from this session
};
MediaKeys media_keys[] = {
    {&snapshot_media, "path_snap", nullptr, {}, false, {}, {}, false},
    {&drive_a_media, "path_driveA", "drvA_file", {}, false, {}, {}, false},
    {&drive_b_media, "path_driveB", "drvB_file", {}, false, {}, {}, false},
};

MediaKeys *keys_of(const MediaRecord &rec) {
    for (MediaKeys &k : media_keys)
        if (k.rec == &rec) return &k;
    return nullptr;
}

// A value as the user wrote it, for a note: no longer than a line should be.
std::string as_written(const std::string &text) {
    return text.size() <= 60 ? text : text.substr(0, 60) + "...";
}

// The limit leaves room for the NUL. read_config_path returns no path longer than its limit, so if
// the field held 256 bytes, at most 255 characters would come back and the copy would just fit.
void read_media_path(const char *key, MediaRecord &record) {
    std::string path;
    record.in_zip = read_config_path("file", key, path, start_dir, sizeof record.path - 1);
    std::memcpy(record.path, path.c_str(), path.size() + 1);
}

// Compares without regard to case and returns null when no row matches. Several names may share
// one id, as "auto" and "windowed" do among the graphics drivers.
template <size_t N>
const DriverNameEntry *find_driver(const std::array<DriverNameEntry, N> &table, const char *name) {
    for (const DriverNameEntry &row : table)
        if (strcasecmp(row.name, name) == 0) return &row;
    return nullptr;
}

template <size_t N>
int32_t read_driver_name(const char *section, const char *key, const std::array<DriverNameEntry, N> &table,
                         const char *default_name) {
    const std::string name = config_string(section, key, default_name);
    if (const DriverNameEntry *row = find_driver(table, name.c_str())) return row->id;
    config_note(section, key, "\"%s\" names no driver; using \"%s\"", as_written(name).c_str(), default_name);
    return find_driver(table, default_name)->id;
}

// The key's number; the default, with a note, when its text is no number
// of 32 bits; `replacement`, with a note, when `valid` refuses the number.
template <typename Valid>
int32_t read_checked_int(const char *section, const char *key, int32_t def, Valid valid, int32_t replacement) {
    const std::optional<std::string> text = config_value(section, key);
    if (!text) return def;
    int32_t value;
    if (!parse_config_int(*text, value)) {
        config_note(section, key, "\"%s\" is no number of 32 bits; using %d", as_written(*text).c_str(),
                    static_cast<int>(def));
        return def;
    }
    if (valid(value)) return value;
    config_note(section, key, "\"%s\" cannot be used; using %d", as_written(*text).c_str(),
                static_cast<int>(replacement));
    return replacement;
}

int32_t read_int(const char *section, const char *key, int32_t def) {
    return read_checked_int(section, key, def, [](int32_t) { return true; }, def);
}

// The key of expansion ROM n, "rom_02" to "rom_15".
std::string rom_key(int n) {
    char key[16];
    std::snprintf(key, sizeof key, "rom_%02d", n);
    return key;
}

// A ROM key that names no slot would leave its ROM out unseen.
void note_unused_rom_keys() {
    for (const std::string &key : config_text.keys("expansion")) {
        if (strncasecmp(key.c_str(), "rom_", 4) != 0) continue;
        bool slot = false;
        for (int n = EXPANSION_ROM_FIRST; n <= EXPANSION_ROM_LAST && !slot; ++n)
            slot = strcasecmp(key.c_str(), rom_key(n).c_str()) == 0;
        if (!slot)
            config_note("expansion", key.c_str(),
                        "not used: the expansion ROMs are rom_02 to rom_15 (0 and 1 are not expansion slots; 15 is "
                        "the last)");
    }
}

// A ROM that is missing or short is left out, with a line saying so: padded
// with zeros, a short one would be entered by the firmware at boot and hang
// it, and a missing one would leave, say, the disc system out unnoticed.
void load_expansion_roms() {
    note_unused_rom_keys();
    for (int n = EXPANSION_ROM_FIRST; n <= EXPANSION_ROM_LAST; ++n) {
        const std::string key_name = rom_key(n);
        const char *key = key_name.c_str();
        const std::optional<std::string> value = config_value("expansion", key);
        if (!value) continue;
        // An absolute name is the file; any other lies in the ROM folder.
        const std::string wanted = (*value)[0] == '/' ? *value : with_trailing_slash(rom_path) + *value;
        const std::string found = find_file_nocase(wanted);
        const std::string &path = found.empty() ? wanted : found;
        rom_slots[n] = nullptr;
        std::FILE *f = media_open_regular(path.c_str());
        if (!f) {
            config_note("expansion", key, "cannot open %s as a ROM file; ROM %d is left out", path.c_str(), n);
            continue;
        }
        const size_t got = std::fread(expansion_roms[n], 1, CPC_BLOCK_SIZE, f);   // a longer file: its first 16 KB
        std::fclose(f);
        if (got < CPC_BLOCK_SIZE) {
            config_note("expansion", key, "%s holds %zu bytes, not %zu; ROM %d is left out", path.c_str(), got,
                        size_t{CPC_BLOCK_SIZE}, n);
            continue;
        }
        rom_slots[n] = expansion_roms[n];
    }
}

}  // namespace

// An empty path becomes "/", the root, so a caller for whom empty means something else has to test
// for it first, as start_dir_file does.
std::string with_trailing_slash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Only a dot in the last path component counts: "/a/GAMES.ZIP" passes, "/games.zip/disc" does not.
bool has_zip_extension(const std::string &path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return strcasecmp(path.c_str() + dot + 1, "zip") == 0;
}

std::string config_file_path() { return start_dir_file(CONFIG_FILE_NAME); }

// Without a start_dir the bare name is returned, which the system resolves against the working
// directory.
std::string start_dir_file(const char *name) {
    if (start_dir.empty()) return name;
    return with_trailing_slash(start_dir) + name;
}

// Works on the text alone and never looks at the disk, so ".." is folded without following
// symbolic links. With start_dir "/home/u/cpc", "..\roms\" turns into "/home/u/cpc/../roms/" and
// ends as "/home/u/roms".
std::string canonical_path(const std::string &path) {
    std::string text = path;
    for (char &c : text)
        if (c == '\\') c = '/';
    // Only "~" alone or before a slash stands for HOME. A name such as "~x/y", or any "~" while
    // HOME is unset or empty, goes on as a relative path.
    if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
        const char *home = std::getenv("HOME");
        if (home && *home) text = std::string(home) + text.substr(1);
    }
    if (text.empty() || text[0] != '/') text = with_trailing_slash(start_dir.empty() ? "/" : start_dir) + text;
    // lexically_normal keeps a trailing slash. It is stripped next, except from the root itself,
    // and callers that need a folder add it again.
    std::string out = std::filesystem::path(text).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// An exact match wins without a scan. Otherwise only the last component is matched without regard
// to case; the folder has to be spelled as it is on disk. The result is empty when nothing fits.
std::string find_file_nocase(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
    // For a file directly under the root, such as "/a.rom", the slash is at 0 and one character is
    // kept, giving "/" and not an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return "";
    DIR *dir = opendir(folder.c_str());
    if (!dir) return "";
    std::string found;
    // readdir promises no order, so the smallest name in byte order is chosen to make the result
    // repeatable: "DISC.DSK" is taken before "Disc.dsk".
    while (const dirent *entry = readdir(dir))
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (found.empty() || found > entry->d_name))
            found = entry->d_name;
    closedir(dir);
    if (found.empty()) return "";
    return slash == std::string::npos ? found : with_trailing_slash(folder) + found;
}

std::string why_not_there(int error) {
    if (error == ENOENT || error == ENOTDIR) return "does not exist";
    return "cannot be reached (" + std::string(std::strerror(error)) + ")";
}

void config_note(const char *section, const char *key, const char *format, ...) {
    std::fprintf(stderr, "orvix: %s [%s] %s: ", CONFIG_FILE_NAME, section, key);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

int read_config_path(const char *section, const char *key, std::string &out, const std::string &def,
                     size_t limit) {
    const std::optional<std::string> value = config_value(section, key);
    const std::string text = value ? *value : def;
    Unusable unusable;
    std::string path;
    int result = 0;
    if (text.size() > limit) {
        unusable.reason = "longer than " + std::to_string(limit) + " characters";
    } else {
        path = canonical_path(text);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            unusable.configured = path;
            unusable.reason = path + " " + why_not_there(errno);
        } else if (S_ISDIR(st.st_mode)) {
            path = with_trailing_slash(path);
        } else {
            result = has_zip_extension(path) ? 1 : 0;
        }
        if (unusable.reason.empty() && path.size() > limit)
            unusable.reason = "longer than " + std::to_string(limit) + " characters as a full path";
    }
    if (!unusable.reason.empty()) {
        path = with_trailing_slash(canonical_path(def));
        result = 0;
        if (path.size() > limit) path.clear();
        if (value) {
            config_note(section, key, "%s; using %s", unusable.reason.c_str(), path.c_str());
            unusable_paths[key] = unusable;
            kept_as_written.insert(key);
        }
    }
    out = path;
    return result;
}

void read_config_file(const char *section, const char *key, char *out, size_t size, const char *def) {
    const std::string text = config_string(section, key, def);
    const char *value = text.c_str();
    if (text.size() >= size) {
        value = std::strlen(def) < size ? def : "";
        config_note(section, key, "longer than %zu characters; using \"%s\"", size - 1, value);
        kept_as_written.insert(key);
    }
    std::strcpy(out, value);
}

bool unusable_path(const char *key, std::string *configured, std::string *reason) {
    const auto it = unusable_paths.find(key);
    if (it == unusable_paths.end()) return false;
    if (configured) *configured = it->second.configured;
    if (reason) *reason = it->second.reason;
    return true;
}

void config_media_loaded(const MediaRecord &rec) {
    MediaKeys *k = keys_of(rec);
    if (!k) return;
    k->holds = true;
    k->held_path = rec.path;
    k->held_name = rec.file_name;
    k->chosen = true;
}

void config_media_ejected(const MediaRecord &rec) {
    MediaKeys *k = keys_of(rec);
    if (!k) return;
    k->holds = false;
    k->held_name.clear();
    k->chosen = true;
}

std::optional<std::string> config_value(const char *section, const char *key) {
    std::optional<std::string> value = config_text.get(section, key);
    if (value && value->empty()) value.reset();
    return value;
}

std::string config_string(const char *section, const char *key, const char *def) {
    const std::optional<std::string> value = config_value(section, key);
    return value ? *value : def;
}

void load_config() {
    const std::string file_name = config_file_path();
    const ConfigFileRead file = read_config_bytes(file_name);
    config_replaceable = file.status != ConfigFileRead::refused;
    if (!config_replaceable) std::fprintf(stderr, "orvix: %s; the settings are the defaults\n", file.reason.c_str());
    config_text = ConfigText(file.bytes);
    kept_as_written.clear();
    unusable_paths.clear();
    // The library's drivers read their own keys from the same text, without
    // the byte order mark that would hide its first section; given as data,
    // it is never written by the library.
    const size_t mark = config_text.byte_order_mark().size();
    set_config_data(file.bytes.data() + mark, static_cast<int>(file.bytes.size() - mark));

    read_config_path("file", "path_rom", rom_path, start_dir, STRING_PATH_MAX);
    read_media_path("path_snap", snapshot_media);
    read_media_path("path_driveA", drive_a_media);
    read_media_path("path_driveB", drive_b_media);
    read_config_path("file", "path_temp", temp_path, start_dir, STRING_PATH_MAX);
    read_config_path("file", "path_sdump", sdump_path, start_dir, STRING_PATH_MAX);
    read_config_file("file", "drvA_file", drive_a_media.file_name, sizeof drive_a_media.file_name, "");
    read_config_file("file", "drvB_file", drive_b_media.file_name, sizeof drive_b_media.file_name, "");

    for (MediaKeys &k : media_keys) {
        k.loaded_path = k.rec->path;
        k.held_path = k.rec->path;
        k.held_name = k.rec->file_name;
        k.holds = k.name_key && k.rec->file_name[0];
        k.chosen = false;
    }

    fs_entries = read_checked_int("file", "fs_entries", 14, [](int32_t v) { return v >= 1; }, 1);
    fs_width = read_checked_int("file", "fs_width", 300, [](int32_t v) { return v >= 100; }, 100);
    fs_x = read_int("file", "fs_x", -1);
    fs_y = read_int("file", "fs_y", -1);
    cpc_model = read_checked_int("general", "CPC_model", 2, [](int32_t v) { return v >= 0 && v <= 2; }, 2);
    const int32_t speed = read_int("general", "speed", 1);
    if (speed < 0 || speed > 3)
        config_note("general", "speed", "\"%s\" is read as %d: only its two lowest bits count",
                    as_written(config_string("general", "speed", "")).c_str(), static_cast<int>(speed & 3));
    speed_flags = (speed & 3) | SPEED_ORIGINAL;

    joy_type_id = read_driver_name("general", "joy_type", joy_type_names, "none");
    joy_config = read_int("general", "joy_config", 0);
    gfx_driver_id = read_driver_name("video", "gfx_driver", gfx_driver_names, "auto");
    res_x = read_checked_int("video", "res_x", 640, valid_screen_size, 640);
    res_y = read_checked_int("video", "res_y", 480, valid_screen_size, 480);
    // The library's own size arithmetic for a picture of 4 bytes a pixel
    // runs in an int: a larger one overflows before the mode is refused.
    if (int64_t{res_x} * res_y * 4 > INT32_MAX) {
        config_note("video", "res_x", "%d with res_y %d is a picture beyond 2 GB; using 640 x 480",
                    static_cast<int>(res_x), static_cast<int>(res_y));
        res_x = 640;
        res_y = 480;
    }
    refresh_50hz = read_int("video", "50hz_refresh", 0);
    double_x = read_int("video", "double_x", 0);
    double_y = read_int("video", "double_y", 0);
    sound_driver_id = read_driver_name("sound", "sound_driver", sound_driver_names, "auto");
    emulate_AY = read_int("sound", "emulate_AY", 0);
    playback_rate = read_checked_int("sound", "playback_rate", 0, [](int32_t v) { return v >= 0 && v <= 2; }, 0);
    stereo = read_checked_int("sound", "stereo", 0, [](int32_t v) { return v == 0 || v == 1; }, 1);

    load_expansion_roms();
}

void save_config(Window *file_selector) {
    if (!config_replaceable) return;   // load_config said so
    // The file as it is now: the user may have changed it while the
    // program ran, and every line of theirs stays as they left it.
    const std::string file_name = config_file_path();
    const ConfigFileRead file = read_config_bytes(file_name);
    if (file.status == ConfigFileRead::refused) {
        std::fprintf(stderr, "orvix: %s\n", file.reason.c_str());
        return;
    }
    ConfigText now(file.bytes);
    const std::string before = now.bytes();

    struct Saved {
        const char *key;
        std::string value;
        bool chosen;   // by the user in this session
    };
    const auto path_of = [](const MediaKeys &k) {
        return k.holds ? Saved{k.path_key, k.held_path, k.chosen}
                       : Saved{k.path_key, k.rec->path, k.loaded_path != k.rec->path};
    };
    const auto name_of = [](const MediaKeys &k) { return Saved{k.name_key, k.held_name, k.chosen}; };
    const MediaKeys &snap = media_keys[0], &a = media_keys[1], &b = media_keys[2];
    const int32_t x = file_selector ? win_get_x(file_selector) : fs_x;
    const int32_t y = file_selector ? win_get_y(file_selector) : fs_y;
    const Saved saved[] = {
        {"path_rom", rom_path, false},
        path_of(snap),
        path_of(a),
        path_of(b),
        {"path_temp", temp_path, false},
        {"path_sdump", sdump_path, false},
        name_of(a),
        name_of(b),
        {"fs_entries", std::to_string(fs_entries), false},
        {"fs_x", std::to_string(x), x != fs_x},
        {"fs_y", std::to_string(y), y != fs_y},
    };
    for (const Saved &k : saved) {
        if (!k.chosen && now.find("file", k.key) >= 0) {
            // Changed in the file while the program ran: the user's newer word.
            if (now.get("file", k.key) != config_text.get("file", k.key)) continue;
            if (kept_as_written.count(k.key)) continue;
        }
        if (!now.set("file", k.key, k.value))
            config_note("file", k.key, "\"%s\" cannot be written into the file (a line end, or spaces at an end); "
                        "its line stays as it was", as_written(k.value).c_str());
    }
    const std::string after = now.bytes();
    if (after == before) return;
    const std::string failure = write_config_bytes(file_name, after);
    if (!failure.empty()) {
        std::fprintf(stderr, "orvix: %s\n", failure.c_str());
        return;
    }
    config_text = now;
}
