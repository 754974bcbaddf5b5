/*
 * Manages one scratch file; a non-empty path_ means there is one to unlink.
 */
#include "media/temp_file.h"

#include <cstdlib>
#include <vector>

#include <unistd.h>

bool TempFile::create(const char *dir) {
    // Otherwise a second create() would lose the earlier file's name.
    remove();
    std::string base = (dir && *dir) ? dir : "";
    if (base.empty()) {
        const char *env = std::getenv("TMPDIR");
        base = (env && *env) ? env : "/tmp";
    }
    if (base.back() != '/') base += '/';
    base += "orvix-XXXXXX";
    // mkstemp overwrites the X's in place, hence the mutable copy.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    path_ = name.data();
    return true;
}

void TempFile::remove() {
    if (path_.empty()) return;
    unlink(path_.c_str());
    path_.clear();
}
