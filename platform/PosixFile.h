#pragma once
// For the platform layer's own sources only: POSIX types appear here.
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// The one way a file from outside is opened for reading. A link in the last place, a FIFO, a device or a
// folder is refused without waiting on it (a FIFO opened plainly blocks until a writer comes), the check
// is made on the opened descriptor so nothing can be swapped in between, and the descriptor blocks again
// afterwards. With mustBeOurs, a file of another user is refused too. -1 otherwise, with errno set; st
// describes the file.
inline int OpenRegularFile(const std::string& nativePath, struct stat& st, bool mustBeOurs = false,
                           int access = O_RDONLY)
{
    int fd = open(nativePath.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode) || (mustBeOurs && st.st_uid != geteuid()))
        error = EPERM;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace Platform
