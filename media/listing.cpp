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

char *name_list[NAME_LIST_MAX + 1];
char name_storage[NAME_STORAGE_SIZE];
bool name_list_members;

namespace {

// Fills name_list and name_storage from the start; `add` refuses once the
// list or the store is full.
struct NameListWriter {
    int count = 0;
    size_t used = 0;

    bool add(const char *name, size_t len, bool directory) {
        size_t need = len + (directory ? 2 : 1);
        if (count >= NAME_LIST_MAX || need > NAME_STORAGE_SIZE - used) return false;
        char *p = name_storage + used;
        std::memcpy(p, name, len);
        if (directory) p[len++] = '\\';
        p[len] = '\0';
        name_list[count++] = p;
        used += need;
        return true;
    }
    bool full() const { return count >= NAME_LIST_MAX; }
};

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
void add_files(DIR *dir, const char *pattern, NameListWriter &out) {
    rewinddir(dir);
    while (!out.full()) {
        const dirent *e = readdir(dir);
        if (!e) break;
        // A '\' in a host name would read as the directory marker.
        if (std::strchr(e->d_name, '\\') || !match_file_pattern(pattern, e->d_name)) continue;
        if (entry_kind(dir, e) != Kind::regular) continue;
        if (!out.add(e->d_name, std::strlen(e->d_name), false)) break;
    }
}

}  // namespace

int compare_names(const void *a, const void *b) {
    const char *x = *static_cast<char *const *>(a);
    const char *y = *static_cast<char *const *>(b);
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
    NameListWriter out;
    name_list_members = false;
    name_list[0] = nullptr;
    if (!current_media) return 0;

    std::string dir(current_media->path, strnlen(current_media->path, sizeof current_media->path));
    DIR *d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return 0;

    const bool root = is_root(dir);
    while (!out.full()) {
        const dirent *e = readdir(d);
        if (!e) break;
        const char *name = e->d_name;
        if (std::strcmp(name, ".") == 0 || (root && std::strcmp(name, "..") == 0)) continue;
        if (std::strchr(name, '\\') || entry_kind(d, e) != Kind::directory) continue;
        if (!out.add(name, std::strlen(name), true)) break;
    }
    const int directories = out.count;
    std::qsort(name_list, directories, sizeof name_list[0], compare_names);

    if (show_zip_files) add_files(d, "*.zip", out);

    // The filter is fixed text of at most 23 characters; split a copy at '|'.
    char filter[sizeof current_media->filter + 1] = {};
    std::memcpy(filter, current_media->filter, sizeof current_media->filter);
    for (char *pattern = filter; pattern && !out.full();) {
        char *bar = std::strchr(pattern, '|');
        if (bar) *bar = '\0';
        if (*pattern) add_files(d, pattern, out);
        pattern = bar ? bar + 1 : nullptr;
    }
    closedir(d);

    std::qsort(name_list + directories, out.count - directories, sizeof name_list[0], compare_names);
    name_list[out.count] = nullptr;
    return out.count;
}
