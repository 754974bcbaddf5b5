// The configuration file as the user wrote it: its bytes, line by line, and
// the safe ways to read and replace it. No graphics library here, so the
// fuzz targets build it too.
//
// The format is the graphics library's, and a value is read here exactly as
// the library read it: a line is split at its first run of characters that
// are neither white space nor '=' (the name); a name "[...]" opens the
// section of the text between the brackets; any other name is a key, whose
// value is the rest of the line after the white space and '=' signs that
// follow the name, without white space at its end. So "[ general ]" and
// "[vid eo]" open no section, "[file]= x" opens [file], "# ..." is a key no
// one looks up (a comment), and "a = b = c" gives a the value "b = c".
// Section and key names are compared without regard to case; the first key
// of a name in any section of its name is the one read, and a key with an
// empty value counts as absent. A line ends at LF, CR LF or CR, and is read
// only up to a NUL byte in it. A UTF-8 byte order mark at the very start, as
// some editors write one, is no part of the first line: it is passed over
// when reading and kept when writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ConfigText {
public:
    struct Line {
        std::string text;   // the line without its end
        std::string end;    // "\n", "\r\n", "\r", or "" for a last line without one
        long origin;        // its index in the bytes it was read from, -1 for a line added since
        bool rewritten;     // its value was changed since
    };

    ConfigText() = default;
    explicit ConfigText(const std::string &bytes);

    // The value of the first key `key` in a section `section`, possibly
    // empty; nothing when there is none.
    std::optional<std::string> get(const std::string &section, const std::string &key) const;

    // Gives the key that get() finds the value, in its own line, which keeps
    // its name, its spacing and its line end; a key not there is added after
    // the last key line of the first section of that name, or in a section
    // added at the end. False, and nothing changed, for a value that would
    // not read back as it is: one holding a line end or a NUL, or starting
    // or ending with white space, or starting with '='.
    bool set(const std::string &section, const std::string &key, const std::string &value);

    // The index of the line get() reads, or -1.
    long find(const std::string &section, const std::string &key) const;

    // The names of the keys of every section `section`, in file order and
    // as written, with empty values left out (they count as absent).
    std::vector<std::string> keys(const std::string &section) const;

    const std::vector<Line> &lines() const { return lines_; }
    // The byte order mark the file starts with, or "".
    const std::string &byte_order_mark() const { return mark_; }
    std::string bytes() const;

private:
    std::string mark_;
    std::vector<Line> lines_;
};

// Reads an integer as the library's get_config_int does, strtol with base 0
// (decimal, 0x hexadecimal, a leading 0 octal; text after the number is
// ignored), into `out`. False for a text that starts with no number or whose
// number lies outside int32_t.
bool parse_config_int(const std::string &text, int32_t &out);

// What reading the file at a path gave.
struct ConfigFileRead {
    enum Status { read, missing, refused } status = missing;
    std::string bytes;     // the whole file when read
    std::string reason;    // when refused: why, naming the path
};

// Reads the whole of a regular file, without blocking on anything else: a
// FIFO, a device or a directory is refused unopened, as is a file that
// cannot be opened or read (the reason says so). A path naming nothing is
// `missing`.
ConfigFileRead read_config_bytes(const std::string &path);

// Replaces the file at `path` by `bytes`: they go into a new file beside it,
// which is flushed to the disc and takes the old file's mode (a new file gets
// the one the umask leaves), and is then renamed over it, so that a write cut
// short leaves the old file whole. A path that is a link stays one: the file
// it leads to is replaced, or made when it is not there yet and its folder
// is; a link into a folder that does not exist is not followed by a write. A
// path naming a file that is not regular, or one the user may not write, is
// not replaced. "" when saved, else why not, naming the path.
// `before_rename` runs between the writing and the renaming (for the tests).
std::string write_config_bytes(const std::string &path, const std::string &bytes,
                               const std::function<void()> &before_rename = nullptr);
