// Groups and the poll: button, motion and key dispatch, capture, focus.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fixture.h"

using namespace tktest;

namespace {

// "colour:type" of every recorded call but PAINT, in order.
std::string trace() {
    // The log is emptied before returning, so a result holds what was recorded since the last
    // trace() or clear(). A type not named in the chain below comes out as "key".
    std::string s;
    for (const Call &c : calls()) {
        int t = int(c.event.word[0]);
        if (t == WIN_EV_PAINT) continue;
        const char *name = t == WIN_EV_PRESS        ? "press"
                           : t == WIN_EV_HELD       ? "held"
                           : t == WIN_EV_RELEASE    ? "release"
                           : t == WIN_EV_MOVE_START ? "start"
                           : t == WIN_EV_ENTER      ? "enter"
                           : t == WIN_EV_MOVE       ? "move"
                           : t == WIN_EV_LEAVE      ? "leave"
                           : t == WIN_EV_REST       ? "rest"
                                                    : "key";
        if (!s.empty()) s += ' ';
        s += std::to_string(colour_of(c.window)) + ":" + name;
    }
    calls().clear();
    return s;
}

class Dispatch : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        // The number carries 50 in both of its low bytes, and the root appears as "50:" in the
        // traces. The child windows below get small numbers of their own.
        root = track(win_create_root(reinterpret_cast<void *>(intptr_t(50 | 50 << 8)), record_proc));
        g = win_group_create(nullptr, nullptr, root, nullptr);
        poll(0, 0, 0);   // the first poll realizes the root
        calls().clear();
    }
    void TearDown() override {
        // The group still refers to the root, so it goes before the base class clears up the
        // tracked windows.
        win_group_destroy(&g);
        Headless::TearDown();
    }
    // A b of -1 keeps the buttons as they are: after poll(56, 15, 1), a plain poll(15, 15) still
    // yields HELD.
    void poll(int x, int y, int b = -1) {
        mouse(x, y, b);
        win_group_poll(&g);
    }
    // Brings the mouse to (x, y) with a MOVE, so hover chains are current.
    void move(int x, int y) {
        if (win_hover_state == 2) poll(mouse_x, mouse_y);   // the due rest
        // From hover state 0 the first motion goes out as MOVE_START, which leaves the hover
        // chains alone. The step from x + 1 to x is then certain to be a motion of its own and
        // goes out as MOVE.
        poll(x + 1, y);
        poll(x, y);
    }
    Window *root = nullptr;
    WinGroup *g = nullptr;
};

// The new button state is compared with the last one as a plain number: higher is PRESS, lower is
// RELEASE, equal and nonzero is HELD, and zero twice is nothing. So 1 to 2 counts as a press
// although the bit for 1 went away, and 2 to 1 counts as a release although that bit came back.
TEST_F(Dispatch, ButtonTransitionsCompareAsNumbers) {
    Window *a = make_window(root, 0, 0, 100, 100, 0, 1);
    move(10, 10);
    calls().clear();
    struct Step {
        int b;
        const char *want;
    } steps[] = {
        {0, ""},          {1, "50:press 1:press"}, {1, "50:held 1:held"}, {2, "50:press 1:press"},
        {1, "50:release 1:release"}, {3, "50:press 1:press"}, {1, "50:release 1:release"}, {0, "50:release 1:release"},
        {0, ""},
    };
    int n = 0;
    for (const Step &s : steps) {
        poll(10, 10, s.b);
        EXPECT_EQ(trace(), s.want) << "step " << n++ << " to buttons " << s.b;
    }
    (void)a;
}

// Words 1 and 2 hold the mouse on the screen, 3 and 4 the same point from the receiver's corner, 5
// the child under it, 6 the buttons, 7 the click count and 8 the time since the press. With a at
// (20, 30), the mouse at (35, 45) gives 15 and 15.
TEST_F(Dispatch, ButtonEventWords) {
    Window *a = make_window(root, 20, 30, 100, 100, 0, 1);
    Window *inner = make_window(a, 10, 10, 20, 20, 0, 2);
    move(35, 45);
    calls().clear();
    // This tick falls before the press and must not show up in word 8.
    win_timer_tick();
    poll(35, 45, 1);
    auto v = calls_of(a, WIN_EV_PRESS);
    ASSERT_EQ(v.size(), 1u);
    const intptr_t *w = v[0].event.word;
    EXPECT_EQ(w[1], 35);
    EXPECT_EQ(w[2], 45);
    EXPECT_EQ(w[3], 15);
    EXPECT_EQ(w[4], 15);
    EXPECT_EQ(win_event_window(&v[0].event, 5), inner);
    EXPECT_EQ(w[6], 1);
    EXPECT_EQ(w[7], 0);
    EXPECT_EQ(w[8], 0) << "a press restarts the press time";
    // A tick stands for 100 ms, so two of them make the 200 expected in the HELD event.
    win_timer_tick();
    win_timer_tick();
    poll(36, 45, 1);
    v = calls_of(a, WIN_EV_HELD);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].event.word[8], 200) << "HELD carries the time since the press";
    // The corner of inner lies at 20 + 10 = 30 across, so a release at 36 reaches it with 6 in
    // word 3.
    poll(36, 45, 0);
    v = calls_of(inner, WIN_EV_RELEASE);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].event.word[3], 6) << "relative to the receiver's own corner";
    EXPECT_EQ(v[0].event.word[7], 1);
}

// The time to the next click runs from the last release, not from the first click. With 250 ms the
// count survives two ticks (200) and is cleared at the third (300), so click(1) and click(2) in a
// row still reach 3 although three ticks have passed in total.
TEST_F(Dispatch, ClickCountsFollowTheDoubleClickTime) {
    make_window(root, 0, 0, 100, 100, 0, 1);
    win_double_click_ms = 250;
    move(10, 10);
    auto click = [&](int ticks_before) {
        for (int i = 0; i < ticks_before; i++) win_timer_tick();
        poll(10, 10, 1);
        poll(10, 10, 0);
        // The log is cleared after each click, so the last release found here belongs to this one;
        // -1 means that the root saw none.
        auto v = calls_of(root, WIN_EV_RELEASE);
        calls().clear();
        return v.empty() ? -1 : int(v.back().event.word[7]);
    };
    EXPECT_EQ(click(0), 1);
    EXPECT_EQ(click(1), 2);
    EXPECT_EQ(click(2), 3);
    EXPECT_EQ(click(3), 1) << "cleared at the third tick after a release";
    poll(10, 10, 1);
    EXPECT_EQ(calls_of(root, WIN_EV_PRESS)[0].event.word[7], 1) << "PRESS carries the count at poll start";
    // This release raises the count from 1 to 2, the value that has to last through four ticks and
    // go at the fifth, when 500 ms are reached.
    poll(10, 10, 0);
    win_double_click_ms = 500;
    for (int i = 0; i < 4; i++) win_timer_tick();
    EXPECT_EQ(win_click_count, 2);
    win_timer_tick();
    EXPECT_EQ(win_click_count, 0) << "at the fifth tick with 500 ms";
    win_double_click_ms = 500;
}

// On a release the mouse is compared with the place of the press, not just with the last poll.
// Moving win_press_x from 10 to 5 fakes a press elsewhere while the mouse stands still. What
// follows the release then depends on the hover state: 1 gives MOVE, 0 gives MOVE_START and 2
// gives nothing.
TEST_F(Dispatch, ReleaseAwayFromThePressCountsAsMotion) {
    make_window(root, 0, 0, 100, 100, 0, 1);
    move(10, 10);
    ASSERT_EQ(win_hover_state, 1);
    poll(10, 10, 1);
    trace();
    // The mouse is back where it was at the last poll, but not at the press.
    win_press_x = 5;
    poll(10, 10, 0);
    EXPECT_EQ(trace(), "50:release 1:release 50:move 1:move");
    win_hover_state = 0;
    poll(10, 10, 1);
    // Set again after the press, because a press records its own place and would overwrite the 5.
    win_press_x = 5;
    poll(10, 10, 0);
    EXPECT_EQ(trace(), "50:press 1:press 50:release 1:release 50:start 1:start");
    poll(10, 10, 1);
    trace();
    win_hover_state = 2;
    win_press_x = 5;
    poll(10, 10, 0);
    EXPECT_EQ(trace(), "50:release 1:release") << "nothing while a rest is due";
}

// The hover state runs in a circle: 0 waits for a first motion, 1 is moving, and 2 means that a
// rest is due. Five ticks without motion lead from 1 to 2, and the REST sent by a still poll leads
// back to 0, so the next motion is a MOVE_START again.
TEST_F(Dispatch, MotionStatesAndRest) {
    make_window(root, 0, 0, 100, 100, 0, 1);
    poll(10, 10);
    EXPECT_EQ(trace(), "50:start") << "the first motion is MOVE_START; it updates no hover chain";
    poll(11, 10);
    EXPECT_EQ(trace(), "50:move 1:enter");
    for (int i = 0; i < 4; i++) win_timer_tick();
    poll(11, 10);
    EXPECT_EQ(trace(), "");
    win_timer_tick();
    poll(11, 10);
    EXPECT_EQ(trace(), "50:rest 1:rest") << "at the first still poll after the fifth tick";
    poll(11, 10);
    EXPECT_EQ(trace(), "");
    // This MOVE_START reaches window 1 as well, since the earlier MOVE made it the root's hover
    // child; the very first one found no such child and stopped at the root.
    poll(12, 10);
    EXPECT_EQ(trace(), "50:start 1:start");
    for (int i = 0; i < 5; i++) win_timer_tick();
    poll(13, 10);
    EXPECT_EQ(trace(), "") << "moving while a rest is due sends nothing";
    poll(13, 10);
    EXPECT_EQ(trace(), "50:rest 1:rest");
}

// The library calls the tick on a thread of its own, so a tick can fall due
// while a poll records a release or a motion. Each must then take effect
// wholly before or wholly after the other: the count the release reported is
// the count kept, and a motion that went out as MOVE has put the rest off.
// Both are started together many times, with the click and hover times one
// tick short of their limits and the moment of the tick inside the poll
// varied. A machine too busy to run the two threads side by side gets fewer
// rounds rather than a longer test.
TEST_F(Dispatch, ATickOnTheTimerThreadNeverSplitsAPollStep) {
    make_window(root, 0, 0, 100, 100, 0, 1);
    constexpr int rounds = 20000;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Both counters hold round numbers. The main thread raises due to release one tick, and the
    // timer thread copies the number to done once the tick is over, so a round contains exactly
    // one tick.
    std::atomic<int> due{0}, done{0};
    std::atomic<bool> over{false};
    // Spins first, so that the two threads meet closely.
    auto wait_for = [&over](const std::atomic<int> &v, int n) {
        for (int spin = 0; v < n && !over; spin++)
            if (spin > 2000) std::this_thread::yield();
        // False means that over was set while round n had not been called, which ends the timer
        // thread's loop.
        return v >= n;
    };
    auto delay = [](unsigned &seed, unsigned range) {
        // A simple generator with fixed seeds, one per thread, gives the same series of delays in
        // each run. Unsigned arithmetic may wrap here without harm, and the volatile counter keeps
        // the empty loop from being optimized away.
        seed = seed * 1103515245u + 12345u;
        for (volatile unsigned k = (seed >> 16) % range; k > 0; k = k - 1) {
        }
    };
    std::thread timer([&] {
        unsigned seed = 1;
        for (int n = 1; wait_for(due, n); n++) {
            delay(seed, 1024);
            win_timer_tick();
            done = n;
        }
    });
    int lost_counts = 0, early_rests = 0;
    unsigned seed = 7;
    for (int n = 1; n <= rounds && std::chrono::steady_clock::now() < give_up; n++) {
        // Odd rounds press at 11 and release at 10, even rounds press at 10 and release at 11. The
        // release is thus one pixel away from the press and brings a motion with it in the same
        // poll.
        poll(10 + n % 2, 10, 1);
        win_click_count = 1;
        // One more tick of 100 ms reaches either limit. If the tick comes first, the count is
        // cleared and the rest falls due before the poll looks; if the poll comes first, it
        // restarts both times and the tick changes neither state.
        win_click_ms = win_double_click_ms - 100;
        win_hover_state = 1;
        win_hover_ms = win_hover_delay_ms - 100;
        calls().clear();
        due = n;
        delay(seed, 512);
        poll(11 - n % 2, 10, 0);
        while (done < n) std::this_thread::yield();
        auto released = calls_of(root, WIN_EV_RELEASE);
        // A tick before the release leaves 1 in both places, a tick after it leaves 2 in both.
        // They differ when the tick cleared the count between the release's reading and its
        // writing.
        if (released.size() == 1 && released[0].event.word[7] != win_click_count) lost_counts++;
        // Once a rest is due, motion sends nothing, and a MOVE restarts the hover time. Seeing a
        // MOVE together with state 2 therefore means that the tick got in between.
        if (!calls_of(root, WIN_EV_MOVE).empty() && win_hover_state == 2) early_rests++;
    }
    // The timer thread is now waiting for a round that will not come, and this flag lets it out.
    // It must be joined before the function returns, because it uses these locals by reference and
    // destroying a joinable thread ends the program.
    over = true;
    timer.join();
    EXPECT_EQ(lost_counts, 0) << "a tick cleared the count of a release it never saw";
    EXPECT_EQ(early_rests, 0) << "a rest fell due right after a motion";
}

TEST_F(Dispatch, EnterGoesInwardsLeaveOutwards) {
    Window *a = make_window(root, 0, 0, 100, 100, 0, 1);
    Window *b = make_window(a, 10, 10, 50, 50, 0, 2);
    make_window(b, 10, 10, 20, 20, 0, 3);
    Window *other = make_window(root, 150, 0, 50, 50, 0, 4);
    (void)other;
    move(5, 5);
    trace();
    // The point lies in window 3, which spans 20 to 39 on the screen. The root and window 1
    // already had the mouse and get MOVE, while the two levels below are entered from the outside
    // in.
    poll(25, 25);
    EXPECT_EQ(trace(), "50:move 1:move 2:enter 3:enter");
    poll(160, 10);
    EXPECT_EQ(trace(), "50:move 3:leave 2:leave 1:leave 4:enter");
}

TEST_F(Dispatch, MemberChangeOnStartOrRestSendsNoEnterOrLeave) {
    Window *m2 = make_window(root, 100, 0, 50, 50, 0, 7);
    // A window that is already in a group is not taken into another, so the fixture's group has to
    // go before the root can join the new one.
    win_group_destroy(&g);
    g = win_group_create(nullptr, nullptr, root, m2, nullptr);
    poll(10, 10);
    calls().clear();
    ASSERT_EQ(g->under_mouse, root);
    // State 0 makes the next motion a MOVE_START, which switches under_mouse to m2 without telling
    // either member.
    win_hover_state = 0;
    poll(110, 10);
    EXPECT_EQ(trace(), "7:start");
    EXPECT_EQ(g->under_mouse, m2);
    // Because under_mouse already names m2, this MOVE finds no change of member, and the skipped
    // ENTER and LEAVE are not made up for later.
    poll(111, 10);
    EXPECT_EQ(trace(), "7:move");
    poll(10, 10);
    EXPECT_EQ(trace(), "7:leave 50:enter");
}

TEST_F(Dispatch, OverlappingMembersLastAddedWinsAndHiddenOnesAreNeverTargets) {
    Window *m2 = make_window(root, 0, 0, 50, 50, 0, 7);
    win_group_destroy(&g);
    g = win_group_create(nullptr, nullptr, root, m2, nullptr);
    move(10, 10);
    calls().clear();
    poll(10, 10, 1);
    poll(10, 10, 0);
    EXPECT_EQ(trace(), "7:press 7:release") << "m2 was added after the root";
    // Here the root is added last and wins the overlap, but m2 is still its child, so the click
    // travels on to it from there.
    win_group_destroy(&g);
    g = win_group_create(nullptr, nullptr, m2, root, nullptr);
    poll(10, 10, 1);
    poll(10, 10, 0);
    EXPECT_EQ(trace(), "50:press 7:press 50:release 7:release") << "now the root is, and passes them on";

    // Out of sight, m2 is no target, not even through the root.
    win_set_x(m2, 1000);
    win_update_geometry(m2);
    move(10, 10);
    calls().clear();
    poll(10, 10, 1);
    EXPECT_EQ(trace(), "50:press");
    poll(10, 10, 0);
    // Unless it holds the capture.
    g->capture = m2;
    poll(10, 10, 1);
    // The release comes from the poll before the capture was set; no trace() was taken in between.
    EXPECT_EQ(trace(), "50:release 7:press");
    g->capture = nullptr;
}

// win_grab and win_release return -1 for success and 0 for failure. The capture chain here is
// root, a, b. It gets button events wherever the mouse is, and b learns through LEAVE and ENTER
// when the mouse crosses its edge.
TEST_F(Dispatch, CaptureChainGetsButtonsEverywhereAndOnlyTheGrabbedChildEnterOrLeave) {
    Window *a = make_window(root, 0, 0, 100, 100, 0, 1);
    Window *b = make_window(a, 10, 10, 20, 20, 0, 2);
    Window *c = make_window(a, 50, 10, 20, 20, 0, 3);
    move(15, 15);
    ASSERT_EQ(win_grab(b), -1);
    EXPECT_EQ(win_grab(b), 0) << "a second grab fails, even for the same window";
    EXPECT_EQ(win_grab(c), 0);
    trace();
    poll(55, 15);
    EXPECT_EQ(trace(), "50:move 1:move 2:leave") << "c gets no ENTER under the capture";
    // The mouse also moves from 55 to 56, so one poll sends both the press and a motion. Window 2
    // has had its LEAVE and now gets a plain MOVE, although the mouse is outside it.
    poll(56, 15, 1);
    EXPECT_EQ(trace(), "50:press 1:press 2:press 50:move 1:move 2:move")
        << "the press outside reaches the chain, and so does the motion";
    poll(15, 15);
    EXPECT_EQ(trace(), "50:held 1:held 2:held 50:move 1:move 2:enter");
    ASSERT_EQ(win_release(b), -1);
    EXPECT_EQ(win_release(b), 0) << "nothing to release";
    poll(15, 15, 0);   // away from the press: motion as well
    EXPECT_EQ(trace(), "50:release 1:release 2:release 50:move 1:move 2:move");
    (void)c;
}

TEST_F(Dispatch, ReleasingACaptureForcesAMotionPass) {
    Window *d = track(make_window(nullptr, 10, 10, 80, 80, 0, 1));
    Window *b = make_window(d, 10, 10, 20, 20, 0, 2);
    WinGroup *modal = win_group_create(nullptr, nullptr, d, nullptr);
    win_attach(d, root, 1);
    // After the attach, d belongs to the root's tree and is cleared up with it, so its own
    // tracking entry must go. This relies on d being the last window tracked.
    owned_.pop_back();
    mouse(25, 25, 0);
    win_group_poll(&modal);
    ASSERT_EQ(win_grab(b), -1);
    // The capture names the group's member at the top of the chain, not the window that asked for
    // the grab.
    EXPECT_EQ(modal->capture, d);
    calls().clear();
    ASSERT_EQ(win_release(b), -1);
    EXPECT_EQ(modal->capture, nullptr);
    EXPECT_EQ(modal->force_motion, -1);
    win_group_poll(&modal);   // the mouse has not moved
    EXPECT_EQ(trace(), "1:move 2:move");
    EXPECT_EQ(modal->force_motion, 0);
    win_group_destroy(&modal);
}

// c is not in the chain root, a, b, so releasing it must leave both grab_child links standing. A
// release that cleared the upper levels first and noticed the mismatch later would lose the grab
// that b holds.
TEST_F(Dispatch, FailedReleaseChangesNothing) {
    Window *a = make_window(root, 0, 0, 100, 100, 0, 1);
    Window *b = make_window(a, 10, 10, 20, 20, 0, 2);
    Window *c = make_window(a, 50, 10, 20, 20, 0, 3);
    ASSERT_EQ(win_grab(b), -1);
    EXPECT_EQ(win_release(c), 0);
    EXPECT_EQ(root->grab_child, a);
    EXPECT_EQ(a->grab_child, b);
    EXPECT_EQ(win_release(b), -1);
    EXPECT_EQ(root->grab_child, nullptr);
    EXPECT_EQ(win_grab(c), -1) << "the levels above are free again";
}

TEST_F(Dispatch, KeysOnePerPollToTheFocusWhereverItIs) {
    Window *a = make_window(root, 0, 0, 100, 100, 0, 1);
    Window *d = track(make_window(nullptr, 120, 0, 50, 50, 0, 2));
    WinGroup *modal = win_group_create(nullptr, nullptr, d, nullptr);
    win_set_focus(a);
    win_set_focus(nullptr);
    EXPECT_EQ(win_focus, a) << "NULL leaves the focus";
    key(KEY_A, 'a');
    key(KEY_B, 'b');
    // The group polled contains d alone, yet the key goes to a: the focus is global and does not
    // depend on membership.
    win_group_poll(&modal);
    auto v = calls_of(a, WIN_EV_KEY);
    ASSERT_EQ(v.size(), 1u) << "one key per poll, to the focus outside the modal group";
    EXPECT_EQ(v[0].event.word[1], (KEY_A << 8) | 'a');
    win_group_poll(&modal);
    EXPECT_EQ(calls_of(a, WIN_EV_KEY).size(), 2u);
    win_group_destroy(&modal);

    // No focus: the background procedure, else the key is read and dropped.
    win_focus = nullptr;
    static int bg_keys;
    bg_keys = 0;
    // The handler is passed as a plain function pointer, which a lambda with captures cannot
    // become; that is why bg_keys is static and set to 0 by hand.
    g->background = [](WinGroup *, WinEvent *e) { bg_keys += e->word[0] == WIN_EV_KEY; };
    key(KEY_C, 'c');
    poll(0, 0);
    EXPECT_EQ(bg_keys, 1);
    g->background = nullptr;
    key(KEY_D, 'd');
    calls().clear();
    poll(0, 0);
    // The key was taken from the queue although nobody received it. Otherwise it would wait there
    // and reach the next window to get the focus.
    EXPECT_TRUE(keys().empty());
    EXPECT_TRUE(calls_of(nullptr, WIN_EV_KEY).empty());
}

TEST_F(Dispatch, BackgroundGetsEventsWhenNoMemberIsUnderTheMouse) {
    Window *d = make_window(root, 100, 100, 50, 50, 0, 2);
    static std::vector<WinEvent> bg;
    bg.clear();
    WinGroup *modal = win_group_create(nullptr, [](WinGroup *, WinEvent *e) { bg.push_back(*e); }, d, nullptr);
    mouse(10, 20, 0);
    win_group_poll(&modal);
    // The mouse stays where the last poll left it, so this poll adds the press and no motion,
    // which makes two events in total.
    mouse(10, 20, 1);
    win_group_poll(&modal);
    ASSERT_EQ(bg.size(), 2u);
    EXPECT_EQ(bg[0].word[0], WIN_EV_MOVE_START);
    EXPECT_EQ(bg[1].word[0], WIN_EV_PRESS);
    EXPECT_EQ(bg[1].word[3], 10) << "the background form repeats the mouse position";
    EXPECT_EQ(bg[1].word[4], 20);
    EXPECT_EQ(bg[1].word[5], 0);
    EXPECT_EQ(bg[1].word[6], 1);
    mouse(11, 20, 0);
    win_group_poll(&modal);
    win_group_destroy(&modal);
}

// Destroying a group from a handler just marks it, because the poll further up the stack still
// uses it. The memory and the caller's pointer are dealt with when that poll ends, which is why
// the poll takes the address of the pointer.
TEST_F(Dispatch, GroupDestroyedInsideItsOwnPoll) {
    static WinGroup **self;
    static int seen;
    seen = 0;
    Window *d = track(win_create(nullptr, nullptr,
                                 [](WinInfo *, WinEvent *e) {
                                     if (e->word[0] != WIN_EV_PRESS) return;
                                     win_group_destroy(self);
                                     seen = *self != nullptr && (*self)->destroy_requested;
                                 },
                                 0, 0, 50, 50, 0, -1, -1));
    WinGroup *modal = win_group_create(nullptr, nullptr, d, nullptr);
    self = &modal;
    mouse(10, 10, 0);
    win_group_poll(&modal);
    mouse(10, 10, 1);
    win_group_poll(&modal);
    EXPECT_EQ(seen, 1) << "still usable during the poll";
    EXPECT_EQ(modal, nullptr);
    EXPECT_EQ(d->group, nullptr);
    EXPECT_EQ(d->next_member, nullptr);
    // The pointer is null by now, and polling through it is allowed.
    win_group_poll(&modal);   // does nothing
}

TEST_F(Dispatch, GroupDestroyClearsBothMemberLinks) {
    Window *a = track(make_window(nullptr, 0, 0, 10, 10, 0, 1));
    Window *b = track(make_window(nullptr, 0, 0, 10, 10, 0, 2));
    Window *c = track(make_window(nullptr, 0, 0, 10, 10, 0, 3));
    // Three members are needed so that the middle one, b, has a link on both sides.
    WinGroup *two = win_group_create(nullptr, nullptr, a, b, c, nullptr);
    // Members that cannot join are skipped and the group is still created, just empty. Destroying
    // it must not disturb a, which belongs to the other group.
    WinGroup *none = win_group_create(nullptr, nullptr, a, nullptr);
    EXPECT_EQ(none->first_member, nullptr) << "a is in a group already";
    win_group_destroy(&none);
    win_group_destroy(&two);
    for (Window *w : {a, b, c}) {
        EXPECT_EQ(w->group, nullptr);
        EXPECT_EQ(w->prev_member, nullptr);
        EXPECT_EQ(w->next_member, nullptr);
    }
    // Now b can start a new group without dragging the old links along.
    WinGroup *g2 = win_group_create(nullptr, nullptr, b, nullptr);
    EXPECT_EQ(g2->first_member, b);
    EXPECT_EQ(g2->last_member, b);
    EXPECT_EQ(win_group_remove(b), -1);
    // Removing the last member leaves an empty group, not a destroyed one, so it still needs its
    // own destroy call.
    EXPECT_EQ(g2->first_member, nullptr);
    win_group_destroy(&g2);
    // With no window in the list there is no group at all, unlike the case above where the one
    // window given was taken.
    EXPECT_EQ(win_group_create(nullptr, nullptr, static_cast<Window *>(nullptr)), nullptr);
}

TEST_F(Dispatch, ClickAfterRemovalReachesNoRemovedWindow) {
    Window *a = make_window(root, 0, 0, 100, 100, 0, 1);
    move(10, 10);
    ASSERT_EQ(root->hover_child, a);
    // The root's hover_child still names a at this moment. The removal has to clear it, or the
    // next click would follow the link to a window outside the tree. Once removed, a is no longer
    // cleared up with the root and is tracked by itself.
    win_remove(a);
    track(a);
    calls().clear();
    poll(10, 10, 1);
    poll(10, 10, 0);
    EXPECT_EQ(trace(), "50:press 50:release");
}

}  // namespace
