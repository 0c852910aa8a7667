#include "platform/MessagePort.h"

#include "platform/SharedMapping.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

bool SocketAddress(std::string_view name, sockaddr_un& addr, std::string& path, bool create)
{
    std::string folder = GetIpcFolder(create);
    if (folder.empty() || name.empty())
        return false;
    path = folder + "/";
    for (char c : name)
        path += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
    path += ".sock";
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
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
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

MessagePort::~MessagePort() { close(mFd); }

std::unique_ptr<MessagePort> MessagePort::Connect(std::string_view name)
{
    sockaddr_un addr;
    std::string path;
    if (!SocketAddress(name, addr, path, false))
        return nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || !PeerIsUs(fd)) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<MessagePort>(new MessagePort(fd));
}

bool MessagePort::Send(uint32_t word, uint32_t param, int32_t& answer, int timeoutMs)
{
    if (mBroken)
        return false;
    uint8_t request[8], reply[4];
    PutLE32(request, word);
    PutLE32(request + 4, param);
    if (!WriteAll(mFd, request, sizeof(request)) || !ReadAll(mFd, reply, sizeof(reply), timeoutMs)) {
        // A late answer would be read as the answer to the next message: the link is done.
        mBroken = true;
        shutdown(mFd, SHUT_RDWR);
        return false;
    }
    answer = static_cast<int32_t>(GetLE32(reply));
    return true;
}

MessageListener::~MessageListener()
{
    if (mFd >= 0)
        close(mFd);
    if (!mPath.empty())
        unlink(mPath.c_str());
}

std::unique_ptr<MessageListener> MessageListener::Listen(std::string_view name)
{
    sockaddr_un addr;
    std::string path;
    if (!SocketAddress(name, addr, path, true))
        return nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    unlink(path.c_str());
    // The folder is 0700 already; the socket's own mode keeps it private even if the folder's changes.
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && chmod(path.c_str(), 0600) == 0;
    if (!bound || listen(fd, 4) != 0) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<MessageListener> listener(new MessageListener());
    listener->mFd = fd;
    listener->mPath = path;
    return listener;
}

bool MessageListener::ServeOne(const std::function<int32_t(uint32_t, uint32_t)>& handler, int timeoutMs)
{
    if (!WaitReadable(mFd, timeoutMs))
        return false;
    int peer = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return false;
    if (!PeerIsUs(peer)) {
        close(peer);
        return false;
    }
    uint8_t request[8], reply[4];
    while (ReadAll(peer, request, sizeof(request), -1)) {
        PutLE32(reply, static_cast<uint32_t>(handler(GetLE32(request), GetLE32(request + 4))));
        if (!WriteAll(peer, reply, sizeof(reply)))
            break;
    }
    close(peer);
    return true;
}

} // namespace Platform
