// Builds zip archives in memory for the tests and the fuzz seeds: deflated
// and stored members, and any field of any record set to a wrong value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

// Raw deflate data (no zlib header) of `data`.
Bytes deflate_raw(const Bytes &data, int level = 6);

struct ZipMember {
    std::string name;
    Bytes data;              // the member's content
    uint16_t method = 8;     // 8 deflates `data`; any other stores it as it is
    uint16_t flags = 0;
    bool descriptor = false; // bit 3: local CRC and sizes 0, a data descriptor behind the data
    std::optional<Bytes> payload;   // the bytes written as member data instead

    // Overrides of what the records would say; unset means the true value.
    std::optional<uint32_t> crc, csize, usize;              // in both headers
    std::optional<uint32_t> local_csize, cd_csize, cd_usize;
    std::optional<uint32_t> local_signature, cd_offset;
    std::optional<uint16_t> cd_name_length, cd_extra_length, cd_comment_length;
    std::string local_extra, cd_extra, cd_comment;
};

struct ZipBuilder {
    std::vector<ZipMember> members;
    std::string comment;     // behind the end record
    std::optional<uint16_t> entries, comment_length;
    std::optional<uint32_t> cd_size, cd_offset;

    // Filled by build(): where each local header and the directory start.
    std::vector<uint32_t> local_offsets;
    uint32_t directory_offset = 0, directory_size = 0;

    ZipMember &add(std::string name, Bytes data, uint16_t method = 8);
    Bytes build();
};
