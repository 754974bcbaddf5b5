#include "media/zip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>
#include <zlib.h>

#include "media/listing.h"
#include "media/media.h"

namespace {

constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr uint32_t SIG_END = 0x06054b50;
constexpr size_t END_RECORD = 22;
constexpr size_t MAX_COMMENT = 65535;
constexpr size_t CD_HEADER = 46;
constexpr size_t LOCAL_HEADER = 30;
constexpr size_t MAX_NAME = 259;   // what file_name and the edit box can hold
constexpr size_t CHUNK = 16384;

// Extraction reads into the first 16 KB of the work buffer and inflates
// into the next 16 KB.
uint8_t *const in_buffer = work_buffer;
uint8_t *const out_buffer = work_buffer + CHUNK;

bool stream_size(std::FILE *f, uint64_t &size) {
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    off_t end = ftello(f);
    if (end < 0) return false;
    size = uint64_t(end);
    return true;
}

bool read_at(std::FILE *f, uint64_t offset, void *to, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return false;
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
    return std::fread(to, 1, n, f) == n;
}

// Finds the end of central directory record nearest the end of the file
// whose entry count is not 0. An end record can lie no further back than
// the longest comment allows.
bool find_end_record(std::FILE *zip, uint64_t size, const uint8_t *&record) {
    if (size < END_RECORD) return false;
    const size_t span = size_t(std::min<uint64_t>(size, END_RECORD + MAX_COMMENT));
    static_assert(END_RECORD + MAX_COMMENT <= WORK_BUFFER_SIZE, "the search fits the work buffer");
    if (!read_at(zip, size - span, work_buffer, span)) return false;
    for (size_t pos = span - END_RECORD + 1; pos-- > 0;) {
        const uint8_t *r = work_buffer + pos;
        if (get_le32(r) == SIG_END && get_le16(r + 10) != 0) {
            record = r;
            return true;
        }
    }
    return false;
}

// Adds a member's entry: its name, a NUL and its fields.
bool add_member(NameListBuilder &out, const char *name, size_t len, const ZipListEntry &e) {
    uint8_t f[ZIP_ENTRY_FIELDS];
    put_le32(f, e.local_offset);
    put_le16(f + 4, e.method);
    put_le16(f + 6, e.flags);
    put_le32(f + 8, e.crc32);
    put_le32(f + 12, e.compressed_size);
    put_le32(f + 16, e.uncompressed_size);
    return out.add(name, len, false, f, sizeof f);
}

// A member name the rest of the system can carry: short enough for the
// file name fields, no NUL (the fields are found behind the first one) and
// no '\' (the selector would take it for a directory).
bool listable_name(const char *name, size_t len) {
    return len <= MAX_NAME && !std::memchr(name, '\0', len) && !std::memchr(name, '\\', len);
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct InflateStream {
    z_stream s{};
    bool live = false;
    bool init() { return live = (inflateInit2(&s, -MAX_WBITS) == Z_OK); }
    ~InflateStream() {
        if (live) inflateEnd(&s);
    }
};

}  // namespace

int list_zip_members_in(std::FILE *zip, const char *filter) {
    uint64_t size;
    const uint8_t *end;
    if (!stream_size(zip, size) || !find_end_record(zip, size, end)) return 0;
    const uint32_t cd_size = get_le32(end + 12);
    const uint32_t cd_offset = get_le32(end + 16);
    // The directory is read into its own buffer, bounded by the file and by
    // a ceiling far above any archive of disk images.
    if (uint64_t(cd_offset) + cd_size > size || cd_size > ZIP_MAX_CENTRAL_DIRECTORY) return 0;
    std::unique_ptr<uint8_t[]> cd(new (std::nothrow) uint8_t[cd_size ? cd_size : 1]);
    if (!cd || !read_at(zip, cd_offset, cd.get(), cd_size)) return 0;

    NameListBuilder out;
    add_member(out, PARENT_ENTRY, std::strlen(PARENT_ENTRY), ZipListEntry{ZIP_NO_MEMBER, 0, 0, 0, 0, 0});

    std::string patterns(filter ? filter : "");
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t bar = patterns.find('|', start);
        if (bar == std::string::npos) bar = patterns.size();
        const std::string pattern = patterns.substr(start, bar - start);
        start = bar + 1;
        // Archives inside archives are not offered. A pattern stands for the
        // four characters behind its first one: "*.dsk" for names in ".dsk".
        if (pattern.size() < 5 || (pattern.size() == 5 && media_equal_nocase(pattern.c_str(), "*.zip", 5))) continue;
        const char *suffix = pattern.c_str() + 1;

        for (size_t pos = 0; pos + CD_HEADER <= cd_size;) {
            const uint8_t *h = cd.get() + pos;
            const size_t n = get_le16(h + 28), m = get_le16(h + 30), k = get_le16(h + 32);
            if (pos + CD_HEADER + n + m + k > cd_size) break;
            const char *name = reinterpret_cast<const char *>(h + CD_HEADER);
            if (n >= 4 && media_equal_nocase(name + n - 4, suffix, 4) && listable_name(name, n)) {
                ZipListEntry e{get_le32(h + 42), get_le16(h + 10), get_le16(h + 8), get_le32(h + 16), get_le32(h + 20), get_le32(h + 24)};
                add_member(out, name, n, e);
            }
            pos += CD_HEADER + n + m + k;
        }
    }

    const int count = out.finish();
    std::qsort(name_list, count, sizeof name_list[0], compare_names);
    name_list_members = true;
    return count;
}

int list_zip_members(const char *zip) {
    media_file = media_open_regular(zip);
    if (!media_file) {
        NameListBuilder empty;
        return empty.finish();
    }
    std::string filter;
    if (current_media) filter.assign(current_media->filter, strnlen(current_media->filter, sizeof current_media->filter));
    const int count = list_zip_members_in(media_file, filter.c_str());
    std::fclose(media_file);
    media_file = nullptr;
    return count;
}

bool zip_list_entry(int index, ZipListEntry &e) {
    if (!name_list_members || index < 0 || index >= name_list_count) return false;
    const uintptr_t base = reinterpret_cast<uintptr_t>(name_storage);
    const uintptr_t at = reinterpret_cast<uintptr_t>(name_list[index]);
    if (at < base || at >= base + name_storage_used) return false;
    const size_t room = base + name_storage_used - at;
    const size_t len = strnlen(name_list[index], room);
    if (len + 1 + ZIP_ENTRY_FIELDS > room) return false;
    const uint8_t *f = reinterpret_cast<const uint8_t *>(name_list[index] + len + 1);
    e = ZipListEntry{get_le32(f), get_le16(f + 4), get_le16(f + 6), get_le32(f + 8), get_le32(f + 12), get_le32(f + 16)};
    return e.local_offset != ZIP_NO_MEMBER;
}

int extract_zip_member_to(std::FILE *zip, std::FILE *out, int index, uint32_t limit) {
    ZipListEntry e;
    if (!zip_list_entry(index, e)) return 0;
    // Encrypted members and methods other than stored and deflated cannot be
    // read; a declared size above the limit is refused before any work.
    if ((e.flags & 1) || (e.method != 0 && e.method != 8) || e.uncompressed_size > limit) return 0;

    uint64_t size;
    uint8_t local[LOCAL_HEADER];
    if (!stream_size(zip, size) || uint64_t(e.local_offset) + LOCAL_HEADER > size) return 0;
    if (!read_at(zip, e.local_offset, local, LOCAL_HEADER) || get_le32(local) != SIG_LOCAL) return 0;
    const uint64_t data = uint64_t(e.local_offset) + LOCAL_HEADER + get_le16(local + 26) + get_le16(local + 28);
    if (data > size) return 0;

    // The central directory's sizes hold even when the local header defers
    // them to a data descriptor. Should both give no compressed size, the
    // deflate stream's own end bounds it, within the file.
    uint64_t left = e.compressed_size;
    if (left == 0 && e.method == 8) left = get_le32(local + 18) ? get_le32(local + 18) : size - data;
    if (data + left > size || fseeko(zip, off_t(data), SEEK_SET) != 0) return 0;

    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t total = 0;
    // Writes one block of output, refusing any byte beyond the declared size.
    auto emit = [&](const uint8_t *p, size_t n) {
        if (n == 0) return true;
        total += n;
        if (total > e.uncompressed_size || std::fwrite(p, 1, n, out) != n) return false;
        crc = crc32(crc, p, uInt(n));
        return true;
    };

    if (e.method == 0) {
        if (left != e.uncompressed_size) return 0;
        while (left > 0) {
            const size_t n = size_t(std::min<uint64_t>(left, CHUNK));
            if (std::fread(in_buffer, 1, n, zip) != n || !emit(in_buffer, n)) return 0;
            left -= n;
        }
    } else {
        InflateStream z;
        if (!z.init()) return 0;
        for (;;) {
            if (z.s.avail_in == 0 && left > 0) {
                const size_t n = size_t(std::min<uint64_t>(left, CHUNK));
                if (std::fread(in_buffer, 1, n, zip) != n) return 0;
                left -= n;
                z.s.next_in = in_buffer;
                z.s.avail_in = uInt(n);
            }
            // Inflate is called again while it makes progress, also after
            // the last input byte: output may still be pending behind it.
            // Without progress it answers Z_BUF_ERROR, a stream cut short.
            z.s.next_out = out_buffer;
            z.s.avail_out = CHUNK;
            const int r = inflate(&z.s, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END) return 0;
            if (!emit(out_buffer, CHUNK - z.s.avail_out)) return 0;
            if (r == Z_STREAM_END) break;
        }
    }
    return total == e.uncompressed_size && crc == e.crc32;
}

int extract_zip_member(const char *zip, const char *out, int index) {
    File o(std::fopen(out, "wb"));
    if (!o) return 0;
    int ok = 0;
    if (File z{media_open_regular(zip)}) ok = extract_zip_member_to(z.get(), o.get(), index);
    if (std::fclose(o.release()) != 0) ok = 0;
    if (!ok) unlink(out);
    return ok;
}
