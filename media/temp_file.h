// A scratch file for a zip member on its way to a loader.
#pragma once

#include <string>

// A fresh, empty file of our own, made with mkstemp in the temporary
// directory, and removed when the object goes (or by remove()). Its name
// never comes from an archive, so a member called "../../x.dsk" cannot
// reach, truncate or delete anything outside that directory.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { remove(); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    // Creates the file in `dir` ($TMPDIR or /tmp when `dir` is null or
    // empty). False when the directory does not take it.
    bool create(const char *dir);
    const char *path() const { return path_.c_str(); }
    // Deletes the file; harmless when there is none.
    void remove();

private:
    std::string path_;
};
