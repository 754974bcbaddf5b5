// Where the file selector's keys go as the pointer comes onto its name field
// and leaves it: the field takes them while it edits, the file list (and
// through it the dialog) takes them otherwise, and no order of steps leaves
// a key without effect.
#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app_fixture.h"
#include "frontend/dialogs.h"
#include "frontend/file_selector.h"
#include "frontend/startup.h"
#include "media/listing.h"
#include "media/media.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"
#include "toolkit/toolkit.h"

namespace {

using Point = std::pair<int, int>;

// The pointer to a point of the open dialog as a hand brings it there: the
// toolkit acts on motion that it sees between two of its polls.
void pointer_to(Point (*where)()) {
    AppWindows::act([where] { mouse_x = where().first + 1, mouse_y = where().second; });
    AppWindows::act([where] { mouse_x = where().first, mouse_y = where().second; });
}

Point field() {
    const WinBox r = win_get_rect(fs_name_edit->window);
    return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

// A spot of the dialog's body that no child covers.
Point body() {
    const WinBox ok = win_get_rect(fs_ok_button->window), drives = win_get_rect(fs_drive_list->window);
    return {(ok.x1 + ok.x2) / 2, (drives.y2 + ok.y1) / 2};
}

Point outside() { return {5, 470}; }
Point corner() { return {1, 1}; }

// The selected row of the file list, or "" for none.
std::string selected() {
    const int row = fs_file_list->selection;
    return row >= 0 && row < fs_file_list->scroll_bar->total ? name_list[row] : "";
}

class SelectorKeys : public AppWindows {
protected:
    void SetUp() override {
        AppWindows::SetUp();
        ASSERT_FALSE(dir.path.empty());
        ASSERT_TRUE(write_file(dir.at("ALPHA.DSK"), Bytes(10, 'a')));
        ASSERT_TRUE(write_file(dir.at("BETA.DSK"), Bytes(10, 'b')));
    }

    // One opening of the dialog over ALPHA.DSK and BETA.DSK, the name "A" in
    // the field, ALPHA.DSK selected and the pointer outside the dialog: the
    // steps, one letter each, then a guard that ends (and notes) a dialog the
    // steps left open. I the pointer onto the field, O onto the dialog's
    // body, X out of the dialog; T the letter b; R Return; E Escape; D, H, N,
    // P Down, Home, End, Page Up.
    struct Outcome {
        int result;          // 1 accepted, 0 cancelled, -1 left open by the steps
        std::string text;    // the name field's text at the end
        std::string row;     // the file list's selected entry at the end
    };
    static void expect(const Outcome &got, const Outcome &want) {
        EXPECT_EQ(got.result, want.result);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.row, want.row);
    }

    Outcome run(const std::string &steps) {
        keys().clear();
        std::strcpy(drive_a_media.path, (dir.path + "/").c_str());
        std::strcpy(drive_a_media.file_name, "A");
        drive_a_media.in_zip = 0;
        mouse_x = mouse_y = 0;
        win_hover_state = 0;
        act([] {
            ASSERT_EQ(win_child_at(fs_window->window, body().first, body().second), nullptr);
            fs_file_list->typeahead_length = 0;
            for (int i = 0; i < fs_file_list->scroll_bar->total; ++i)
                if (std::strcmp(name_list[i], "ALPHA.DSK") == 0) fs_file_list->selection = i;
        });
        pointer_to(corner);   // moving, and outside: the next move into the dialog enters it
        for (char step : steps) {
            switch (step) {
            case 'I': pointer_to(field); break;
            case 'O': pointer_to(body); break;
            case 'X': pointer_to(outside); break;
            case 'T': key(KEY_B, 'b'); break;
            case 'R': key(KEY_ENTER, 13); break;
            case 'E': key(KEY_ESC, 27); break;
            case 'D': key(KEY_DOWN); break;
            case 'H': key(KEY_HOME); break;
            case 'N': key(KEY_END); break;
            case 'P': key(KEY_PGUP); break;
            default: ADD_FAILURE() << "no step " << step;
            }
        }
        static bool left_open;
        left_open = false;
        act([] { left_open = true, file_selector_cancel(); });
        const int accepted = run_file_selector(desktop->window, "DRIVE A - Insert Disk", &drive_a_media);
        Outcome out{left_open ? -1 : accepted, scratch_path, selected()};
        EXPECT_EQ(win_focus, desktop->window);
        keys().clear();
        return out;
    }

    ScratchDir dir;
};

// Every order of coming onto the field, leaving it, typing, Return and
// Escape, against what a user expects of each step: the field edits from
// the pointer's coming in to its leaving or Return; any other key goes to
// the list (b to BETA.DSK by type-ahead, Return accepting the selected file)
// and Escape cancels wherever the pointer is.
TEST_F(SelectorKeys, EveryOrderOfEnteringLeavingTypingReturnAndEscape) {
    std::string steps = "EIORT";
    ASSERT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    int orders = 0;
    do {
        SCOPED_TRACE(steps);
        Outcome want{-1, "A", "ALPHA.DSK"};
        bool editing = false;
        for (char step : steps) {
            if (want.result >= 0) break;
            if (step == 'I') editing = true;
            if (step == 'O') editing = false;
            if (step == 'T' && editing) want.text += 'b';
            if (step == 'T' && !editing) want.text = want.row = "BETA.DSK";
            if (step == 'R' && editing) editing = false;
            else if (step == 'R') want.result = 1;
            if (step == 'E') want.result = 0;
        }
        const Outcome got = run(steps);
        expect(got, want);
        EXPECT_EQ(std::string(drive_a_media.file_name), got.result == 1 ? want.text : "A");
        ++orders;
    } while (std::next_permutation(steps.begin(), steps.end()));
    EXPECT_EQ(orders, 120);
}

// The list's keys once the field has stopped editing, or with the pointer
// gone from the dialog; coming back onto the field edits again.
TEST_F(SelectorKeys, TheListTakesItsKeysWhileTheFieldDoesNotEdit) {
    const struct {
        const char *steps;
        Outcome want;
    } cases[] = {
        {"IRDE", {0, "BETA.DSK", "BETA.DSK"}},
        {"IRHE", {0, "", "..\\"}},
        {"IRDPE", {0, "", "..\\"}},
        {"IRNR", {1, "BETA.DSK", "BETA.DSK"}},
        {"IXTE", {0, "BETA.DSK", "BETA.DSK"}},
        {"IXR", {1, "A", "ALPHA.DSK"}},
        {"IRR", {1, "A", "ALPHA.DSK"}},
        {"ITRR", {1, "Ab", "ALPHA.DSK"}},
        {"IOITE", {0, "Ab", "ALPHA.DSK"}},
        {"IROITRR", {1, "Ab", "ALPHA.DSK"}},
        {"IDNE", {0, "A", "ALPHA.DSK"}},   // the field's keys: no Down, End to the text's end
        {"IE", {0, "A", "ALPHA.DSK"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.steps);
        expect(run(c.steps), c.want);
    }
}

}  // namespace
