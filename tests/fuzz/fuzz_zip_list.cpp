// The zip lister on any input: the list stays inside its store, in order,
// with the parent entry and only names the file selector can carry.
#include <cstdint>

#include "media/zip.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/zip_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    InputStream in(data, size);
    check_member_list(list_zip_members_in(in.file, "*.dsk|*.sna|*.zip"));
    return 0;
}
