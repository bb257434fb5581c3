#include "io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace io {

int open_regular(const char* path, int flags, const char** why) {
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // a FIFO that nobody reads, or a device that is not there, refuses a
        // writer that will not wait (a folder refuses any writer, and has
        // always been a file that cannot be opened)
        *why = errno == ENXIO ? NOT_REGULAR : CANNOT_OPEN;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = NOT_REGULAR;
        return -1;
    }
    // reads and writes of a regular file never wait; the flag goes for
    // tidiness
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

FILE* open_regular_stream(const char* path, const char* mode, const char** why) {
    const bool write = std::strcmp(mode, "w") == 0;
    const int fd = open_regular(path, write ? O_WRONLY | O_CREAT : O_RDONLY, why);
    if (fd < 0) return nullptr;
    if (write && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        *why = CANNOT_OPEN;
        return nullptr;
    }
    FILE* f = ::fdopen(fd, write ? "w" : "r");
    if (f == nullptr) {
        ::close(fd);
        *why = CANNOT_OPEN;
    }
    return f;
}

}  // namespace io
