// The menu handlers and the desktop's hot keys, on the machine and the sound
// ring without a window or a driver. The file selector is cancelled here
// (the fixture's ESC): its commands are checked for what they do around it.
#include <allegro.h>

#include <cstring>
#include <string>

#include "app_fixture.h"
#include "core/z80.h"
#include "frontend/dialogs.h"
#include "frontend/frame_loop.h"
#include "frontend/menus.h"
#include "frontend/sound_output.h"
#include "hardware/gate_array.h"
#include "hardware/psg.h"
#include "hardware/settings.h"
#include "media/disk_image.h"
#include "media/listing.h"

namespace {

// The item of `menu` with the text, which the handlers must be changing.
MenuItem *find_item(MenuItem *menu, const char *text, int nth = 0) {
    // The walk stops at the first entry whose text is null. nth is counted down only on a match,
    // because the comparison comes first in the condition, so nth 1 gives the second item with the
    // same text.
    for (MenuItem *m = menu; m->text; ++m)
        if (std::strcmp(m->text, text) == 0 && nth-- == 0) return m;
    // Most callers dereference the result at once, so the text must match the menu exactly,
    // including the tab and key name of entries such as "Reset\tF5".
    return nullptr;
}

// What the menu widget does when the user chooses an item.
void choose(MenuItem &item) {
    // The tick flips before the handler runs, whereas a hot key calls the same handler with the
    // tick untouched. A handler reached both ways must therefore set the tick from its own state,
    // not flip it.
    if (item.flags & MENU_TOGGLE) item.flags ^= MENU_CHECKED;
    item.handler();
}

// An Allegro key code holds the scancode in the high byte and the character in the low one; here
// the character is left 0.
void hot_key(int scancode) { desktop_hotkey(scancode << 8); }

class Handlers : public AppWindows {
protected:
    void SetUp() override {
        AppWindows::SetUp();
        emulate_AY = 1;
        init_sound_buffer();
    }
    // The sound ring, written all over, and its write position away from
    // where a resynchronisation puts it.
    void dirty_ring() {
        std::memset(sound_buf_start, 0x55, sound_buf_size);
        // One step past the start differs from the resynchronised position, so a handler that
        // never moves the pointer is told apart from one that does.
        sound_buf_write = sound_buf_start + 1;
    }
    bool ring_silent() const {
        for (uint32_t i = 0; i < sound_buf_size; ++i)
            if (sound_buf_start[i] != 0) return false;
        return true;
    }
    // Looks at the position only, not at the contents. Together with ring_silent it tells clearing
    // the ring apart from moving the write pointer.
    bool resynchronised() const { return sound_buf_write == sound_buf_start + sound_lead_max; }
};

TEST_F(Handlers, TheItemsTheHandlersChangeAreTheMenus) {
    // Addresses are compared, not texts: a tick set through the accessor has to show up in the
    // very entry the menu draws.
    EXPECT_EQ(&original_speed_item(), find_item(system_menu, "Original Speed\tF12"));
    EXPECT_EQ(&side2_item_a(), find_item(disk_menu, "Access Side 2", 0));
    EXPECT_EQ(&side2_item_b(), find_item(disk_menu, "Access Side 2", 1));
    EXPECT_EQ(&capture_item(), find_item(tools_menu, "Capture Sound"));
    // Both side 2 items carry the same text, so the handlers confirm that the first belongs to
    // drive A and the second to drive B.
    EXPECT_EQ(side2_item_a().handler, menu_side2_a);
    EXPECT_EQ(side2_item_b().handler, menu_side2_b);
}

TEST_F(Handlers, OriginalSpeedThroughTheMenuAndF12InTurnTicksTheStateItLeaves) {
    MenuItem &item = original_speed_item();
    ASSERT_EQ(item.flags, MENU_TOGGLE | MENU_CHECKED);
    // The six steps cover switching off and on from both the menu and F12, with two menu choices
    // in a row (third and fourth) and two key presses in a row (fifth and sixth). A handler that
    // merely flipped the tick would fail on the menu steps, where choose has already flipped it.
    const struct {
        bool from_menu;
        int32_t speed;
        bool ticked;
    } steps[] = {{true, 0x84, false}, {false, 0x21, true}, {true, 0x84, false},
                 {true, 0x21, true},  {false, 0x84, false}, {false, 0x21, true}};
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << (s.from_menu ? "menu" : "F12") << " to " << s.speed);
        // Dirtied before each step; otherwise the position left by an earlier resynchronisation
        // would still be there when the speed is switched off.
        dirty_ring();
        if (s.from_menu)
            choose(item);
        else
            hot_key(KEY_F12);
        EXPECT_EQ(speed_flags, s.speed);
        EXPECT_EQ((item.flags & MENU_CHECKED) != 0, s.ticked);
        EXPECT_EQ(resynchronised(), s.ticked) << "the sound follows when it is switched on";
    }
}

TEST_F(Handlers, PauseSilencesTheSoundAndResumingResynchronisesIt) {
    dirty_ring();
    choose(*find_item(system_menu, "Pause"));
    EXPECT_EQ(paused, 1);
    EXPECT_TRUE(ring_silent());
    // Pausing clears the samples but leaves the write position alone.
    EXPECT_FALSE(resynchronised());
    // The pause has just zeroed the ring, so it is filled again to show that resuming moves the
    // position without clearing the contents.
    dirty_ring();
    hot_key(KEY_PAUSE);
    EXPECT_EQ(paused, 0);
    EXPECT_TRUE(resynchronised());
    EXPECT_FALSE(ring_silent());
    EXPECT_EQ(find_item(system_menu, "Pause")->flags, 0) << "Pause carries no tick";
}

TEST_F(Handlers, ResetRestartsTheMachineFromTheMenuAndF5AlsoWhilePaused) {
    for (bool through_menu : {true, false}) {
        SCOPED_TRACE(through_menu ? "menu" : "F5 while paused");
        // Set directly, not through the handler, so that the reset is the only command under test.
        // It must leave the flag as it finds it.
        paused = through_menu ? 0 : 1;
        // Values a reset has to change, beside a track count it has to keep.
        cpc_ram[0x8000] = 0x12;
        z80_regs.pc = 0x1234;
        drive_a.tracks = 40;
        if (through_menu)
            choose(*find_item(system_menu, "Reset\tF5"));
        else
            hot_key(KEY_F5);
        EXPECT_EQ(cpc_ram[0x8000], 0);
        EXPECT_EQ(z80_regs.pc, 0u);
        EXPECT_EQ(drive_a.tracks, 40u) << "the disc stays in";
        EXPECT_EQ(paused, through_menu ? 0 : 1);
    }
}

TEST_F(Handlers, EjectEmptiesTheDriveAndItsNameAndSide2FollowsTheDisc) {
    // Side 2 can be chosen only with a disc in (tracks not 0) and a last side other than 0: 40
    // tracks with last side 1 enables the item, while 40 with 0, or 0 with 1, disables it.
    const struct {
        uint32_t tracks, last_side;
        int32_t flags;
    } discs[] = {{40, 1, MENU_TOGGLE}, {40, 0, MENU_TOGGLE | MENU_DISABLED}, {0, 1, MENU_TOGGLE | MENU_DISABLED}};
    for (const auto &d : discs) {
        drive_b.tracks = d.tracks;
        drive_b.last_side = d.last_side;
        update_side2_items();
        EXPECT_EQ(side2_item_b().flags, d.flags) << d.tracks << " tracks, last side " << d.last_side;
    }

    drive_a.tracks = 80;
    drive_a.last_side = 1;
    update_side2_items();
    std::strcpy(drive_a_media.file_name, "GAME.DSK");
    choose(side2_item_a());
    EXPECT_EQ(drive_a.access_side2, 1u);
    choose(side2_item_a());
    EXPECT_EQ(drive_a.access_side2, 0u);
    // A third choice leaves access_side2 at 1, so the checks after the eject can show that it
    // survives.
    choose(side2_item_a());

    // Taken before the eject, as only a difference is required, not a particular step.
    const uint32_t generation = drive_a.generation;
    choose(*find_item(disk_menu, "Eject Disk", 0));
    EXPECT_EQ(drive_a.tracks, 0u);
    EXPECT_NE(drive_a.generation, generation) << "the controller sees the disc go";
    EXPECT_EQ(drive_a_media.file_name[0], 0);
    // The flags are compared whole, so the tick must be gone too, although access_side2 still
    // holds 1.
    EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE | MENU_DISABLED);
    EXPECT_EQ(drive_a.access_side2, 1u) << "left as it was";
    drive_a.access_side2 = 0;
}

TEST_F(Handlers, DiskAndSnapshotCommandsFrameTheFileSelector) {
    for (auto command : {menu_insert_disk_a, menu_insert_disk_b, menu_load_snapshot}) {
        // Cleared on each pass, so the -1 below comes from the command just called and not from
        // the one before.
        show_zip_files = 0;
        drive_a.tracks = 40;
        drive_a.last_side = 1;
        drive_a.access_side2 = 1;
        update_side2_items();
        dirty_ring();
        command();
        EXPECT_EQ(show_zip_files, -1);
        EXPECT_TRUE(resynchronised());
        // Cancelled: nothing about the drive changed.
        EXPECT_EQ(drive_a.tracks, 40u);
        EXPECT_EQ(drive_a.access_side2, 1u);
        // No tick is expected although access_side2 is 1: the item's flags do not mirror that
        // field here.
        EXPECT_EQ(side2_item_a().flags, MENU_TOGGLE);
    }
    drive_a.access_side2 = 0;
}

TEST_F(Handlers, HotKeysCallTheHandlersAndThoseThatOpenADialogWaitForTheOpenOne) {
    const HotKey expected[] = {
        {KEY_F2, menu_load_snapshot, true},  {KEY_F5, menu_reset, false},         {KEY_F6, menu_insert_disk_a, true},
        {KEY_F7, menu_insert_disk_b, true},  {KEY_F10, menu_exit, false},         {KEY_F12, menu_original_speed, false},
        {KEY_TILDE, run_full_screen, true},  {KEY_PAUSE, menu_pause, false},
    };
    // The sizes must agree before the loop indexes both tables. Entries are compared by position,
    // so a reordered hotkeys table fails as well.
    ASSERT_EQ(std::size(expected), std::size(hotkeys));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(hotkeys[i].scancode, expected[i].scancode) << i;
        EXPECT_EQ(hotkeys[i].action, expected[i].action) << i;
        EXPECT_EQ(hotkeys[i].opens_dialog, expected[i].opens_dialog) << i;
    }

    // F4 and F8, shown beside disabled items, and keys without a command.
    const int32_t speed = speed_flags;
    for (int key : {KEY_F4, KEY_F8, KEY_A, KEY_ESC}) hot_key(key);
    EXPECT_EQ(speed_flags, speed);
    EXPECT_EQ(running, -1);
    EXPECT_EQ(paused, 0);

    {
        // Counts as an open dialog until the end of the block, which is why the depth is back at 0
        // afterwards.
        ModalScope dialog;
        hot_key(KEY_F6);
        hot_key(KEY_F2);
        // The insert and snapshot commands set show_zip_files to -1, so a 0 here proves that
        // neither handler was entered.
        EXPECT_EQ(show_zip_files, 0) << "no second dialog";
        cpc_ram[0x8000] = 1;
        hot_key(KEY_F5);
        EXPECT_EQ(cpc_ram[0x8000], 0) << "F5 still resets";
        hot_key(KEY_F10);
        EXPECT_EQ(running, 0) << "F10 still ends the run";
    }
    EXPECT_EQ(modal_depth, 0);
    // The same kind of key that was held back inside the block now gets through.
    hot_key(KEY_F7);
    EXPECT_EQ(show_zip_files, -1);
}

}  // namespace
