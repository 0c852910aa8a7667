#pragma once
// For the platform layer's own sources only: POSIX types appear here.
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// Opens a native path for reading when it names a regular file; -1 otherwise. st describes the file.
inline int OpenRegularFile(const std::string& nativePath, struct stat& st)
{
    int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace Platform
