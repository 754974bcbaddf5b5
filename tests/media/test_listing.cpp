// Directory listing, the name order and the file patterns.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "media/listing.h"
#include "tests/media/scratch_dir.h"

namespace {

// Copies the names out of the global list, so that a result stays valid after the next listing. It
// also checks that a null pointer follows the last name.
std::vector<std::string> listed(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(name_list[i]);
    EXPECT_EQ(name_list[count], nullptr);
    return names;
}

// A failed open passes -1 to close, which merely reports an error, so a file that could not be
// made shows up only as a name missing from a listing.
void touch(const std::string &path) { close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

// Points the global current_media at a record for a fresh directory. TearDown has to clear the
// pointer because the record dies with the fixture.
struct ListingTest : ::testing::Test {
    ScratchDir dir;
    MediaRecord rec{};

    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        // The path of the record ends with a slash, unlike that of ScratchDir.
        std::snprintf(rec.path, sizeof rec.path, "%s/", dir.path.c_str());
        std::strcpy(rec.filter, "*.dsk");
        current_media = &rec;
        show_zip_files = -1;
    }
    void TearDown() override {
        current_media = nullptr;
        show_zip_files = 0;
    }
};

TEST_F(ListingTest, ParentThenDirectoriesThenFilesEachSortedWithoutRegardToCase) {
    for (const char *d : {"b", "A", "d.dsk", "#1", "-x"}) mkdir(dir.at(d).c_str(), 0755);
    for (const char *f : {"x.zip", "c.dsk", "B.DSK", "readme.txt", "noext"}) touch(dir.at(f));
    // Only regular files are offered: no FIFO, no broken link, and no name
    // with a backslash, which would read as a directory.
    mkfifo(dir.at("pipe.dsk").c_str(), 0644);
    ASSERT_EQ(symlink("missing", dir.at("broken.dsk").c_str()), 0);
    ASSERT_EQ(symlink("c.dsk", dir.at("link.dsk").c_str()), 0);
    touch(dir.at("odd\\name.dsk"));
    mkdir(dir.at("odd\\dir").c_str(), 0755);

    EXPECT_EQ(listed(list_directory()),
              (std::vector<std::string>{"..\\", "#1\\", "-x\\", "A\\", "b\\", "d.dsk\\", "B.DSK", "c.dsk", "link.dsk",
                                        "x.zip"}));
    EXPECT_FALSE(name_list_members);

    show_zip_files = 0;
    EXPECT_EQ(listed(list_directory()),
              (std::vector<std::string>{"..\\", "#1\\", "-x\\", "A\\", "b\\", "d.dsk\\", "B.DSK", "c.dsk", "link.dsk"}));

    // Several patterns, each searched in turn; "*.*" takes names without a dot.
    std::strcpy(rec.filter, "*.txt|*.*");
    EXPECT_EQ(listed(list_directory()).size(), 6u + 1 + 6);   // readme.txt twice
}

// This lists the real root of the machine, whose contents are unknown, so only the absence of the
// dot entries can be checked.
TEST_F(ListingTest, RootHasNoParentAndMissingDirectoryIsEmpty) {
    std::strcpy(rec.path, "/");
    const std::vector<std::string> root = listed(list_directory());
    for (const std::string &n : root) {
        EXPECT_NE(n, "..\\");
        EXPECT_NE(n, ".\\");
    }
    std::snprintf(rec.path, sizeof rec.path, "%s/gone/", dir.path.c_str());
    EXPECT_EQ(list_directory(), 0);
    EXPECT_EQ(name_list[0], nullptr);
}

// The names of a directory in the order the system returns them.
std::vector<std::string> system_order(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string numbered(char group, int i, const char *ext) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%04d%s", group, i, ext);
    return name;
}

// Fills `path` with `early` images named b... and then `late` named a...,
// in the order the system returns them: the names that sort first come
// last, so a listing cut short loses the top of its list. The system's
// order is its own (a hash on this file system), so more of both are made,
// the order read, and those out of place removed; removing leaves the
// others' order as it was.
void images_first_names_last(const std::string &path, int early, int late) {
    const int a_pool = late * 2 + 100, b_pool = early * 2 + 1000;
    for (int i = 0, j = 0; i < b_pool; ++i) {
        touch(path + "/" + numbered('b', i, ".dsk"));
        for (; j < a_pool && j * b_pool < (i + 1) * a_pool; ++j) touch(path + "/" + numbered('a', j, ".dsk"));
    }
    const std::vector<std::string> order = system_order(path);
    // The last `late` a-names, and `early` b-names from before the first of them.
    std::vector<bool> keep(order.size());
    size_t first_late = order.size();
    for (size_t i = order.size(), n = 0; i-- > 0 && n < size_t(late);)
        if (order[i][0] == 'a') keep[i] = true, first_late = i, ++n;
    for (size_t i = 0, n = 0; i < first_late && n < size_t(early); ++i)
        if (order[i][0] == 'b') keep[i] = true, ++n;
    for (size_t i = 0; i < order.size(); ++i)
        if (!keep[i]) unlink((path + "/" + order[i]).c_str());
}

TEST_F(ListingTest, EveryEntryIsListedSortedHoweverManyAndInWhateverOrderTheSystemGivesThem) {
    const struct {
        const char *what;
        std::function<void(const std::string &)> fill;
        int limit;                            // entries a list may hold
        std::vector<std::string> top;         // the first rows, "..\" left out; "a": an a-name
        int directories, files, left_out;     // listed
    } cases[] = {
        {"3,000 images, the 952 that sort first returned last",
         [](const std::string &p) {
             images_first_names_last(p, 2048, 952);
             const std::vector<std::string> order = system_order(p);
             ASSERT_EQ(order.size(), 3000u);
             for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i][0], i < 2048 ? 'b' : 'a') << i;
         },
         NAME_LIST_MAX, std::vector<std::string>(952, "a"), 0, 3000, 0},
        {"3,000 folders ahead of 3,000 images and archives, other files passed over",
         [](const std::string &p) {
             for (int i = 2999; i >= 0; --i) {
                 mkdir((p + "/" + numbered('d', i, "")).c_str(), 0755);
                 touch(p + "/" + numbered(i % 2 ? 'z' : 'g', i, i % 2 ? ".zip" : ".DSK"));
                 touch(p + "/" + numbered('n', i, ".txt"));
             }
         },
         NAME_LIST_MAX, {"d0000\\", "d0001\\"}, 3000, 3000, 0},
        {"a list that reaches its limit holds as many, and counts the others",
         [](const std::string &p) {
             for (int i = 0; i < 30; ++i) mkdir((p + "/" + numbered('d', i, "")).c_str(), 0755);
             for (int i = 0; i < 70; ++i) touch(p + "/" + numbered('g', i, ".dsk"));
         },
         50, {}, -1, -1, 101 - 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir tree;
        ASSERT_FALSE(tree.path.empty());
        c.fill(tree.path);
        std::snprintf(rec.path, sizeof rec.path, "%s/", tree.path.c_str());
        name_list_limit = c.limit;
        const std::vector<std::string> names = listed(list_directory());
        name_list_limit = NAME_LIST_MAX;
        EXPECT_EQ(name_list_left_out, c.left_out);
        ASSERT_FALSE(names.empty());
        if (c.left_out == 0) {
            EXPECT_EQ(names[0], "..\\");
        }
        // Directories first, each part sorted, every entry once.
        size_t dirs = 0;
        while (dirs < names.size() && names[dirs].back() == '\\') ++dirs;
        for (size_t i = dirs; i < names.size(); ++i) EXPECT_NE(names[i].back(), '\\') << names[i];
        for (size_t i = 1; i < names.size(); ++i) {
            if (i == dirs) continue;
            EXPECT_LT(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
        }
        if (c.directories >= 0) {
            EXPECT_EQ(dirs, size_t(c.directories) + 1);   // and "..\"
            EXPECT_EQ(names.size() - dirs, size_t(c.files));
        } else {
            EXPECT_EQ(names.size(), size_t(c.limit));
        }
        for (size_t i = 0; i < c.top.size(); ++i) {
            if (c.top[i] == "a") {
                EXPECT_EQ(names[i + 1][0], 'a') << "row " << i + 1 << ": the names returned last sort first";
            } else {
                EXPECT_EQ(names[i + 1], c.top[i]);
            }
        }
    }
}

TEST(CompareNames, ParentFirstThenLowerCaseOrderWithTotalTieBreak) {
    struct Case { const char *a, *b; int sign; };
    const Case cases[] = {
        {"..\\", "-x.dsk", -1},      // the way out first, though '-' comes before '.'
        {"..\\", "#1 game.dsk", -1},
        {"#1\\", "..\\", 1},
        {"-x.dsk", ".x.dsk", -1},
        {"_x.dsk", "a.dsk", -1},     // compared lower-cased, '_' before letters
        {"GAME.DSK", "game2.dsk", -1},
        {"A.DSK", "a.dsk", -1},      // equal but for case: byte order decides
        {"abc", "ABD", -1},
        {"\xe9.dsk", "z.dsk", 1},    // bytes compare unsigned
    };
    for (const Case &c : cases) {
        char *a = const_cast<char *>(c.a), *b = const_cast<char *>(c.b);
        EXPECT_EQ(compare_names(&a, &b), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(compare_names(&b, &a), -c.sign) << c.b << " vs " << c.a;
    }
    char same[2][4] = {"x", "x"};
    char *p = same[0], *q = same[1];
    EXPECT_EQ(compare_names(&p, &q), -1);
    EXPECT_EQ(compare_names(&p, &p), 0);
}

// The pattern must cover the whole name, without regard to case. A star may stand for nothing, as
// in .dsk, while a question mark takes exactly one character.
TEST(FilePattern, DosWildcards) {
    struct Case { const char *pattern, *name; bool match; };
    const Case cases[] = {
        {"*.dsk", "GAME.DSK", true},   {"*.dsk", "a.b.dsk", true},  {"*.dsk", "game.dsk.bak", false},
        {"*.dsk", "dsk", false},       {"*.dsk", ".dsk", true},     {"*.*", "README", true},
        {"*.*", "a.b", true},          {"?.sna", "a.sna", true},    {"?.sna", "ab.sna", false},
        {"game*.dsk", "GAME2.dsk", true}, {"*.zip", "x.zip", true}, {"", "x", false},
        {"a*b*c", "aXbYbZc", true},    {"a*b*c", "aXbYbZ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(match_file_pattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

}  // namespace
