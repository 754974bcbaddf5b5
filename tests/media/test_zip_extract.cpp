// Extracting zip members: stored and deflated data, the checks against the
// central directory, hostile headers, bombs, and where the output may go.
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "media/listing.h"
#include "media/temp_file.h"
#include "media/zip.h"
#include "tests/media/scratch_dir.h"
#include "tests/media/zip_builder.h"

namespace {

// The generator is seeded with a constant, so equal arguments give equal bytes on every run. Such
// bytes hardly compress, so a deflated member stays about as long as its data, and cutting or
// limiting its stream really removes data.
Bytes noise(size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t &c : b) c = uint8_t(rng());
    return b;
}

// lstat does not follow links, so even a dangling symbolic link left at the path counts as
// existing.
bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Each test builds an archive in memory, and the helpers write it to zip_path, list it and extract
// by row. Listing has to come first, because extract_zip_member takes a row of the shared name
// list and not a member name.
struct ExtractTest : ::testing::Test {
    ScratchDir dir;
    MediaRecord rec{};
    std::string zip_path;

    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        // Listing through list_zip_members matches names against this filter, so members need a
        // .dsk name to get a row.
        std::strcpy(rec.filter, "*.dsk");
        current_media = &rec;
        zip_path = dir.at("archive.zip");
    }
    // rec lives inside the fixture, so the global pointer would dangle once the test object is
    // destroyed.
    void TearDown() override { current_media = nullptr; }

    // Writes the archive, lists it and returns the row of `member`.
    int list(const Bytes &zip, const std::string &member) {
        EXPECT_TRUE(write_file(zip_path, zip));
        const int count = list_zip_members(zip_path.c_str());
        // The list is sorted and also holds the "..\" entry, so a member's row is not its position
        // in the archive and has to be looked up by name.
        for (int i = 0; i < count; ++i)
            if (member == name_list[i]) return i;
        ADD_FAILURE() << member << " not listed";
        return -1;
    }

    // Extracts `member` into a fresh temporary file: the result and, on
    // success, the bytes; on failure the file must be gone.
    int extract(const Bytes &zip, const std::string &member, Bytes *out = nullptr) {
        const int row = list(zip, member);
        TempFile tmp;
        // The output file already exists before extraction starts. A failing extract_zip_member
        // therefore has to delete it, not merely avoid creating it.
        EXPECT_TRUE(tmp.create(dir.path.c_str()));
        const int r = extract_zip_member(zip_path.c_str(), tmp.path(), row);
        // The bytes are read here because tmp deletes its file when it goes out of scope. On
        // failure *out keeps its old contents.
        if (r && out) *out = read_file(tmp.path());
        if (!r) {
            EXPECT_FALSE(exists(tmp.path())) << "partial output left behind";
        }
        return r;
    }
};

TEST_F(ExtractTest, StoredAndDeflatedMembersComeOutExact) {
    // The zero-filled sizes around multiples of 16 KB end their deflate
    // stream right at or after a full output block: the last bytes come out
    // only if inflate is called again once the input is used up.
    std::vector<Bytes> contents = {{}, {42}, noise(40000), Bytes(194816, 0xE5)};
    // Gives 20 sizes, from 16384 (k = 1, d = 0) to 68036 (k = 4, d = 2500).
    for (size_t k = 1; k <= 4; ++k)
        for (size_t d : {0, 1, 300, 1000, 2500}) contents.push_back(Bytes(16384 * k + d, 0));
    for (const Bytes &data : contents)
        for (uint16_t method : {0, 8})
            for (bool last : {false, true}) {
                ZipBuilder zb;
                zb.add("before.dsk", noise(100, 2));
                zb.add("image.dsk", data, method);
                // With a member following, reading too far runs into another local header; without
                // one, it runs into the central directory.
                if (!last) zb.add("after.dsk", noise(100, 3));
                Bytes out;
                EXPECT_EQ(extract(zb.build(), "image.dsk", &out), 1)
                    << data.size() << " bytes, method " << method << (last ? ", last" : ", middle");
                EXPECT_TRUE(out == data) << data.size() << " bytes, method " << method;
            }
}

TEST_F(ExtractTest, SizesFromTheCentralDirectoryWhenTheLocalHeaderDefersThem) {
    const Bytes data = noise(30000);   // a stream longer than 20 KB
    ZipBuilder zb;
    zb.add("desc.dsk", data).descriptor = true;
    zb.add("next.dsk", noise(10, 4));
    Bytes out;
    EXPECT_EQ(extract(zb.build(), "desc.dsk", &out), 1);
    EXPECT_TRUE(out == data);

    // No compressed size anywhere: the stream's own end bounds it.
    zb.members[0].cd_csize = 0;
    // A failed extraction leaves out alone, so without this the bytes of the first run could
    // satisfy the comparison below.
    out.clear();
    EXPECT_EQ(extract(zb.build(), "desc.dsk", &out), 1);
    EXPECT_TRUE(out == data);
}

TEST_F(ExtractTest, AnythingThatDoesNotCheckOutFailsAndLeavesNothing) {
    const Bytes data = noise(20000);
    using Patch = std::function<void(ZipBuilder &, Bytes &)>;
    // spoil changes the member before the archive is built. patch runs afterwards, for cases that
    // need the finished layout: a local header takes 30 bytes, so an offset 20 bytes before the
    // end cuts it. Bytes 28 and 29 of that header hold the extra field's length, and 0xFFFF there
    // moves the data start 65535 bytes on, beyond this archive of about 20 KB.
    struct Case { const char *what; std::function<void(ZipMember &)> spoil; Patch patch; };
    const Case cases[] = {
        {"wrong CRC", [](ZipMember &m) { m.crc = 0x12345678; }, nullptr},
        {"size larger than the data", [](ZipMember &m) { m.cd_usize = 20001; }, nullptr},
        {"size smaller than the data", [](ZipMember &m) { m.cd_usize = 19999; }, nullptr},
        {"stream cut short", [](ZipMember &m) { m.cd_csize = uint32_t(deflate_raw(m.data).size() - 10); }, nullptr},
        {"data past the end of the file", [](ZipMember &m) { m.cd_csize = 0x7FFFFFFF; }, nullptr},
        {"corrupt deflate data", [](ZipMember &m) { m.payload = noise(5000, 9); }, nullptr},
        {"unknown method", [](ZipMember &m) { m.method = 12; }, nullptr},
        {"encrypted", [](ZipMember &m) { m.flags = 1; }, nullptr},
        {"stored sizes that differ", [](ZipMember &m) { m.method = 0; m.cd_usize = 100; }, nullptr},
        {"declared size above the limit", [](ZipMember &m) { m.cd_usize = ZIP_MAX_OUTPUT + 1; }, nullptr},
        {"bad local signature", [](ZipMember &m) { m.local_signature = 0x04034b51; }, nullptr},
        {"local header past the end", [](ZipMember &m) { m.cd_offset = 0x7FFFFFF0; }, nullptr},
        {"local header cut by the end", nullptr,
         [](ZipBuilder &z, Bytes &b) { z.members[0].cd_offset = uint32_t(b.size() - 20); b = z.build(); }},
        {"local offset at the directory", nullptr,
         [](ZipBuilder &z, Bytes &b) { z.members[0].cd_offset = z.directory_offset; b = z.build(); }},
        {"local name and extra past the end", nullptr,
         [](ZipBuilder &z, Bytes &b) { b[z.local_offsets[0] + 28] = 0xFF; b[z.local_offsets[0] + 29] = 0xFF; }},
    };
    for (const Case &c : cases) {
        ZipBuilder zb;
        zb.add("image.dsk", data);
        // An empty std::function tests false, so each case runs just the hook it supplies.
        if (c.spoil) c.spoil(zb.members[0]);
        Bytes zip = zb.build();
        if (c.patch) c.patch(zb, zip);
        EXPECT_EQ(extract(zip, "image.dsk"), 0) << c.what;
    }
}

TEST_F(ExtractTest, RefusesRowsThatAreNoMembers) {
    ZipBuilder zb;
    zb.add("a.dsk", noise(10));
    const int row = list(zb.build(), "a.dsk");
    TempFile tmp;
    ASSERT_TRUE(tmp.create(dir.path.c_str()));
    // The list has two rows, so 1 - row is the "..\" entry and 2 is the null that ends the list.
    // The first refusal deletes the temporary file; the later passes check that nothing creates it
    // again.
    for (int bad : {1 - row, 2, 3, NAME_LIST_MAX, -1}) {   // "..\", past the list, outside it
        EXPECT_EQ(extract_zip_member(zip_path.c_str(), tmp.path(), bad), 0) << bad;
        EXPECT_FALSE(exists(tmp.path()));
    }
    // A row that is a member, of an archive that is no regular file: refused
    // without waiting on the FIFO or reading the device.
    ASSERT_EQ(mkfifo(dir.at("fifo.zip").c_str(), 0600), 0);
    // row still names a listed member here, so the refusal has to come from the kind of file at
    // the path.
    for (const std::string &p : {dir.at("fifo.zip"), std::string("/dev/zero"), dir.path}) {
        EXPECT_EQ(extract_zip_member(p.c_str(), tmp.path(), row), 0) << p;
        EXPECT_FALSE(exists(tmp.path())) << p;
    }
    // Once a directory listing replaced the members, no row is a member.
    std::snprintf(rec.path, sizeof rec.path, "%s/", dir.path.c_str());
    // This refills the same name list, so the old row number now refers to a directory listing
    // although zip_path is still a good archive.
    ASSERT_GE(list_directory(), 1);
    EXPECT_EQ(extract_zip_member(zip_path.c_str(), tmp.path(), row), 0);
    EXPECT_EQ(extract_zip_member(dir.at("missing.zip").c_str(), tmp.path(), row), 0);
}

TEST_F(ExtractTest, BombsStopAtTheDeclaredSizeOrTheLimit) {
    // 100 MB of zeros, deflated in pieces to keep the test's memory small.
    const uint32_t huge = 100u << 20;
    // Deflate shrinks data by at most about 1032 to 1, so 104857600 zeros need roughly 101600
    // bytes; the buffer has 108953.
    Bytes stream(huge / 1000 + 4096);
    z_stream s{};
    // Negative window bits select a raw deflate stream without the zlib header and trailer, which
    // is the form zip members use.
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    Bytes zeros(1 << 20, 0);
    s.next_out = stream.data();
    s.avail_out = uInt(stream.size());
    for (uint32_t done = 0; done < huge; done += 1u << 20) {
        s.next_in = zeros.data();
        s.avail_in = uInt(zeros.size());
        // Only the hundredth pass, with done at 99 MB, reaches huge and finishes the stream.
        deflate(&s, done + (1u << 20) >= huge ? Z_FINISH : Z_NO_FLUSH);
    }
    stream.resize(s.total_out);
    deflateEnd(&s);

    ZipBuilder zb;
    ZipMember &m = zb.add("bomb.dsk", {});
    m.payload = stream;
    m.usize = huge;
    EXPECT_EQ(extract(zb.build(), "bomb.dsk"), 0);   // refused before inflating
    m.usize = 1000000;                               // a lie, found out at byte 1,000,001
    EXPECT_EQ(extract(zb.build(), "bomb.dsk"), 0);
}

TEST_F(ExtractTest, MemberNamesNeverReachTheFileSystem) {
    const std::string tmpdir = dir.at("tmp");
    ASSERT_EQ(mkdir(tmpdir.c_str(), 0700), 0);
    const char *names[] = {"../x.dsk", "../../x.dsk", "/abs.dsk", "a/b.dsk"};
    for (bool sound : {true, false}) {
        ZipBuilder zb;
        // An empty optional leaves the CRC to the builder, while 7 makes the check fail, so both
        // the success and the failure path run with these names.
        for (const char *n : names) zb.add(n, noise(500)).crc = sound ? std::nullopt : std::optional<uint32_t>(7);
        ASSERT_TRUE(write_file(zip_path, zb.build()));
        const int count = list_zip_members(zip_path.c_str());
        // Four members and the "..\" entry.
        ASSERT_EQ(count, 5);
        for (int row = 0; row < count; ++row) {
            if (std::strcmp(name_list[row], "..\\") == 0) continue;
            TempFile tmp;
            ASSERT_TRUE(tmp.create(tmpdir.c_str()));
            EXPECT_EQ(std::string(tmp.path()).rfind(tmpdir + "/", 0), 0u);
            EXPECT_EQ(extract_zip_member(zip_path.c_str(), tmp.path(), row), sound ? 1 : 0) << name_list[row];
        }
        // Resolved from tmp, "../x.dsk" would land beside archive.zip and show up in this listing.
        EXPECT_EQ(dir.contents(), (std::vector<std::string>{"archive.zip", "tmp"}));
    }
}

TEST(TempFile, FreshPrivateFilesThatGoAway) {
    ScratchDir dir;
    std::string first;
    {
        TempFile a, b;
        ASSERT_TRUE(a.create(dir.path.c_str()));
        // The directory is accepted with or without a trailing separator.
        ASSERT_TRUE(b.create((dir.path + "/").c_str()));
        EXPECT_STRNE(a.path(), b.path());
        struct stat st;
        ASSERT_EQ(stat(a.path(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        first = a.path();
        b.remove();
        // Removing twice must be harmless and must leave the file of a in place.
        b.remove();
        EXPECT_EQ(dir.contents().size(), 1u);
    }
    // Nothing removed a explicitly; its destructor did when the block ended.
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(dir.contents().empty());
    TempFile none;
    EXPECT_FALSE(none.create(dir.at("missing").c_str()));
}

}  // namespace
