// The configuration file's reader and writer on their own: the library's
// syntax as the library read it, numbers, and the safe replacing of the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "frontend/config_file.h"
#include "tests/media/scratch_dir.h"
#include "tests/support/files.h"

namespace {

using namespace std::string_literals;

std::string text_of(const std::string &path) {
    const Bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

// The names in the directory, sorted (a link as itself).
std::vector<std::string> names_in(const ScratchDir &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the graphics library gave for these lookups (seen with its
// get_config_string); nullopt where it gave the default.
TEST(ConfigText, ReadsEveryValueAsTheLibraryDid) {
    const struct {
        std::string text, section, key;
        std::optional<std::string> value;
    } cases[] = {
        {"[file]\n  key   =   value with  spaces \t\f\n", "file", "key", "value with  spaces"},
        {"[file]\nkey=value # not a comment\n", "file", "key", "value # not a comment"},
        {"[file]\na = b = c\n", "file", "a", "b = c"},
        {"[file]\na==b\n", "file", "a", "b"},
        {"[file]\nmy key = v\n", "file", "my", "key = v"},
        {"[file]\nk\t v = 1\n", "file", "k", "v = 1"},
        {"[file]\n#key = v\n", "file", "#key", std::nullopt},
        {"[file]\nk2 =\n", "file", "k2", ""},
        {"[FILE]\nPATH_ROM=1\n", "file", "path_rom", "1"},
        {"[file]\na=1\na=2\n", "file", "a", "1"},
        {"[file]\nd=\nd=x\n", "file", "d", ""},
        {"[file]\na=1\n[general]\n[file]\na=2\nc=3\n", "file", "c", "3"},
        {"a=root\n[file]\nb=2\n", "file", "a", std::nullopt},
        {"[ general ]\nCPC_model = 1\n", "general", "CPC_model", std::nullopt},
        {"[vid eo]\nres_x=5\n", "video", "res_x", std::nullopt},
        {"[file]= x\npath=1\n", "file", "path", "1"},
        {"[file] # c\npath=1\n", "file", "path", "1"},
        {" \t[file]\t\npath=1\n", "file", "path", "1"},
        {"[file]x\npath=1\n", "file", "path", std::nullopt},
        {"[file]]\na=1\n", "file", "a", std::nullopt},
        {"[file]\n [general]\na=1\n", "file", "a", std::nullopt},
        {"[file]\r\na=1\r\nb=2\r\n", "file", "b", "2"},
        {"[file]\ra=1\rb=2", "file", "b", "2"},
        {"\xEF\xBB\xBF[file]\npath=1\n", "file", "path", "1"},   // an editor's byte order mark is passed over
        {"\xEF\xBB\xBF\xEF\xBB\xBF[file]\npath=1\n", "file", "path", std::nullopt},   // only one, at the start
        {"[file]\n\xEF\xBB\xBFpath=1\n", "file", "path", std::nullopt},
        {"[file]\nb=\xC2\xA0x\xC2\xA0\n", "file", "b", "\xC2\xA0x\xC2\xA0"},   // no-break spaces are no white space
        {"[file]\na=1\0junk\n"s, "file", "a", "1"},
        {"[file]\n\0a=1\nb = \xC3\xA9\xFF\n"s, "file", "b", "\xC3\xA9\xFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConfigText(c.text).get(c.section, c.key), c.value);
    }
}

TEST(ConfigText, SetChangesItsOwnLineInPlaceAndAddsIntoTheSection) {
    const struct {
        std::string text, key, value, after;
    } cases[] = {
        {"# c\n[file]\r\n  drvA_file\t= old # x\r\nmore\n", "drvA_file", "new",
         "# c\n[file]\r\n  drvA_file\t= new\r\nmore\n"},
        {"[file]\ndrvA_file = a\ndrvA_file = b\n", "drvA_file", "", "[file]\ndrvA_file = \ndrvA_file = b\n"},
        {"[file]\ndrvA_file=\n", "drvA_file", "x", "[file]\ndrvA_file= x\n"},
        {"[file]\ndrvA_file\n", "drvA_file", "x", "[file]\ndrvA_file = x\n"},
        {"[file]\ra=1\r# about general\r\r[general]\r", "k", "v", "[file]\ra=1\rk = v\r# about general\r\r[general]\r"},
        {"[general]\r\nx=1", "k", "", "[general]\r\nx=1\r\n[file]\r\nk =\r\n"},
        {"", "k", "v", "[file]\nk = v\n"},
        {"[vid eo]\n[ file ]\n[file]= x\nz", "k", "v", "[vid eo]\n[ file ]\n[file]= x\nz\nk = v\n"},
        {"\xEF\xBB\xBF[file]\r\nk = u\r\n", "k", "v", "\xEF\xBB\xBF[file]\r\nk = v\r\n"},
        {"\xEF\xBB\xBF[general]\nx=1\n", "k", "v", "\xEF\xBB\xBF[general]\nx=1\n[file]\nk = v\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ConfigText t(c.text);
        ASSERT_TRUE(t.set("file", c.key, c.value));
        EXPECT_EQ(t.bytes(), c.after);
        EXPECT_EQ(ConfigText(t.bytes()).get("file", c.key), c.value);
    }
    // Values that would not read back as they are change nothing.
    for (const std::string &bad : {"a\nb"s, "a\rb"s, "a\0b"s, " a"s, "a\t"s, "=a"s}) {
        ConfigText t("[file]\nk = v\n");
        EXPECT_FALSE(t.set("file", "k", bad));
        EXPECT_EQ(t.bytes(), "[file]\nk = v\n");
    }
}

TEST(ConfigText, NumbersAsStrtolWithBaseZeroWithinThirtyTwoBits) {
    const struct {
        const char *text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"640", true, 640},        {"0x280", true, 640},     {"0480", true, 4},   {"-5", true, -5},
        {"+7", true, 7},           {"12abc", true, 12},      {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},                     {"abc", false, 0},   {"-", false, 0},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},            {"x1", false, 0},
    };
    for (const auto &c : cases) {
        int32_t v = 0;
        EXPECT_EQ(parse_config_int(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ConfigFileSave, ReplacesThroughANewFileKeepingTheModeAndTheLink) {
    ScratchDir dir;
    const std::string path = dir.at("orvix.cfg");
    ASSERT_TRUE(write_file(dir.at("real.cfg"), {'o', 'l', 'd'}));
    ASSERT_EQ(chmod(dir.at("real.cfg").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.cfg", path.c_str()), 0);
    EXPECT_EQ(write_config_bytes(path, "new\n"), "");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.at("real.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(text_of(path), "new\n");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"orvix.cfg", "real.cfg"}));

    const ConfigFileRead r = read_config_bytes(path);
    EXPECT_EQ(r.status, ConfigFileRead::read);
    EXPECT_EQ(r.bytes, "new\n");
    EXPECT_EQ(read_config_bytes(dir.at("none")).status, ConfigFileRead::missing);
}

// A link whose file is not there yet gets it where it points, and stays a
// link; one into a folder that does not exist, or links that go round, are
// not followed by a write.
TEST(ConfigFileSave, ALinkLeadsTheSaveToItsFileAndStaysALink) {
    const struct {
        const char *what;
        std::vector<std::pair<const char *, const char *>> links;   // name, target; the first is orvix.cfg
        const char *written;   // where the bytes go, relative; null: nowhere
        const char *message;   // the start of what follows the path, when not saved
    } cases[] = {
        {"to a file not there yet", {{"orvix.cfg", "dotfiles/orvix.cfg"}}, "dotfiles/orvix.cfg", nullptr},
        {"through two links", {{"orvix.cfg", "dotfiles/step"}, {"dotfiles/step", "../real/orvix.cfg"}},
         "real/orvix.cfg", nullptr},
        {"into a folder that does not exist", {{"orvix.cfg", "gone/orvix.cfg"}}, nullptr,
         " is a link to $D/gone/orvix.cfg, whose folder does not exist: it is not saved"},
        {"round in a circle", {{"orvix.cfg", "loop"}, {"loop", "orvix.cfg"}}, nullptr,
         " is not saved (Too many levels of symbolic links)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::filesystem::create_directories(dir.at("dotfiles"));
        std::filesystem::create_directories(dir.at("real"));
        for (const auto &[name, target] : c.links) ASSERT_EQ(symlink(target, dir.at(name).c_str()), 0);
        const std::string path = dir.at("orvix.cfg");
        const std::string message = write_config_bytes(path, "new\n");
        if (c.written) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(text_of(dir.at(c.written)), "new\n");
        } else {
            std::string expected = path + c.message;
            for (size_t p; (p = expected.find("$D")) != std::string::npos;) expected.replace(p, 2, dir.path);
            EXPECT_EQ(message, expected);
        }
        for (const auto &[name, target] : c.links) {
            struct stat st;
            ASSERT_EQ(lstat(dir.at(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is still a link";
        }
        for (const auto &e : std::filesystem::recursive_directory_iterator(dir.path))
            EXPECT_NE(e.path().filename().string().rfind(".orvix.cfg.", 0), 0u) << "a new file left behind";
    }
}

// A save onto a disc with room for 8 bytes; exits 0 when its message is
// the one expected (stderr has no room for it either).
void save_on_a_full_disc(const std::string &path) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small = {8, 8};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string message = write_config_bytes(path, std::string(100, 'x'));
    _exit(message == path + " is not saved, and is left as it was (File too large)" ? 0 : 1);
}

// Killed between the writing and the renaming, or stopped by a full disc:
// the old file is whole.
TEST(ConfigFileSave, ASaveCutShortLeavesTheOldFile) {
    ScratchDir dir;
    const std::string path = dir.at("orvix.cfg");
    ASSERT_TRUE(write_file(path, {'o', 'l', 'd', '\n'}));
    EXPECT_EXIT(write_config_bytes(path, "new\n", [] { _exit(7); }), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(text_of(path), "old\n");

    const std::vector<std::string> left = names_in(dir);
    ASSERT_EQ(left.size(), 2u) << "the new file, left by the process killed";
    std::remove(dir.at(left[0]).c_str());

    EXPECT_EXIT(save_on_a_full_disc(path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(text_of(path), "old\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"orvix.cfg"}) << "no new file left behind";
}

}  // namespace
