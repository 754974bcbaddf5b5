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
