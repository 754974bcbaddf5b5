// Listing the members of zip archives: the end record search, the central
// directory walk, the patterns and the fields kept behind each name.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "media/listing.h"
#include "media/media.h"
#include "media/zip.h"
#include "tests/media/scratch_dir.h"
#include "tests/media/zip_builder.h"

namespace {

// Also checks that a null pointer follows the last row. With a count of 0 that check is left out,
// because a failed listing can return 0 and still keep the earlier rows.
std::vector<std::string> listed(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(name_list[i]);
    if (count > 0) {
        EXPECT_EQ(name_list[count], nullptr);
    }
    return names;
}

// Lists an archive straight from memory with the filter as an argument, so these tests need
// neither a file nor current_media. The bytes are taken by value because fmemopen wants a writable
// buffer.
int list_bytes(Bytes bytes, const char *filter = "*.dsk") {
    // data() of an empty vector may be null; reserving a byte gives fmemopen a real address.
    if (bytes.empty()) bytes.reserve(1);
    std::FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f) {   // fmemopen refuses an empty buffer; an empty file lists nothing
        name_list[0] = nullptr;
        return 0;
    }
    const int n = list_zip_members_in(f, filter);
    std::fclose(f);
    return n;
}

int find(int count, const std::string &name) {
    for (int i = 0; i < count; ++i)
        if (name == name_list[i]) return i;
    return -1;
}

TEST(ZipList, FilterOrderAndTheFieldsBehindEachName) {
    ScratchDir dir;
    ZipBuilder zb;
    for (const char *n : {"GAME.DSK", "readme.txt", "Side2.dsk", "-x.dsk", "dsk", "a.DSK", "sub/inner.dsk", "in.zip",
                          "#1 g.dsk"})
        zb.add(n, Bytes(100 + std::strlen(n), uint8_t(n[0])), std::strlen(n) % 2 ? 8 : 0);
    ASSERT_TRUE(write_file(dir.at("disks.zip"), zb.build()));

    MediaRecord rec{};
    std::strcpy(rec.filter, "*.dsk|*.zip");
    current_media = &rec;
    const int count = list_zip_members(dir.at("disks.zip").c_str());
    current_media = nullptr;
    ASSERT_EQ(listed(count),
              (std::vector<std::string>{"..\\", "#1 g.dsk", "-x.dsk", "a.DSK", "GAME.DSK", "Side2.dsk", "sub/inner.dsk"}));
    EXPECT_TRUE(name_list_members);

    ZipListEntry e;
    EXPECT_FALSE(zip_list_entry(0, e));   // "..\" is no member
    for (size_t m = 0; m < zb.members.size(); ++m) {
        const int row = find(count, zb.members[m].name);
        if (row < 0) continue;
        ASSERT_TRUE(zip_list_entry(row, e)) << zb.members[m].name;
        EXPECT_EQ(e.local_offset, zb.local_offsets[m]);
        EXPECT_EQ(e.method, zb.members[m].method);
        EXPECT_EQ(e.uncompressed_size, zb.members[m].data.size());
        EXPECT_EQ(e.crc32, crc32(0, zb.members[m].data.data(), uInt(zb.members[m].data.size())));
    }
    EXPECT_FALSE(zip_list_entry(count, e));
    EXPECT_FALSE(zip_list_entry(-1, e));

    // One entry per matching pattern.
    EXPECT_EQ(list_bytes(zb.build(), "*.dsk|*.DSK"), 1 + 2 * 6);
}

TEST(ZipList, FindsTheEndRecordWhereverTheCommentPutsIt) {
    // 234 puts the record exactly 256 bytes from the end, 240 across that
    // boundary; 65,535 is the longest comment there is.
    for (size_t len : {0, 100, 234, 240, 65535}) {
        // The end record is 22 bytes long: with a comment of 234 it starts 256 bytes from the end,
        // with 240 it starts 262 and ends 240 bytes from it.
        ZipBuilder zb;
        zb.add("a.dsk", Bytes(10, 1));
        zb.comment = std::string(len, 'c');
        EXPECT_EQ(list_bytes(zb.build()), 2) << "comment of " << len;
    }
    // A record with no entries nearer the end is passed over.
    ZipBuilder decoy;
    decoy.add("a.dsk", Bytes(10, 1));
    // The signature and 18 zeros make a complete 22-byte end record that claims no entries. A
    // search from the end meets it before the real one.
    decoy.comment = std::string(30, 'c') + std::string("PK\x05\x06", 4) + std::string(18, '\0');
    EXPECT_EQ(list_bytes(decoy.build()), 2);

    // Tiny archives are listed too; one whose record lies further back than
    // any comment can reach is not a zip.
    ZipBuilder tiny;
    tiny.add("a.dsk", {});
    Bytes small = tiny.build();
    ASSERT_LT(small.size(), 256u);
    EXPECT_EQ(list_bytes(small), 2);
    // The record now starts 22 + 65,536 = 65,558 bytes from the end, one more than the longest
    // comment allows.
    small.resize(small.size() + 65536, 'x');
    EXPECT_EQ(list_bytes(small), 0);
}

TEST(ZipList, LargeDirectoriesAndEveryMember) {
    // A central directory of more than 70,000 bytes is read whole.
    ZipBuilder big;
    for (int i = 0; i < 300; ++i) big.add(std::string(220, 'a') + std::to_string(1000 + i) + ".dsk", {}, 0);
    big.build();
    ASSERT_GT(big.directory_size, 70000u);
    EXPECT_EQ(list_bytes(big.build()), 301);

    // 3,000 members, the central directory holding those that sort first
    // last: every one is listed, sorted with "..\".
    ZipBuilder many;
    for (int i = 0; i < 3000; ++i) many.add("m" + std::to_string(9999 - i) + ".dsk", {}, 0);
    const int count = list_bytes(many.build());
    ASSERT_EQ(count, 3001);
    EXPECT_EQ(name_list_left_out, 0);
    EXPECT_STREQ(name_list[0], "..\\");
    EXPECT_STREQ(name_list[1], "m7000.dsk");
    for (int i = 0; i < 3000; ++i) EXPECT_GE(find(count, many.members[i].name), 0) << i;
    for (int i = 1; i < count; ++i) {
        char *a = name_list[i - 1], *b = name_list[i];
        EXPECT_LT(compare_names(&a, &b), 0);
    }
    // Each member's fields are found behind its name.
    ZipListEntry e;
    ASSERT_TRUE(zip_list_entry(count - 1, e));
    EXPECT_EQ(e.local_offset, many.local_offsets[0]);

    // Long names, more of them than the store first had room for.
    ZipBuilder longest;
    for (int i = 0; i < 2100; ++i) {
        std::string n = std::to_string(10000 + i);
        longest.add(n + std::string(259 - n.size() - 4, 'n') + ".dsk", {}, 0);
    }
    const int stored = list_bytes(longest.build());
    EXPECT_EQ(stored, 2101);
    EXPECT_STREQ(name_list[0], "..\\");
    for (int i = 1; i < stored; ++i) EXPECT_EQ(std::strlen(name_list[i]), 259u);

    // At the list's limit: as many entries, "..\" first of them, the rest counted.
    name_list_limit = 10;
    EXPECT_EQ(list_bytes(many.build()), 10);
    name_list_limit = NAME_LIST_MAX;
    EXPECT_EQ(name_list_left_out, 2991);
    EXPECT_GE(find(10, "..\\"), 0);
}

TEST(ZipList, HostileDirectoriesListWhatIsSoundAndNoMore) {
    struct Case {
        const char *what;
        std::function<void(ZipBuilder &)> spoil;
        int count;
    };
    // The counts include the "..\" row, so a sound archive gives 4 and an empty directory 1. Each
    // central header takes 46 + 5 = 51 bytes: a size of 51 * 2 + 30 ends inside the third and
    // leaves two members. The wrapping case adds up to 0x100 in 32 bits, which would look like a
    // place inside the file.
    const Case cases[] = {
        {"sound", [](ZipBuilder &) {}, 4},
        {"directory size past the end", [](ZipBuilder &z) { z.cd_size = 100000; }, 0},
        {"directory offset past the end", [](ZipBuilder &z) { z.cd_offset = 0x7FFFFFF0; }, 0},
        {"size of 4 GB", [](ZipBuilder &z) { z.cd_size = 0xFFFFFFFF; }, 0},
        {"offset and size wrap", [](ZipBuilder &z) { z.cd_offset = 0xFFFFFF00; z.cd_size = 0x200; }, 0},
        {"no entries", [](ZipBuilder &z) { z.entries = 0; }, 0},
        {"empty directory", [](ZipBuilder &z) { z.cd_size = 0; }, 1},
        {"directory cut inside the last header", [](ZipBuilder &z) { z.cd_size = 51 * 2 + 30; }, 3},
        {"last name length 0xFFFF", [](ZipBuilder &z) { z.members[2].cd_name_length = 0xFFFF; }, 3},
        {"last comment length 0xFFFF", [](ZipBuilder &z) { z.members[2].cd_comment_length = 0xFFFF; }, 3},
        {"name with a NUL", [](ZipBuilder &z) { z.members[0].name = std::string("a\0b.dsk", 7); }, 3},
        {"name with a backslash", [](ZipBuilder &z) { z.members[1].name = "dir\\b.dsk"; }, 3},
        {"name of 260 bytes", [](ZipBuilder &z) { z.members[2].name = std::string(256, 'n') + ".dsk"; }, 3},
        {"name of 259 bytes", [](ZipBuilder &z) { z.members[2].name = std::string(255, 'n') + ".dsk"; }, 4},
        {"zip64 marker", [](ZipBuilder &z) { z.entries = 0xFFFF; z.cd_offset = 0xFFFFFFFF; }, 0},
    };
    for (const Case &c : cases) {
        ZipBuilder zb;
        for (const char *n : {"a.dsk", "b.dsk", "c.dsk"}) zb.add(n, Bytes(5, 'z'), 0);
        c.spoil(zb);
        EXPECT_EQ(list_bytes(zb.build()), c.count) << c.what;
    }
    // Zeros hold no signature at any length. 21 and 22 lie on either side of the end record's
    // size.
    for (size_t size : {0, 1, 21, 22, 255}) EXPECT_EQ(list_bytes(Bytes(size, 0)), 0) << size << " bytes";
    // An end record and nothing else: it claims one entry but gives size and offset 0, so only
    // "..\" is listed.
    Bytes only_end = {'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(list_bytes(only_end), 1);
}

TEST(ZipList, FailuresEmptyOrKeepTheList) {
    ScratchDir dir;
    ZipBuilder zb;
    zb.add("a.dsk", Bytes(5, 1), 0);
    ASSERT_TRUE(write_file(dir.at("good.zip"), zb.build()));
    zb.cd_offset = 0x10000;
    ASSERT_TRUE(write_file(dir.at("bad.zip"), zb.build()));

    MediaRecord rec{};
    std::strcpy(rec.filter, "*.dsk");
    current_media = &rec;
    ASSERT_EQ(list_zip_members(dir.at("good.zip").c_str()), 2);
    EXPECT_EQ(list_zip_members(dir.at("bad.zip").c_str()), 0);   // unreadable directory
    EXPECT_EQ(listed(2), (std::vector<std::string>{"..\\", "a.dsk"}));
    EXPECT_TRUE(name_list_members);

    EXPECT_EQ(list_zip_members(dir.at("none.zip").c_str()), 0);  // cannot be opened
    EXPECT_EQ(name_list[0], nullptr);
    EXPECT_FALSE(name_list_members);
    // Nothing but a regular file is read, and nothing waits: not a folder,
    // a FIFO without a writer, or an endless device.
    ASSERT_EQ(mkdir(dir.at("dir.zip").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.at("fifo.zip").c_str(), 0600), 0);
    for (const std::string &p : {dir.at("dir.zip"), dir.at("fifo.zip"), std::string("/dev/zero")})
        EXPECT_EQ(list_zip_members(p.c_str()), 0) << p;
    EXPECT_EQ(media_file, nullptr);
    current_media = nullptr;
}

}  // namespace
