/*
 * Turns the bytes of a configuration file into lines that can be queried and edited, and moves
 * those bytes between disc and memory. One parser, which yields offsets into a line and no copies,
 * decides for lookups, key lists and edits alike what a line means, so a value written reads back
 * the same way. Lines hold their own text and line end, and joining them again gives the file,
 * with untouched lines unchanged. Reading tells an absent file from one that is refused, so that a
 * caller does not take the second for an empty configuration. Writing fills a temporary file first
 * and then renames it over the target.
 */
#include "frontend/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The white space the library skips; CR and LF end the line before.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// ASCII letters alone are folded, independent of the locale; bytes of accented or UTF-8 characters
// must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Takes a pointer and a length so that a stretch of a line can be compared without being copied
// out.
bool same_name(const char *a, size_t n, const std::string &b) {
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// One line as the library reads it.
struct Parsed {
    // A blank line is `nothing`; a "#" line still parses as a key, so callers test the first
    // character of the name themselves.
    enum Kind { nothing, header, key } kind = nothing;
    // Offsets into the line parsed, each end one past the last character; they go stale once that
    // text is changed.
    size_t name_start = 0, name_end = 0;   // the section between the brackets, or the key
    size_t value_start = 0, value_end = 0;
};

// For "drvA_file = a b " the name is 0 to 9 and the value 12 to 15, "a b": inner blanks stay, the
// trailing one goes.
Parsed parse(const std::string &line) {
    Parsed p;
    // Stops at the first NUL, so whatever follows one is kept in the line but takes no part in
    // names or values.
    const size_t n = strnlen(line.c_str(), line.size());
    size_t i = 0;
    while (i < n && is_space(line[i])) ++i;
    const size_t start = i;
    while (i < n && !is_space(line[i]) && line[i] != '=') ++i;
    if (i == start) return p;
    // The brackets must close within the first word: "[ general ]" yields the word "[" and falls
    // through to become a key of that name. "[]" opens a section with an empty name.
    if (line[start] == '[' && line[i - 1] == ']' && i - start >= 2) {
        p.kind = Parsed::header;
        p.name_start = start + 1;
        p.name_end = i - 1;
        return p;
    }
    p.kind = Parsed::key;
    p.name_start = start;
    p.name_end = i;
    while (i < n && (is_space(line[i]) || line[i] == '=')) ++i;
    p.value_start = i;
    // The end cannot move back past the value's start, so a key without a value gets an empty
    // range and not a negative length.
    size_t end = n;
    while (end > i && is_space(line[end - 1])) --end;
    p.value_end = end;
    return p;
}

bool names(const std::string &line, const Parsed &p, const std::string &name) {
    return same_name(line.data() + p.name_start, p.name_end - p.name_start, name);
}

}  // namespace

// A line end at the close of the bytes does not produce an extra empty line, and an empty file
// gives no lines at all.
ConfigText::ConfigText(const std::string &bytes) {
    static const char UTF8_MARK[] = "\xEF\xBB\xBF";
    size_t pos = 0;
    if (bytes.compare(0, 3, UTF8_MARK) == 0) {
        mark_ = UTF8_MARK;
        pos = 3;
    }
    long origin = 0;
    for (; pos < bytes.size(); ++origin) {
        size_t end = bytes.find_first_of("\r\n", pos);
        Line line{bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos), "", origin, false};
        if (end == std::string::npos) {
            pos = bytes.size();
        } else {
            // CR LF is consumed as one end; in LF CR the two are separate ends with an empty line
            // between them.
            const size_t len = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
            line.end = bytes.substr(end, len);
            pos = end + len;
        }
        lines_.push_back(std::move(line));
    }
}

// Each header sets the flag afresh, so a later section of the same name is searched too, while
// keys above the first header belong to no section.
long ConfigText::find(const std::string &section, const std::string &key) const {
    bool in_section = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Parsed::header)
            in_section = names(lines_[i].text, p, section);
        else if (p.kind == Parsed::key && in_section && lines_[i].text[p.name_start] != '#' &&
                 names(lines_[i].text, p, key))
            return static_cast<long>(i);
    }
    return -1;
}

// A key that occurs twice is listed twice, although get() reads the first one.
std::vector<std::string> ConfigText::keys(const std::string &section) const {
    std::vector<std::string> out;
    bool in_section = false;
    for (const Line &line : lines_) {
        const Parsed p = parse(line.text);
        if (p.kind == Parsed::header)
            in_section = names(line.text, p, section);
        else if (p.kind == Parsed::key && in_section && line.text[p.name_start] != '#' && p.value_end > p.value_start)
            out.push_back(line.text.substr(p.name_start, p.name_end - p.name_start));
    }
    return out;
}

// A key present without a value gives an empty string, not nullopt; callers that treat both as
// absent must check for it.
std::optional<std::string> ConfigText::get(const std::string &section, const std::string &key) const {
    const long i = find(section, key);
    if (i < 0) return std::nullopt;
    const std::string &text = lines_[i].text;
    const Parsed p = parse(text);
    return text.substr(p.value_start, p.value_end - p.value_start);
}

bool ConfigText::set(const std::string &section, const std::string &key, const std::string &value) {
    // The explicit length 3 puts the NUL into the search set; without it the literal would end
    // before the NUL.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    // These are the characters parse() would strip from the value's edges; an '=' further in
    // survives.
    if (!value.empty() && (is_space(value.front()) || value.front() == '=' || is_space(value.back()))) return false;

    const long found = find(section, key);
    if (found >= 0) {
        Line &line = lines_[found];
        const Parsed p = parse(line.text);
        // The same value read leaves the line as the user wrote it.
        if (line.text.compare(p.value_start, p.value_end - p.value_start, value) == 0) return true;
        // Everything up to the old value is kept, and what came after it, trailing blanks or text
        // behind a NUL, is dropped. Setting "Key =  old  " to "new" gives "Key =  new".
        std::string text = line.text.substr(0, p.value_start);
        // A bare name ("drvA_file") gets its equals sign.
        if (text.find('=', p.name_end) == std::string::npos) text = text.substr(0, p.name_end) + " =";
        // A value that directly followed the equals sign gets a blank before it: "a=1" set to 2
        // becomes "a= 2".
        if (!value.empty() && !is_space(text.back())) text += ' ';
        line.text = text + value;
        line.rewritten = true;
        return true;
    }

    // The file's own line end for the lines added.
    std::string eol = "\n";
    for (const Line &l : lines_)
        if (!l.end.empty()) {
            eol = l.end;
            break;
        }
    Line added{key + " =" + (value.empty() ? "" : " " + value), eol, -1, false};

    // Insertion index for the new line; it stays at the end of the file unless the section is
    // found.
    size_t at = lines_.size();
    bool has_section = false;
    for (size_t i = 0; i < lines_.size() && !has_section; ++i) {
        Parsed p = parse(lines_[i].text);
        if (p.kind != Parsed::header || !names(lines_[i].text, p, section)) continue;
        has_section = true;
        at = i + 1;
        // Moves the insertion point past the last real key before the next header, so blank lines
        // and comments that close the section stay below the new key. With "[file]", "a = 1", an
        // empty line and "[x]", it ends at 2, right after "a = 1".
        for (size_t j = i + 1; j < lines_.size(); ++j) {
            p = parse(lines_[j].text);
            if (p.kind == Parsed::header) break;
            if (p.kind == Parsed::key && lines_[j].text[p.name_start] != '#') at = j + 1;
        }
    }
    // A last line without an end gets one before anything follows it.
    if (at == lines_.size() && !lines_.empty() && lines_.back().end.empty()) lines_.back().end = eol;
    if (!has_section) {
        lines_.push_back({"[" + section + "]", eol, -1, false});
        at = lines_.size();
    }
    // The end of the line before: a CR there never meets an LF that follows
    // (the two would have been one line end), so none is made here either.
    if (at > 0) added.end = lines_[at - 1].end;
    lines_.insert(lines_.begin() + static_cast<long>(at), added);
    return true;
}

std::string ConfigText::bytes() const {
    std::string out = mark_;
    for (const Line &l : lines_) out += l.text + l.end;
    return out;
}

bool parse_config_int(const std::string &text, int32_t &out) {
    const char *s = text.c_str();
    char *end = nullptr;
    // strtol leaves errno alone on success, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(s, &end, 0);
    // `out` is written only after these checks, so a caller's default survives a false return.
    if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

namespace {

std::string because(const std::string &path, const char *what, int error) {
    return path + " " + what + " (" + std::strerror(error) + ")";
}

const char NOT_REGULAR[] = "is not a regular file: it is neither read nor written";

}  // namespace

ConfigFileRead read_config_bytes(const std::string &path) {
    ConfigFileRead r;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return r;
        r.status = ConfigFileRead::refused;
        r.reason = because(path, "cannot be read, and is not replaced", errno);
        return r;
    }
    // Refused is assumed until the whole file is in, so the failure returns below need only give a
    // reason.
    r.status = ConfigFileRead::refused;
    if (!S_ISREG(st.st_mode)) {
        r.reason = path + " " + NOT_REGULAR;
        return r;
    }
    // Non-blocking, should a FIFO have taken the file's place since.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.reason = because(path, "cannot be read, and is not replaced", errno);
        return r;
    }
    // The second check looks at the file actually opened, since the path may have come to name
    // another one after the stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        r.reason = path + " " + NOT_REGULAR;
        return r;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            close(fd);
            r.reason = because(path, "cannot be read, and is not replaced", error);
            return r;
        }
    }
    close(fd);
    r.status = ConfigFileRead::read;
    r.bytes = std::move(bytes);
    return r;
}

namespace {

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of 0
// counts as failure and may leave errno unset.
bool write_all(int fd, const std::string &bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a write to `path` reaches: the end of the links it leads through
// (each relative to the folder of the link that names it), or `path` itself.
// Empty, with errno set, when the links cannot be followed.
std::string link_end(const std::string &path) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {   // the kernel's own limit
        struct stat st;
        // A path that lstat cannot find is returned as well, so a link to a file not made yet
        // still gives its destination.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::vector<char> to(PATH_MAX + 1);
        const ssize_t n = readlink(at.c_str(), to.data(), to.size());
        // readlink cuts a long target without an error, so a completely filled buffer is taken as
        // too long.
        if (n <= 0 || size_t(n) >= to.size()) {
            if (n >= 0) errno = ENAMETOOLONG;
            return "";
        }
        std::string next(to.data(), size_t(n));
        if (next[0] != '/') {
            const size_t slash = at.rfind('/');
            next = (slash == std::string::npos ? "" : at.substr(0, slash + 1)) + next;
        }
        at = next;
    }
    errno = ELOOP;
    return "";
}

// Keeps the final slash, so a file in the root gives "/" and not an empty string; a bare name lies
// in the current folder.
std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

std::string write_config_bytes(const std::string &path, const std::string &bytes,
                               const std::function<void()> &before_rename) {
    // Renaming onto a link would replace the link itself, so all later steps work on the file at
    // its end, while messages name the path given.
    const std::string target = link_end(path);
    if (target.empty()) return because(path, "is not saved", errno);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) return path + " " + NOT_REGULAR;
        // Renaming needs write permission on the folder, not on the file, so a read-only file has
        // to be caught here.
        if (access(target.c_str(), W_OK) != 0) return because(path, "is not saved", errno);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return because(path, "is not saved", errno);
    } else if (target != path) {
        // A link made ahead of its file (a folder of dotfiles): the file goes
        // where it points, but no folder is made for it.
        struct stat dir;
        if (stat(folder_of(target).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
            return path + " is a link to " + target + ", whose folder does not exist: it is not saved";
    }

    const size_t slash = target.rfind('/');
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string temp = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".orvix.cfg.XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return because(path, "is not saved: no new file can be made beside it", errno);
    temp = name.data();
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        // Root saving a user's file leaves it the user's.
        if (geteuid() == 0) (void)fchown(fd, st.st_uid, st.st_gid);
    } else {
        // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int error = 0;
    errno = 0;
    // The data is flushed before the rename, so the target's name does not come to stand for
    // unwritten contents. A failure that left errno at 0 is reported as EIO.
    if (fchmod(fd, mode) != 0 || !write_all(fd, bytes) || fsync(fd) != 0) error = errno ? errno : EIO;
    // The descriptor is closed even after a failure, and the first error is the one kept.
    if (close(fd) != 0 && !error) error = errno;
    if (!error && before_rename) before_rename();
    if (!error && rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temp.c_str());
        return because(path, "is not saved, and is left as it was", error);
    }
    // The rename itself reaches the disc with its directory.
    const int dir = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a folder that cannot be opened or flushed does not
    // make the save fail.
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    return "";
}
