// The configuration file: every key and default, paths and archives, driver
// names, expansion ROMs, the values that are replaced, the write-back that
// keeps every line it does not own, and the files that are not replaced.
#include <allegro.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "frontend/config.h"
#include "frontend_test.h"
#include "hardware/gate_array.h"
#include "hardware/settings.h"
#include "media/listing.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

namespace {

using namespace std::string_literals;

// Takes exactly four characters and the closing NUL, so a shorter driver name has to be padded
// with a blank, as in "SBP "; any other length does not compile.
constexpr int32_t id(const char (&s)[5]) { return AL_ID(s[0], s[1], s[2], s[3]); }

// The text with "$SD" standing for the start directory.
std::string with_start_dir(std::string text, const std::string &start) {
    // Each search begins again at the front of the text, so `start` must not hold "$SD" itself:
    // the loop would then find it again after every replacement and never end.
    for (size_t p; (p = text.find("$SD")) != std::string::npos;) text.replace(p, 3, start);
    return text;
}

// The file's text, "$SD" standing for the start directory.
void write_config(const std::string &start, const std::string &text) {
    const std::string out = with_start_dir(text, start);
    // A failed ASSERT here leaves only this helper. The calling test goes on, with the failure
    // recorded, and loads whatever is in the directory.
    ASSERT_TRUE(write_file(start + "/orvix.cfg", Bytes(out.begin(), out.end())));
}

// Byte i is seed + 7i modulo 256, so pattern(16384, 7) begins 7, 14, 21. As 7 is odd, the bytes
// repeat only after 256, and another seed differs at every offset: a ROM loaded from the wrong
// file or a shifted position does not compare equal.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Makes the missing parents too, and takes a directory that is already there as success. A real
// failure throws, which ends the test.
void make_dir(const std::string &path) { std::filesystem::create_directories(path); }

// The keys a save writes, in the order it adds them, with the values it
// writes when nothing changed them and the file had none of them.
const std::vector<std::pair<std::string, std::string>> &saved_keys() {
    // The values keep "$SD" unexpanded, because the table is built once while each case has a
    // start directory of its own; with_start_dir fills it in when the expected text is compared.
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"path_rom", "$SD/"},  {"path_snap", "$SD/"},  {"path_driveA", "$SD/"}, {"path_driveB", "$SD/"},
        {"path_temp", "$SD/"}, {"path_sdump", "$SD/"}, {"drvA_file", ""},       {"drvB_file", ""},
        {"fs_entries", "14"},  {"fs_x", "-1"},         {"fs_y", "-1"}};
    return keys;
}

// The lines a save adds for the keys the file lacks, with the file's line
// end, and the values the run changed.
std::string added_keys(const std::string &eol, const std::vector<std::string> &present = {},
                       const std::map<std::string, std::string> &changed = {}) {
    std::string out;
    // The pair is copied, so a changed value put into it below does not alter the shared table for
    // later cases.
    for (auto [key, value] : saved_keys()) {
        // A key the file already has is left out even when it is in `changed`: its new value
        // belongs on its own line, which the case writes out itself.
        if (std::find(present.begin(), present.end(), key) != present.end()) continue;
        if (changed.count(key)) value = changed.at(key);
        // An empty value gives "drvA_file =" with no blank after the sign, any other "fs_x = -1"
        // with one. The comparison is byte for byte, so that blank counts.
        out += key + " =" + (value.empty() ? "" : " " + value) + eol;
    }
    return out;
}

// 4,000 bytes of noise that hold no section header, in lines of LF.
std::string noise() {
    // The generator starts from a fixed number, so each call gives the same bytes. The case relies
    // on it, calling once for the file and once for the text expected after the save.
    Bytes b(4000);
    uint32_t x = 99;
    for (uint8_t &c : b) {
        c = uint8_t((x = x * 1103515245 + 12345) >> 16);
        // A '[' could open a section, and a CR could pass for a line end. Both are replaced while
        // the bytes are made, before the fixed bytes are set below.
        if (c == '[' || c == '\r') c = 'x';
    }
    // The file then opens with the line "n" ended by LF and closes with an LF. The [file] header
    // that the save appends thus starts a line of its own and needs no line end put before it.
    b.front() = 'n';
    b[1] = b.back() = '\n';
    return std::string(b.begin(), b.end());
}

// The rows are filled by position, so the order of the fields is part of the table. Those from
// `change` on have defaults, and a row that only loads its file can stop after `noted`.
struct ConfigCase {
    const char *name;
    // A std::string can hold NUL bytes inside the text. The row that has them builds its string
    // with the s suffix, since a plain literal would end at the first NUL.
    std::optional<std::string> text;   // none: no file
    // Runs before the text is written, so that the files and folders it names exist when it is
    // loaded. It may be null, unlike `check`, which is called without a test.
    std::function<void(const std::string &sd)> files;
    std::function<void(const std::string &sd)> check;
    // The keys of the stderr lines, in order, each perhaps with the start of
    // its text ("$SD" for the start directory).
    std::vector<const char *> noted;
    // What the run changed before Exit, in the session or in the file.
    std::function<void(const std::string &sd)> change = nullptr;
    // Without it the case ends after `check`: nothing is saved, and neither `change` nor
    // `reads_back` has an effect.
    std::optional<std::string> after = std::nullopt;   // the file after the save
    // Whether the file saved reads back to the session's values: not when
    // the file, changed meanwhile, keeps a value of its own.
    bool reads_back = true;
};

// The file's text as the user rewrites it while the program runs.
std::function<void(const std::string &)> rewritten_to(const std::string &text) {
    // The text is captured by value because the function is kept in the static table, long after
    // the argument is gone.
    return [text](const std::string &sd) { write_config(sd, text); };
}

// The check of a case that reads the window's size.
std::function<void(const std::string &)> window_is(int32_t w, int32_t h) {
    // Both sizes are checked together because a bad pair is replaced as a pair. 23170 x 23170 at
    // four bytes a pixel is 2,147,395,600 bytes, just below 2^31 (2,147,483,648), and is kept.
    // 23170 x 23171 is 2,147,488,280, and both values go back to 640 x 480 although each alone is
    // accepted.
    return [w, h](const std::string &) {
        EXPECT_EQ(res_x, w);
        EXPECT_EQ(res_y, h);
    };
}

// A disc chosen in the file selector that loaded: its folder and its name.
void chose_disc(MediaRecord &rec, const std::string &folder, const char *name) {
    // The record is filled in before config_media_loaded is called with it, so the call finds the
    // new folder and name. The copies have no bound: both strings must fit the record's arrays.
    std::strcpy(rec.path, folder.c_str());
    std::strcpy(rec.file_name, name);
    config_media_loaded(rec);
}

// `noted` follows the order in which the settings are read, not that of the file. In the case of
// the missing folders the file has path_driveA, path_driveB, path_rom, while the lines come for
// path_rom, path_driveA, path_driveB. Reordering the reads in the loader therefore means
// reordering these lists.
const std::vector<ConfigCase> &config_cases() {
    static const std::vector<ConfigCase> cases = {
        {"no file: every default", std::nullopt, nullptr,
         [](const std::string &sd) {
             EXPECT_EQ(cpc_model, 2);
             // The two low bits are the file's speed, 1 by default, and 0x20 is set whatever the
             // file says. The speed cases below follow from this: 7 is binary 111 and leaves 3, so
             // 0x23; 4 is 100 and leaves 0, so 0x20; -5 ends in 011 in two's complement and leaves
             // 3.
             EXPECT_EQ(speed_flags, 0x21);
             EXPECT_EQ(joy_type_id, 0);
             EXPECT_EQ(joy_config, 0);
             EXPECT_EQ(gfx_driver_id, GFX_AUTODETECT_WINDOWED);
             EXPECT_EQ(res_x, 640);
             EXPECT_EQ(res_y, 480);
             EXPECT_EQ(refresh_50hz, 0);
             EXPECT_EQ(double_x, 0);
             EXPECT_EQ(double_y, 0);
             EXPECT_EQ(sound_driver_id, DIGI_AUTODETECT);
             EXPECT_EQ(emulate_AY, 0);
             EXPECT_EQ(playback_rate, 0);
             EXPECT_EQ(stereo, 0);
             // The six paths share one default, the start directory with a slash at its end. That
             // slash is what marks a folder in the stored paths; a path to an archive or a plain
             // file has none.
             for (const std::string &p : {rom_path, temp_path, sdump_path, std::string(snapshot_media.path),
                                          std::string(drive_a_media.path), std::string(drive_b_media.path)})
                 EXPECT_EQ(p, sd + "/");
             EXPECT_EQ(snapshot_media.in_zip + drive_a_media.in_zip + drive_b_media.in_zip, 0);
             EXPECT_STREQ(drive_a_media.file_name, "");
             EXPECT_STREQ(drive_b_media.file_name, "");
             EXPECT_EQ(fs_entries, 14);
             EXPECT_EQ(fs_width, 300);
             EXPECT_EQ(fs_x, -1);
             EXPECT_EQ(fs_y, -1);
             // The ROM's name follows the model and its folder follows rom_path: model 2 gives
             // cpc6128.rom here, and model 0 gives cpc464.rom in the case that sets path_rom.
             EXPECT_EQ(system_rom_file(cpc_model), sd + "/cpc6128.rom");
         },
         {}, nullptr, "[file]\n" + added_keys("\n")},
        {"archives and plain files",
         "[file]\npath_driveA = DISKS.ZIP\npath_snap = $SD/snaps.Zip/\npath_driveB = notes.txt\n"
         "drvA_file = GAME\n",
         [](const std::string &sd) {
             // One byte is no valid archive, so the case shows that the loader goes by the ending
             // of the name, in any mix of capitals, and does not look inside the file.
             write_file(sd + "/DISKS.ZIP", {1});
             write_file(sd + "/snaps.Zip", {1});
             write_file(sd + "/notes.txt", {1});
         },
         [](const std::string &sd) {
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/DISKS.ZIP");
             EXPECT_EQ(drive_a_media.in_zip, 1);
             EXPECT_STREQ(drive_a_media.file_name, "GAME");
             // The file has "snaps.Zip/" with a slash at its end. It is dropped, since the path
             // names a file and not a folder.
             EXPECT_EQ(std::string(snapshot_media.path), sd + "/snaps.Zip");
             EXPECT_EQ(snapshot_media.in_zip, 1);
             EXPECT_EQ(std::string(drive_b_media.path), sd + "/notes.txt");
             EXPECT_EQ(drive_b_media.in_zip, 0);
         },
         {}},
        {"separators, dots and the home directory",
         "[file]\npath_rom = roms/\npath_temp = $SD\\tmp\\\npath_sdump = ./roms/../tmp//\npath_snap = /\n"
         "path_driveA = ~/roms\npath_driveB = .hidden\n",
         [](const std::string &sd) {
             // The folders must exist before the load, or the paths would fall back to the start
             // directory. HOME is pointed at the scratch directory so that "~/roms" leads to this
             // same roms folder; the test puts the user's HOME back after the last case.
             make_dir(sd + "/roms");
             make_dir(sd + "/tmp");
             make_dir(sd + "/.hidden");
             setenv("HOME", sd.c_str(), 1);
         },
         [](const std::string &sd) {
             EXPECT_EQ(rom_path, sd + "/roms/");
             // Backslashes in the file are read as separators, so "$SD\tmp\" becomes the folder
             // with plain slashes.
             EXPECT_EQ(temp_path, sd + "/tmp/");
             // "./roms/../tmp//" is reduced before it is stored: the dot goes, "roms/.." cancels
             // out, and the doubled slash becomes one.
             EXPECT_EQ(sdump_path, sd + "/tmp/");
             // The root is its own closing slash, so no second one is added.
             EXPECT_STREQ(snapshot_media.path, "/");
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/roms/");
             EXPECT_EQ(std::string(drive_b_media.path), sd + "/.hidden/");
             EXPECT_EQ(system_rom_file(0), sd + "/roms/cpc464.rom");
         },
         {}},
        {"paths naming nothing take the start directory, with a line each, and keep their lines",
         "[file]\npath_temp = nothere\npath_driveA = nothere.zip\npath_rom =\npath_snap = $SD/a.zip/x\n",
         nullptr,
         [](const std::string &sd) {
             EXPECT_EQ(temp_path, sd + "/");
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/");
             EXPECT_EQ(drive_a_media.in_zip, 0);
             // An empty value also means the start directory, but silently: `noted` has no line
             // for path_rom. The save then fills the value in, whereas the three paths that name
             // nothing keep their text as the user wrote it.
             EXPECT_EQ(rom_path, sd + "/");
             EXPECT_EQ(std::string(snapshot_media.path), sd + "/");
         },
         {"path_snap: $SD/a.zip/x does not exist; using $SD/", "path_driveA: $SD/nothere.zip does not exist",
          "path_temp: $SD/nothere does not exist"},
         nullptr,
         "[file]\npath_temp = nothere\npath_driveA = nothere.zip\npath_rom = $SD/\npath_snap = $SD/a.zip/x\n" +
             added_keys("\n", {"path_rom", "path_snap", "path_driveA", "path_temp"})},
        {"a folder that does not exist keeps its line, and its disc its name, until the user chooses another",
         "[file]\npath_driveA = /nonexistent/discs/\ndrvA_file = game.dsk\npath_driveB = /nonexistent/b\n"
         "path_rom = /nonexistent/roms\n",
         nullptr,
         [](const std::string &sd) {
             // Drive B falls back like the others, but `change` then chooses a disc for it, so its
             // line is rewritten on saving. The lines of drive A and the ROMs, which nobody
             // touched, keep their missing folders.
             EXPECT_EQ(std::string(drive_b_media.path), sd + "/");
             EXPECT_STREQ(drive_a_media.file_name, "game.dsk");
             std::string configured, reason;
             // The ASSERT protects the two strings read next, which have a meaning only if the
             // path was reported as unusable. It leaves this check, not the test.
             ASSERT_TRUE(unusable_path("path_rom", &configured, &reason));
             EXPECT_EQ(configured, "/nonexistent/roms");
             EXPECT_EQ(reason, "/nonexistent/roms does not exist");
             // The file has no path_snap, so its fallback is the normal default and is not
             // reported. The null pointers show that a caller need not ask for the texts.
             EXPECT_FALSE(unusable_path("path_snap", nullptr, nullptr));
         },
         {"path_rom: /nonexistent/roms does not exist; using $SD/", "path_driveA: /nonexistent/discs does not exist",
          "path_driveB: /nonexistent/b does not exist"},
         [](const std::string &sd) { chose_disc(drive_b_media, sd + "/", "b.dsk"); },
         "[file]\npath_driveA = /nonexistent/discs/\ndrvA_file = game.dsk\npath_driveB = $SD/\n"
         "path_rom = /nonexistent/roms\n" +
             added_keys("\n", {"path_rom", "path_driveA", "path_driveB", "drvA_file"}, {{"drvB_file", "b.dsk"}})},
        {"speed keeps only its two pacing bits, with a line beyond 0-3", "[general]\nspeed = 7\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x23); },
         {"speed: \"7\" is read as 3: only its two lowest bits count"}},
        {"speed 4 is read as unpaced", "[general]\nspeed = 4\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x20); }, {"speed: \"4\" is read as 0"}},
        {"speed -5 is read as 3", "[general]\nspeed = -5\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x23); }, {"speed: \"-5\" is read as 3"}},
        {"speed 3 is taken silently", "[general]\nspeed = 3\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x23); }, {}},
        {"speed 0 is unpaced", "[general]\nspeed = 0\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x20); }, {}},
        {"driver names of the older files, any case",
         "[general]\njoy_type = SEGA_PCI2\n[video]\ngfx_driver = VESA2L\n[sound]\nsound_driver = SBPro\n", nullptr,
         [](const std::string &) {
             // The names are compared without regard to case, and each yields a four-character
             // driver id of the library, not a number from the file.
             EXPECT_EQ(joy_type_id, id("SGPF"));
             EXPECT_EQ(gfx_driver_id, id("VB2L"));
             EXPECT_EQ(sound_driver_id, id("SBP "));
         },
         {}},
        {"Linux driver names",
         "[general]\njoy_type = linux\n[video]\ngfx_driver = xwin_fs\n[sound]\nsound_driver = alsa\n", nullptr,
         [](const std::string &) {
             EXPECT_EQ(joy_type_id, JOY_TYPE_LINUX_ANALOGUE);
             EXPECT_EQ(gfx_driver_id, GFX_XWINDOWS_FULLSCREEN);
             EXPECT_EQ(sound_driver_id, DIGI_ALSA);
         },
         {}},
        {"the library's own screen choice by name", "[video]\ngfx_driver = fullscreen\n[sound]\nsound_driver = oss\n",
         nullptr,
         [](const std::string &) {
             EXPECT_EQ(gfx_driver_id, GFX_AUTODETECT_FULLSCREEN);
             EXPECT_EQ(sound_driver_id, DIGI_OSS);
         },
         {}},
        {"unknown driver names take the defaults",
         "[general]\njoy_type = wheel\n[video]\ngfx_driver = svga\n[sound]\nsound_driver = beeper\n", nullptr,
         [](const std::string &) {
             // A name that is not known gives the same values as no file at all, with one stderr
             // line for each of the three keys.
             EXPECT_EQ(joy_type_id, 0);
             EXPECT_EQ(gfx_driver_id, GFX_AUTODETECT_WINDOWED);
             EXPECT_EQ(sound_driver_id, DIGI_AUTODETECT);
         },
         {"joy_type", "gfx_driver", "sound_driver"}},
        {"numbers that are none, or beyond 32 bits, or no window size, take the default",
         "[general]\nCPC_model = abc\nspeed = 99999999999999999999\n[video]\nres_x = 0\nres_y = -1\n"
         "double_y = 0x\n[file]\nfs_x = -\n",
         nullptr,
         [](const std::string &) {
             // 99999999999999999999 does not fit 32 bits and is refused as a whole, not cut down
             // to its low bits. The 0 and -1 of the window size are proper numbers, but no size a
             // window can have.
             EXPECT_EQ(cpc_model, 2);
             EXPECT_EQ(speed_flags, 0x21);
             EXPECT_EQ(res_x, 640);
             EXPECT_EQ(res_y, 480);
             // "0x" without digits ends as 0 with no stderr line: double_y is not in `noted`,
             // unlike fs_x, whose lone "-" is reported.
             EXPECT_EQ(double_y, 0);
             EXPECT_EQ(fs_x, -1);
         },
         {"fs_x", "CPC_model", "speed", "res_x", "res_y"}},
        {"window sizes at their limits", "[video]\nres_x = 1\nres_y = 32767\n[sound]\n[video]\nres_x = 99999999999\n",
         nullptr, window_is(1, 32767), {}},
        {"window sizes beyond X's", "[video]\nres_x = 32768\nres_y = 99999999999\n", nullptr, window_is(640, 480),
         {"res_x", "res_y"}},
        {"the largest window whose picture the library can size", "[video]\nres_x = 23170\nres_y = 23170\n",
         nullptr, window_is(23170, 23170), {}},
        {"a window whose picture would pass 2 GB", "[video]\nres_x = 23170\nres_y = 23171\n", nullptr,
         window_is(640, 480), {"res_x: 23170 with res_y 23171 is a picture beyond 2 GB; using 640 x 480"}},
        {"the largest sizes X takes are one such", "[video]\nres_x = 32767\nres_y = 32767\n", nullptr,
         window_is(640, 480), {"res_x"}},
        {"comments, unknown keys and any bytes stay; keys are added into [file]",
         "# orvix \xE2\x82\xAC settings\n[file]\n# the disks\nfavourite = yes\nfs_width = 20\n\n[general]\n"
         "CPC_model = 1\nno equals sign here\nprice = \xE2\x82\xAC" "5\nlatin = caf\xE9\n# \xE6\x97\xA5\xE6\x9C\xAC\n\n"
         "[sound]\ndigi_card = ALSA\n",
         nullptr,
         [](const std::string &) {
             EXPECT_EQ(cpc_model, 1);
             // The session uses 100, but the file keeps "fs_width = 20": a save does not write
             // this key, so the corrected value stays out of the file.
             EXPECT_EQ(fs_width, 100);
             // The literal is split before the 5 because a hex escape takes every hex digit that
             // follows; "\xAC5" would be a single escape too large for a char.
             EXPECT_EQ(config_string("general", "price", ""), "\xE2\x82\xAC" "5");
         },
         {"fs_width"}, nullptr,
         "# orvix \xE2\x82\xAC settings\n[file]\n# the disks\nfavourite = yes\nfs_width = 20\n" + added_keys("\n") +
             "\n[general]\nCPC_model = 1\nno equals sign here\nprice = \xE2\x82\xAC" "5\nlatin = caf\xE9\n"
             "# \xE6\x97\xA5\xE6\x9C\xAC\n\n[sound]\ndigi_card = ALSA\n"},
        {"paths and names in UTF-8 from the file",
         "[file]\npath_driveA = $SD/disques \xC3\xA9/\ndrvA_file = jeu \xE6\x97\xA5\xE6\x9C\xAC.dsk\n"
         "path_rom = $SD/disques \xC3\xA9\n",
         [](const std::string &sd) { make_dir(sd + "/disques \xC3\xA9"); },
         [](const std::string &sd) {
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/disques \xC3\xA9/");
             EXPECT_STREQ(drive_a_media.file_name, "jeu \xE6\x97\xA5\xE6\x9C\xAC.dsk");
             // The file gives this folder without a slash at its end. The stored path has one, and
             // the save writes that form back, while path_driveA, already in that form, is
             // unchanged.
             EXPECT_EQ(rom_path, sd + "/disques \xC3\xA9/");
         },
         {}, nullptr,
         "[file]\npath_driveA = $SD/disques \xC3\xA9/\ndrvA_file = jeu \xE6\x97\xA5\xE6\x9C\xAC.dsk\n"
         "path_rom = $SD/disques \xC3\xA9/\n" + added_keys("\n", {"path_rom", "path_driveA", "drvA_file"})},
        {"a name chosen in the file selector is saved as its bytes", "[file]\r\ndrvA_file = old.dsk\r\n", nullptr,
         [](const std::string &) { EXPECT_STREQ(drive_a_media.file_name, "old.dsk"); }, {},
         [](const std::string &sd) { chose_disc(drive_a_media, sd + "/", "\xC3\xA9t\xC3\xA9 \xFF.dsk"); },
         "[file]\r\ndrvA_file = \xC3\xA9t\xC3\xA9 \xFF.dsk\r\n" + added_keys("\r\n", {"drvA_file"})},
        {"a NUL ends what is read of its line, and stays",
         "[general]\n# caf\xC3\xA9 \0 the rest\nCPC_model = 1\0 0\n[file]\n"s,
         nullptr, [](const std::string &) { EXPECT_EQ(cpc_model, 1); }, {}, nullptr,
         "[general]\n# caf\xC3\xA9 \0 the rest\nCPC_model = 1\0 0\n[file]\n"s + added_keys("\n")},
        {"headers with spaces open no section, and stay",
         "[ general ]\nCPC_model = 0\n[vid eo]\ndouble_x = 1\n[file]= x\nfs_entries = 20\n", nullptr,
         [](const std::string &) {
             // "[ general ]" and "[vid eo]" open nothing, so the keys under them are not seen and
             // the defaults stand. "[file]= x" does open [file], whatever follows the bracket, so
             // fs_entries is read.
             EXPECT_EQ(cpc_model, 2);
             EXPECT_EQ(double_x, 0);
             EXPECT_EQ(fs_entries, 20);
         },
         {}, nullptr,
         "[ general ]\nCPC_model = 0\n[vid eo]\ndouble_x = 1\n[file]= x\nfs_entries = 20\n" +
             added_keys("\n", {"fs_entries"})},
        {"CR line ends: the keys added stay in [file]", "[file]\rdrvA_file = a.dsk\r[general]\rCPC_model = 1\r",
         nullptr,
         [](const std::string &) {
             // A CR alone has to count as a line end, or the whole file would be one line. The
             // keys added by the save use it as well and go in before [general].
             EXPECT_STREQ(drive_a_media.file_name, "a.dsk");
             EXPECT_EQ(cpc_model, 1);
         },
         {}, nullptr,
         "[file]\rdrvA_file = a.dsk\r" + added_keys("\r", {"drvA_file"}) + "[general]\rCPC_model = 1\r"},
        {"the first of two keys is read, and an ejected drive is saved empty in it",
         "[file]\ndrvA_file = game.dsk\ndrvA_file = older.dsk\n", nullptr,
         [](const std::string &) { EXPECT_STREQ(drive_a_media.file_name, "game.dsk"); }, {},
         [](const std::string &) {
             // The name is emptied before the ejection is reported. In the file the line becomes
             // "drvA_file = " with its blank kept, as only the value of an existing line is
             // replaced; a key that is added empty has no blank. The second drvA_file line is not
             // touched.
             drive_a_media.file_name[0] = 0;
             config_media_ejected(drive_a_media);
         },
         "[file]\ndrvA_file = \ndrvA_file = older.dsk\n" + added_keys("\n", {"drvA_file"})},
        {"an empty first key is an empty drive", "[file]\ndrvA_file =\ndrvA_file = older.dsk\n", nullptr,
         [](const std::string &) { EXPECT_STREQ(drive_a_media.file_name, ""); }, {}, nullptr,
         "[file]\ndrvA_file =\ndrvA_file = older.dsk\n" + added_keys("\n", {"drvA_file"})},
        {"CR LF line ends and no final one", "[general]\r\nCPC_model = 1\r\n[file]\r\nFS_X = 5", nullptr,
         [](const std::string &) { EXPECT_EQ(fs_x, 5); }, {}, nullptr,
         "[general]\r\nCPC_model = 1\r\n[file]\r\nFS_X = 5\r\n" + added_keys("\r\n", {"fs_x"})},
        {"sections without blank lines between them, and no final line end",
         "[file]\npath_rom = .\n[general]\nCPC_model = 0\n[video]\ndouble_x = 1", nullptr,
         [](const std::string &) {
             // The "." of path_rom is the start directory, and the save writes it out in full. The
             // last line has no line end before the save and gets none, since the keys go into
             // [file] further up.
             EXPECT_EQ(cpc_model, 0);
             EXPECT_EQ(double_x, 1);
         },
         {}, [](const std::string &sd) { chose_disc(drive_a_media, sd + "/", "x.dsk"); },
         "[file]\npath_rom = $SD/\n" + added_keys("\n", {"path_rom"}, {{"drvA_file", "x.dsk"}}) +
             "[general]\nCPC_model = 0\n[video]\ndouble_x = 1"},
        {"a file of noise keeps its every byte", noise(), nullptr, [](const std::string &) {}, {}, nullptr,
         noise() + "[file]\n" + added_keys("\n")},
        {"expansion ROMs: a missing, short or irregular file is left out with a line naming it, as is a key of no "
         "slot; an absolute name is the file",
         "[file]\npath_rom = roms\n[expansion]\nrom_07 = seven.rom\nrom_03 = short.rom\nrom_04 = long.rom\n"
         "rom_09 = AMSDOS.ROM\nrom_05 = missing.rom\nrom_10 = adir\nrom_15 = $SD/roms/seven.rom\n"
         "rom_14 = /seven.rom\nrom_11 = almost.rom\nrom_12 = pipe.rom\nrom_13 = zero.rom\n"
         "rom_00 = seven.rom\nrom_01 = seven.rom\nROM_16 = seven.rom\nrom_7 = seven.rom\nrom_99 =\n"
         "romance = yes\n",
         [](const std::string &sd) {
             // This makes roms as well, so the files below have a folder to go to. The folder adir
             // stands where rom_10 expects a file.
             make_dir(sd + "/roms/adir");
             write_file(sd + "/roms/seven.rom", pattern(16384, 7));
             write_file(sd + "/roms/short.rom", pattern(100, 3));
             // A slot takes 16384 bytes. This file is one short and must be refused, while the
             // 20000 bytes of long.rom are accepted and cut to the first 16384.
             write_file(sd + "/roms/almost.rom", pattern(16383, 5));
             write_file(sd + "/roms/long.rom", pattern(20000, 4));
             // The configuration asks for AMSDOS.ROM. On a file system that tells capitals apart
             // it is found only by a search that ignores case.
             write_file(sd + "/roms/amsdos.rom", pattern(16384, 9));
             // Opening a FIFO that has no writer would normally block, so a loader that simply
             // opened the name would hang here. The link to /dev/zero is the opposite trap: it
             // delivers bytes without end and would pass a test of length alone.
             ASSERT_EQ(mkfifo((sd + "/roms/pipe.rom").c_str(), 0600), 0);
             ASSERT_EQ(symlink("/dev/zero", (sd + "/roms/zero.rom").c_str()), 0);
         },
         [](const std::string &) {
             // An empty slot becomes an empty Bytes, so a ROM that was not loaded fails the
             // comparison instead of reading through a null pointer.
             auto slot = [](int n) { return rom_slots[n] ? Bytes(rom_slots[n], rom_slots[n] + 16384) : Bytes(); };
             EXPECT_EQ(slot(7), pattern(16384, 7));
             const Bytes long_rom = pattern(20000, 4);
             EXPECT_EQ(slot(4), Bytes(long_rom.begin(), long_rom.begin() + 16384));
             EXPECT_EQ(slot(9), pattern(16384, 9));
             // rom_15 gives an absolute name, which is used as it stands; the others are looked up
             // in path_rom. For the same reason rom_14, "/seven.rom", is not found although the
             // ROM folder has a seven.rom.
             EXPECT_EQ(slot(15), pattern(16384, 7));
             // The list takes in slots that no key names (2, 6, 8), those refused for their
             // content, and those whose keys are no slots (0, 1, 16). "rom_99" without a value and
             // "romance" fill nothing either, and add no stderr line.
             for (int n : {0, 1, 2, 3, 5, 6, 8, 10, 11, 12, 13, 14, 16}) EXPECT_EQ(rom_slots[n], nullptr) << n;
         },
         {"rom_00: not used: the expansion ROMs are rom_02 to rom_15 (0 and 1 are not expansion slots; 15 is the "
          "last)",
          "rom_01: not used", "ROM_16: not used", "rom_7: not used", "rom_03: $SD/roms/short.rom holds 100 bytes",
          "rom_05: cannot open $SD/roms/missing.rom", "rom_10: cannot open $SD/roms/adir",
          "rom_11: $SD/roms/almost.rom holds 16383 bytes", "rom_12: cannot open $SD/roms/pipe.rom",
          "rom_13: cannot open $SD/roms/zero.rom", "rom_14: cannot open /seven.rom"}},
        {"a byte order mark before the first section hides nothing", "\xEF\xBB\xBF[expansion]\nrom_07 = seven.rom\n",
         [](const std::string &sd) { write_file(sd + "/seven.rom", pattern(16384, 7)); },
         [](const std::string &) { EXPECT_NE(rom_slots[7], nullptr); }, {}, nullptr,
         "\xEF\xBB\xBF[expansion]\nrom_07 = seven.rom\n[file]\n" + added_keys("\n")},
        {"a byte order mark before [file] is kept, and the keys go into that section",
         "\xEF\xBB\xBF[file]\r\ndrvA_file = a.dsk\r\n", nullptr,
         [](const std::string &) { EXPECT_STREQ(drive_a_media.file_name, "a.dsk"); }, {}, nullptr,
         "\xEF\xBB\xBF[file]\r\ndrvA_file = a.dsk\r\n" + added_keys("\r\n", {"drvA_file"})},
        {"lines added while the program ran stay", "[general]\nspeed = 1\n", nullptr, [](const std::string &) {}, {},
         rewritten_to("[general]\nspeed = 1\n; added\n[expansion]\nrom_07 = parados.rom\n"),
         "[general]\nspeed = 1\n; added\n[expansion]\nrom_07 = parados.rom\n[file]\n" + added_keys("\n")},
        {"a [file] key the user changed meanwhile keeps the user's value, one the session changed takes its own",
         "[file]\ndrvA_file = a.dsk\ndrvB_file = b.dsk\nfs_entries = 14\n", nullptr, [](const std::string &) {}, {},
         [](const std::string &sd) {
             // The user's file and the session now disagree. Drive A was a.dsk at the start and
             // the session did not change it, so the user's mine.dsk stays, as does 20 for
             // fs_entries. Drive B was changed on both sides, and the session's choice wins. The
             // session still holds a.dsk and 14, so reading the file back gives other values and
             // the row ends in false.
             write_config(sd, "[file]\ndrvA_file = mine.dsk\ndrvB_file = mine.dsk\nfs_entries = 20\nfs_x = 3\n");
             chose_disc(drive_b_media, sd + "/", "chosen.dsk");
         },
         "[file]\ndrvA_file = mine.dsk\ndrvB_file = chosen.dsk\nfs_entries = 20\nfs_x = 3\n" +
             added_keys("\n", {"drvA_file", "drvB_file", "fs_entries", "fs_x"}),
         false},
        {"a file removed meanwhile is made again", "[general]\nCPC_model = 1\n", nullptr, [](const std::string &) {},
         {}, [](const std::string &sd) { std::filesystem::remove(sd + "/orvix.cfg"); },
         "[file]\n" + added_keys("\n")},
        {"numbers in every base",
         "[file]\nfs_entries = 0x10\nfs_width = 0400\nfs_x = -5\nfs_y = 12\n[video]\nres_x = 0x280\nres_y = 010\n"
         "double_x = 1\ndouble_y = 3\n50hz_refresh = 1\n[sound]\nemulate_AY = 1\n[general]\njoy_config = 3\n",
         nullptr,
         [](const std::string &) {
             // A leading 0x means hexadecimal and a leading 0 octal: 0x10 is 16, 0400 is 4 x 64 =
             // 256, and 010 is 8, not 10.
             EXPECT_EQ(fs_entries, 16);
             EXPECT_EQ(fs_width, 256);
             EXPECT_EQ(fs_x, -5);
             EXPECT_EQ(fs_y, 12);
             // 0x280 is 640, which is also the default; that it was taken and not replaced shows
             // in the empty `noted`.
             EXPECT_EQ(res_x, 640);
             EXPECT_EQ(res_y, 8);
             EXPECT_EQ(double_x, 1);
             EXPECT_EQ(double_y, 3);
             EXPECT_EQ(refresh_50hz, 1);
             EXPECT_EQ(emulate_AY, 1);
             EXPECT_EQ(joy_config, 3);
         },
         {}},
        {"values out of range are replaced",
         "[file]\nfs_entries = 0\nfs_width = 20\n[general]\nCPC_model = 5\n[sound]\nplayback_rate = 9\nstereo = 2\n",
         nullptr,
         [](const std::string &) {
             // The replacements are of two kinds. fs_entries and fs_width move to their lower
             // limit (0 to 1, 20 to 100), while CPC_model 5 and playback_rate 9 go back to their
             // defaults, 2 and 0. A stereo of 2, or of -3 in the next case, becomes 1.
             EXPECT_EQ(fs_entries, 1);
             EXPECT_EQ(fs_width, 100);
             EXPECT_EQ(cpc_model, 2);
             EXPECT_EQ(playback_rate, 0);
             EXPECT_EQ(stereo, 1);
         },
         {"fs_entries", "fs_width", "CPC_model", "playback_rate", "stereo"}},
        {"negative values are replaced",
         "[file]\nfs_entries = -7\n[general]\nCPC_model = -1\n[sound]\nplayback_rate = -1\nstereo = -3\n", nullptr,
         [](const std::string &) {
             EXPECT_EQ(fs_entries, 1);
             EXPECT_EQ(cpc_model, 2);
             EXPECT_EQ(playback_rate, 0);
             EXPECT_EQ(stereo, 1);
         },
         {"fs_entries", "CPC_model", "playback_rate", "stereo"}},
        {"the limits themselves are kept",
         "[file]\nfs_entries = 1\nfs_width = 100\n[general]\nCPC_model = 0\n[sound]\nplayback_rate = 2\nstereo = 1\n",
         nullptr,
         [](const std::string &) {
             EXPECT_EQ(fs_entries, 1);
             EXPECT_EQ(fs_width, 100);
             EXPECT_EQ(cpc_model, 0);
             EXPECT_EQ(playback_rate, 2);
             EXPECT_EQ(stereo, 1);
         },
         {}},
        {"texts longer than their limit take the default",
         std::nullopt,   // written by the fixture step, which knows the deep directory's name
         [](const std::string &sd) {
             // Six folder names of 90 letters, each with its slash, add 546 characters to the
             // start directory. Each name alone is short enough for the file system, so the folder
             // really exists and only the length of the whole path rules it out.
             std::string deep = sd;
             for (int i = 0; i < 6; ++i) deep += "/" + std::string(90, char('a' + i));
             make_dir(deep);
             // The cut at sd.size() + 92 keeps one slash, the first 90 letters and the slash after
             // them. Drive A thus gets the first of the deep folders, which is short enough and is
             // accepted, beside three texts that are too long.
             write_config(sd, "[file]\ndrvA_file = " + std::string(300, 'n') + "\npath_rom = /" +
                                  std::string(5000, 'r') + "\npath_driveB = " + deep + "\npath_driveA = " +
                                  deep.substr(0, sd.size() + 92) + "\n");
         },
         [](const std::string &sd) {
             EXPECT_STREQ(drive_a_media.file_name, "");
             EXPECT_EQ(rom_path, sd + "/");
             EXPECT_EQ(std::string(drive_b_media.path), sd + "/");
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/" + std::string(90, 'a') + "/");
         },
         {"path_rom", "path_driveB", "drvA_file"}},
    };
    return cases;
}

class Config : public FrontendTest {};

std::string config_bytes(const std::string &start) {
    const Bytes b = read_file(start + "/orvix.cfg");
    return std::string(b.begin(), b.end());
}

// What a save writes, as the settings hold it.
std::vector<std::string> saved_state() {
    // The values stand in the order of saved_keys, all as strings so that one comparison covers
    // them. They are copies, and so outlast the reset before the file is loaded again.
    return {rom_path, snapshot_media.path, drive_a_media.path, drive_b_media.path, temp_path, sdump_path,
            drive_a_media.file_name, drive_b_media.file_name, std::to_string(fs_entries), std::to_string(fs_x),
            std::to_string(fs_y)};
}

// Each file is loaded; where the case gives the file after a save, the run's
// changes are saved, the file compared byte for byte, loaded again to the
// same values, and saved again without a change.
TEST_F(Config, EveryFileReadAndSaved) {
    // Copied into a string at once, because the pointer from getenv need not stay valid when a
    // case calls setenv.
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    for (const ConfigCase &c : config_cases()) {
        SCOPED_TRACE(c.name);
        // All the cases run within one test, so the fixture is taken down and set up again by
        // hand; otherwise the settings and ROMs of one case would be there in the next.
        FrontendTest::TearDown();
        FrontendTest::SetUp();
        ScratchDir dir;
        start_dir = dir.path;
        // The files come first because the text may name them. The case of the overlong texts has
        // no `text` and writes the configuration in this step, where the start directory's name is
        // known.
        if (c.files) c.files(dir.path);
        if (c.text) write_config(dir.path, *c.text);
        const std::vector<std::string> lines = stderr_lines(load_config);
        // The loop below takes c.noted[i] for each line, so a different count must stop the test
        // here; an extra line would read past the end of the list.
        ASSERT_EQ(lines.size(), c.noted.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The key, or the key and the start of what the line says.
            std::string noted = c.noted[i];
            for (size_t p; (p = noted.find("$SD")) != std::string::npos;) noted.replace(p, 3, dir.path);
            // A bare key gets its colon, and the search puts a blank in front of it. "speed" is
            // therefore looked for as " speed:" and is not matched by a longer key or by a word in
            // the message.
            if (noted.find(':') == std::string::npos) noted += ":";
            EXPECT_NE(lines[i].find(" " + noted), std::string::npos) << lines[i];
            EXPECT_EQ(lines[i].rfind("orvix: orvix.cfg [", 0), 0u) << lines[i];
        }
        c.check(dir.path);
        if (!c.after) continue;

        if (c.change) c.change(dir.path);
        // Taken after the changes and before the save, so these are the values the file should
        // give back.
        const std::vector<std::string> state = saved_state();
        EXPECT_EQ(stderr_lines([] { save_config(nullptr); }), std::vector<std::string>{});
        const std::string after = with_start_dir(*c.after, dir.path);
        // Both sides go through PrintToString so that a mismatch shows CR, NUL and the bytes
        // beyond ASCII as escapes, not as raw bytes in the test's output.
        EXPECT_EQ(::testing::PrintToString(config_bytes(dir.path)), ::testing::PrintToString(after));

        // Without this reset a value missing from the file could still be in the session from
        // before, and the comparison would pass without its having been saved.
        settings_power_on();
        // The lines are caught and dropped. A file that kept its unusable paths reports them
        // again, which the first load has already checked.
        stderr_lines(load_config);
        if (c.reads_back) {
            EXPECT_EQ(saved_state(), state);
        }
        // The session now holds what was just loaded, so nothing differs from the file and the
        // save has to leave each byte alone. Keys added twice, or a line end added each time,
        // would show here.
        save_config(nullptr);
        EXPECT_EQ(config_bytes(dir.path), after) << "a second save changes nothing";
    }
    setenv("HOME", saved_home.c_str(), 1);
}

// The file selector's place is the window's, where the user left it.
TEST_F(Config, TheFileSelectorsPlaceIsSavedFromItsWindow) {
    write_config(scratch_.path, "[file]\nfs_x = 1\nfs_y = 2\n");
    load_config();
    Window selector{};
    selector.x = 70;
    selector.y = 90;
    // The save takes the place from the window passed in, not from fs_x and fs_y, which still hold
    // 1 and 2. The load that follows brings 70 and 90 from the file into the settings.
    save_config(&selector);
    load_config();
    EXPECT_EQ(fs_x, 70);
    EXPECT_EQ(fs_y, 90);
}

// The stderr line names the key and the text as it was written.
TEST_F(Config, AValueNotTakenIsNamedAsWritten) {
    write_config(scratch_.path, "[general]\nCPC_model = 99999999999999999999\n[video]\nres_x = 0x0\n");
    // The text is quoted as it stands in the file, "0x0" and not 0. The expected vector has
    // parentheses around it because the macro would otherwise split it at its commas.
    EXPECT_EQ(stderr_lines(load_config),
              (std::vector<std::string>{
                  "orvix: orvix.cfg [general] CPC_model: \"99999999999999999999\" is no number of 32 bits; using 2",
                  "orvix: orvix.cfg [video] res_x: \"0x0\" cannot be used; using 640"}));
}

// What the configuration probe printed (stdout and stderr) on a start
// directory, loading it, and with `save` saving it too. It runs as the
// unprivileged user "nobody" when the tests run as root, who may read and
// write everywhere. Nothing, with the reason in `skip`, when no process of
// that user can be made; a probe that failed fails the test.
std::optional<std::string> run_probe(const std::string &scratch, const std::string &start, bool save,
                                     std::string &skip) {
    const std::string probe = scratch + "/probe";
    std::error_code ignored;
    // The probe is copied into the scratch directory because the unprivileged user may have no
    // access to the folder it was built in. Later calls in the same test find the copy and skip
    // it; a copy that failed is noticed by the chmod below.
    std::filesystem::copy_file(ORVIX_CONFIG_PROBE, probe, std::filesystem::copy_options::skip_existing, ignored);
    EXPECT_EQ(chmod(probe.c_str(), 0755), 0);
    // The other user needs to read and enter the scratch directory to reach the probe and the
    // start directory inside it.
    EXPECT_EQ(chmod(scratch.c_str(), 0755), 0);
    // The paths stand in single quotes for the shell, so neither may contain one. stderr is joined
    // to stdout so that the pipe carries both.
    std::string command = "'" + probe + "' '" + start + "'" + (save ? " save" : "") + " 2>&1";
    // Permission bits do not hold root back, so under root the cases of unreadable and read-only
    // files would test nothing. Any other user runs the probe as itself.
    if (geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) {
            skip = "no setpriv to run as nobody";
            return std::nullopt;
        }
        // The supplementary groups are dropped along with the user and group ids; a group left
        // over from root could still grant access.
        command = "env ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
    }
    std::FILE *pipe = popen(command.c_str(), "r");
    // ASSERT cannot be used in a function that returns a value, so the check is an EXPECT with a
    // return of its own after it.
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return "";
    std::string out;
    char buf[512];
    // The output is read to its end before pclose. Closing the pipe earlier could break off the
    // probe while it is still writing.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    // The shell returns 126 for a command it cannot execute and 127 for one it does not find.
    // Either means that the probe did not run, so the test is skipped and not failed.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
        skip = "cannot run as nobody: " + out;
        return std::nullopt;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
}

// Directories the user may not write to, and names starting with a dot, are
// still directories.
TEST_F(Config, ReadOnlyDirectoriesAreDirectories) {
    make_dir(at("ro"));
    make_dir(at(".dots"));
    write_config(scratch_.path, "[file]\npath_rom = ro\npath_temp = .dots\npath_snap = /usr\n");
    // Both folders lose their write permission, so a loader that asked for a writable folder, or
    // tried to create a file in it, would reject them.
    ASSERT_EQ(chmod(at("ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod(at(".dots").c_str(), 0555), 0);
    std::string skip;
    const std::optional<std::string> out = run_probe(scratch_.path, scratch_.path, false, skip);
    // The skip ends the test here, so the value is read only if the probe has run.
    if (!out) GTEST_SKIP() << skip;
    const std::string &text = *out;
    // The slash at the end is the proof: it is there only when the name was taken as a folder.
    EXPECT_NE(text.find("path_rom=" + at("ro") + "/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("path_temp=" + at(".dots") + "/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("path_snap=/usr/\n"), std::string::npos) << text;
}

// A file that cannot be read is never replaced; a read-only one is not
// saved even in a directory the user may write to, nor is any file in a
// directory that takes none. One line each.
TEST_F(Config, UnreadableAndReadOnlyFilesStayAsTheyAre) {
    const std::string text = "[general]\nCPC_model = 1\n";
    const struct {
        const char *dir;
        // 0200 lets the owner write but nobody read. 0444 lies in a folder open to all, so that a
        // save which made a new file and moved it into place would succeed there and be noticed.
        mode_t dir_mode, file_mode;   // file_mode 0: no file
        const char *line;
    } cases[] = {
        {"unreadable", 0755, 0200,
         "cannot be read, and is not replaced (Permission denied); the settings are the defaults"},
        {"read-only", 0777, 0444, "is not saved (Permission denied)"},
        {"a folder that takes no file", 0555, 0,
         "is not saved: no new file can be made beside it (Permission denied)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        const std::string start = at(c.dir), file = start + "/orvix.cfg";
        make_dir(start);
        if (c.file_mode) {
            write_config(start, text);
            ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
        }
        // The folder's mode is set last. With 0555 set earlier, a test run by an ordinary user
        // could no longer create files in it.
        ASSERT_EQ(chmod(start.c_str(), c.dir_mode), 0);
        std::string skip;
        const std::optional<std::string> run = run_probe(scratch_.path, start, true, skip);
        if (!run) GTEST_SKIP() << skip;
        const std::string &out = *run;
        const std::string line = "orvix: " + file + " " + c.line + "\n";
        EXPECT_NE(out.find(line), std::string::npos) << out;
        // The first and the last "orvix:" being at the same place means there is only one. The
        // file's path in the message does not disturb this, as "orvix" is followed there by
        // ".cfg".
        EXPECT_EQ(out.find("orvix:"), out.rfind("orvix:")) << "one line: " << out;
        // Counting the entries also catches a temporary file that a failed save left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(start), {}), c.file_mode ? 1 : 0)
            << "nothing beside it";
        if (!c.file_mode) continue;
        EXPECT_EQ(config_bytes(start), text);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // The mask removes the bits for the file type and leaves the permissions, which a file
        // made anew in its place would hardly share.
        EXPECT_EQ(st.st_mode & 07777, c.file_mode);
    }
}

// A FIFO, a directory and a link to a device in the file's place: nothing
// blocks, nothing is read, nothing is written.
TEST_F(Config, SpecialFilesAreNeitherReadNorWritten) {
    const std::string file = at("orvix.cfg");
    const struct {
        const char *what;
        std::function<int()> make;
        std::function<bool(const struct stat &)> still;
    } cases[] = {
        {"a FIFO", [&] { return mkfifo(file.c_str(), 0644); },
         [](const struct stat &st) { return S_ISFIFO(st.st_mode); }},
        {"a directory", [&] { return mkdir(file.c_str(), 0755); },
         [](const struct stat &st) { return S_ISDIR(st.st_mode); }},
        {"a link to a device", [&] { return symlink("/dev/null", file.c_str()); },
         [](const struct stat &st) { return S_ISCHR(st.st_mode); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the round before made; on the first round there is nothing, which is no
        // error. For a link it removes the link and not the device behind it.
        std::filesystem::remove(file);
        ASSERT_EQ(c.make(), 0);
        // The round before has set a drive name and loaded its defaults, so the settings are reset
        // to keep these from passing as the result of this load.
        settings_power_on();
        // That the call returns at all is part of the test: opening the FIFO in the ordinary way
        // would wait for a writer that never comes.
        EXPECT_EQ(stderr_lines(load_config),
                  std::vector<std::string>{"orvix: " + file +
                                           " is not a regular file: it is neither read nor written; the settings are "
                                           "the defaults"});
        EXPECT_EQ(cpc_model, 2);
        // Gives the session a value that differs from the defaults, so the save has something it
        // would write if it did not stop at the special file.
        std::strcpy(drive_a_media.file_name, "x.dsk");
        // Silent, because the load has already said that the file will not be written. In the next
        // test the load found nothing wrong, and there the save is the one to speak.
        EXPECT_EQ(stderr_lines([] { save_config(nullptr); }), std::vector<std::string>{});
        struct stat st;
        // stat follows the link, so the third case sees the character device behind it. Had a save
        // put a file in place of the link, it would be a regular file here.
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_TRUE(c.still(st));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path), {}), 1) << "nothing beside it";
}

// The file as Exit finds it decides: one that became special since the
// start is left alone, and a link whose file is not there yet gets it where
// it points, or, into a folder that does not exist, nothing. One line each
// time nothing is written.
TEST_F(Config, ExitGoesByTheFileAsItIsThen) {
    const std::string file = at("orvix.cfg");
    const auto a_file = [&] { write_config(scratch_.path, "[general]\nCPC_model = 1\n"); };
    // The file taken away while the program runs, and something else made in its place.
    const auto replaced_by = [&](std::function<int(const char *)> make) {
        // `make` is captured by value because it is a parameter that is gone once the lambda is
        // returned; `file` belongs to the test and outlives all the cases, so a reference will do.
        return [&file, make] {
            std::filesystem::remove(file);
            ASSERT_EQ(make(file.c_str()), 0);
        };
    };
    const std::string not_regular = "orvix: $F is not a regular file: it is neither read nor written";
    const struct {
        const char *what;
        std::function<void()> before_load, before_save;
        std::string line;   // "$F" for the file's path; empty: saved
        std::function<void()> check;
    } cases[] = {
        {"a folder in its place", a_file, replaced_by([](const char *f) { return mkdir(f, 0755); }), not_regular,
         [&] { EXPECT_TRUE(std::filesystem::is_directory(file)); }},
        {"a FIFO in its place", a_file, replaced_by([](const char *f) { return mkfifo(f, 0644); }), not_regular,
         [&] { EXPECT_TRUE(std::filesystem::is_fifo(file)); }},
        {"a link into a dotfiles folder, its file not there yet",
         [&] {
             make_dir(at("dotfiles"));
             // The target is relative and so is resolved from the folder of the link, the start
             // directory. The link points nowhere until the save creates the file in dotfiles.
             ASSERT_EQ(symlink("dotfiles/orvix.cfg", file.c_str()), 0);
         },
         [] {}, "",
         [&] {
             // A save that moved a new file onto the name would replace the link and leave the
             // dotfiles folder empty. The link must survive, and the text must be found behind it.
             EXPECT_TRUE(std::filesystem::is_symlink(file));
             EXPECT_EQ(config_bytes(scratch_.path + "/dotfiles"), "[file]\n" + with_start_dir(added_keys("\n"),
                                                                                         scratch_.path));
         }},
        {"a link into a folder that does not exist",
         [&] { ASSERT_EQ(symlink("gone/orvix.cfg", file.c_str()), 0); }, [] {},
         "orvix: $F is a link to " + at("gone/orvix.cfg") + ", whose folder does not exist: it is not saved",
         [&] { EXPECT_TRUE(std::filesystem::is_symlink(file)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all takes any of the kinds made here, a folder included, and removes a link
        // without following it. The dotfiles folder is cleared separately so that no file from an
        // earlier round is found through the link.
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(at("dotfiles"));
        settings_power_on();
        c.before_load();
        // No line comes at the start in any of the cases: a link whose file is missing counts as
        // no file, and the other two are still regular files at this point.
        EXPECT_EQ(stderr_lines(load_config), std::vector<std::string>{});
        c.before_save();
        std::string line = c.line;
        if (size_t p = line.find("$F"); p != std::string::npos) line.replace(p, 2, file);
        EXPECT_EQ(stderr_lines([] { save_config(nullptr); }),
                  line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
        // Runs after the save, so it sees what was left in the file's place: the folder, FIFO or
        // link has to be as it was.
        c.check();
    }
}

}  // namespace
