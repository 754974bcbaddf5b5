// Zip archives: listing the members that match a medium's patterns, and
// extracting one of them through zlib's raw inflate.
#pragma once

#include <cstdint>
#include <cstdio>

// A member's entry in name_storage: its name and a NUL, then, unaligned and
// little-endian, the fields below, taken from the central directory. The
// list points at the name, so the entry reads as an ordinary string.
// "..\" carries the same fields with the local offset ZIP_NO_MEMBER.
struct ZipListEntry {
    uint32_t local_offset;   // of the member's local header
    uint16_t method;         // 0 stored, 8 deflated
    uint16_t flags;          // general purpose bits (bit 0: encrypted)
    uint32_t crc32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
};
constexpr size_t ZIP_ENTRY_FIELDS = 20;   // bytes behind the name's NUL
constexpr uint32_t ZIP_NO_MEMBER = 0xFFFFFFFFu;

// Bounds on what an archive may make us read or write. A loadable disk
// image or snapshot is far smaller than either.
constexpr uint32_t ZIP_MAX_CENTRAL_DIRECTORY = 16u << 20;
constexpr uint32_t ZIP_MAX_OUTPUT = 16u << 20;

// Lists the members of the archive at `zip` whose names end in a pattern of
// current_media's filter ("*.dsk" lists "GAME.DSK"), after a "..\" entry,
// all sorted with compare_names. Returns the number of entries, "..\"
// included, or 0 when the archive cannot be listed: an archive that cannot
// be opened empties the list; a later failure leaves it as it was.
int list_zip_members(const char *zip);

// The same on an open stream (seekable; tests and fuzzing use fmemopen).
int list_zip_members_in(std::FILE *zip, const char *filter);

// Reads the fields behind name_list[index]. False for an index outside the
// current member listing, for "..\", and while the list holds no members.
bool zip_list_entry(int index, ZipListEntry &entry);

// Extracts the member at name_list[index] of the archive at `zip` into the
// file `out`, which is created or truncated. Returns 1 when the member was
// extracted whole with the central directory's size and CRC-32, else 0; on
// 0 `out` has been removed. `out` should come from a TempFile: a path made
// from a member's name could point anywhere.
int extract_zip_member(const char *zip, const char *out, int index);

// The same between open streams; `limit` caps the bytes written.
int extract_zip_member_to(std::FILE *zip, std::FILE *out, int index,
                          uint32_t limit = ZIP_MAX_OUTPUT);
