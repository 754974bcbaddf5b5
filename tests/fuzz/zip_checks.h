// What must hold of name_list after any zip listing, whatever the archive.
#pragma once

#include <cstring>

#include "media/listing.h"
#include "media/zip.h"
#include "tests/fuzz/fuzz_support.h"

inline void check_member_list(int count) {
    FUZZ_CHECK(count >= 0 && count <= NAME_LIST_MAX);
    // A failed listing leaves the previous list in place, so on zero the globals say nothing about
    // this input.
    if (count == 0) return;
    FUZZ_CHECK(count == name_list_count);
    // At count == NAME_LIST_MAX this reads one slot past the last name, so the array needs room
    // for the terminator.
    FUZZ_CHECK(name_list[count] == nullptr);
    bool parent = false;
    for (int i = 0; i < count; ++i) {
        const char *p = name_list[i];
        FUZZ_CHECK(p >= name_storage && p < name_storage + name_storage_used);
        const size_t room = size_t(name_storage + name_storage_used - p);
        const size_t len = strnlen(p, room);
        // An unterminated name gives len == room and fails here, as does one whose
        // ZIP_ENTRY_FIELDS bytes would overrun the used storage.
        FUZZ_CHECK(len + 1 + ZIP_ENTRY_FIELDS <= room);
        FUZZ_CHECK(len >= 3 && len <= 259);
        if (std::strcmp(p, PARENT_ENTRY) == 0) {
            parent = true;
        } else {
            FUZZ_CHECK(!std::strchr(p, '\\'));
        }
        // Strictly less, so duplicates fail as well as misordered names.
        if (i > 0) FUZZ_CHECK(compare_names(&name_list[i - 1], &name_list[i]) < 0);
    }
    FUZZ_CHECK(parent);
    FUZZ_CHECK(std::strcmp(name_list[0], PARENT_ENTRY) == 0);
}
