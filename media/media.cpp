/*
 * Holds the loaders' shared storage and turns a path into a blocking stdio stream.
 */
#include "media/media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

uint8_t work_buffer[WORK_BUFFER_SIZE];
std::FILE *media_file;

std::FILE *media_open_regular(const char *path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE *f = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        f = ::fdopen(fd, "rb");
    // A stream owns fd; without one, fd is still ours to close.
    if (!f) ::close(fd);
    return f;
}
