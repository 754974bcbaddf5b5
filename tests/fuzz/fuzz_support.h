// Shared by the libFuzzer targets: the input as a seekable stream, and a
// check that stops the run with a crash libFuzzer records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The input as a read-only stream that can seek, like a file on disk.
struct InputStream {
    std::vector<uint8_t> bytes;
    std::FILE *file;
    InputStream(const uint8_t *data, size_t size) : bytes(data, data + size) {
        bytes.reserve(1);
        file = fmemopen(bytes.data(), size, "rb");
        if (!file) std::abort();
    }
    ~InputStream() { std::fclose(file); }
};

#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)
