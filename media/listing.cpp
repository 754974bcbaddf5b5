#include "media/listing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "media/media.h"

MediaRecord drive_a_media = {{}, {}, "*.dsk", 0, 0, 0};
MediaRecord drive_b_media = {{}, {}, "*.dsk", 0, 0, 0};
MediaRecord snapshot_media = {{}, {}, "*.sna", 0, 0, 0};
MediaRecord *current_media;
int show_zip_files;

namespace {
char *no_entries[1] = {nullptr};   // the list before the first listing, and while one is built
}  // namespace

char **name_list = no_entries;
char *name_storage;
size_t name_storage_used;
int name_list_count;
int name_list_limit = NAME_LIST_MAX;
int name_list_left_out;
bool name_list_members;

namespace {

// The listing's memory, kept from one listing to the next: the store of
// entries, their offsets in it while a listing is built (the store moves as
// it grows), and the slots that name_list points at.
char *store;
size_t store_capacity;
size_t *offsets;
size_t offsets_capacity;
char **slots;
size_t slots_capacity;

// Room for `need` items in `buf`, doubling; false when memory runs out.
template <typename T>
bool make_room(T *&buf, size_t &capacity, size_t need) {
    if (need <= capacity) return true;
    size_t grown = capacity ? capacity : 1024;
    while (grown < need) grown *= 2;
    void *p = std::realloc(buf, grown * sizeof(T));
    if (!p) return false;
    buf = static_cast<T *>(p);
    capacity = grown;
    return true;
}

}  // namespace

// A new listing holds no member fields until the zip lister says so.
NameListBuilder::NameListBuilder() {
    name_list = no_entries;
    name_list_count = 0;
    name_list_left_out = 0;
    name_list_members = false;
    name_storage_used = 0;
}

bool NameListBuilder::add(const char *name, size_t len, bool directory, const uint8_t *extra, size_t extra_len) {
    const size_t at = name_storage_used;
    const size_t need = len + (directory ? 1 : 0) + 1 + extra_len;
    const size_t n = size_t(count_);
    // The slots get their room here, so that finish() cannot fail.
    if (count_ >= name_list_limit || !make_room(store, store_capacity, at + need) ||
        !make_room(offsets, offsets_capacity, n + 1) || !make_room(slots, slots_capacity, n + 2)) {
        ++name_list_left_out;
        return false;
    }
    char *p = store + at;
    std::memcpy(p, name, len);
    if (directory) p[len++] = '\\';
    p[len] = '\0';
    if (extra_len) std::memcpy(p + len + 1, extra, extra_len);
    offsets[n] = at;
    name_storage_used = at + need;
    ++count_;
    return true;
}

int NameListBuilder::finish() {
    if (count_ == 0) return 0;
    for (int i = 0; i < count_; ++i) slots[i] = store + offsets[i];
    slots[count_] = nullptr;
    name_list = slots;
    name_storage = store;
    name_list_count = count_;
    return count_;
}

namespace {

enum class Kind { other, directory, regular };

// Classifies a directory entry, following symbolic links, so that a link to
// a disk image is listed and a broken one is not.
Kind entry_kind(DIR *dir, const dirent *e) {
    if (e->d_type == DT_DIR) return Kind::directory;
    if (e->d_type == DT_REG) return Kind::regular;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return Kind::other;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0) return Kind::other;
    if (S_ISDIR(st.st_mode)) return Kind::directory;
    if (S_ISREG(st.st_mode)) return Kind::regular;
    return Kind::other;
}

// A file system root is its own parent, and so gets no "..\" entry.
bool is_root(const std::string &dir) {
    struct stat self, parent;
    if (stat(dir.c_str(), &self) != 0 || stat((dir + "/..").c_str(), &parent) != 0) return false;
    return self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
}

// Adds the regular files matching `pattern`, in the directory's own order.
void add_files(DIR *dir, const char *pattern, NameListBuilder &out) {
    rewinddir(dir);
    while (const dirent *e = readdir(dir)) {
        // A '\' in a host name would read as the directory marker.
        if (std::strchr(e->d_name, '\\') || !match_file_pattern(pattern, e->d_name)) continue;
        if (entry_kind(dir, e) != Kind::regular) continue;
        out.add(e->d_name, std::strlen(e->d_name), false);
    }
}

}  // namespace

int compare_names(const void *a, const void *b) {
    const char *x = *static_cast<char *const *>(a);
    const char *y = *static_cast<char *const *>(b);
    // The way out heads every listing, so that Home and Return always leave
    // the folder or archive ('#' and '-' would sort before it).
    const bool x_parent = std::strcmp(x, PARENT_ENTRY) == 0, y_parent = std::strcmp(y, PARENT_ENTRY) == 0;
    if (x_parent != y_parent) return x_parent ? -1 : 1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(x);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(y);
    for (;; ++p, ++q) {
        unsigned char c = ascii_lower(*p), d = ascii_lower(*q);
        if (c != d) return c < d ? -1 : 1;
        if (c == 0) break;
    }
    int r = std::strcmp(x, y);
    if (r != 0) return r < 0 ? -1 : 1;
    // Identical names (an archive may hold two): keep the store's order.
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool match_file_pattern(const char *pattern, const char *name) {
    // Iterative wildcard match with one backtracking point per '*'.
    const char *p = pattern, *n = name;
    const char *star = nullptr, *resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && ascii_lower(*p) == ascii_lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    if (*p == '\0') return true;
    // "NAME.*" also matches "NAME", as a pattern for any extension does on DOS.
    return p[0] == '.' && p[1] == '*' && p[2 + std::strspn(p + 2, "*")] == '\0';
}

int list_directory() {
    NameListBuilder out;
    if (!current_media) return 0;

    std::string dir(current_media->path, strnlen(current_media->path, sizeof current_media->path));
    DIR *d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return 0;

    const bool root = is_root(dir);
    while (const dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (std::strcmp(name, ".") == 0 || (root && std::strcmp(name, "..") == 0)) continue;
        if (std::strchr(name, '\\') || entry_kind(d, e) != Kind::directory) continue;
        out.add(name, std::strlen(name), true);
    }
    const int directories = out.count();

    if (show_zip_files) add_files(d, "*.zip", out);

    // The filter is fixed text of at most 23 characters; split a copy at '|'.
    char filter[sizeof current_media->filter + 1] = {};
    std::memcpy(filter, current_media->filter, sizeof current_media->filter);
    for (char *pattern = filter; pattern;) {
        char *bar = std::strchr(pattern, '|');
        if (bar) *bar = '\0';
        if (*pattern) add_files(d, pattern, out);
        pattern = bar ? bar + 1 : nullptr;
    }
    closedir(d);

    // The directories come first, each part sorted on its own.
    const int count = out.finish();
    std::qsort(name_list, directories, sizeof name_list[0], compare_names);
    std::qsort(name_list + directories, count - directories, sizeof name_list[0], compare_names);
    return count;
}
