// Directory listing, the name order and the file patterns.
#include <cstring>
#include <string>
#include <vector>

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

// Directories are listed whatever the filter says and carry a trailing backslash, so the directory
// d.dsk stands among them and not among the files.
TEST_F(ListingTest, DirectoriesFirstThenFilesEachSortedWithoutRegardToCase) {
    for (const char *d : {"b", "A", "d.dsk"}) mkdir(dir.at(d).c_str(), 0755);
    for (const char *f : {"x.zip", "c.dsk", "B.DSK", "readme.txt", "noext"}) touch(dir.at(f));
    // Only regular files are offered: no FIFO, no broken link, and no name
    // with a backslash, which would read as a directory.
    mkfifo(dir.at("pipe.dsk").c_str(), 0644);
    ASSERT_EQ(symlink("missing", dir.at("broken.dsk").c_str()), 0);
    // A link is judged by its target: this one leads to a regular file and is offered under its
    // own name.
    ASSERT_EQ(symlink("c.dsk", dir.at("link.dsk").c_str()), 0);
    touch(dir.at("odd\\name.dsk"));
    mkdir(dir.at("odd\\dir").c_str(), 0755);

    EXPECT_EQ(listed(list_directory()),
              (std::vector<std::string>{"..\\", "A\\", "b\\", "d.dsk\\", "B.DSK", "c.dsk", "link.dsk", "x.zip"}));
    EXPECT_FALSE(name_list_members);

    // With the flag off x.zip disappears, as only the flag had let it past the filter *.dsk.
    show_zip_files = 0;
    EXPECT_EQ(listed(list_directory()),
              (std::vector<std::string>{"..\\", "A\\", "b\\", "d.dsk\\", "B.DSK", "c.dsk", "link.dsk"}));

    // Several patterns, each searched in turn; "*.*" takes names without a dot.
    std::strcpy(rec.filter, "*.txt|*.*");
    // Four directories with the parent, one match for *.txt and six for *.*, where x.zip now comes
    // in through the pattern. Names found twice are not merged.
    EXPECT_EQ(listed(list_directory()).size(), 4u + 1 + 6);   // readme.txt twice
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

// The parent, 10 directories and 2,100 files make 2,111 names, more than the list holds. Files are
// dropped, never directories, and those kept are still sorted from index 11 on.
TEST_F(ListingTest, StopsAtTheListLimitWithDirectoriesKept) {
    for (int i = 0; i < 10; ++i) mkdir(dir.at("dir" + std::to_string(i)).c_str(), 0755);
    for (int i = 0; i < 2100; ++i) touch(dir.at("f" + std::to_string(i) + ".dsk"));
    const std::vector<std::string> names = listed(list_directory());
    ASSERT_EQ(names.size(), size_t(NAME_LIST_MAX));
    EXPECT_EQ(names[0], "..\\");
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(names[i].back(), '\\');
    for (int i = 12; i < NAME_LIST_MAX; ++i) EXPECT_LT(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0);
}

// The comparison takes pointers to the names, as qsort passes them, and must return exactly -1, 0
// or 1. Swapping the arguments must flip the sign.
TEST(CompareNames, LowerCaseOrderWithTotalTieBreak) {
    struct Case { const char *a, *b; int sign; };
    const Case cases[] = {
        {"-x.dsk", "..\\", -1},      // '-' comes before '.'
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
    // Equal text in two places does not compare as equal; only a name compared with itself gives
    // 0.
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
