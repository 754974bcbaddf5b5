// The real program under an X server of its own at 640 x 480, driven with
// xdotool and watched through screenshots, with a system ROM of our own
// (app_rom.asm) that counts frames, shows the keyboard rows, plays a tone and
// reads a sector of the disc in drive A.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_rom.h"
#include "app_session.h"
#include "hardware/snapshot.h"
#include "media/media.h"
#include "tests/media/dsk_builder.h"
#include "tests/media/scratch_dir.h"
#include "tests/media/zip_builder.h"
#include "tests/support/files.h"
#include "tests/support/machine.h"

namespace {

using app::Rgb;
using app::Shot;

constexpr int kScreenW = 640, kScreenH = 480;

// The CPC Screen window as start-up places it on this screen, around its
// picture.
constexpr int kWindowX = 126, kWindowY = 99, kWindowW = 388, kWindowH = 281;

using app::cell_byte;
using app::frame_count;
using app::kDisplay;
using app::kPictureX;
using app::kPictureY;
using app::palette_colour;

const Rgb kDesktop = palette_colour(12), kFace = palette_colour(4), kTitle = palette_colour(5);
const Rgb kOutline = palette_colour(1), kDark = palette_colour(3), kText = palette_colour(7);
const Rgb kHighlight = palette_colour(9);
const Rgb kBorder = app::kRomBorder, kPaper = app::kRomPaper;

// A keyboard row as the ROM shows it: a 1 bit for each key held.
int keyboard_row(const Shot &s, int row) { return cell_byte(s, kPictureX, kPictureY, 2 + row); }

std::string contents_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The captions of the menu bar: runs of columns with text in them, from the
// left, as first and last column (the bar's own edges left out).
std::vector<std::pair<int, int>> bar_captions(const Shot &s) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 1; x < s.width - 1; ++x) {
        bool ink = false;
        for (int y = 1; y <= 10 && !ink; ++y) ink = !s.is(x, y, kFace);
        if (!ink) continue;
        if (runs.empty() || x - runs.back().second > 6)
            runs.push_back({x, x});
        else
            runs.back().second = x;
    }
    return runs;
}

// Whether any pixel of the rectangle is the colour.
bool has_colour(const Shot &s, int x1, int y1, int x2, int y2, Rgb c) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (s.is(x, y, c)) return true;
    return false;
}

class App : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_TRUE(x.start(kScreenW, kScreenH)) << "cannot start Xvfb";
        rom = read_file(APP_ROM);
        ASSERT_EQ(rom.size(), 32768u) << APP_ROM;
        ASSERT_TRUE(write_file(dir.at("cpc6128.rom"), rom));
    }

    void write_config(const std::string &text) {
        std::ofstream(dir.at("orvix.cfg"), std::ios::binary) << text;
    }

    std::vector<std::string> environment() const {
        return {"DISPLAY=" + x.display(), "HOME=" + dir.path};
    }

    // Starts the program and waits until its first frame shows in the CPC
    // Screen window.
    void start_program() {
        ASSERT_TRUE(run.start(ORVIX_PROGRAM, dir.path, environment()));
        bool ended = false;
        ASSERT_TRUE(app::wait_until([&] {
            if (run.ended()) return ended = true;
            return app::same_colour(x.pixel(app::kFirstFrameX, app::kFirstFrameY), kBorder);
        })) << "no picture";
        ASSERT_FALSE(ended) << "the program ended: " << stderr_text();
        // Past the ROM's set-up: the frame count shows.
        ASSERT_TRUE(app::wait_until([&] { return frame_count(x.shot()) >= 1; })) << "no frame count";
    }

    // What the program itself printed, without the libraries' lines.
    std::vector<std::string> our_lines() const {
        std::vector<std::string> ours;
        for (const std::string &line : run.stderr_lines())
            if (line.rfind("orvix: ", 0) == 0) ours.push_back(line);
        return ours;
    }

    std::string stderr_text() const {
        std::string t;
        for (const std::string &l : run.stderr_lines()) t += l + "\n";
        return t;
    }

    // Waits until the screen shows what `done` looks for.
    bool screen_shows(const std::function<bool(const Shot &)> &done) {
        return app::wait_until([&] { return done(x.shot()); });
    }

    // Moves the pointer to (px, py) and a pixel to and fro there until the
    // screen shows what `done` looks for: the toolkit acts on motion it has
    // seen between two of its passes.
    bool hover_until(int px, int py, const std::function<bool(const Shot &)> &done) {
        int step = 0;
        return app::wait_until([&] {
            x.xdotool("mousemove " + std::to_string(px + step++ % 2) + " " + std::to_string(py));
            return done(x.shot());
        }, app::kStepDeadlineMs, 40);
    }

    // Ends the program with F10 and checks that it ended well.
    void exit_with_f10() {
        ASSERT_TRUE(x.hold_key("F10"));
        EXPECT_EQ(run.wait(), 0) << stderr_text();
    }

    ScratchDir dir;
    app::XServer x;
    app::Run run;
    Bytes rom;
};

TEST_F(App, DesktopMenuBarAndScreenWindowStandWhereTheyBelongAndF10WritesTheConfiguration) {
    start_program();
    const Shot s = x.shot();

    // The desktop all round, under the 13 rows of the menu bar.
    for (auto [px, py] : {std::pair{1, 13}, {638, 13}, {1, 478}, {638, 478}, {320, 60}, {320, 420}})
        EXPECT_TRUE(s.is(px, py, kDesktop)) << px << "," << py;
    EXPECT_TRUE(s.is(638, 4, kFace));
    const auto captions = bar_captions(s);
    ASSERT_EQ(captions.size(), 5u) << "System, Disk, Tape, Tools, Help";
    for (size_t i = 0; i < captions.size(); ++i) {
        const bool black = has_colour(s, captions[i].first, 1, captions[i].second, 10, kText);
        EXPECT_EQ(black, i != 2) << "caption " << i << ": only Tape is disabled";
    }

    // The CPC Screen window: its frame, the title bar with its title, and the
    // picture inside, 384 x 265 (one bitmap row below the view).
    EXPECT_TRUE(s.is(kWindowX, kWindowY, kOutline));
    EXPECT_TRUE(s.is(kWindowX + kWindowW - 1, kWindowY + kWindowH - 1, kOutline));
    EXPECT_TRUE(s.is(kWindowX - 1, kWindowY + 50, kDesktop));
    EXPECT_TRUE(s.is(kWindowX + kWindowW, kWindowY + 50, kDesktop));
    EXPECT_TRUE(s.is(kWindowX + 300, kWindowY + 2, kTitle));
    EXPECT_TRUE(s.is(kWindowX + 300, kWindowY + 13, kTitle));
    EXPECT_TRUE(has_colour(s, kWindowX + 5, kWindowY + 4, kWindowX + 60, kWindowY + 11, palette_colour(6)))
        << "the title";
    for (auto [px, py] : {std::pair{0, 0}, {383, 0}, {0, 264}, {383, 264}, {0, 150}})
        EXPECT_TRUE(s.is(kPictureX + px, kPictureY + py, kBorder)) << px << "," << py;
    EXPECT_TRUE(s.is(kPictureX + 384, kPictureY + 100, kDark));
    EXPECT_TRUE(s.is(kPictureX + 100, kPictureY + 265, kDark));
    EXPECT_TRUE(s.is(kPictureX + kDisplay, kPictureY + kDisplay, kPaper));
    EXPECT_GE(frame_count(s), 1);
    // The frame rate, in the frame-rate font's white and black, 8 pixels into
    // the picture.
    for (unsigned ink : {13u, 15u})
        EXPECT_TRUE(has_colour(s, kPictureX + 8, kPictureY + 8, kPictureX + 40, kPictureY + 14, palette_colour(ink)))
            << "colour " << ink;
    EXPECT_FALSE(has_colour(s, kPictureX, kPictureY, kPictureX + 7, kPictureY + 7, palette_colour(15)));

    exit_with_f10();
    const std::string cfg = contents_of(dir.at("orvix.cfg"));
    EXPECT_NE(cfg.find("[file]"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("path_rom"), std::string::npos) << cfg;
}

TEST_F(App, KeysReachTheKeyboardRowsAndAreReleasedWhenTheWindowLosesTheFocus) {
    start_program();
    constexpr int K_ROW = 4, K_BIT = 0x20;   // K on the CPC keyboard
    ASSERT_TRUE(x.xdotool("keydown k"));
    EXPECT_TRUE(screen_shows([&](const Shot &s) { return keyboard_row(s, K_ROW) == K_BIT; }));
    ASSERT_TRUE(x.xdotool("keyup k"));
    EXPECT_TRUE(screen_shows([&](const Shot &s) { return keyboard_row(s, K_ROW) == 0; }));

    // Held while another window takes the focus: released all the same.
    ASSERT_TRUE(x.xdotool("keydown k"));
    ASSERT_TRUE(screen_shows([&](const Shot &s) { return keyboard_row(s, K_ROW) == K_BIT; }));
    app::Run other;
    ASSERT_TRUE(other.start("/usr/bin/xlogo", dir.path, {"DISPLAY=" + x.display()}));
    EXPECT_TRUE(app::wait_until([&] { return x.xdotool("search --sync --class xlogo windowfocus --sync"); }));
    EXPECT_TRUE(screen_shows([&](const Shot &s) { return keyboard_row(s, K_ROW) == 0; }));
    x.xdotool("keyup k");
    other.kill_now();
}

TEST_F(App, PauseFreezesThePictureUntilPausedAgainAndF5Resets) {
    start_program();
    ASSERT_TRUE(app::wait_until([&] { return frame_count(x.shot()) >= 25; }));
    ASSERT_TRUE(x.hold_key("Pause"));
    // Frozen: the count stays as it is for a second of screenshots.
    int frozen = -1;
    auto last_change = std::chrono::steady_clock::now();
    ASSERT_TRUE(app::wait_until([&] {
        const int n = frame_count(x.shot());
        const auto now = std::chrono::steady_clock::now();
        if (n != frozen) {
            frozen = n;
            last_change = now;
        }
        return n >= 0 && now - last_change >= std::chrono::seconds(1);
    }));
    ASSERT_TRUE(x.hold_key("Pause"));
    EXPECT_TRUE(app::wait_until([&] { return frame_count(x.shot()) > frozen + 10; })) << "running again";

    ASSERT_TRUE(app::wait_until([&] { return frame_count(x.shot()) >= 100; }));
    ASSERT_TRUE(x.hold_key("F5"));
    EXPECT_TRUE(app::wait_until([&] {
        const int n = frame_count(x.shot());
        return n >= 0 && n < 60;
    })) << "the count starts again after the reset";
}

TEST_F(App, FullScreenKeyShowsThePictureAloneUntilPressedAgain) {
    start_program();
    // The view centred on the black screen.
    constexpr int kFullX = (kScreenW - 384) / 2, kFullY = (kScreenH - 264) / 2;
    ASSERT_TRUE(x.hold_key("grave"));
    ASSERT_TRUE(screen_shows([&](const Shot &s) {
        return s.is(1, 1, kOutline) && s.is(638, 478, kOutline) && s.is(kFullX - 1, 200, kOutline) &&
               s.is(kFullX, kFullY, kBorder) && s.is(kFullX + 383, kFullY + 263, kBorder) &&
               s.is(kFullX + 384, 200, kOutline) && s.is(200, kFullY + 264, kOutline);
    })) << "the picture alone";
    // It goes on running there, and stays after the key that started it.
    const int first = frame_count(x.shot(), kFullX, kFullY);
    EXPECT_GE(first, 0);
    EXPECT_TRUE(app::wait_until([&] { return frame_count(x.shot(), kFullX, kFullY) > first + 10; }));

    ASSERT_TRUE(x.hold_key("grave"));
    EXPECT_TRUE(screen_shows([&](const Shot &s) {
        return s.is(1, 478, kDesktop) && s.is(638, 4, kFace) && s.is(kPictureX, kPictureY, kBorder);
    })) << "the desktop back";
}

TEST_F(App, TitleBarDragMovesTheWindowAndItsPicture) {
    start_program();
    // How far right of where it started the window's left edge stands, on a
    // row of its body `down` pixels below where it started; -1 when the edge
    // is not within 80 pixels of it.
    const auto moved_right = [](const Shot &s, int down) {
        const int y = kWindowY + down + 50;
        for (int d = 0; d <= 80; ++d)
            if (s.is(kWindowX + d - 1, y, kDesktop) && s.is(kWindowX + d, y, kOutline)) return d;
        return -1;
    };
    // Onto the title bar in two steps, so that the toolkit sees the pointer
    // over the window before the button goes down. The drag starts where the
    // program sees the press, which a loaded machine may see late: so the
    // pointer first goes along the title bar only, until the window follows.
    ASSERT_TRUE(x.xdotool("mousemove 199 105 sleep 0.1 mousemove 200 105 sleep 0.1 mousedown 1"));
    ASSERT_TRUE(hover_until(220, 105, [&](const Shot &s) { return moved_right(s, 0) > 0; })) << "the drag begun";
    // From there on the window follows the pointer: 60 pixels down, and right
    // by what the pointer went beyond the place of the press (200 to 221).
    int right = -1;
    EXPECT_TRUE(hover_until(260, 165, [&](const Shot &s) {
        right = moved_right(s, 60);
        return right >= 39 && right <= 61 && s.is(kWindowX + right + 10, kWindowY + 59, kDesktop) &&
               s.is(kWindowX + right + 10, kWindowY + 60, kOutline) &&
               s.is(kPictureX + right, kPictureY + 60, kBorder) &&
               frame_count(s, kPictureX + right, kPictureY + 60) >= 0;
    })) << "the window and its picture 60 pixels down, and right with the pointer";
    ASSERT_TRUE(x.xdotool("mouseup 1"));
    // The release, too, may be seen late: until then the window follows the
    // pointer's to and fro. Once it stands still through several of them the
    // drag is over, and the pointer can move on without it.
    int still = 0, last = -2;
    ASSERT_TRUE(hover_until(260, 165, [&](const Shot &s) {
        const int now = moved_right(s, 60);
        still = now == last ? still + 1 : 0;
        last = now;
        return now >= 0 && still >= 6;
    })) << "the window let go";
    right = last;
    ASSERT_TRUE(x.xdotool("mousemove 400 300"));
    const int before = frame_count(x.shot(), kPictureX + right, kPictureY + 60);
    EXPECT_TRUE(app::wait_until([&] {
        const Shot s = x.shot();
        return moved_right(s, 60) == right && frame_count(s, kPictureX + right, kPictureY + 60) > before + 10;
    }));
}

TEST_F(App, AboutBoxOpensFromTheHelpMenuWhileFramesRunAndEscClosesIt) {
    start_program();
    const auto captions = bar_captions(x.shot());
    ASSERT_EQ(captions.size(), 5u);
    // The menus open and highlight on the pointer's motion: it moves a pixel
    // to and fro until the program shows that it has seen it there.
    const int help_x = captions[4].first;
    ASSERT_TRUE(hover_until(help_x + 8, 5, [&](const Shot &s) { return s.is(help_x, 20, kFace); }))
        << "the Help pop-up";
    // Its third item, "About...", below "Index" and a separator, each item
    // 10 rows from 2 rows into the pop-up under the bar.
    constexpr int kAboutItemY = 11 + 2 + 2 * 10 + 4;
    ASSERT_TRUE(hover_until(help_x + 30, kAboutItemY,
                            [&](const Shot &s) { return s.is(help_x, kAboutItemY, kHighlight); }))
        << "About... highlighted";
    ASSERT_TRUE(x.xdotool("mousedown 1 sleep 0.1 mouseup 1"));

    // 216 x 181 at (212, 149), over the picture.
    constexpr int kAboutX = 212, kAboutY = 149;
    ASSERT_TRUE(screen_shows([&](const Shot &s) {
        return s.is(kAboutX, kAboutY, kOutline) && s.is(kAboutX + 150, kAboutY + 5, kTitle) &&
               s.is(kAboutX + 215, kAboutY + 180, kOutline) && s.is(kAboutX + 216, kAboutY + 100, kPaper);
    })) << "the About box";
    // The frame count's cells show above the box: frames go on.
    const int before = frame_count(x.shot(), kPictureX, kPictureY, 1);
    ASSERT_GE(before, 0);
    EXPECT_TRUE(app::wait_until([&] { return frame_count(x.shot(), kPictureX, kPictureY, 1) > before + 10; }));

    ASSERT_TRUE(x.hold_key("Escape"));
    EXPECT_TRUE(screen_shows([&](const Shot &s) { return s.is(kAboutX + 150, kAboutY + 5, kPaper); }))
        << "the picture where the box was";
}

TEST_F(App, ToneReachesTheSoundOutputAtItsPitch) {
    // ALSA's default device, for this program only: a file of what it plays.
    const std::string wav = dir.at("out.wav");
    std::ofstream(dir.at(".asoundrc"))
        << "pcm.!default { type file; slave.pcm \"null\"; file \"" << wav << "\"; format \"wav\" }\n";
    write_config("[sound]\nemulate_AY = 1\n");
    start_program();
    int channels = 0, rate = 0;
    std::vector<int16_t> samples;
    ASSERT_TRUE(app::wait_until([&] {
        samples = app::wav_channel(wav, 0, &channels, &rate);
        return rate > 0 && samples.size() >= size_t(rate);   // a second of sound
    })) << "no sound: " << stderr_text();
    // Past the start, where the voice played the ring before the tone was in.
    samples.erase(samples.begin(), samples.begin() + rate / 4);
    const double hz = rate / app::tone_period(samples);
    EXPECT_NEAR(hz, 440.0, 440.0 * 0.02) << "rate " << rate << ", " << channels << " channels";
    exit_with_f10();
    // Neither the program nor the sound library has anything to say.
    EXPECT_TRUE(run.stderr_lines().empty()) << stderr_text();
}

TEST_F(App, WithoutASoundDeviceOneLineSaysThatSoundIsOffAndTheProgramRuns) {
    // ALSA's own configuration on a machine without a sound card, whatever
    // this one has: its default device is a card that is not there (card 0
    // there), and ALSA tells of each step of the search that fails.
    std::ofstream(dir.at(".asoundrc")) << "defaults.pcm.card 99\ndefaults.ctl.card 99\n";
    const struct {
        const char *config;
        const char *driver;   // null: no line
    } cases[] = {
        {"[sound]\nemulate_AY = 1\n", "\"auto\""},
        {"[sound]\nemulate_AY = 1\nsound_driver = ALSA\n", "\"alsa\""},
        {"[sound]\nemulate_AY = 1\nsound_driver = none\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config);
        write_config(c.config);
        start_program();
        exit_with_f10();
        // The program's line is the only one: none of the sound library's.
        const std::vector<std::string> ours = run.stderr_lines();
        if (!c.driver) {
            EXPECT_TRUE(ours.empty()) << stderr_text();
            continue;
        }
        ASSERT_EQ(ours.size(), 1u) << stderr_text();
        EXPECT_EQ(ours[0].rfind("orvix: sound is off: sound_driver ", 0), 0u) << ours[0];
        EXPECT_NE(ours[0].find(c.driver), std::string::npos) << ours[0];
    }
}

TEST_F(App, CloseButtonEndsTheProgramAsExitDoes) {
    start_program();
    ASSERT_TRUE(x.close_window("orvix"));
    EXPECT_EQ(run.wait(), 0) << stderr_text();
    EXPECT_NE(contents_of(dir.at("orvix.cfg")).find("path_rom"), std::string::npos);
}

// The X connection lost, by the window killed or the X server ended: the
// program ends at once with its line and status 1, and leaves orvix.cfg as
// it was (Exit would have added the [file] keys). Each speed meets the loss in
// another wait: the tick's at 1, the retrace's at 2, none at 0.
TEST_F(App, LosingTheDisplayEndsTheProgramAtOnceWithoutWritingTheConfiguration) {
    const struct {
        const char *what;
        int speed;
        bool server_ends;   // else the window is killed
    } cases[] = {
        {"unpaced, the window killed", 0, false},
        {"at the tick, the window killed", 1, false},
        {"at the retrace, the window killed", 2, false},
        {"at the tick, the X server ended", 1, true},   // last: no server after it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string config = "[general]\nspeed = " + std::to_string(c.speed) + "\n";
        write_config(config);
        start_program();
        const std::string display = x.display();
        if (c.server_ends)
            x.stop();
        else
            ASSERT_TRUE(x.kill_window("orvix"));
        // A deadline on the end, then its time: the connection is closed by
        // now, and the program's input thread sees that within milliseconds
        // (within one 10 ms look of the wait here, under the sanitizers and
        // with eight runs side by side), so a second is a margin a loaded
        // machine does not use up, while a program that waits on never ends.
        const auto lost = std::chrono::steady_clock::now();
        const int status = run.wait();
        const auto took = std::chrono::steady_clock::now() - lost;
        EXPECT_EQ(status, 1) << stderr_text();
        EXPECT_LT(took, std::chrono::seconds(1))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        std::vector<std::string> lines;
        for (const std::string &line : run.stderr_lines())
            if (line.rfind("orvix: sound is off", 0) != 0) lines.push_back(line);
        const std::string ours = "orvix: the connection to the X display " + display + " is lost";
        EXPECT_TRUE(lines.size() == 1 && lines[0].rfind(ours, 0) == 0) << stderr_text();
        EXPECT_EQ(contents_of(dir.at("orvix.cfg")), config);
    }
}

TEST_F(App, FailuresStopTheProgramWithOneLineAndStatusOneWithoutWritingTheConfiguration) {
    const std::string stripped = dir.at("stripped-orvix");
    ASSERT_EQ(std::system(("strip -o '" + stripped + "' '" ORVIX_PROGRAM "'").c_str()), 0);
    const struct {
        const char *what;
        const char *config;   // null: none
        Bytes rom;            // empty: none
        bool display;
        const char *program;
        std::vector<std::string> expected;   // in the one line
    } cases[] = {
        {"no ROM of the model", "[general]\nCPC_model = 0\n", rom, true, ORVIX_PROGRAM,
         {"system ROM", "/cpc464.rom", "path_rom", "CPC_model", "orvix.cfg"}},
        {"no ROM, no configuration", nullptr, {}, true, ORVIX_PROGRAM, {"/cpc6128.rom", "path_rom"}},
        {"a short ROM", nullptr, Bytes(100, 0), true, ORVIX_PROGRAM, {"cpc6128.rom", "holds 100 bytes", "32768"}},
        {"a refused graphics mode", "[video]\ngfx_driver = vesa2l\n", rom, true, ORVIX_PROGRAM,
         {"graphics mode", "\"vesa2l\"", "gfx_driver", "res_x"}},
        {"no X display", nullptr, rom, false, ORVIX_PROGRAM, {"X display", "DISPLAY"}},
        {"no resources", nullptr, rom, true, stripped.c_str(), {"resources", "stripped-orvix"}},
        {"no ROM, and the folder path_rom names does not exist", "[file]\npath_rom = /nonexistent/roms\n", {}, true,
         ORVIX_PROGRAM, {"system ROM /nonexistent/roms/cpc6128.rom: /nonexistent/roms does not exist", "path_rom"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.at("orvix.cfg"));
        std::filesystem::remove(dir.at("cpc6128.rom"));
        if (c.config) write_config(c.config);
        if (!c.rom.empty()) {
            ASSERT_TRUE(write_file(dir.at("cpc6128.rom"), c.rom));
        }
        std::vector<std::string> env = {"HOME=" + dir.path};
        env.push_back(c.display ? "DISPLAY=" + x.display() : "DISPLAY");
        ASSERT_TRUE(run.start(c.program, dir.path, env));
        EXPECT_EQ(run.wait(), 1);
        // Sound is installed before the graphics mode, and there may be no
        // device to play on: that line is not the failure, nor are the lines
        // about values of orvix.cfg.
        std::vector<std::string> ours;
        for (const std::string &line : our_lines())
            if (line.rfind("orvix: sound is off", 0) != 0 && line.rfind("orvix: orvix.cfg [", 0) != 0)
                ours.push_back(line);
        ASSERT_EQ(ours.size(), 1u) << stderr_text();
        for (const std::string &e : c.expected) EXPECT_NE(ours[0].find(e), std::string::npos) << ours[0];
        EXPECT_EQ(contents_of(dir.at("orvix.cfg")), c.config ? c.config : "") << "the configuration as it was";
        EXPECT_EQ(std::filesystem::exists(dir.at("orvix.cfg")), c.config != nullptr);
    }
}


// The file selector as it opens with the default settings, its file list's
// rows (8 pixels and a separating line each), and the message box with its
// one button.
constexpr int kSelectorX = 170, kSelectorY = 147;
constexpr int kListX = kSelectorX + 2 + 8, kListY = kSelectorY + 2 + 48;
constexpr int kRowH = 9;
constexpr int kAlertX = 220, kAlertY = 193;
constexpr int kAbortX = kAlertX + 2 + 70 + 28, kAbortY = kAlertY + 2 + 93 - 24 + 8;

// The ROM's cell rows of the disc probe.
constexpr int kRowFirstByte = 13, kRowSector = 14, kRowSt0 = 15, kRowReads = 17;
constexpr int kNoDisc = 0x48, kReadToTheSectorsEnd = 0x40;

int disc_row(const Shot &s, int row) { return cell_byte(s, kPictureX, kPictureY, row); }

bool selector_open(const Shot &s) { return s.is(kSelectorX + 150, kSelectorY + 5, kTitle); }
bool alert_open(const Shot &s) { return s.is(kAlertX + 100, kAlertY + 5, kTitle); }

// The file list's selected row (its highlighted left edge), or -1.
int selected_row(const Shot &s) {
    for (int r = 0; r < 14; ++r)
        if (s.is(kListX + 3, kListY + 2 + r * kRowH + 4, kHighlight)) return r;
    return -1;
}
// Whether a name is written in the row.
bool row_has_text(const Shot &s, int r) {
    return has_colour(s, kListX + 6, kListY + 2 + r * kRowH, kListX + 150, kListY + 2 + r * kRowH + 7, kText);
}

// A disk image whose first sector, R = 0xC1, starts with `id`.
Bytes disk_image(uint8_t id) {
    DskBuilder b = DskBuilder::uniform(false, 1, 1, 1, 2);
    b.track_list[0].sectors[0].data = {id};
    return b.build();
}

// A snapshot of the test ROM's program: the machine runs it for a few frames
// here, then its frame count is set to `count` and the state saved.
Bytes app_snapshot(const Bytes &rom, uint16_t count) {
    static std::vector<uint8_t> bitmap(size_t{BITMAP_WIDTH} * BITMAP_HEIGHT);
    power_on_machine();
    std::memcpy(system_rom, rom.data(), sizeof system_rom);
    renderers_attach_bitmap(bitmap.data(), 0, 0);
    for (int i = 0; i < 30; ++i) {
        frame_lines = 0;
        z80_execute();
    }
    cpc_ram[0x8000] = uint8_t(count);   // the ROM's frame count
    cpc_ram[0x8001] = uint8_t(count >> 8);
    snapshot_fill_header();
    Bytes out(work_buffer, work_buffer + sizeof(SnapshotHeader));
    out.insert(out.end(), cpc_ram, cpc_ram + sizeof cpc_ram);
    return out;
}

class AppMedia : public App {
protected:
    // Opens the file selector with the hot key.
    void open_selector(const char *key) { open_selector_until(key, selector_open); }
    void open_selector_until(const char *key, bool (*shown)(const Shot &)) {
        ASSERT_TRUE(x.hold_key(key));
        ASSERT_TRUE(screen_shows(shown)) << "the file selector";
    }

    // Clicks the button at (px, py) until the screen shows `done`: the
    // pointer first comes in a pixel beside, so the toolkit sees it arrive.
    bool click_until(int px, int py, const std::function<bool(const Shot &)> &done) {
        return app::wait_until([&] {
            x.xdotool("mousemove " + std::to_string(px - 1) + " " + std::to_string(py) + " sleep 0.1 mousemove " +
                      std::to_string(px) + " " + std::to_string(py) + " sleep 0.1 mousedown 1 sleep 0.1 mouseup 1");
            return app::wait_until([&] { return done(x.shot()); }, 2000);
        });
    }

    // Selects the row a key's type-ahead finds and accepts it with Return.
    void accept_by_type_ahead(const char *key, int row) {
        ASSERT_TRUE(x.hold_key(key));
        ASSERT_TRUE(screen_shows([&](const Shot &s) { return selected_row(s) == row; }));
        ASSERT_TRUE(x.hold_key("Return"));
    }

    // Waits until the ROM shows the disc in drive A starting with `id`.
    bool rom_reads(int id) {
        return screen_shows([&](const Shot &s) {
            return disc_row(s, kRowFirstByte) == id && disc_row(s, kRowSector) == 0xC1 &&
                   disc_row(s, kRowSt0) == kReadToTheSectorsEnd;
        });
    }
};

TEST_F(AppMedia, InsertDiskEntersADirectoryTakesAnImageAndACorruptOneLeavesItInTheDrive) {
    std::filesystem::create_directory(dir.at("disks"));
    ASSERT_TRUE(write_file(dir.at("disks/GAME.DSK"), disk_image(0xA5)));
    ASSERT_TRUE(write_file(dir.at("disks/BAD.DSK"), Bytes(1000, 'x')));
    start_program();
    ASSERT_TRUE(screen_shows([](const Shot &s) { return disc_row(s, kRowSt0) == kNoDisc; })) << "no disc yet";

    // The start directory lists "..\" and "disks\"; a double click on the
    // second row enters it, which then lists "..\", BAD.DSK and GAME.DSK.
    open_selector("F6");
    const int px = kListX + 40, py = kListY + 2 + kRowH + 4;
    ASSERT_TRUE(app::wait_until([&] {
        x.xdotool("mousemove " + std::to_string(px - 1) + " " + std::to_string(py) + " sleep 0.1 mousemove " +
                  std::to_string(px) + " " + std::to_string(py) +
                  " sleep 0.1 mousedown 1 sleep 0.1 mouseup 1 sleep 0.05 mousedown 1 sleep 0.1 mouseup 1");
        // Either in, or the clicks came as two single ones (the row
        // selected): then again.
        bool in = false;
        app::wait_until([&] {
            const Shot s = x.shot();
            in = row_has_text(s, 2) && selected_row(s) == 0;
            return in || (selected_row(s) == 1 && !row_has_text(s, 2));
        });
        return in;
    })) << "into disks/";

    accept_by_type_ahead("g", 2);   // GAME.DSK
    EXPECT_TRUE(screen_shows([](const Shot &s) { return !selector_open(s); })) << "closed";
    EXPECT_TRUE(rom_reads(0xA5)) << "the ROM reads the disc";

    // Back where it was left; BAD.DSK is refused with a message that
    // "Abort" closes, and the disc in the drive stays: the ROM, reading it
    // again and again, is served GAME.DSK's sector, and the configuration
    // written at F10 names GAME.DSK.
    open_selector("F6");
    ASSERT_TRUE(screen_shows([](const Shot &s) { return selected_row(s) == 2 && row_has_text(s, 1); }));
    ASSERT_TRUE(x.hold_key("Up"));   // the type-ahead searches only down from GAME.DSK
    ASSERT_TRUE(screen_shows([](const Shot &s) { return selected_row(s) == 1; }));
    ASSERT_TRUE(x.hold_key("Return"));
    ASSERT_TRUE(screen_shows(alert_open)) << "the message box";
    EXPECT_TRUE(click_until(kAbortX, kAbortY, [](const Shot &s) { return !alert_open(s); })) << "Abort closes it";
    const int reads = disc_row(x.shot(), kRowReads);
    ASSERT_GE(reads, 0);
    EXPECT_TRUE(screen_shows([&](const Shot &s) {
        const int n = disc_row(s, kRowReads);
        return n >= 0 && uint8_t(n - reads) >= 2;
    })) << "read again since";
    EXPECT_TRUE(rom_reads(0xA5)) << "the first disc is still served";
    exit_with_f10();
    const std::string cfg = contents_of(dir.at("orvix.cfg"));
    EXPECT_NE(cfg.find("drvA_file = GAME.DSK\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("path_driveA = " + dir.at("disks") + "/\n"), std::string::npos) << cfg;
}

TEST_F(AppMedia, AMessageBoxOverTheFileSelectorClosesWithAbortAfterAnotherReturnAndF10StillEnds) {
    // Nine levels of 50-character names fit a record's path; a tenth does not.
    std::string path = dir.path;
    for (int level = 1; level <= 10; ++level) {
        path += "/" + std::string(49, 'L') + char('a' + level - 1);
        std::filesystem::create_directory(path);
    }
    start_program();
    open_selector("F6");
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(x.hold_key("Down"));   // from "..\" to the folder below it
        ASSERT_TRUE(screen_shows([](const Shot &s) { return selected_row(s) == 1; }));
        ASSERT_TRUE(x.hold_key("Return"));
        if (level == 10) break;
        ASSERT_TRUE(screen_shows([](const Shot &s) { return selected_row(s) == 0; }));
    }
    ASSERT_TRUE(screen_shows(alert_open)) << "The selected path is too long!";
    // Return once more, while the box is up: the file list beneath must not
    // take it (it would open a second box over the first, and nothing could
    // close them).
    ASSERT_TRUE(x.hold_key("Return"));
    EXPECT_TRUE(click_until(kAbortX, kAbortY, [](const Shot &s) { return !alert_open(s); })) << "Abort closes it";
    ASSERT_TRUE(screen_shows(selector_open)) << "the selector is still there";
    ASSERT_TRUE(x.hold_key("Escape"));
    ASSERT_TRUE(screen_shows([](const Shot &s) { return !selector_open(s); }));
    exit_with_f10();
    EXPECT_TRUE(std::filesystem::exists(dir.at("orvix.cfg"))) << "the configuration is written";
}

// The file selector placed beside the picture's centre, where the pointer
// rests from the start; its name field.
constexpr int kAsideX = 10, kAsideY = 20;
constexpr int kFieldX = kAsideX + 2 + 8, kFieldY = kAsideY + 2 + 32;

bool aside_open(const Shot &s) { return s.is(kAsideX + 150, kAsideY + 5, kTitle); }
// Whether the field shows its cursor cell (it edits), and text.
bool field_shows(const Shot &s, Rgb c) { return has_colour(s, kFieldX + 2, kFieldY + 2, kFieldX + 277, kFieldY + 9, c); }
bool field_editing(const Shot &s) { return field_shows(s, kHighlight); }
bool field_has_text(const Shot &s) { return field_shows(s, kText); }

TEST_F(AppMedia, TheSelectorAnswersEscapeAfterReturnInItsNameFieldAndLeavesThePictureBesideItAsItWas) {
    write_config("[file]\nfs_x = 10\nfs_y = 20\n");
    start_program();
    // The pointer has rested at the screen's centre, over the picture, since
    // before the picture's first frame.
    open_selector_until("F6", aside_open);
    const int px = kFieldX + 100, py = kFieldY + 5;
    ASSERT_TRUE(hover_until(px, py, field_editing)) << "the field edits";
    for (const char *k : {"a", "b", "c"}) ASSERT_TRUE(x.hold_key(k));
    ASSERT_TRUE(screen_shows(field_has_text)) << "abc typed";
    ASSERT_TRUE(x.hold_key("Return"));
    ASSERT_TRUE(screen_shows([](const Shot &s) { return !field_editing(s) && field_has_text(s) && aside_open(s); }))
        << "Return ends the editing, the dialog stays";
    // Where the pointer rested, beside the dialog: the picture's paper, no
    // square left by the pointer.
    const Shot s = x.shot();
    int flaws = 0;
    for (int y = 235; y < 275; ++y)
        for (int x0 = 315; x0 < 355; ++x0) flaws += !s.is(x0, y, kPaper);
    EXPECT_EQ(flaws, 0);
    ASSERT_TRUE(x.hold_key("Escape"));
    EXPECT_TRUE(screen_shows([](const Shot &sh) { return !aside_open(sh); })) << "Escape closes the dialog";
    exit_with_f10();
}

TEST_F(AppMedia, LoadSnapshotPutsTheSavedProgramBackAndItRunsOn) {
    ASSERT_TRUE(write_file(dir.at("GAME.SNA"), app_snapshot(rom, 0x1234)));
    start_program();
    ASSERT_TRUE(x.xdotool("mousemove 600 450"));   // out of the dialog's way
    open_selector("F2");
    accept_by_type_ahead("g", 1);
    int loaded = -1;
    ASSERT_TRUE(screen_shows([&](const Shot &s) {
        loaded = frame_count(s);
        return !selector_open(s) && loaded >= 0x1234 && loaded < 0x1300;
    })) << "the saved count";
    EXPECT_TRUE(screen_shows([&](const Shot &s) { return frame_count(s) > loaded + 10; })) << "running on";
    exit_with_f10();
}

TEST_F(AppMedia, DisksNamedInTheConfigurationAreInTheirDriveAtStart) {
    std::filesystem::create_directory(dir.at("disks"));
    std::filesystem::create_directory(dir.at("tmp"));
    ASSERT_TRUE(write_file(dir.at("disks/GAME.DSK"), disk_image(0xA5)));
    ZipBuilder zip;
    zip.add("GAME.DSK", disk_image(0x5A));
    zip.add("readme.txt", Bytes(20, 'r'));
    ASSERT_TRUE(write_file(dir.at("disks/GAMES.ZIP"), zip.build()));
    const struct {
        const char *what;
        std::string config;
        int id;
    } cases[] = {
        {"a file", "[file]\npath_driveA = " + dir.at("disks") + "\ndrvA_file = GAME.DSK\n", 0xA5},
        {"a member of an archive, by the start of its name",
         "[file]\npath_driveA = " + dir.at("disks/GAMES.ZIP") + "\ndrvA_file = game\npath_temp = " + dir.at("tmp") +
             "\n",
         0x5A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_config(c.config);
        start_program();
        EXPECT_TRUE(rom_reads(c.id));
        exit_with_f10();
        EXPECT_TRUE(std::filesystem::is_empty(dir.at("tmp"))) << "the temporary file is gone";
    }
}

// Insert, reopen, browse elsewhere, Escape, F10: the next start has the same
// disc in the drive, not the one of that name in the folder left open.
TEST_F(AppMedia, CancelAfterBrowsingKeepsTheDiscInTheDriveForTheNextStart) {
    std::filesystem::create_directory(dir.at("other"));
    ASSERT_TRUE(write_file(dir.at("graphics.dsk"), disk_image(0xA5)));
    ASSERT_TRUE(write_file(dir.at("other/graphics.dsk"), disk_image(0x5A)));
    start_program();
    ASSERT_TRUE(x.xdotool("mousemove 600 450"));   // out of the dialog's way
    // The start directory lists "..\", "other\" and graphics.dsk.
    open_selector("F6");
    accept_by_type_ahead("g", 2);
    ASSERT_TRUE(screen_shows([](const Shot &s) { return !selector_open(s); }));
    ASSERT_TRUE(rom_reads(0xA5));

    open_selector("F6");
    ASSERT_TRUE(screen_shows([](const Shot &s) { return selected_row(s) == 2; })) << "opens on the disc";
    ASSERT_TRUE(x.hold_key("Home"));
    ASSERT_TRUE(x.hold_key("Down"));
    ASSERT_TRUE(screen_shows([](const Shot &s) { return selected_row(s) == 1; }));
    ASSERT_TRUE(x.hold_key("Return"));
    ASSERT_TRUE(screen_shows([](const Shot &s) {
        return selected_row(s) == 0 && row_has_text(s, 1) && !row_has_text(s, 2);
    })) << "other/ listed";
    ASSERT_TRUE(x.hold_key("Escape"));
    ASSERT_TRUE(screen_shows([](const Shot &s) { return !selector_open(s); }));
    exit_with_f10();
    const std::string cfg = contents_of(dir.at("orvix.cfg"));
    EXPECT_NE(cfg.find("path_driveA = " + dir.path + "/\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("drvA_file = graphics.dsk\n"), std::string::npos) << cfg;

    start_program();
    EXPECT_TRUE(rom_reads(0xA5)) << "the same disc";
    exit_with_f10();
}

// Lines added to orvix.cfg while the program runs are there after F10, and
// so are the lines of a folder that is not there now, with the disc named in
// it; each of those gets one line at start.
TEST_F(AppMedia, ExitKeepsLinesAddedMeanwhileAndTheLinesOfAFolderNotThereNow) {
    const std::string written =
        "[general]\nspeed = 1\n[file]\npath_driveA = /nonexistent/discs/\ndrvA_file = game.dsk\n";
    write_config(written);
    start_program();
    const std::string added = "; added\n[expansion]\nrom_07 = parados.rom\n";
    std::ofstream(dir.at("orvix.cfg"), std::ios::binary | std::ios::app) << added;
    exit_with_f10();
    const std::string cfg = contents_of(dir.at("orvix.cfg"));
    EXPECT_EQ(cfg.rfind(written + "; added\n", 0), 0u) << cfg;
    const std::string tail = "\n[expansion]\nrom_07 = parados.rom\n";
    EXPECT_EQ(cfg.substr(cfg.size() - tail.size()), tail) << cfg;
    EXPECT_NE(cfg.find("\nfs_y = "), std::string::npos) << "the keys it keeps added: " << cfg;
    const std::vector<std::string> ours = our_lines();
    const auto has = [&](const std::string &text) {
        return std::any_of(ours.begin(), ours.end(), [&](const std::string &l) { return l.find(text) == 0; });
    };
    EXPECT_TRUE(has("orvix: orvix.cfg [file] path_driveA: /nonexistent/discs does not exist; using " + dir.path))
        << stderr_text();
    EXPECT_TRUE(has("orvix: orvix.cfg [file] drvA_file: game.dsk is not loaded, as path_driveA cannot be used"))
        << stderr_text();
}

// A start directory whose path is not ASCII, a configuration in UTF-8 and
// other bytes, with odd headers, CR LF ends and no final one: the file is
// read (the CPC 664 it names has its ROM there, and no other), the disk
// named in UTF-8 is in drive A, and after F10 every line the program does
// not own is as it was. The program itself lies in a folder named in UTF-8
// too, and finds its resources there.
TEST_F(AppMedia, AStartDirectoryInUtf8ReadsItsFileAndKeepsItsLines) {
    const std::string start = dir.at("Emul\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    const std::string disks = start + "/disques \xC3\xA9t\xC3\xA9";
    std::filesystem::create_directories(disks);
    const std::string program = dir.at("programme \xC3\xA9t\xC3\xA9 \xE6\x97\xA5/orvix");
    std::filesystem::create_directories(dir.at("programme \xC3\xA9t\xC3\xA9 \xE6\x97\xA5"));
    std::filesystem::copy_file(ORVIX_PROGRAM, program);
    ASSERT_TRUE(write_file(start + "/cpc664.rom", rom));
    ASSERT_TRUE(write_file(disks + "/jeu \xE6\x97\xA5\xE6\x9C\xAC.dsk", disk_image(0xA5)));
    const std::string user_lines =
        "# r\xC3\xA9glages \xE6\x97\xA5\xE6\x9C\xAC, prix \xE2\x82\xAC" "5, Latin-1 caf\xE9\r\n"
        "[ general ]\r\nCPC_model = 0\r\n"
        "[general]\r\nCPC_model = 1\r\nnote = \xC3\xA9t\xC3\xA9 \xFF\xFE\r\n"
        "[vid eo]\r\nres_x = 1\r\n";
    const std::string file_lines =
        "[file]\r\npath_driveA = " + disks + "/\r\ndrvA_file = jeu \xE6\x97\xA5\xE6\x9C\xAC.dsk\r\n";
    const std::string tail = "[sound]\r\ndigi_card = none";
    const std::string written = user_lines + file_lines + tail;
    ASSERT_TRUE(write_file(start + "/orvix.cfg", Bytes(written.begin(), written.end())));

    ASSERT_TRUE(run.start(program, start, environment()));
    ASSERT_TRUE(app::wait_until([&] {
        return run.ended() || app::same_colour(x.pixel(app::kFirstFrameX, app::kFirstFrameY), kBorder);
    }));
    ASSERT_FALSE(run.ended()) << "the program ended: " << stderr_text();
    EXPECT_TRUE(rom_reads(0xA5)) << "the disk named in UTF-8 is in drive A";
    exit_with_f10();

    const std::string saved = contents_of(start + "/orvix.cfg");
    EXPECT_EQ(saved.rfind(user_lines + file_lines, 0), 0u) << saved;
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail) << saved;
    EXPECT_NE(saved.find("\r\nfs_x = "), std::string::npos) << "keys added with the file's line end: " << saved;
    EXPECT_LT(saved.find("fs_y = "), saved.find("[sound]")) << "in [file]: " << saved;
    for (size_t p = saved.find('\n'); p != std::string::npos; p = saved.find('\n', p + 1))
        EXPECT_EQ(saved[p - 1], '\r') << "a line end of CR LF at " << p;
}

}  // namespace
