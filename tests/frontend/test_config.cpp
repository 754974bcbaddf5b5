// The configuration file: every key and default, paths and archives, driver
// names, expansion ROMs, the values that are replaced, and the write-back.
#include <allegro.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "frontend/config.h"
#include "frontend_test.h"
#include "hardware/gate_array.h"
#include "hardware/settings.h"
#include "media/listing.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int32_t id(const char (&s)[5]) { return AL_ID(s[0], s[1], s[2], s[3]); }

// The file's text with "$SD" standing for the start directory.
void write_config(const std::string &start, const std::string &text) {
    std::string out = text;
    for (size_t p; (p = out.find("$SD")) != std::string::npos;) out.replace(p, 3, start);
    ASSERT_TRUE(write_file(start + "/orvix.cfg", Bytes(out.begin(), out.end())));
}

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

void make_dir(const std::string &path) { std::filesystem::create_directories(path); }

struct ConfigCase {
    const char *name;
    const char *text;   // null: no file
    std::function<void(const std::string &sd)> files;
    std::function<void(const std::string &sd)> check;
    // The keys of the stderr lines, in order, each perhaps with the start of
    // its text ("$SD" for the start directory).
    std::vector<const char *> noted;
};

const std::vector<ConfigCase> &config_cases() {
    static const std::vector<ConfigCase> cases = {
        {"no file: every default", nullptr, nullptr,
         [](const std::string &sd) {
             EXPECT_EQ(cpc_model, 2);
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
             EXPECT_EQ(system_rom_file(cpc_model), sd + "/cpc6128.rom");
         },
         {}},
        {"archives and plain files",
         "[file]\npath_driveA = DISKS.ZIP\npath_snap = $SD/snaps.Zip/\npath_driveB = notes.txt\n"
         "drvA_file = GAME\n",
         [](const std::string &sd) {
             write_file(sd + "/DISKS.ZIP", {1});
             write_file(sd + "/snaps.Zip", {1});
             write_file(sd + "/notes.txt", {1});
         },
         [](const std::string &sd) {
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/DISKS.ZIP");
             EXPECT_EQ(drive_a_media.in_zip, 1);
             EXPECT_STREQ(drive_a_media.file_name, "GAME");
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
             make_dir(sd + "/roms");
             make_dir(sd + "/tmp");
             make_dir(sd + "/.hidden");
             setenv("HOME", sd.c_str(), 1);
         },
         [](const std::string &sd) {
             EXPECT_EQ(rom_path, sd + "/roms/");
             EXPECT_EQ(temp_path, sd + "/tmp/");
             EXPECT_EQ(sdump_path, sd + "/tmp/");
             EXPECT_STREQ(snapshot_media.path, "/");
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/roms/");
             EXPECT_EQ(std::string(drive_b_media.path), sd + "/.hidden/");
             EXPECT_EQ(system_rom_file(0), sd + "/roms/cpc464.rom");
         },
         {}},
        {"paths naming nothing take the start directory",
         "[file]\npath_temp = nothere\npath_driveA = nothere.zip\npath_rom =\npath_snap = $SD/a.zip/x\n",
         nullptr,
         [](const std::string &sd) {
             EXPECT_EQ(temp_path, sd + "/");
             EXPECT_EQ(std::string(drive_a_media.path), sd + "/");
             EXPECT_EQ(drive_a_media.in_zip, 0);
             EXPECT_EQ(rom_path, sd + "/");
             EXPECT_EQ(std::string(snapshot_media.path), sd + "/");
         },
         {}},
        {"speed keeps only its two pacing bits", "[general]\nspeed = 7\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x23); }, {}},
        {"speed 0 is unpaced", "[general]\nspeed = 0\n", nullptr,
         [](const std::string &) { EXPECT_EQ(speed_flags, 0x20); }, {}},
        {"driver names of the older files, any case",
         "[general]\njoy_type = SEGA_PCI2\n[video]\ngfx_driver = VESA2L\n[sound]\nsound_driver = SBPro\n", nullptr,
         [](const std::string &) {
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
             EXPECT_EQ(joy_type_id, 0);
             EXPECT_EQ(gfx_driver_id, GFX_AUTODETECT_WINDOWED);
             EXPECT_EQ(sound_driver_id, DIGI_AUTODETECT);
         },
         {"joy_type", "gfx_driver", "sound_driver"}},
        {"expansion ROMs: a missing, short or irregular file is left out with a line naming it",
         "[file]\npath_rom = roms\n[expansion]\nrom_07 = seven.rom\nrom_03 = short.rom\nrom_04 = long.rom\n"
         "rom_09 = AMSDOS.ROM\nrom_05 = missing.rom\nrom_10 = adir\nrom_15 = /seven.rom\n"
         "rom_11 = almost.rom\nrom_12 = pipe.rom\nrom_13 = zero.rom\n"
         "rom_00 = seven.rom\nrom_01 = seven.rom\nrom_16 = seven.rom\n",
         [](const std::string &sd) {
             make_dir(sd + "/roms/adir");
             write_file(sd + "/roms/seven.rom", pattern(16384, 7));
             write_file(sd + "/roms/short.rom", pattern(100, 3));
             write_file(sd + "/roms/almost.rom", pattern(16383, 5));
             write_file(sd + "/roms/long.rom", pattern(20000, 4));
             write_file(sd + "/roms/amsdos.rom", pattern(16384, 9));
             ASSERT_EQ(mkfifo((sd + "/roms/pipe.rom").c_str(), 0600), 0);
             ASSERT_EQ(symlink("/dev/zero", (sd + "/roms/zero.rom").c_str()), 0);
         },
         [](const std::string &) {
             auto slot = [](int n) { return rom_slots[n] ? Bytes(rom_slots[n], rom_slots[n] + 16384) : Bytes(); };
             EXPECT_EQ(slot(7), pattern(16384, 7));
             const Bytes long_rom = pattern(20000, 4);
             EXPECT_EQ(slot(4), Bytes(long_rom.begin(), long_rom.begin() + 16384));
             EXPECT_EQ(slot(9), pattern(16384, 9));
             EXPECT_EQ(slot(15), pattern(16384, 7));
             for (int n : {0, 1, 2, 3, 5, 6, 8, 10, 11, 12, 13, 16}) EXPECT_EQ(rom_slots[n], nullptr) << n;
         },
         {"rom_03: $SD/roms/short.rom holds 100 bytes", "rom_05: cannot open $SD/roms/missing.rom",
          "rom_10: cannot open $SD/roms/adir", "rom_11: $SD/roms/almost.rom holds 16383 bytes",
          "rom_12: cannot open $SD/roms/pipe.rom", "rom_13: cannot open $SD/roms/zero.rom"}},
        {"numbers in every base",
         "[file]\nfs_entries = 0x10\nfs_width = 0400\nfs_x = -5\nfs_y = 12\n[video]\nres_x = 0x280\nres_y = 010\n"
         "double_x = 1\ndouble_y = 3\n50hz_refresh = 1\n[sound]\nemulate_AY = 1\n[general]\njoy_config = 3\n",
         nullptr,
         [](const std::string &) {
             EXPECT_EQ(fs_entries, 16);
             EXPECT_EQ(fs_width, 256);
             EXPECT_EQ(fs_x, -5);
             EXPECT_EQ(fs_y, 12);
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
         nullptr,   // written by the fixture step, which knows the deep directory's name
         [](const std::string &sd) {
             std::string deep = sd;
             for (int i = 0; i < 6; ++i) deep += "/" + std::string(90, char('a' + i));
             make_dir(deep);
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

TEST_F(Config, EveryKeyDefaultAndReplacement) {
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    for (const ConfigCase &c : config_cases()) {
        SCOPED_TRACE(c.name);
        FrontendTest::TearDown();
        FrontendTest::SetUp();
        ScratchDir dir;
        start_dir = dir.path;
        if (c.files) c.files(dir.path);
        if (c.text) write_config(dir.path, c.text);
        const std::vector<std::string> lines = stderr_lines(load_config);
        ASSERT_EQ(lines.size(), c.noted.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The key, or the key and the start of what the line says.
            std::string noted = c.noted[i];
            for (size_t p; (p = noted.find("$SD")) != std::string::npos;) noted.replace(p, 3, dir.path);
            if (noted.find(':') == std::string::npos) noted += ":";
            EXPECT_NE(lines[i].find(" " + noted), std::string::npos) << lines[i];
            EXPECT_EQ(lines[i].rfind("orvix: orvix.cfg [", 0), 0u) << lines[i];
        }
        c.check(dir.path);
    }
    setenv("HOME", saved_home.c_str(), 1);
}

std::string config_text(const std::string &start) {
    const Bytes b = read_file(start + "/orvix.cfg");
    return std::string(b.begin(), b.end());
}

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t p = 0; (p = text.find(part, p)) != std::string::npos; p += part.size()) ++n;
    return n;
}

TEST_F(Config, SaveWritesTheFileKeysAndKeepsEverythingElse) {
    make_dir(at("roms"));
    write_config(scratch_.path,
                 "# orvix settings\n[file]\n# the disks\ndrvA_file = old.dsk\nfavourite = yes\nfs_width = 20\n\n"
                 "[general]\nCPC_model = 1\nno equals sign here\n\n[sound]\ndigi_card = ALSA\n\n[mine]\nkey = value\n");
    stderr_lines(load_config);
    rom_path = at("roms") + "/";
    std::strcpy(drive_a_media.file_name, "new.dsk");
    std::strcpy(drive_b_media.file_name, "b side.dsk");
    fs_entries = 20;
    Window selector{};
    selector.x = 70;
    selector.y = 90;
    save_config(&selector);
    flush_config_file();

    const std::string text = config_text(scratch_.path);
    for (const char *kept : {"# orvix settings", "# the disks", "favourite = yes", "fs_width = 20", "CPC_model = 1",
                             "no", "equals sign here", "digi_card = ALSA", "[mine]", "key = value"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;

    settings_power_on();
    stderr_lines(load_config);
    EXPECT_EQ(rom_path, at("roms") + "/");
    EXPECT_STREQ(drive_a_media.file_name, "new.dsk");
    EXPECT_STREQ(drive_b_media.file_name, "b side.dsk");
    EXPECT_EQ(std::string(drive_a_media.path), scratch_.path + "/");
    EXPECT_EQ(fs_entries, 20);
    EXPECT_EQ(fs_width, 100);   // replaced when read, never written
    EXPECT_EQ(fs_x, 70);
    EXPECT_EQ(fs_y, 90);
    EXPECT_EQ(cpc_model, 1);
}

TEST_F(Config, AnEjectedDriveIsSavedEmpty) {
    write_config(scratch_.path, "[file]\ndrvA_file = game.dsk\ndrvB_file = other.dsk\n");
    load_config();
    drive_a_media.file_name[0] = 0;   // Eject Disk
    fs_x = 3;
    fs_y = 4;
    save_config(nullptr);
    flush_config_file();
    load_config();
    EXPECT_STREQ(drive_a_media.file_name, "");
    EXPECT_STREQ(drive_b_media.file_name, "other.dsk");
    EXPECT_EQ(fs_x, 3);
    EXPECT_EQ(fs_y, 4);
}

// A hand-written file often has no blank line between its sections; the keys
// the save adds must still land in [file], once.
TEST_F(Config, KeysAddedToASectionStayInIt) {
    write_config(scratch_.path, "[file]\npath_rom = .\n[general]\nCPC_model = 0\n[video]\ndouble_x = 1");
    for (int exit = 0; exit < 2; ++exit) {
        load_config();
        std::strcpy(drive_a_media.file_name, "x.dsk");
        save_config(nullptr);
        flush_config_file();
    }
    settings_power_on();
    drive_a_media.file_name[0] = 0;
    load_config();
    EXPECT_STREQ(drive_a_media.file_name, "x.dsk");
    EXPECT_EQ(cpc_model, 0);
    EXPECT_EQ(double_x, 1);
    const std::string text = config_text(scratch_.path);
    EXPECT_EQ(count_of(text, "drvA_file"), 1u) << text;
    EXPECT_LT(text.find("drvA_file"), text.find("[general]")) << text;
}

// Directories the user may not write to, and names starting with a dot, are
// still directories. Root may write everywhere, so the reading runs in a
// process of the unprivileged user "nobody".
TEST_F(Config, ReadOnlyDirectoriesAreDirectories) {
    make_dir(at("ro"));
    make_dir(at(".dots"));
    write_config(scratch_.path, "[file]\npath_rom = ro\npath_temp = .dots\npath_snap = /usr\n");
    const std::string probe = at("probe");
    std::filesystem::copy_file(ORVIX_CONFIG_PROBE, probe);
    ASSERT_EQ(chmod(at("ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod(at(".dots").c_str(), 0555), 0);
    ASSERT_EQ(chmod(scratch_.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);

    std::string command = "'" + probe + "' '" + scratch_.path + "' 2>&1";
    if (geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to run as nobody";
        command = "env ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
    }
    std::FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    const int status = pclose(out);
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
        GTEST_SKIP() << "cannot run as nobody: " << text;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("path_rom=" + at("ro") + "/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("path_temp=" + at(".dots") + "/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("path_snap=/usr/\n"), std::string::npos) << text;
}

}  // namespace
