// What the file loaders share: the one work buffer and the one open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// 128 KB shared by the disk image loader, the snapshot loader and mapping,
// and the zip reader. None of them keeps data in it across calls, except the
// snapshot header, which stays in its first 256 bytes after a load.
constexpr size_t WORK_BUFFER_SIZE = 128 * 1024;
extern uint8_t work_buffer[WORK_BUFFER_SIZE];

// The one file handle of the loaders; each closes it before it returns.
extern std::FILE *media_file;

// The loaders' result for a file that cannot be opened (or is not a regular
// file); 0 is success and each loader has its own codes above this one.
constexpr int ERR_FILE_NOT_FOUND = 1;

// The file formats' little-endian fields, at any alignment.
inline uint16_t get_le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get_le32(const uint8_t *p) { return get_le16(p) | uint32_t{get_le16(p + 2)} << 16; }
inline void put_le16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t *p, uint32_t v) {
    put_le16(p, static_cast<uint16_t>(v));
    put_le16(p + 2, static_cast<uint16_t>(v >> 16));
}

// ASCII letters only, so that no locale changes what a signature, a pattern
// or a name order accepts.
inline unsigned char ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline bool media_equal_nocase(const void *bytes, const char *text, size_t n) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < n; ++i)
        if (ascii_lower(p[i]) != ascii_lower(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Opens `path` for reading, or null unless it is a regular file. Opened
// without blocking, so that a FIFO cannot stall us, and checked on the open
// descriptor: a directory opens on Linux, then fails every read.
std::FILE *media_open_regular(const char *path);
