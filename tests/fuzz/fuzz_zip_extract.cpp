// Lists any input as an archive and extracts its members into a sink that
// only counts: an extraction that succeeds has written exactly the size the
// central directory declares, and never more than the limit.
#include <cstdint>
#include <cstdio>

#include "media/zip.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/zip_checks.h"

namespace {

// Kept far below the real limit so that each input runs fast; the code
// path is the same.
constexpr uint32_t LIMIT = 1u << 20;
// Rows tried per input: enough for every kind of entry, bounded in time.
constexpr int MAX_ROWS = 16;

uint64_t written;

ssize_t count_write(void *, const char *, size_t n) {
    written += n;
    return ssize_t(n);
}

std::FILE *counting_sink() {
    static std::FILE *sink = fopencookie(nullptr, "wb", cookie_io_functions_t{nullptr, count_write, nullptr, nullptr});
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    InputStream in(data, size);
    const int count = list_zip_members_in(in.file, "*.dsk|*.sna");
    check_member_list(count);
    std::FILE *sink = counting_sink();
    FUZZ_CHECK(sink);
    for (int row = 0; row < count && row < MAX_ROWS; ++row) {
        std::fflush(sink);
        written = 0;
        const int r = extract_zip_member_to(in.file, sink, row, LIMIT);
        std::fflush(sink);
        FUZZ_CHECK(r == 0 || r == 1);
        ZipListEntry e;
        const bool member = zip_list_entry(row, e);
        if (r == 1) FUZZ_CHECK(member && written == e.uncompressed_size);
        FUZZ_CHECK(written <= LIMIT);
    }
    // Rows outside the list are refused. (A failed listing leaves the last
    // list in place, so only a fresh one says where the list ends.)
    if (count > 0) FUZZ_CHECK(extract_zip_member_to(in.file, sink, count, LIMIT) == 0);
    FUZZ_CHECK(extract_zip_member_to(in.file, sink, -1, LIMIT) == 0);
    return 0;
}
