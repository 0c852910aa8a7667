/*
 * Turns a name into a private socket path, opens a listener there, checks the peer's user and
 * moves whole buffers over the stream. Address fills both the sockaddr and the path that ListenAt
 * needs, so it runs first. Failures come back as false or -1.
 */
#include "platform/UnixSocketIo.h"

#include "platform/SharedMapping.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform::SocketIo {

bool Address(std::string_view name, sockaddr_un& addr, std::string& path, bool create)
{
    std::string folder = GetIpcFolder(create);
    if (folder.empty() || name.empty())
        return false;
    path = folder + "/";
    // Anything but ASCII letters and digits becomes '_', so no slash in a name can leave the
    // folder; "a.b" and "a-b" share a_b.sock.
    for (char c : name)
        path += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
    path += ".sock";
    // A path exactly as long as sun_path is refused too, because the copy below needs one more
    // byte for the terminating zero.
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int ListenAt(const sockaddr_un& addr, const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // bind fails while a file exists at the path, even when nobody listens on it.
    unlink(path.c_str());
    // The folder is 0700 already; the socket's own mode keeps it private even if the folder's changes.
    bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 && chmod(path.c_str(), 0600) == 0;
    if (!bound || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsUs(int fd)
{
    ucred cred{};
    socklen_t length = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == getuid();
}

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r == 1;
}

bool ReadAll(int fd, void* buffer, size_t size, int timeoutMs)
{
    auto* p = static_cast<uint8_t*>(buffer);
    // The timeout starts afresh for each chunk, and a false return may leave the buffer partly
    // filled.
    while (size > 0) {
        if (!WaitReadable(fd, timeoutMs))
            return false;
        ssize_t got = recv(fd, p, size, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t size)
{
    auto* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
        ssize_t put = send(fd, p, size, MSG_NOSIGNAL);
        if (put <= 0) {
            if (put < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

void PutLE32(uint8_t* p, uint32_t v)
{
    // 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace Platform::SocketIo
