// The file selector over a scratch tree of directories, archives, disk
// images and snapshots, driven through its modal loop with keys; the loading
// after OK through the menu commands; the configured disks at start-up.
// Every test ends with the tree as it was: nothing written outside the
// temporary folder, no real file changed, no temporary file left.
#include <allegro.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/z80.h"
#include "frontend/config.h"
#include "frontend/config_file.h"
#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/frame_loop.h"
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
    // The id is written to the first sector of each track, so a test can tell from one byte which
    // image reached a drive. The fixture gives different ids to the images that could be confused,
    // such as 0x31, 0x32 and 0x33 for the three members of TWO.ZIP.
    DskBuilder b = DskBuilder::uniform(false, 1, sides, 1, 2);
    for (DskTrackSpec &t : b.track_list) t.sectors[0].data = {id};
    return b.build();
}

// The first byte of the disc in the drive, or -1 for an empty drive.
int first_byte(const DiskDrive &d) {
    // A drive without tracks, or without data for its first track, must be caught here, because
    // the next line goes through that track's pointer. The result -1 cannot be mistaken for a
    // disc, whose first byte lies between 0 and 255.
    if (d.tracks == 0 || !d.track_table[0].track) return -1;
    return d.track_data[disk_sector_data(d.track_table[0].track->sector[0])];
}

// Members are added in the order given, which need not be the order of the selector's listing.
// PREFIX.ZIP relies on this: GAME2.DSK is stored ahead of GAME.DSK although it sorts after it.
Bytes zip_of(std::vector<std::pair<std::string, Bytes>> members) {
    ZipBuilder z;
    for (auto &[name, data] : members) z.add(name, data);
    return z.build();
}

// The program counter expected after one of the snapshots below has been loaded. Cases where the
// load must fail put 0x1111 there first, so an unchanged machine and a loaded one cannot look
// alike.
constexpr uint16_t SNAPSHOT_PC = 0x4123;

// The model number goes straight into the header. The default 2 loads without any further file,
// while 0 is the CPC 464, whose ROM a test has to put into the roms folder first.
Bytes snapshot(uint8_t model = 2) {
    SnaBuilder b = SnaBuilder::running();
    b.header.model = model;
    return b.build();
}

// These texts are compared whole with the message boxes that the fixture collected, so a changed
// wording in the program has to be changed here too.
const char *const kDiskCorrupt = "The selected file is either corrupt or not a valid CPC DSK image!";
const char *const kSnapshotCorrupt = "The selected file is either corrupt or not a valid CPC snapshot!";
const char *const kNotFound = "The selected file could not be found!";
const char *const kPathTooLong = "The selected path is too long!";

// Fixture that gives each test a fresh tree, points the temporary folder, the ROM folder, HOME and
// TMPDIR into it, and compares the contents of its files at the end. Steps for the dialog are
// queued before it is opened, since its modal loop returns only when the dialog closes.
class FileSelector : public AppWindows {
protected:
    // Builds the tree first and takes the record of its files last, so that whatever a test adds,
    // removes or changes shows up as a difference. The names and counts are part of the tests:
    // another entry in GAMES shifts the rows, totals and scroll positions that the tables expect.
    void SetUp() override {
        AppWindows::SetUp();
        ASSERT_FALSE(root.path.empty());
        const std::string games = "GAMES/";
        // The number is padded to two digits so that the sorted order is the numeric one. In the
        // listing "..\" is row 0, A00 row 1 and A19 row 20, followed by ADVENTURE2 at 21 and
        // ADVENTURE at 22.
        for (int i = 0; i < 20; ++i) dir(games + "A" + (i < 10 ? "0" : "") + std::to_string(i));
        dir(games + "ADVENTURE");
        dir(games + "ADVENTURE2");   // sorts before ADVENTURE\ ('2' before '\')
        file(games + "ADVENTURE2/BAD2.DSK", Bytes(300, 'y'));
        // Opening a FIFO for reading waits until a writer appears, so code that opened this one
        // without looking at its type would hang the test. It is left out of the 38 rows that
        // GAMES lists, and files() skips it as well.
        ASSERT_EQ(mkfifo(at(games + "PIPE").c_str(), 0600), 0);   // no writer ever comes
        file(games + "GAME.DSK", disk(0x11));
        file(games + "SIDES2.DSK", disk(0x13, 2));
        file(games + "BAD.DSK", Bytes(300, 'x'));
        for (int i = 0; i < 5; ++i) file(games + "X" + std::to_string(i) + ".DSK", disk(0x70));
        // The text file is no disk image and is not listed, which leaves GAME.DSK as the only
        // member. That is what makes the selector accept this archive at once.
        file(games + "ONE.ZIP", zip_of({{"GAME.DSK", disk(0x21)}, {"readme.txt", Bytes(10, 'r')}}));
        // The name "-x.dsk" sorts before "..\" because '-' comes before '.' in ASCII. It checks
        // that the way up still stands in row 0, whatever the members are called.
        file(games + "TWO.ZIP", zip_of({{"GAME.DSK", disk(0x31)}, {"Side2.dsk", disk(0x32)}, {"-x.dsk", disk(0x33)}}));
        file(games + "NONE.ZIP", zip_of({{"readme.txt", Bytes(10, 'r')}}));
        file(games + "EVIL.ZIP", zip_of({{"../../evil.dsk", disk(0x41)}}));
        // In sorted order GAME.DSK comes before GAME2.DSK, as '.' is less than '2', but the
        // archive stores them the other way round. A search for the name "GAME" must give 0x61, so
        // taking the first stored member would be noticed.
        file(games + "PREFIX.ZIP", zip_of({{"GAME2.DSK", disk(0x62)}, {"GAME.DSK", disk(0x61)}}));
        // Not an archive at all, so it cannot even be listed. CORRUPT.ZIP below is the other kind
        // of failure: its listing works and the trouble comes when the member is unpacked.
        file(games + "BROKEN.ZIP", Bytes(300, 'z'));
        ZipBuilder corrupt;
        // The stored checksum is replaced by one that does not fit the data, so the member is
        // listed under its name but does not extract.
        corrupt.add("GAME.DSK", disk(0x51)).crc = 0x12345678;
        file(games + "CORRUPT.ZIP", corrupt.build());
        file("SNAPS/GAME.SNA", snapshot());
        file("SNAPS/M464.SNA", snapshot(0));
        // The archive is sound and its only member has the right extension, but the 400 bytes in
        // it are no snapshot. The failure therefore comes from the snapshot loader and not from
        // the unpacking.
        file("SNAPS/SNAPS.ZIP", zip_of({{"BAD.SNA", Bytes(400, 's')}}));
        file("SNAPS/DASH.ZIP", zip_of({{"-x.sna", snapshot()}}));   // sorts before "..\"
        // A real file under the name a member is extracted as, in the
        // temporary folder, which must survive every extraction.
        file("work/tmp/GAME.DSK", disk(0x5E));
        dir("work/systmp");
        // Left empty on purpose: the CPC 464 snapshot must find its ROM missing until a case
        // writes one here.
        dir("roms");
        dir("EMPTY");

        // Set after the tree exists and with a closing slash, as the program's folder paths have.
        // Tests that call load_config() or change these paths put them back to the same values
        // themselves.
        temp_path = at("work/tmp/");
        rom_path = at("roms/");
        show_zip_files = -1;
        // HOME leads the selector's home drive to the root of the tree, so that the case which
        // activates that drive lists known folders and not those of the person running the test.
        keep_env("HOME", root.path);
        keep_env("TMPDIR", at("work/systmp"));
        // Has to stay the last step: a file made after this line would count as one that the test
        // left behind.
        before = files();
    }

    // The tree is compared before the base class takes the program down. The environment is
    // restored afterwards, because variables belong to the whole process and would otherwise reach
    // the tests that follow.
    void TearDown() override {
        EXPECT_EQ(files(), before) << "the tree as it was";
        // keep_env() notes a variable that was not set as an empty value, so an empty value here
        // means that the variable is removed again.
        for (auto &[name, value] : saved_env)
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        AppWindows::TearDown();
    }

    // The empty name gives the root itself with a closing slash, the form in which a record holds
    // a directory. Any other name is handed to the scratch directory, and a slash at its end is
    // part of the name.
    std::string at(const std::string &rel) const { return rel.empty() ? root.path + "/" : root.at(rel); }
    void dir(const std::string &rel) { fs::create_directories(at(rel)); }
    // Missing parent folders are made on the way, so SetUp can name files in folders it never
    // created. The assertion in here leaves only this helper; the caller goes on, with the test
    // marked as failed.
    void file(const std::string &rel, const Bytes &data) {
        fs::create_directories(fs::path(at(rel)).parent_path());
        ASSERT_TRUE(write_file(at(rel), data));
    }
    // The old value is copied into a string before setenv() runs, because the pointer from
    // getenv() may no longer be valid once the variable has been changed.
    void keep_env(const std::string &name, const std::string &value) {
        const char *old = std::getenv(name.c_str());
        saved_env.emplace_back(name, old ? old : "");
        setenv(name.c_str(), value.c_str(), 1);
    }

    // Every regular file under the root with its contents.
    std::map<std::string, Bytes> files() const {
        // Keyed by the path relative to the root, so comparing two of these maps finds new,
        // missing and altered files at once. Folders are not recorded, which is why tests may add
        // deep directories without upsetting TearDown.
        std::map<std::string, Bytes> out;
        // The type is checked before the file is read: reading the FIFO in GAMES would block here
        // for good.
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(root.path))
            if (e.is_regular_file()) out[fs::relative(e.path(), root.path).string()] = read_file(e.path().string());
        return out;
    }

    // A record standing in `rel` (a directory ending in '/', or an archive),
    // "/" for the file system's root.
    void place(MediaRecord &rec, const std::string &rel, int in_zip = 0, int selection = 0, int scroll = 0,
               const char *name = "") {
        const std::string path = rel == "/" ? rel : at(rel);
        // Strictly less, because the terminating zero needs a place too. The assertion stops the
        // helper before the copy below could run past the array.
        ASSERT_LT(path.size(), sizeof rec.path);
        std::strcpy(rec.path, path.c_str());
        rec.in_zip = in_zip;
        rec.selection = selection;
        rec.scroll = scroll;
        std::strcpy(rec.file_name, name);
    }

    // Only queues the key; the dialog reads it once its loop is running. Scripts are therefore
    // written out in full before the command that opens the selector.
    static void enter() { key(KEY_ENTER, 13); }

    // The disc `name` of `rel` in the record's drive, as Insert Disk leaves
    // it, on its second side when `side2`.
    void insert_before(MediaRecord &rec, const std::string &rel, const char *name, bool side2) {
        // The record's address decides which drive and which menu item belong to it, so the caller
        // has to pass one of the two global records and not a copy.
        const bool a = &rec == &drive_a_media;
        DiskDrive &drive = a ? drive_a : drive_b;
        MenuItem &item = a ? side2_item_a() : side2_item_b();
        place(rec, rel, 0, 0, 0, name);
        // Loads the image directly, without the selector and without touching the queue. A case
        // can thus begin with a disc in the drive and still queue its own keys afterwards.
        ASSERT_EQ(load_disk_image((at(rel) + name).c_str(), &drive), 0);
        set_side2_item(item, drive);
        if (side2) {
            // The tick and the drive's own setting are two separate values. Both are set here, as
            // they would be after the user ticked the item, so that a failed load can be checked
            // for leaving each of them alone.
            item.flags |= MENU_CHECKED;
            drive.access_side2 = 1;
        }
    }

    // Selection and scroll position are not compared. These are free to follow the browsing,
    // whereas path, archive flag and name have to go on naming the disc in the drive.
    void expect_record(const MediaRecord &rec, const std::string &rel, int in_zip, const char *name) const {
        EXPECT_EQ(std::string(rec.path), at(rel));
        EXPECT_EQ(rec.in_zip, in_zip);
        EXPECT_STREQ(rec.file_name, name);
    }
    // The mouse over the edit box: it takes the keys.
    static void into_edit_box() {
        // Queued as a step, because the edit box can take the event only while the dialog is open.
        // Without it typed letters go to the list, where they search for an entry and do not
        // change the name.
        act([] {
            WinEvent e{};
            e.word[0] = WIN_EV_ENTER;
            win_send(fs_name_edit->window, &e);
        });
    }

    ScratchDir root;
    // What the tree held when SetUp finished; TearDown and several tests compare against it.
    std::map<std::string, Bytes> before;
    std::vector<std::pair<std::string, std::string>> saved_env;
};

TEST_F(FileSelector, StandsWhereItsSettingsPutIt) {
    // The dialog is as high as its rows at 9 pixels each plus 60: 14 rows give 186 and 3 rows give
    // 87. Centred on a 640 by 480 screen, the default of 300 by 186 stands at x (640 - 300) / 2 =
    // 170 and y (480 - 186) / 2 = 147.
    const struct {
        int32_t x, y, width, entries;
        Placement expected;
        std::vector<std::string> noted;   // what follows "orvix: orvix.cfg [file] "
    } cases[] = {
        {-1, -1, 300, 14, {170, 147, 300, 186}, {}},
        {-1, 200, 400, 14, {120, 147, 400, 186}, {}},   // either negative: both centred
        {50, 60, 300, 3, {50, 60, 300, 87}, {}},
        // The whole dialog on the screen: no more rows than it shows, no wider
        // than it, and moved in from an edge it would pass.
        {10, 10, 300, 1 << 30, {10, 6, 300, 9 * 46 + 60},
         {"fs_entries: 1073741824 rows do not fit the 480-pixel high screen; using 46",
          "fs_y: 10 puts part of the dialog off the screen; using 6"}},
        {10, 6, 300, 46, {10, 6, 300, 474}, {}},
        {10, 10, 300, 45, {10, 10, 300, 465}, {}},
        {-1, -1, 5000, 100000, {0, 3, 640, 474},
         {"fs_width: 5000 pixels do not fit the 640-pixel wide screen; using 640", "fs_entries"}},
        {-1, -1, 1 << 30, 14, {0, 147, 640, 186}, {"fs_width"}},
        {600, 400, 300, 14, {340, 294, 300, 186}, {"fs_x: 600 puts", "fs_y: 400 puts"}},
        {5000, 0, 300, 14, {340, 0, 300, 186}, {"fs_x: 5000 puts part of the dialog off the screen; using 340"}},
    };
    // At most (480 - 60) / 9 = 46 whole rows fit, giving a height of 474 and a lowest y of 480 -
    // 474 = 6. That is why y 10 is moved to 6 with 46 rows but stays with 45, whose height is 465.
    // With 1 << 30 rows the height would not fit 32 bits, so the limit has to apply before the
    // multiplication.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.entries));
        fs_x = c.x, fs_y = c.y, fs_width = c.width, fs_entries = c.entries;
        const Placement p = file_selector_placement(640, 480, 8);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        ::testing::internal::CaptureStderr();
        // Called after the placement is known, since it reports the difference between the
        // settings and what is used. Settings that could be followed, and a centred position asked
        // for with -1, must print nothing.
        note_file_selector_placement(p, 640, 480, 8);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // Position in the printed text where the next expected line starts. An expected text need
        // only match the beginning of its line, which lets the table shorten messages such as
        // "fs_width".
        size_t at = 0;
        for (const std::string &n : c.noted) {
            const std::string line = "orvix: orvix.cfg [file] " + n;
            EXPECT_EQ(printed.compare(at, line.size(), line), 0) << printed;
            at = printed.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        // Having arrived exactly at the end proves that nothing was printed beyond the expected
        // lines. For an empty list it proves that nothing was printed at all.
        EXPECT_EQ(at, printed.size()) << "one line each: " << printed;
    }
    // Back to the defaults for later tests. The window checked next was made at start-up with
    // these values, and the loop above only calculated placements without moving it.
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
    // The longest name the edit box takes, without the terminating zero.
    EXPECT_EQ(fs_name_edit->max_length, 259);
}

TEST_F(FileSelector, WalksDirectoriesArchivesAndDrivesAndKeepsItsPlaceInTheRecord) {
    // Two folders of 200 characters make a path of 402 below the root, which a record can still
    // hold. Entering the third would bring it above 600, and that one has to be refused. Long
    // single names are avoided because common file systems allow at most 255 bytes for one.
    const std::string deep = std::string(200, 'P') + "/" + std::string(200, 'Q') + "/";
    dir(deep + std::string(200, 'R'));
    // One row for each walk through the selector. The columns up to script describe the record and
    // the keys going in; those from result on say what has to be found in the record, the list and
    // the edit box when the dialog has closed.
    const struct {
        const char *what;
        std::string start;
        int in_zip, selection, scroll;
        std::function<void()> script;   // then ESC
        // 1 when a file was accepted, 0 when the dialog was cancelled or ended without a choice.
        int result;
        std::string path;
        int in_zip_after;
        // Left empty where no row can be compared: in an empty list, with a selection beyond the
        // list, and in the file system's root, whose entries differ between machines.
        std::string selected;   // the entry at the selection afterwards
        // A row outside the view is brought to its top as far as the list allows. ADVENTURE is row
        // 22 and gives 22. TWO.ZIP is row 32, but 38 entries with 14 visible can scroll no further
        // than 24. A03 is row 4, already on the first page, so the view stays at 0.
        int scroll_after;       // -1: any
        // GAMES gives 38: "..\", 22 folders, 8 disk images and 7 archives. A list for disks leaves
        // snapshots out, so SNAPS gives 3, namely "..\" and its two archives. The home drive shows
        // 7 because this test adds its long folder to the five of the fixture.
        int total;              // -1: any
        const char *edit;       // the edit box's text afterwards; the record starts with "KEEP"
        std::vector<std::string> alerts;
    } cases[] = {
        {"up: the directory left is selected (not ADVENTURE2) and scrolled into view", "GAMES/ADVENTURE/", 0, 0,
         0, enter, 0, "GAMES/", 0, "ADVENTURE\\", 22, 38, "KEEP", {}},
        {"up from a directory on the first page leaves the view at the top", "GAMES/A03/", 0, 0, 0, enter, 0,
         "GAMES/", 0, "A03\\", 0, 38, "KEEP", {}},
        {"up out of an archive selects the archive", "GAMES/TWO.ZIP", 1, 0, 0, enter, 0, "GAMES/", 0, "TWO.ZIP", 24,
         38, "KEEP", {}},
        {"into a directory: ..\\ selected", "GAMES/", 0, 0, 0, [] { type("A05"), enter(); }, 0, "GAMES/A05/", 0,
         "..\\", 0, 1, "", {}},
        {"into an archive of three members: ..\\ (first, though -x.dsk sorts before it) selected", "GAMES/", 0, 0, 0,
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
        // The name "KEEP" is no entry of these folders. It shows in the edit box until a selection
        // replaces it, and the record must still hold it after a cancelled dialog.
        place(rec, c.start, c.in_zip, c.selection, c.scroll, "KEEP");
        c.script();
        const int result = run_file_selector(desktop->window, "DRIVE A - Insert Disk", &rec);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(rec.path, c.path == "/" ? c.path : at(c.path));
        EXPECT_EQ(rec.in_zip, c.in_zip_after);
        const int total = fs_file_list->scroll_bar->total;
        // The root of the file system is the case with -1: how many entries it has depends on the
        // machine.
        if (c.total >= 0) {
            EXPECT_EQ(total, c.total);
        }
        EXPECT_EQ(rec.selection, fs_file_list->selection);
        if (!c.selected.empty()) {
            // Entries past the total may still hold names from an earlier, longer listing, so the
            // comparison below would prove nothing for such a row. The assertion leaves the test
            // before that.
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
        // A key left over means that the dialog closed earlier than the script intended. The queue
        // is emptied all the same, so that the next case does not start with keys meant for this
        // one.
        EXPECT_TRUE(keys().empty()) << "every key reached the dialog";
        keys().clear();
        EXPECT_EQ(win_get_parent(fs_window->window), nullptr) << "closed";
        EXPECT_EQ(win_focus, desktop->window);
        EXPECT_EQ(modal_depth, 0);
    }
}

// The deepest nesting of modal loops seen by the queued steps below.
int deepest_modal = 0;

// A key that notes how deep the modal loops run when it is read.
void noted_key(int scancode, int character = 0) {
    // The form Allegro's readkey() returns: the scan code in the upper bits and the character in
    // the low byte. The mask keeps a negative character from spilling into the scan code.
    const int k = scancode << 8 | (character & 0xFF);
    // The queue holds functions and not finished keys, so the depth is taken when a loop reads the
    // key and not when the script is written.
    AppWindows::keys().push_back([k] {
        deepest_modal = std::max(deepest_modal, modal_depth);
        return k;
    });
}
// The same measurement for a step that is no key. The action is copied into the queued step,
// because the caller's function object is gone by the time the step runs.
void noted(std::function<void()> action) {
    AppWindows::act([action] {
        deepest_modal = std::max(deepest_modal, modal_depth);
        action();
    });
}

// A click (or a double click) of the mouse, one step a poll, some time after
// the last one: the pointer comes to where `at` says (read when it moves, so
// that a box opened meanwhile can be aimed at) in two moves, so that the
// toolkit's hover chain follows it; each button state lasts a poll, and a
// step that does nothing follows each release: a poll that a click ends
// (the box's) reads one step more, and a loop it ended (the dialog's) may
// read another.
void click_at(std::function<std::pair<int, int>()> at, int clicks = 1) {
    noted([] {
        for (int i = 0; i < 6; ++i) win_timer_tick();   // past the double-click time
    });
    // Shared between the two moves and kept alive by them: the steps run long after click_at() has
    // returned, so a local variable would no longer exist. Asking for the spot once also keeps
    // both moves on the same target.
    auto spot = std::make_shared<std::pair<int, int>>();
    noted([at, spot] {
        *spot = at();
        // One pixel beside the target, so that the next step is a real movement even if the
        // pointer already stood there.
        mouse_x = spot->first + 1;
        mouse_y = spot->second;
    });
    noted([spot] { mouse_x = spot->first; });
    // No timer tick is queued between the clicks of one call, so two of them count as a double
    // click. Clicks from separate calls never do, thanks to the ticks at the start.
    for (int i = 0; i < clicks; ++i) {
        noted([] { mouse_b = 1; });
        noted([] { mouse_b = 0; });
        noted([] {});
    }
}

// Rows are 9 pixels high and begin 2 pixels below the top of the list; the 4 puts the pointer in
// the middle of one. Row 8 is 2 + 72 + 4 = 78 pixels down. The row is counted from the top of the
// view, so it equals the entry's index only while the list is not scrolled.
std::pair<int, int> list_row(int row) {
    const WinBox b = win_get_rect(fs_file_list->window);
    return {b.x1 + 30, b.y1 + 2 + row * 9 + 4};
}
// The window is asked for its place at the moment of the click, so this must be passed to
// click_at() as a function. Calling it while writing the script would give the button's place
// before the box is open.
std::pair<int, int> abort_button() {
    const WinBox b = win_get_rect(alert_buttons[0]->window);
    return {(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
}

// Whether the message box is up, by what the steps can see.
bool box_up() { return alert_modal != 0 || win_get_parent(alert_window->window) != nullptr; }

TEST_F(FileSelector, AMessageBoxTakesNoKeyOrClickForTheDialogBeneathAndClosesWithItsButton) {
    // Twelve folders whose paths are too long for a record, under one that is not.
    const std::string deep = std::string(200, 'P') + "/" + std::string(200, 'Q') + "/";
    // With "..\" this makes 13 rows, one less than the 14 on show. The list never has to scroll,
    // so row 8 on the screen is entry 8, and opening that entry brings up the message.
    for (char c = 'a'; c < 'a' + 12; ++c) dir(deep + std::string(199, 'R') + c);
    const AlertRecord other = {"Error", "Another message", {3, 0, 0}};
    // Each script opens a message box and then tries to disturb it. The keys and clicks go through
    // the real loops here, unlike in the other tests, where the fixture closes the boxes and only
    // collects their texts.
    const struct {
        const char *what;
        void (*command)();
        std::string start;
        std::function<void()> script;   // the file selector then ends with ESC
        // 2 where the box stands over the open selector. 1 where a file was accepted first: the
        // selector has then closed before the load fails, and the box runs alone.
        int deepest;                    // modal loops at once: the selector, a box
    } cases[] = {
        {"ENTER again while the box is up", menu_insert_disk_a, deep,
         [] {
             noted_key(KEY_DOWN), noted_key(KEY_ENTER, 13);
             noted([] { EXPECT_TRUE(box_up()); });
             noted_key(KEY_ENTER, 13), noted_key(KEY_ESC, 27), noted_key(KEY_F10);
             noted([] { EXPECT_EQ(fs_modal, -1) << "ESC did not reach the selector"; });
         },
         2},
        {"ENTER held: its repeats while the box is up", menu_insert_disk_a, deep,
         [] {
             noted_key(KEY_DOWN);
             for (int i = 0; i < 12; ++i) noted_key(KEY_ENTER, 13);
         },
         2},
        {"the snapshot selector", menu_load_snapshot, deep,
         [] { noted_key(KEY_END), noted_key(KEY_ENTER, 13), noted_key(KEY_ENTER, 13); }, 2},
        {"a double click that opens the box, and one on its button over the list", menu_insert_disk_a, deep,
         [] {
             click_at([] { return list_row(8); }, 2);
             noted([] { EXPECT_TRUE(box_up()) << "the double click opened it"; });
             // The first click on the button closes the box, so the list beneath meets only the
             // second. A single click may select a row there but must not open it, which would
             // bring the message up again.
             click_at(abort_button, 2);
             noted([] {
                 EXPECT_EQ(fs_file_list->selection, 8) << "the second click selected the row beneath";
                 EXPECT_FALSE(box_up()) << "and did not open the box again";
             });
         },
         2},
        {"ENTER while the selector is dragged by its title bar", menu_insert_disk_a, deep,
         [] {
             // The button goes down on the title bar and stays down while a key opens the box. The
             // pointer then moves over the box, which must not inherit the drag that began on the
             // selector.
             noted([] {
                 const WinBox b = win_get_rect(fs_window->window);
                 mouse_x = b.x1 + 40, mouse_y = b.y1 + 5;
             });
             noted([] { mouse_b = 1; });
             noted_key(KEY_DOWN), noted_key(KEY_ENTER, 13);
             noted([] { mouse_x = 320, mouse_y = 240; });   // over the box, the button still down
             noted([] {
                 EXPECT_TRUE(box_up());
                 EXPECT_EQ(win_get_x(alert_window->window), 220) << "the box stays where it opened";
                 mouse_b = 0;
             });
             noted([] {});
         },
         2},
        {"a box or a selector asked for while one is up", menu_insert_disk_a, deep,
         [&other] {
             noted_key(KEY_DOWN), noted_key(KEY_ENTER, 13);
             // Both calls are made from inside the running box, as a nested request would be. They
             // have to return 0 at once and leave the text, the buttons' loop and current_media as
             // they were; otherwise the outer dialog would carry on with the wrong record.
             noted([&other] {
                 EXPECT_EQ(show_alert(desktop->window, &other, error_icon), 0);
                 EXPECT_STREQ(alert_label->text, kPathTooLong) << "the box as it was";
                 EXPECT_EQ(run_file_selector(desktop->window, "again", &snapshot_media), 0);
                 EXPECT_EQ(current_media, &drive_a_media);
             });
         },
         2},
        {"a load from the list that fails: the desktop's hot keys work, F6 opens nothing", menu_insert_disk_a,
         "GAMES/",
         [] {
             type("BAD"), noted_key(KEY_ENTER, 13);
             noted([] {
                 EXPECT_TRUE(box_up());
                 // A mark in memory that a reset clears. It shows whether F5 reached the desktop
                 // while the box was up.
                 cpc_ram[0x8000] = 1;
             });
             noted_key(KEY_ENTER, 13), noted_key(KEY_F6), noted_key(KEY_F2), noted_key(KEY_F5), noted_key(KEY_F10);
             noted([] {
                 EXPECT_EQ(cpc_ram[0x8000], 0) << "F5 reset the machine";
                 EXPECT_EQ(running, 0) << "F10 ends the run once the box is closed";
             });
         },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the record that the command uses is placed. Placing also clears selection, scroll
        // and name, so a case does not depend on where the one before it left off.
        place(c.command == menu_load_snapshot ? snapshot_media : drive_a_media, c.start);
        deepest_modal = 0;
        c.script();
        // The box closes with a click on its button, and only then.
        click_at(abort_button);
        noted([] { EXPECT_FALSE(box_up()) << "the click on Abort closed the box"; });
        // Does not return before the selector and any box over it have closed. Whatever steps are
        // still queued then are read by the main loop's passes below, such as the empty step after
        // the last release.
        c.command();
        while (!keys().empty()) win_group_poll(&desktop->group);   // the main loop's passes
        EXPECT_EQ(deepest_modal, c.deepest) << "no box over the box, no loop inside its own";
        EXPECT_TRUE(alerts().empty()) << "no box was left for the test to close";
        alerts().clear();
        EXPECT_TRUE(keys().empty());
        keys().clear();
        EXPECT_FALSE(box_up());
        EXPECT_EQ(win_get_parent(fs_window->window), nullptr);
        EXPECT_EQ(modal_depth, 0);
        EXPECT_EQ(win_focus, desktop->window);
        // The case with F10 sets this to 0; the next one needs a program that is running again.
        running = -1;
    }
}

TEST_F(FileSelector, AListingThatReachesItsLimitSaysWhatItLeftOut) {
    place(drive_a_media, "GAMES/");
    // GAMES has 38 entries. The normal limit therefore has nothing to report, while a limit of 10
    // leaves out 38 - 10 = 28.
    for (int limit : {NAME_LIST_MAX, 10}) {
        SCOPED_TRACE(limit);
        name_list_limit = limit;
        testing::internal::CaptureStderr();
        run_file_selector(desktop->window, "DRIVE A - Insert Disk", &drive_a_media);
        const std::string said = testing::internal::GetCapturedStderr();
        // Restored straight after the run, as the limit is a global that would shorten the lists
        // of later tests.
        name_list_limit = NAME_LIST_MAX;
        if (limit == NAME_LIST_MAX) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(fs_file_list->scroll_bar->total, 38);
        } else {
            EXPECT_EQ(said, "orvix: " + at("GAMES/") +
                                " lists 10 entries, 28 more are left out (a list holds at most 10)\n");
            EXPECT_EQ(fs_file_list->scroll_bar->total, 10);
        }
    }
}

TEST_F(FileSelector, ClosingReleasesEveryCpcKey) {
    place(drive_a_media, "GAMES/");
    // Queued so that the key goes down while the dialog is open. A release that reaches the
    // program only after closing could otherwise leave the key held in the emulated machine.
    act([] { keyboard_press(4, 5); });
    run_file_selector(desktop->window, "DRIVE A - Insert Disk", &drive_a_media);
    // The CPC's keyboard lines read 0 for a pressed key, so 0xFF means that no key of this row is
    // down.
    EXPECT_EQ(keyboard_read_row(4), 0xFF);
}

TEST_F(FileSelector, CommandsLoadWhatWasChosenAndSayWhatWentWrong) {
    // As long as the system ROM and filled with 0x64, so that any one byte of system_rom shows
    // whether the file was loaded.
    const Bytes rom464(sizeof system_rom, 0x64);
    const std::string utf8_name = "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.dsk";
    // Each row runs a menu command from the selector to the loaded machine. The function in before
    // prepares drives, paths or marks, script queues the keys, and check looks at the result after
    // the command has returned.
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
             // The drive was set to side 2 before the load. A new image must start on its first
             // side, in the drive as well as in the menu.
             EXPECT_EQ(first_byte(drive_a), 0x13);
             EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE);
             EXPECT_EQ(drive_a.access_side2, 0u);
         }},
        {"a corrupt image, from another folder, over a disc on its second side: its message, and the disc, its "
         "side, its item and the record that names it as they were",
         menu_insert_disk_a, "GAMES/",
         [&] { insert_before(drive_a_media, "GAMES/", "SIDES2.DSK", true); },
         // The selector opens on the disc in the drive; the search goes down from there.
         [] { key(KEY_HOME), type("ADVENTURE2"), enter(), type("B"), enter(); }, {kDiskCorrupt},
         [&] {
             // The selector had moved on to ADVENTURE2 when the load failed. The record has to
             // return to the folder and name of the disc that is still in the drive, or the two
             // would no longer agree.
             EXPECT_EQ(first_byte(drive_a), 0x13);
             EXPECT_EQ(drive_a.access_side2, 1u);
             EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE | MENU_CHECKED);
             expect_record(drive_a_media, "GAMES/", 0, "SIDES2.DSK");
         }},
        {"drive B, from an archive's only member", menu_insert_disk_b, "GAMES/", [] {},
         [] { type("ONE"), enter(); }, {},
         [] {
             // The other drive is checked too, since both commands go through the same selector.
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
        {"an archive opens on the member the record names, and Return loads that one", menu_insert_disk_a,
         "GAMES/TWO.ZIP", [] { std::strcpy(drive_a_media.file_name, "Side2.dsk"), drive_a_media.in_zip = 1; },
         enter, {},
         [] {
             EXPECT_EQ(first_byte(drive_a), 0x32);
             EXPECT_STREQ(drive_a_media.file_name, "Side2.dsk");
         }},
        {"a member loads under its own name, whatever name was typed", menu_insert_disk_a, "GAMES/TWO.ZIP",
         [] { drive_a_media.in_zip = 1; },
         [] { type("G"), into_edit_box(), type("OTHER"), act(file_selector_ok); }, {},
         [] {
             // The typed name does not count inside an archive: the member selected by the letter
             // G is the one that loads, and its real name goes into the record.
             EXPECT_EQ(first_byte(drive_a), 0x31);
             EXPECT_STREQ(drive_a_media.file_name, "GAME.DSK");
         }},
        {"letters typed at one opening are no part of a name typed at the next", menu_insert_disk_a, "GAMES/",
         [] {
             // Opens and leaves the selector once with a letter typed into the list's search. If
             // that letter were kept, the next search would look for "XONE" and miss the archive.
             // The selection returns to 0 because a search goes down from the selected row.
             type("X");
             run_file_selector(desktop->window, "DRIVE A - Insert Disk", &drive_a_media);
             drive_a_media.selection = 0;
         },
         [] { type("ONE"), enter(); }, {}, [] { EXPECT_EQ(first_byte(drive_a), 0x21); }},
        {"a member named ../../evil.dsk loads, and is written nowhere but a temporary file", menu_insert_disk_a,
         "GAMES/", [] {}, [] { type("EVIL"), enter(); }, {},
         [] {
             EXPECT_EQ(first_byte(drive_a), 0x41);
             EXPECT_STREQ(drive_a_media.file_name, "../../evil.dsk");
         }},
        {"a member that does not extract: the disk message, the disc and the record that names it stay",
         menu_insert_disk_b, "GAMES/", [&] { insert_before(drive_b_media, "GAMES/", "X1.DSK", false); },
         [] { key(KEY_HOME), type("CORRUPT"), enter(); }, {kDiskCorrupt},
         [&] {
             EXPECT_EQ(first_byte(drive_b), 0x70);
             EXPECT_EQ(side2_item_b().flags, MENU_TOGGLE | MENU_DISABLED);
             expect_record(drive_b_media, "GAMES/", 0, "X1.DSK");
         }},
        {"a disc in an archive stays when an image of its archive does not load", menu_insert_disk_a, "GAMES/",
         [&] {
             // Puts the disc in through the command itself, so the record stands inside the
             // archive as after normal use. The assertions make sure that the failing load which
             // follows really has a disc to preserve.
             type("TWO"), enter(), type("S"), enter();
             menu_insert_disk_a();
             ASSERT_EQ(first_byte(drive_a), 0x32);
             ASSERT_TRUE(alerts().empty());
         },
         [] { key(KEY_HOME), enter(), key(KEY_HOME), type("BAD"), enter(); }, {kDiskCorrupt},
         [&] {
             EXPECT_EQ(first_byte(drive_a), 0x32);
             expect_record(drive_a_media, "GAMES/TWO.ZIP", 1, "Side2.dsk");
         }},
        {"a typed name that is a FIFO: refused at once, the disc stays", menu_insert_disk_a, "GAMES/",
         [&] { insert_before(drive_a_media, "GAMES/", "GAME.DSK", false); },
         [] { into_edit_box(), type("PIPE"), act(file_selector_ok); }, {kNotFound},
         [&] {
             EXPECT_EQ(first_byte(drive_a), 0x11);
             expect_record(drive_a_media, "GAMES/", 0, "GAME.DSK");
         }},
        {"a typed name that is not there", menu_insert_disk_a, "GAMES/", [] {},
         [] { into_edit_box(), type("NOSUCH"), act(file_selector_ok); }, {kNotFound},
         [] {
             EXPECT_EQ(drive_a.tracks, 0u);
             EXPECT_STREQ(drive_a_media.file_name, "");
         }},
        {"no folder takes a temporary file: its message, nothing loaded", menu_insert_disk_a, "GAMES/",
         [] {
             // Both places are made unusable, the configured folder and the system's, because one
             // that still worked would let the member be unpacked. The loop restores them after
             // the case.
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
        {"an archive's only member whose name sorts before ..\\", menu_load_snapshot, "SNAPS/", [] {},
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
             // Marks in a register and in memory: a snapshot refused for its missing ROM must not
             // have written any part of the machine.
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
             // The configuration is saved to the folder in start_dir, so that is turned to the
             // scratch tree for the one call and then put back.
             const std::string start = start_dir;
             start_dir = at("work");
             save_config(nullptr);
             start_dir = start;
             const Bytes saved = read_file(at("work/orvix.cfg"));
             // The line breaks on both sides make this match the whole line, so a name that was
             // cut short or had something added would not pass.
             EXPECT_NE(std::string(saved.begin(), saved.end()).find("\ndrvA_file = " + utf8_name + "\n"),
                       std::string::npos);
             // Files made by a case are removed by its check, since the loop compares the whole
             // tree right afterwards.
             fs::remove(at("work/orvix.cfg"));
             fs::remove(at("EMPTY/" + utf8_name));
         }},
        {"a snapshot of a CPC 464 whose ROM is there in capitals", menu_load_snapshot, "SNAPS/",
         [&] { ASSERT_TRUE(write_file(at("roms/CPC464.ROM"), rom464)); }, [] { type("M"), enter(); }, {},
         [&] {
             EXPECT_EQ(z80_regs.pc, SNAPSHOT_PC);
             EXPECT_EQ(cpc_model, 0);
             // The program asks for "cpc464.rom" and the folder holds the name in capitals. Byte
             // 100 shows that the contents arrived, not just that the file was found.
             EXPECT_EQ(system_rom[100], 0x64);
             fs::remove(at("roms/CPC464.ROM"));
         }},
    };
    // The last case replaces the system ROM. This copy is written back after each case, so their
    // order does not matter and later tests find the ROM they expect.
    const Bytes rom_before(system_rom, system_rom + sizeof system_rom);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a machine switched on anew, so a disc or model from the case
        // before cannot make a check pass.
        power_on();
        rom_path = at("roms/");
        MediaRecord &rec = c.command == menu_load_snapshot ? snapshot_media
                           : c.command == menu_insert_disk_b ? drive_b_media
                                                             : drive_a_media;
        // Comes before c.before(), which may place the record again together with a disc. The
        // other order would wipe out what it had set.
        place(rec, c.start);
        c.before();
        c.script();
        c.command();
        EXPECT_EQ(alerts(), c.alerts);
        alerts().clear();
        c.check();
        EXPECT_EQ(modal_depth, 0);
        // The temporary folders are put back even though only one case changes them; the
        // comparison of the files then covers each case in turn, which names the one that left
        // something behind.
        temp_path = at("work/tmp/");
        setenv("TMPDIR", at("work/systmp").c_str(), 1);
        EXPECT_EQ(files(), before) << "no temporary file left, nothing else written";
        std::copy(rom_before.begin(), rom_before.end(), system_rom);
    }
}

TEST_F(FileSelector, AccessSide2FollowsItsTickAndEjectDiskEmptiesTheDrive) {
    // Both drives go through the same steps by way of function pointers. The record and the drive
    // are references, so the checks see the global objects themselves.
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
        // The item starts without a tick, so the flips give 1, 0 and 1. Ending on 1 matters: it
        // lets the eject below show that the tick goes while the drive's setting stays.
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
        // Eject leaves the setting alone, so it is cleared by hand for the tests that follow.
        d.drive.access_side2 = 0;
    }
    EXPECT_TRUE(alerts().empty());
}

// The row the record's name names is selected at every opening, scrolled
// into view; a name that is not listed leaves the place the record kept.
TEST_F(FileSelector, OpensOnTheRowItsRecordNames) {
    // The selection and scroll columns are what the record kept from last time; they count only
    // when the name is not found. Row 5 of GAMES, for example, is A04, as "..\" is row 0 and A00
    // row 1.
    const struct {
        const char *what;
        std::string start;
        int in_zip;
        const char *name;
        int selection, scroll;
        const char *selected;
        // X4.DSK is the last of the 38 rows, so it is shown with the greatest scroll, 38 - 14 =
        // 24. X0.DSK is row 33, and a view scrolled to 20 shows rows 20 to 33, so that one may
        // stay. GAME.DSK, row 27, would ask for 27 and is held at 24.
        int scroll_after;
    } cases[] = {
        {"a member of an archive", "GAMES/TWO.ZIP", 1, "Side2.dsk", 0, 0, "Side2.dsk", 0},
        {"a file below the first page", "GAMES/", 0, "X4.DSK", 3, 0, "X4.DSK", 24},
        {"a file the kept view shows already", "GAMES/", 0, "X0.DSK", 3, 20, "X0.DSK", 20},
        {"a file named in another case", "GAMES/", 0, "game.dsk", 0, 0, "GAME.DSK", 24},
        {"in an archive, the member start-up takes for the start of a name", "GAMES/PREFIX.ZIP", 1, "game", 0, 0,
         "GAME.DSK", 0},
        {"no start of a name in a folder", "GAMES/", 0, "GAME", 2, 0, "A01\\", 0},
        {"a name that is not listed", "GAMES/", 0, "NOSUCH.DSK", 5, 1, "A04\\", 1},
        {"a directory's name is no file's", "GAMES/", 0, "A05", 2, 0, "A01\\", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // No keys are queued: the dialog opens, finds its row and is left with Escape, so the
        // record afterwards shows the opening position alone.
        place(drive_a_media, c.start, c.in_zip, c.selection, c.scroll, c.name);
        run_file_selector(desktop->window, "DRIVE A - Insert Disk", &drive_a_media);
        ASSERT_LT(drive_a_media.selection, fs_file_list->scroll_bar->total);
        EXPECT_EQ(name_list[drive_a_media.selection], std::string(c.selected));
        EXPECT_EQ(drive_a_media.scroll, c.scroll_after);
        EXPECT_STREQ(drive_a_media.file_name, c.name) << "Escape changes no name";
    }
}

// What Exit saves for a drive names the disc in it, its folder and its
// name, wherever the file selector was left; an empty drive saves where it
// was left, and path_snap the folder of the snapshot last loaded.
TEST_F(FileSelector, ExitSavesTheDiscsInTheDrivesNotWhereTheSelectorWasLeft) {
    // Each row is a whole session: a configuration is loaded, the selector is used, and the
    // configuration is saved. The record may by then point elsewhere than the disc, so the saved
    // path is compared with the disc's origin and the record's own path is checked where it
    // matters.
    const struct {
        const char *what;
        std::string config;   // $R: the tree's root
        std::function<void()> session;
        std::string path_a, name_a, path_snap;   // as saved, $R for the root, $S for the start directory
    } cases[] = {
        {"browsing after a start with a disc, then Escape", "path_driveA = $R/GAMES/\ndrvA_file = GAME.DSK\n",
         [this] {
             // HOME comes first because the dialog opens on the disc's row, and the search for the
             // folder goes down the list from there. After it the folder is entered and the dialog
             // left, so no new disc is chosen.
             key(KEY_HOME), type("ADVENTURE2"), enter(), menu_insert_disk_a();
             EXPECT_EQ(std::string(drive_a_media.path), at("GAMES/ADVENTURE2/")) << "where it reopens";
         },
         "$R/GAMES/", "GAME.DSK", "$S/"},
        {"leaving the archive of the disc, then Escape", "path_driveA = $R/GAMES/TWO.ZIP\ndrvA_file = Side2.dsk\n",
         [] { key(KEY_HOME), enter(), menu_insert_disk_a(); }, "$R/GAMES/TWO.ZIP", "Side2.dsk", "$S/"},
        {"an empty drive: where the selector was left", "path_driveA = $R/GAMES/\n",
         [] { key(KEY_HOME), type("A05"), enter(), menu_insert_disk_a(); }, "$R/GAMES/A05/", "", "$S/"},
        {"ejected after browsing: no name, and where the selector was left",
         "path_driveA = $R/GAMES/\ndrvA_file = GAME.DSK\n",
         [] { key(KEY_HOME), type("A05"), enter(), menu_insert_disk_a(), menu_eject_disk_a(); }, "$R/GAMES/A05/",
         "", "$S/"},
        {"a disc inserted from an archive, then browsing", "path_driveA = $R/GAMES/\ndrvA_file = GAME.DSK\n",
         [] {
             key(KEY_HOME), type("ONE"), enter(), menu_insert_disk_a();
             // HOME and ENTER go up one level each time: out of the archive into GAMES, then into
             // the root. The disc must still be saved as the member of ONE.ZIP.
             key(KEY_HOME), enter(), key(KEY_HOME), enter(), menu_insert_disk_a();
         },
         "$R/GAMES/ONE.ZIP", "GAME.DSK", "$S/"},
        {"a disc that does not load after browsing leaves the one in the drive",
         "path_driveA = $R/GAMES/\ndrvA_file = GAME.DSK\n",
         [] { key(KEY_HOME), type("ADVENTURE2"), enter(), type("B"), enter(), menu_insert_disk_a(); }, "$R/GAMES/",
         "GAME.DSK", "$S/"},
        {"a snapshot loaded, then browsing", "path_snap = $R/SNAPS/\n",
         [] {
             // The first command loads the snapshot and the second only browses away from it.
             // Without a loaded snapshot the saved folder would be the one browsed to, as the last
             // case shows.
             key(KEY_HOME), type("GAME"), enter(), menu_load_snapshot();
             key(KEY_HOME), enter(), menu_load_snapshot();
         },
         "$S/", "", "$R/SNAPS/"},
        {"no snapshot loaded: where the selector was left", "path_snap = $R/SNAPS/\n",
         [] { key(KEY_HOME), enter(), menu_load_snapshot(); }, "$S/", "", "$R/"},
    };
    // Each pass replaces one marker and searches again from the start, until none is left. The
    // inserted paths must not contain the markers themselves, or the loop would not end.
    const auto with_root = [&](std::string text) {
        for (size_t p; (p = text.find("$R")) != std::string::npos;) text.replace(p, 2, root.path);
        for (size_t p; (p = text.find("$S")) != std::string::npos;) text.replace(p, 2, start_dir);
        return text;
    };
    const std::string start = start_dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        // A start directory of its own for each case, apart from the tree, so that the
        // configuration file written there does not show in the comparison of the files. A drive
        // whose path is not configured falls back to it, which the table writes as $S/.
        ScratchDir session;
        start_dir = session.path;
        const std::string text = with_root("[file]\npath_temp = $R/work/tmp/\npath_rom = $R/roms/\n" + c.config);
        ASSERT_TRUE(write_file(session.at("orvix.cfg"), Bytes(text.begin(), text.end())));
        // The order matters: the first call fills the records from the configuration, and the
        // second loads the discs that those records name.
        load_config();
        load_configured_disks();
        c.session();
        // One case fails to load on purpose. Its message is tested elsewhere and would only get in
        // the way here.
        alerts().clear();
        save_config(nullptr);
        const Bytes saved = read_file(session.at("orvix.cfg"));
        // The saved text is parsed again and read by key, so the comparison does not depend on the
        // order or layout of the lines.
        const ConfigText file(std::string(saved.begin(), saved.end()));
        EXPECT_EQ(file.get("file", "path_driveA"), with_root(c.path_a));
        EXPECT_EQ(file.get("file", "drvA_file"), c.name_a);
        EXPECT_EQ(file.get("file", "path_snap"), with_root(c.path_snap));
    }
    // The start directory pointed to a scratch directory that ends with its case, and loading the
    // configurations has set the other two paths. All three are global and are put back.
    start_dir = start;
    temp_path = at("work/tmp/");
    rom_path = at("roms/");
}

// Every line a configured disk that is not in its drive gives at start:
// the key, the file and why ($R for the tree's root).
TEST_F(FileSelector, StartUpPutsTheConfiguredDisksIntoTheirDrives) {
    // Each row configures both drives at once, which also shows that a failure on drive A does not
    // keep drive B from being tried. A row without names must print nothing, since an empty drive
    // is no error.
    const struct {
        const char *what;
        std::string a_path;
        int a_zip;
        const char *a_name;
        std::string b_path;
        int b_zip;
        const char *b_name;
        int a_byte, b_byte;   // -1: empty
        std::vector<std::string> lines;
    } cases[] = {
        {"plain files", "GAMES/", 0, "GAME.DSK", "GAMES/", 0, "SIDES2.DSK", 0x11, 0x13, {}},
        {"the first member the name begins, in any case", "GAMES/PREFIX.ZIP", 1, "GAME", "GAMES/TWO.ZIP", 1,
         "side2.DSK", 0x61, 0x32, {}},
        {"no member of that name; \".\" is not taken for ..\\", "GAMES/PREFIX.ZIP", 1, "MISSING",
         "GAMES/ONE.ZIP", 1, ".", -1, -1,
         {"drvA_file: MISSING in $R/GAMES/PREFIX.ZIP does not load: the archive holds no member of that name; "
          "drive A is empty",
          "drvB_file: . in $R/GAMES/ONE.ZIP does not load: the archive holds no member of that name; drive B is "
          "empty"}},
        {"files that do not load", "GAMES/", 0, "BAD.DSK", "GAMES/CORRUPT.ZIP", 1, "GAME", -1, -1,
         {"drvA_file: $R/GAMES/BAD.DSK does not load: it is corrupt or no CPC DSK image; drive A is empty",
          "drvB_file: GAME in $R/GAMES/CORRUPT.ZIP does not load: the member GAME.DSK cannot be unpacked; drive B "
          "is empty"}},
        {"a missing file, a folder", "GAMES/", 0, "NOSUCH.DSK", "GAMES/", 0, "A05", -1, -1,
         {"drvA_file: $R/GAMES/NOSUCH.DSK does not load: it does not exist; drive A is empty",
          "drvB_file: $R/GAMES/A05 does not load: it is a folder; drive B is empty"}},
        {"a FIFO, an archive that is none", "GAMES/", 0, "PIPE", "GAMES/BROKEN.ZIP", 1, "GAME", -1, -1,
         {"drvA_file: $R/GAMES/PIPE does not load: it is not a regular file; drive A is empty",
          "drvB_file: GAME in $R/GAMES/BROKEN.ZIP does not load: the archive cannot be listed; drive B is empty"}},
        {"no names", "GAMES/", 0, "", "GAMES/ONE.ZIP", 1, "", -1, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The machine is not switched on anew between these cases, so a disc from the one before
        // has to be taken out by hand. Otherwise a failed load could look like a successful one.
        eject_disk_image(&drive_a);
        eject_disk_image(&drive_b);
        place(drive_a_media, c.a_path, c.a_zip, 0, 0, c.a_name);
        place(drive_b_media, c.b_path, c.b_zip, 0, 0, c.b_name);
        ::testing::internal::CaptureStderr();
        load_configured_disks();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // Start-up brings the menu items into line in a step of its own, after the discs are in.
        // Without this call the flags checked below would be those of the previous case.
        update_side2_items();
        EXPECT_EQ(first_byte(drive_a), c.a_byte);
        EXPECT_EQ(first_byte(drive_b), c.b_byte);
        // Of the images used here only SIDES2.DSK, known by its 0x13, has a second side. Any other
        // disc, and an empty drive, leaves the item disabled.
        EXPECT_EQ(side2_item_b().flags, c.b_byte == 0x13 ? MENU_TOGGLE : MENU_TOGGLE | MENU_DISABLED);
        std::string expected;
        for (std::string line : c.lines) {
            for (size_t p; (p = line.find("$R")) != std::string::npos;) line.replace(p, 2, root.path);
            expected += "orvix: orvix.cfg [file] " + line + "\n";
        }
        // The whole output is compared, so a missing line, an extra one or the wrong order of the
        // drives fails.
        EXPECT_EQ(printed, expected);
        // Also a disk that does not load stays named, for the next start.
        expect_record(drive_a_media, c.a_path, c.a_zip, c.a_name);
        expect_record(drive_b_media, c.b_path, c.b_zip, c.b_name);
        EXPECT_TRUE(alerts().empty()) << "start-up shows no message box";
        EXPECT_EQ(files(), before);
    }
}

// A drive whose folder cannot be used as configured is not looked for in
// the one the session uses instead, even where that holds a disc of its name.
TEST_F(FileSelector, AConfiguredDiscIsLookedForInItsOwnFolderOnly) {
    const std::string start = start_dir;
    // 601 characters with the slash, which is more than the 519 that a configured path may have.
    // The other drive fails for a different reason, a folder that does not exist.
    const std::string long_folder = "/" + std::string(600, 'f');
    const std::string text = "[file]\npath_driveA = /nonexistent/discs\ndrvA_file = GAME.DSK\npath_driveB = " +
                             long_folder + "\ndrvB_file = X1.DSK\n";
    ScratchDir config;
    start_dir = config.path;
    ASSERT_TRUE(write_file(config.at("orvix.cfg"), Bytes(text.begin(), text.end())));
    // The bait: both drives fall back to this folder, and it holds a disc with the name configured
    // for drive A. If the loading looked here, the drive would show 0x99 instead of being empty.
    ASSERT_TRUE(write_file(config.at("GAME.DSK"), disk(0x99)));
    ::testing::internal::CaptureStderr();
    load_config();
    // The drives are emptied between the two calls, so a disc found in them below can only have
    // come from load_configured_disks().
    eject_disk_image(&drive_a);
    eject_disk_image(&drive_b);
    load_configured_disks();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first_byte(drive_a), -1);
    EXPECT_EQ(first_byte(drive_b), -1);
    const std::string note = "orvix: orvix.cfg [file] ";
    // The notes about the folders come first, from load_config(), and those about the discs
    // follow. The second pair repeats the configured folder and the reason, not the folder used in
    // its place.
    EXPECT_EQ(printed,
              note + "path_driveA: /nonexistent/discs does not exist; using " + config.path + "/\n" + note +
                  "path_driveB: longer than 519 characters; using " + config.path + "/\n" + note +
                  "drvA_file: GAME.DSK is not loaded, as path_driveA cannot be used (/nonexistent/discs does not "
                  "exist); drive A is empty\n" +
                  note + "drvB_file: X1.DSK is not loaded, as path_driveB cannot be used (longer than 519 "
                         "characters); drive B is empty\n");
    // The scratch directory goes with this test, so the global paths must not go on pointing into
    // it or to what its configuration set.
    start_dir = start;
    temp_path = at("work/tmp/");
    rom_path = at("roms/");
}

}  // namespace
