// The configuration file "orvix.cfg" in the start directory: read once at
// start-up into the settings variables (hardware/settings.h), the three media
// records (media/listing.h), the expansion ROM slots and the variables below;
// the file-related keys are written back at a normal exit.
//
// The file is the user's: it is read as bytes in the library's format
// (config_file.h), whatever bytes it holds, and a save changes only the lines
// of the keys it writes, in place, and adds the keys that are missing to
// their section; every other line stays byte for byte as it was. The library
// is handed the same text as data, so its drivers find their own keys in it
// ([sound] digi_card, sound_freq, alsa_device, ...) and it never writes it.
// Names are bytes: the file's path and the paths and names in it are used as
// the system gives and the file holds them.
//
// Paths: a value may use '/' or '\' as separator, start with "~" for the home
// directory, or be relative to the start directory. Directories are stored
// absolute and canonical with one trailing '/'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct MediaRecord;
struct Window;

// The directory current at start-up (getcwd), without a trailing '/' unless it
// is the root. Start-up sets it before load_config; the configuration file,
// the default of every path key and the capture files live there.
extern std::string start_dir;

// start_dir joined with a file name by exactly one '/'.
std::string start_dir_file(const char *name);

// "orvix.cfg" in start_dir: the file the configuration is read from and saved to.
std::string config_file_path();

// Where zip members are extracted before they are loaded (path_temp), and a
// directory that is only kept and written back (path_sdump). Both end in '/'.
extern std::string temp_path;
extern std::string sdump_path;

// The file selector's list rows (at least 1), width (at least 100) and
// position (negative: centred).
extern int32_t fs_entries;
extern int32_t fs_width;
extern int32_t fs_x;
extern int32_t fs_y;

// A configuration name and the library driver identifier it stands for.
struct DriverNameEntry {
    char name[12];
    int32_t id;
};

// Every name of the older DOS configuration files is kept (most of those
// drivers do not exist here: the library then fails or falls back as it
// does), with the Linux drivers added. "auto" opens a window for graphics and
// autodetects the sound; "none" is no joystick.
constexpr size_t JOY_TYPE_NAME_COUNT = 25;
constexpr size_t GFX_DRIVER_NAME_COUNT = 13;
constexpr size_t SOUND_DRIVER_NAME_COUNT = 11;
extern const std::array<DriverNameEntry, JOY_TYPE_NAME_COUNT> joy_type_names;
extern const std::array<DriverNameEntry, GFX_DRIVER_NAME_COUNT> gfx_driver_names;
extern const std::array<DriverNameEntry, SOUND_DRIVER_NAME_COUNT> sound_driver_names;

// Makes "orvix.cfg" in start_dir the library's configuration and fills every
// setting, the media records' path, in_zip and file_name, rom_path and the
// expansion ROM slots 2-15 (16 KB images from rom_NN: an absolute name is the
// file, any other lies in rom_path; a file that cannot be opened, is not a
// regular file or holds less than 16 KB leaves its slot empty, with one line
// on stderr naming the key and the file, and a rom_ key that names no slot,
// rom_00 or rom_16 say, gets one line too). Call it once the library is
// installed and before the system ROM is loaded (system_rom_file(cpc_model)
// then names it).
//
// Missing keys take their defaults; a missing file is not an error. Values
// the system cannot use are replaced, each with one line on stderr naming the
// key and the text as written: a number that is none (strtol's reading
// finds no digit, or one beyond 32 bits) takes its default, and a CPC_model
// outside 0-2 (2), a playback_rate outside 0-2 (0), a stereo other than 0 or
// 1 (1), fs_entries below 1 (1), fs_width below 100 (100), a res_x or res_y
// outside 1-32767, or a window whose picture would pass 2 GB (640, 480), a
// driver name no table row knows (the default), a path naming nothing that
// exists (the start directory) and a text longer than its destination (the
// default). A speed outside 0-3 is read by its two lowest bits, with a line
// saying so. A file that is there but cannot be read, or is no regular file
// (a FIFO, a device, a directory), is not read, and so never replaced: one
// line on stderr names it, and every setting takes its default.
void load_config();

// Writes the directories, the drive file names and the file selector's rows
// and position into the [file] section of the file as it is now (read again:
// lines added while the program ran stay) and saves it when that changed it:
// into a new file beside it, renamed over it, so a save cut short leaves the
// old one. What is saved for a drive is the disc it holds, its folder or
// archive and its name, not where the file selector was left (that is saved
// for an empty drive); for path_snap, the folder of the snapshot last loaded.
// A [file] key the session did not change keeps its line when the user
// changed it in the file meanwhile, or when load_config could not use its
// value (a folder that does not exist now, a text too long). A save that
// cannot be made (a read-only file or directory, a full disc, a file that
// became unreadable or special) is one line on stderr naming the file.
// `file_selector` is the file selector's window, whose place is saved; null
// saves fs_x and fs_y as they are. Call it only when the main loop ended
// through Exit.
void save_config(Window *file_selector);

// What Exit saves for the medium of `rec` (drive_a_media, drive_b_media or
// snapshot_media): a disc or snapshot chosen in the file selector has loaded
// from the record's path and under its file name; a drive was emptied.
void config_media_loaded(const MediaRecord &rec);
void config_media_ejected(const MediaRecord &rec);

// Whether the folder of the [file] key `key` could not be used as
// configured: then why ("/mnt/usb does not exist", "longer than 519
// characters"), and the folder as configured, absolute (empty when the text
// is too long to be one).
bool unusable_path(const char *key, std::string *configured, std::string *reason);

// What a failed stat's error says of a path: "does not exist", or "cannot be
// reached (...)".
std::string why_not_there(int error);

// One line on stderr about a value of the file: "orvix: orvix.cfg [section]
// key: " and the text.
[[gnu::format(printf, 3, 4)]] void config_note(const char *section, const char *key, const char *format, ...);

// The value of a key as load_config read it; nothing when the key is absent
// or empty, as the library has it.
std::optional<std::string> config_value(const char *section, const char *key);
std::string config_string(const char *section, const char *key, const char *def);

// Reads one directory-or-archive key into `out`. A value that names an
// existing directory gives that directory with a trailing '/' and 0; an
// existing file gives its path without '/' and 1 when its extension is "zip"
// (any case), else 0. A value naming nothing, or longer than `limit`
// characters, gives `def` as a directory (and 0), with a line naming the key
// and the folder used instead. `out` is never longer than `limit`.
int read_config_path(const char *section, const char *key, std::string &out, const std::string &def,
                     size_t limit);

// Reads one file-name key into the `size`-byte buffer `out`, unchanged (a
// member name when the record's path is an archive). A value that does not
// fit takes `def`.
void read_config_file(const char *section, const char *key, char *out, size_t size, const char *def);

// The path with one '/' at its end.
std::string with_trailing_slash(std::string path);

// The last component of the path ends in ".zip", in any case.
bool has_zip_extension(const std::string &path);

// An absolute, canonical form of a configured or typed path: '\' counts as a
// separator, a leading "~" is $HOME, a relative path starts at start_dir, and
// "." and ".." are resolved by name. No trailing '/' unless it is the root.
std::string canonical_path(const std::string &path);

// The file at `path`: the name itself when it exists, else the entry of its
// folder whose name equals the last component without regard to case (the
// first in byte order when several do), else "". For the ROM files.
std::string find_file_nocase(const std::string &path);
