// The file selector over a scratch tree of directories, archives, disk
// images and snapshots, driven through its modal loop with keys; the loading
// after OK through the menu commands; the configured disks at start-up.
// Every test ends with the tree as it was: nothing written outside the
// temporary folder, no real file changed, no temporary file left.
#include <allegro.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/z80.h"
#include "frontend/config.h"
#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/menus.h"
#include "frontend/startup.h"
#include "hardware/gate_array.h"
#include "hardware/keyboard.h"
#include "hardware/settings.h"
#include "media/disk_image.h"
#include "media/listing.h"
#include "tests/media/dsk_builder.h"
#include "tests/media/scratch_dir.h"
#include "tests/media/sna_builder.h"
#include "tests/media/zip_builder.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// A disk image whose first sector starts with `id`.
Bytes disk(uint8_t id, unsigned sides = 1) {
    DskBuilder b = DskBuilder::uniform(false, 1, sides, 1, 2);
    for (DskTrackSpec &t : b.track_list) t.sectors[0].data = {id};
    return b.build();
}

// The first byte of the disc in the drive, or -1 for an empty drive.
int first_byte(const DiskDrive &d) {
    if (d.tracks == 0 || !d.track_table[0].track) return -1;
    return d.track_data[disk_sector_data(d.track_table[0].track->sector[0])];
}

Bytes zip_of(std::vector<std::pair<std::string, Bytes>> members) {
    ZipBuilder z;
    for (auto &[name, data] : members) z.add(name, data);
    return z.build();
}

constexpr uint16_t SNAPSHOT_PC = 0x4123;

Bytes snapshot(uint8_t model = 2) {
    SnaBuilder b = SnaBuilder::running();
    b.header.model = model;
    return b.build();
}

const char *const kDiskCorrupt = "The selected file is either corrupt or not a valid CPC DSK image!";
const char *const kSnapshotCorrupt = "The selected file is either corrupt or not a valid CPC snapshot!";
const char *const kNotFound = "The selected file could not be found!";
const char *const kPathTooLong = "The selected path is too long!";

class FileSelector : public AppWindows {
protected:
    void SetUp() override {
        AppWindows::SetUp();
        ASSERT_FALSE(root.path.empty());
        const std::string games = "GAMES/";
        for (int i = 0; i < 20; ++i) dir(games + "A" + (i < 10 ? "0" : "") + std::to_string(i));
        dir(games + "ADVENTURE");
        dir(games + "ADVENTURE2");   // sorts before ADVENTURE\ ('2' before '\')
        file(games + "GAME.DSK", disk(0x11));
        file(games + "SIDES2.DSK", disk(0x13, 2));
        file(games + "BAD.DSK", Bytes(300, 'x'));
        for (int i = 0; i < 5; ++i) file(games + "X" + std::to_string(i) + ".DSK", disk(0x70));
        file(games + "ONE.ZIP", zip_of({{"GAME.DSK", disk(0x21)}, {"readme.txt", Bytes(10, 'r')}}));
        file(games + "TWO.ZIP", zip_of({{"GAME.DSK", disk(0x31)}, {"Side2.dsk", disk(0x32)}, {"-x.dsk", disk(0x33)}}));
        file(games + "NONE.ZIP", zip_of({{"readme.txt", Bytes(10, 'r')}}));
        file(games + "EVIL.ZIP", zip_of({{"../../evil.dsk", disk(0x41)}}));
        file(games + "PREFIX.ZIP", zip_of({{"GAME2.DSK", disk(0x62)}, {"GAME.DSK", disk(0x61)}}));
        file(games + "BROKEN.ZIP", Bytes(300, 'z'));
        ZipBuilder corrupt;
        corrupt.add("GAME.DSK", disk(0x51)).crc = 0x12345678;
        file(games + "CORRUPT.ZIP", corrupt.build());
        file("SNAPS/GAME.SNA", snapshot());
        file("SNAPS/M464.SNA", snapshot(0));
        file("SNAPS/SNAPS.ZIP", zip_of({{"BAD.SNA", Bytes(400, 's')}}));
        file("SNAPS/DASH.ZIP", zip_of({{"-x.sna", snapshot()}}));   // sorts before "..\"
        // A real file under the name a member is extracted as, in the
        // temporary folder, which must survive every extraction.
        file("work/tmp/GAME.DSK", disk(0x5E));
        dir("work/systmp");
        dir("roms");
        dir("EMPTY");

        temp_path = at("work/tmp/");
        rom_path = at("roms/");
        show_zip_files = -1;
        keep_env("HOME", root.path);
        keep_env("TMPDIR", at("work/systmp"));
        before = files();
    }

    void TearDown() override {
        EXPECT_EQ(files(), before) << "the tree as it was";
        for (auto &[name, value] : saved_env)
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        AppWindows::TearDown();
    }

    std::string at(const std::string &rel) const { return rel.empty() ? root.path + "/" : root.at(rel); }
    void dir(const std::string &rel) { fs::create_directories(at(rel)); }
    void file(const std::string &rel, const Bytes &data) {
        fs::create_directories(fs::path(at(rel)).parent_path());
        ASSERT_TRUE(write_file(at(rel), data));
    }
    void keep_env(const std::string &name, const std::string &value) {
        const char *old = std::getenv(name.c_str());
        saved_env.emplace_back(name, old ? old : "");
        setenv(name.c_str(), value.c_str(), 1);
    }

    // Every regular file under the root with its contents.
    std::map<std::string, Bytes> files() const {
        std::map<std::string, Bytes> out;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(root.path))
            if (e.is_regular_file()) out[fs::relative(e.path(), root.path).string()] = read_file(e.path().string());
        return out;
    }

    // A record standing in `rel` (a directory ending in '/', or an archive),
    // "/" for the file system's root.
    void place(MediaRecord &rec, const std::string &rel, int in_zip = 0, int selection = 0, int scroll = 0,
               const char *name = "") {
        const std::string path = rel == "/" ? rel : at(rel);
        ASSERT_LT(path.size(), sizeof rec.path);
        std::strcpy(rec.path, path.c_str());
        rec.in_zip = in_zip;
        rec.selection = selection;
        rec.scroll = scroll;
        std::strcpy(rec.file_name, name);
    }

    static void enter() { key(KEY_ENTER, 13); }
    // The mouse over the edit box: it takes the keys.
    static void into_edit_box() {
        act([] {
            WinEvent e{};
            e.word[0] = WIN_EV_ENTER;
            win_send(fs_name_edit->window, &e);
        });
    }

    ScratchDir root;
    std::map<std::string, Bytes> before;
    std::vector<std::pair<std::string, std::string>> saved_env;
};

TEST_F(FileSelector, StandsWhereItsSettingsPutIt) {
    const struct {
        int32_t x, y, width, entries;
        Placement expected;
    } cases[] = {
        {-1, -1, 300, 14, {170, 147, 300, 186}},
        {-1, 200, 400, 14, {120, 147, 400, 186}},   // either negative: both centred
        {50, 60, 300, 3, {50, 60, 300, 87}},
        {10, 10, 300, 1 << 30, {10, 10, 300, 9 * 2048 + 60}},   // no more rows than a list has names
    };
    for (const auto &c : cases) {
        fs_x = c.x, fs_y = c.y, fs_width = c.width, fs_entries = c.entries;
        const Placement p = file_selector_placement(640, 480, 8);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
    fs_x = fs_y = -1, fs_width = 300, fs_entries = 14;

    // As start-up made it with the defaults, in its client area.
    expect_geometry({
        {fs_window->window, 170, 147, 300, 186},
        {fs_path_label->window, 10, 18, 276, 8},
        {fs_name_edit->window, 8, 32, 280, 12},
        {fs_file_list->window, 8, 48, 202, 130},
        {fs_file_list->scroll_bar->window, 212, 48, 12, 130},
        {fs_drive_list->window, 232, 48, 42, 58},
        {fs_ok_button->window, 232, 142, 56, 16},
        {fs_cancel_button->window, 232, 162, 56, 16},
    });
    EXPECT_EQ(fs_name_edit->max_length, 259);
}

TEST_F(FileSelector, WalksDirectoriesArchivesAndDrivesAndKeepsItsPlaceInTheRecord) {
    const std::string deep = std::string(200, 'P') + "/" + std::string(200, 'Q') + "/";
    dir(deep + std::string(200, 'R'));
    const struct {
        const char *what;
        std::string start;
        int in_zip, selection, scroll;
        std::function<void()> script;   // then ESC
        int result;
        std::string path;
        int in_zip_after;
        std::string selected;   // the entry at the selection afterwards
        int scroll_after;       // -1: any
        int total;              // -1: any
        const char *edit;       // the edit box's text afterwards; the record starts with "KEEP"
        std::vector<std::string> alerts;
    } cases[] = {
        {"up: the directory left is selected (not ADVENTURE2) and scrolled into view", "GAMES/ADVENTURE/", 0, 0,
         0, enter, 0, "GAMES/", 0, "ADVENTURE\\", 22, 38, "KEEP", {}},
        {"up from a directory on the first page leaves the view at the top", "GAMES/A03/", 0, 0, 0, enter, 0,
         "GAMES/", 0, "A03\\", 0, 38, "KEEP", {}},
        {"up out of an archive selects the archive", "GAMES/TWO.ZIP", 1, 1, 0, enter, 0, "GAMES/", 0, "TWO.ZIP", 24,
         38, "KEEP", {}},
        {"into a directory: ..\\ selected", "GAMES/", 0, 0, 0, [] { type("A05"), enter(); }, 0, "GAMES/A05/", 0,
         "..\\", 0, 1, "", {}},
        {"into an archive of three members: ..\\ (sorted second) selected", "GAMES/", 0, 0, 0,
         [] { type("TWO"), enter(); }, 0, "GAMES/TWO.ZIP", 1, "..\\", 0, 4, "", {}},
        {"an archive's only member is accepted at once", "GAMES/", 0, 0, 0, [] { type("ONE"), enter(); }, 1,
         "GAMES/ONE.ZIP", 1, "GAME.DSK", 0, 2, "GAME.DSK", {}},
        {"an archive without a member shows ..\\ alone", "GAMES/", 0, 0, 0, [] { type("NONE"), enter(); }, 0,
         "GAMES/NONE.ZIP", 1, "..\\", 0, 1, "", {}},
        {"an archive that cannot be listed leaves the directory as it was", "GAMES/", 0, 0, 0,
         [] { type("BROKEN"), enter(); }, 0, "GAMES/", 0, "BROKEN.ZIP", -1, 38, "", {}},
        {"a file is accepted", "GAMES/", 0, 0, 0, [] { type("GAME.D"), enter(); }, 1, "GAMES/", 0, "GAME.DSK", -1,
         38, "GAME.DSK", {}},
        {"selecting a file fills the name, a directory empties it", "GAMES/", 0, 0, 0, [] { type("GAME.D"); }, 0,
         "GAMES/", 0, "GAME.DSK", -1, 38, "GAME.DSK", {}},
        {"the home drive, from inside an archive", "GAMES/TWO.ZIP", 1, 2, 0,
         [] { act([] { fs_drive_list->selection = 1, drive_list_activate(); }); }, 0, "", 0, "..\\", 0, 7, "KEEP",
         {}},
        {"the root drive", "GAMES/", 0, 5, 3, [] { act([] { fs_drive_list->selection = 0, drive_list_activate(); }); },
         0, "/", 0, "", 0, -1, "KEEP", {}},
        {"OK with no name is no acceptance", "GAMES/", 0, 0, 0,
         [] { act([] { scratch_path[0] = 0; }), act(file_selector_ok); }, 0, "GAMES/", 0, "..\\", 0, 38, "", {}},
        {"the edit box refuses a full stop and a space", "GAMES/", 0, 0, 0,
         [] { into_edit_box(), key(KEY_END), type("AB. C"), act(file_selector_ok); }, 1, "GAMES/", 0, "..\\", 0,
         38, "KEEPABC", {}},
        {"ESC in the edit box cancels", "GAMES/", 0, 0, 0,
         [] { into_edit_box(), key(KEY_ESC, 27); }, 0, "GAMES/", 0, "..\\", 0, 38, "KEEP",
         {}},
        {"a saved place beyond the list is brought into it", "GAMES/", 0, 500, 400, [] {}, 0, "GAMES/", 0, "X4.DSK",
         24, 38, "KEEP", {}},
        {"ENTER on an empty list does nothing", "EMPTY/MISSING/", 0, 3, 2, enter, 0, "EMPTY/MISSING/", 0, "", 0, 0,
         "KEEP", {}},
        {"a selection beyond the list activates nothing (name_list holds older names there)", "SNAPS/", 0, 0, 0,
         [] { act([] { fs_file_list->selection = 20, file_list_activate(); }); }, 0, "SNAPS/", 0, "", 0, 3, "KEEP",
         {}},
        {"a path too long for the record is refused with a message", deep, 0, 0, 0, [] { type("R"), enter(); }, 0,
         deep, 0, std::string(200, 'R') + "\\", 0, 2, "", {kPathTooLong}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MediaRecord &rec = drive_a_media;
        place(rec, c.start, c.in_zip, c.selection, c.scroll, "KEEP");
        c.script();
        const int result = run_file_selector(desktop->window, "DRIVE A - Insert Disk", &rec);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(rec.path, c.path == "/" ? c.path : at(c.path));
        EXPECT_EQ(rec.in_zip, c.in_zip_after);
        const int total = fs_file_list->scroll_bar->total;
        if (c.total >= 0) {
            EXPECT_EQ(total, c.total);
        }
        EXPECT_EQ(rec.selection, fs_file_list->selection);
        if (!c.selected.empty()) {
            ASSERT_LT(rec.selection, total);
            EXPECT_EQ(name_list[rec.selection], c.selected);
        }
        if (c.scroll_after >= 0) {
            EXPECT_EQ(rec.scroll, c.scroll_after);
        }
        EXPECT_STREQ(scratch_path, c.edit);
        EXPECT_STREQ(rec.file_name, c.result ? c.edit : "KEEP") << "the name changes only when accepted";
        EXPECT_EQ(alerts(), c.alerts);
        alerts().clear();
        EXPECT_TRUE(keys().empty()) << "every key reached the dialog";
        keys().clear();
        EXPECT_EQ(win_get_parent(fs_window->window), nullptr) << "closed";
        EXPECT_EQ(win_focus, desktop->window);
        EXPECT_EQ(modal_depth, 0);
    }
}

TEST_F(FileSelector, ClosingReleasesEveryCpcKey) {
    place(drive_a_media, "GAMES/");
    act([] { keyboard_press(4, 5); });
    run_file_selector(desktop->window, "DRIVE A - Insert Disk", &drive_a_media);
    EXPECT_EQ(keyboard_read_row(4), 0xFF);
}

TEST_F(FileSelector, CommandsLoadWhatWasChosenAndSayWhatWentWrong) {
    const Bytes rom464(sizeof system_rom, 0x64);
    const std::string utf8_name = "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.dsk";
    const struct {
        const char *what;
        void (*command)();
        std::string start;
        std::function<void()> before;
        std::function<void()> script;
        std::vector<std::string> alerts;
        std::function<void()> check;
    } cases[] = {
        {"a disk image", menu_insert_disk_a, "GAMES/", [] {}, [] { type("GAME.D"), enter(); }, {},
         [] {
             EXPECT_EQ(first_byte(drive_a), 0x11);
             EXPECT_STREQ(drive_a_media.file_name, "GAME.DSK");
             EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE | MENU_DISABLED);
         }},
        {"a double-sided image enables Access Side 2, unticked", menu_insert_disk_a, "GAMES/",
         [] { drive_a.access_side2 = 1; }, [] { type("SIDES"), enter(); }, {},
         [] {
             EXPECT_EQ(first_byte(drive_a), 0x13);
             EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE);
             EXPECT_EQ(drive_a.access_side2, 0u);
         }},
        {"a corrupt image: its message, the drive empty, Access Side 2 disabled", menu_insert_disk_a, "GAMES/",
         [] { load_disk_image((std::string(drive_a_media.path) + "SIDES2.DSK").c_str(), &drive_a); },
         [] { type("BAD"), enter(); }, {kDiskCorrupt},
         [] {
             EXPECT_EQ(drive_a.tracks, 0u);
             EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE | MENU_DISABLED);
         }},
        {"drive B, from an archive's only member", menu_insert_disk_b, "GAMES/", [] {},
         [] { type("ONE"), enter(); }, {},
         [] {
             EXPECT_EQ(first_byte(drive_b), 0x21);
             EXPECT_EQ(first_byte(drive_a), -1);
             EXPECT_STREQ(drive_b_media.file_name, "GAME.DSK");
             EXPECT_EQ(drive_b_media.in_zip, 1);
         }},
        {"a member chosen among three", menu_insert_disk_a, "GAMES/", [] {},
         [] { type("TWO"), enter(), type("S"), enter(); }, {},
         [] {
             EXPECT_EQ(first_byte(drive_a), 0x32);
             EXPECT_STREQ(drive_a_media.file_name, "Side2.dsk");
         }},
        {"a member named ../../evil.dsk loads, and is written nowhere but a temporary file", menu_insert_disk_a,
         "GAMES/", [] {}, [] { type("EVIL"), enter(); }, {},
         [] {
             EXPECT_EQ(first_byte(drive_a), 0x41);
             EXPECT_STREQ(drive_a_media.file_name, "../../evil.dsk");
         }},
        {"a member that does not extract: the disk message, the disc in the drive stays", menu_insert_disk_a,
         "GAMES/", [] { load_disk_image((std::string(drive_a_media.path) + "GAME.DSK").c_str(), &drive_a); },
         [] { type("CORRUPT"), enter(); }, {kDiskCorrupt}, [] { EXPECT_EQ(first_byte(drive_a), 0x11); }},
        {"a typed name that is not there", menu_insert_disk_a, "GAMES/", [] {},
         [] { into_edit_box(), type("NOSUCH"), act(file_selector_ok); }, {kNotFound},
         [] { EXPECT_EQ(drive_a.tracks, 0u); }},
        {"no folder takes a temporary file: its message, nothing loaded", menu_insert_disk_a, "GAMES/",
         [] {
             temp_path = "/nonexistent/";
             setenv("TMPDIR", "/nonexistent", 1);
         },
         [] { type("ONE"), enter(); },
         {"The selected file cannot be unpacked: no temporary file can be made!"},
         [] { EXPECT_EQ(drive_a.tracks, 0u); }},
        {"a snapshot", menu_load_snapshot, "SNAPS/", [] {}, [] { type("GAME"), enter(); }, {},
         [] {
             EXPECT_EQ(z80_regs.pc, SNAPSHOT_PC);
             EXPECT_EQ(cpc_model, 2);
         }},
        {"an archive's only member that sorts before ..\\", menu_load_snapshot, "SNAPS/", [] {},
         [] { type("D"), enter(); }, {},
         [] {
             EXPECT_EQ(z80_regs.pc, SNAPSHOT_PC);
             EXPECT_STREQ(snapshot_media.file_name, "-x.sna");
         }},
        {"a snapshot in an archive that is none: the snapshot message", menu_load_snapshot, "SNAPS/",
         [] { z80_regs.pc = 0x1111; }, [] { type("SNAPS"), enter(); }, {kSnapshotCorrupt},
         [] { EXPECT_EQ(z80_regs.pc, 0x1111); }},
        {"a snapshot of a CPC 464 without its ROM: the message names it, the machine stays", menu_load_snapshot,
         "SNAPS/",
         [] {
             z80_regs.pc = 0x1111;
             cpc_ram[0x1234] = 0x77;
         },
         [] { type("M"), enter(); },
         {"The selected snapshot uses a CPC model for which the ROM file is missing!|cpc464.rom"},
         [] {
             EXPECT_EQ(z80_regs.pc, 0x1111);
             EXPECT_EQ(cpc_ram[0x1234], 0x77);
             EXPECT_EQ(cpc_model, 2);
         }},
        {"a disk named in UTF-8 loads, and is saved as it was chosen", menu_insert_disk_a, "EMPTY/",
         [&] { ASSERT_TRUE(write_file(at("EMPTY/" + utf8_name), disk(0x1E))); },
         [] { key(KEY_DOWN), enter(); }, {},
         [&] {
             EXPECT_EQ(first_byte(drive_a), 0x1E);
             EXPECT_EQ(std::string(drive_a_media.file_name), utf8_name);
             const std::string start = start_dir;
             start_dir = at("work");
             save_config(nullptr);
             start_dir = start;
             const Bytes saved = read_file(at("work/orvix.cfg"));
             EXPECT_NE(std::string(saved.begin(), saved.end()).find("\ndrvA_file = " + utf8_name + "\n"),
                       std::string::npos);
             fs::remove(at("work/orvix.cfg"));
             fs::remove(at("EMPTY/" + utf8_name));
         }},
        {"a snapshot of a CPC 464 whose ROM is there in capitals", menu_load_snapshot, "SNAPS/",
         [&] { ASSERT_TRUE(write_file(at("roms/CPC464.ROM"), rom464)); }, [] { type("M"), enter(); }, {},
         [&] {
             EXPECT_EQ(z80_regs.pc, SNAPSHOT_PC);
             EXPECT_EQ(cpc_model, 0);
             EXPECT_EQ(system_rom[100], 0x64);
             fs::remove(at("roms/CPC464.ROM"));
         }},
    };
    const Bytes rom_before(system_rom, system_rom + sizeof system_rom);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        rom_path = at("roms/");
        MediaRecord &rec = c.command == menu_load_snapshot ? snapshot_media
                           : c.command == menu_insert_disk_b ? drive_b_media
                                                             : drive_a_media;
        place(rec, c.start);
        c.before();
        c.script();
        c.command();
        EXPECT_EQ(alerts(), c.alerts);
        alerts().clear();
        c.check();
        EXPECT_EQ(modal_depth, 0);
        temp_path = at("work/tmp/");
        setenv("TMPDIR", at("work/systmp").c_str(), 1);
        EXPECT_EQ(files(), before) << "no temporary file left, nothing else written";
        std::copy(rom_before.begin(), rom_before.end(), system_rom);
    }
}

TEST_F(FileSelector, AccessSide2FollowsItsTickAndEjectDiskEmptiesTheDrive) {
    const struct {
        void (*insert)(), (*side2)(), (*eject)();
        MediaRecord &rec;
        DiskDrive &drive;
        MenuItem &(*item)();
    } drives[] = {
        {menu_insert_disk_a, menu_side2_a, menu_eject_disk_a, drive_a_media, drive_a, side2_item_a},
        {menu_insert_disk_b, menu_side2_b, menu_eject_disk_b, drive_b_media, drive_b, side2_item_b},
    };
    for (const auto &d : drives) {
        place(d.rec, "GAMES/");
        type("SIDES"), enter();
        d.insert();
        ASSERT_EQ(first_byte(d.drive), 0x13);
        MenuItem &item = d.item();
        ASSERT_EQ(item.flags, MENU_TOGGLE);
        for (uint32_t ticked : {1u, 0u, 1u}) {
            item.flags ^= MENU_CHECKED;   // as the menu does before it calls the handler
            d.side2();
            EXPECT_EQ(d.drive.access_side2, ticked);
        }
        d.eject();
        EXPECT_EQ(first_byte(d.drive), -1);
        EXPECT_STREQ(d.rec.file_name, "") << "the configuration keeps no name";
        EXPECT_EQ(item.flags, MENU_TOGGLE | MENU_DISABLED);
        EXPECT_EQ(d.drive.access_side2, 1u) << "left as it was";
        d.drive.access_side2 = 0;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(FileSelector, StartUpPutsTheConfiguredDisksIntoTheirDrives) {
    const struct {
        const char *what;
        std::string a_path;
        int a_zip;
        const char *a_name;
        std::string b_path;
        int b_zip;
        const char *b_name;
        int a_byte, b_byte;   // -1: empty
    } cases[] = {
        {"plain files", "GAMES/", 0, "GAME.DSK", "GAMES/", 0, "SIDES2.DSK", 0x11, 0x13},
        {"the first member the name begins, in any case", "GAMES/PREFIX.ZIP", 1, "GAME", "GAMES/TWO.ZIP", 1,
         "side2.DSK", 0x61, 0x32},
        {"no member of that name; \".\" is not taken for ..\\", "GAMES/PREFIX.ZIP", 1, "MISSING",
         "GAMES/ONE.ZIP", 1, ".", -1, -1},
        {"files that do not load", "GAMES/", 0, "BAD.DSK", "GAMES/CORRUPT.ZIP", 1, "GAME", -1, -1},
        {"no names", "GAMES/", 0, "", "GAMES/ONE.ZIP", 1, "", -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        eject_disk_image(&drive_a);
        eject_disk_image(&drive_b);
        place(drive_a_media, c.a_path, c.a_zip, 0, 0, c.a_name);
        place(drive_b_media, c.b_path, c.b_zip, 0, 0, c.b_name);
        load_configured_disks();
        update_side2_items();
        EXPECT_EQ(first_byte(drive_a), c.a_byte);
        EXPECT_EQ(first_byte(drive_b), c.b_byte);
        EXPECT_EQ(side2_item_b().flags, c.b_byte == 0x13 ? MENU_TOGGLE : MENU_TOGGLE | MENU_DISABLED);
        EXPECT_TRUE(alerts().empty()) << "start-up shows nothing";
        EXPECT_EQ(files(), before);
    }
}

}  // namespace
