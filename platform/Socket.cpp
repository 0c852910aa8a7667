/*
 * Resolves host names to IPv4 and drives a TCP connection without blocking in the socket calls. A
 * caller runs Create, StartConnect and, if that is in progress, WaitConnected, then pairs
 * WaitReadable with Receive and WaitWritable with Send. The waits share one poll in Wait, and
 * mHandle is -1 while no socket is open. The name lookup is separate and can block.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

bool ResolveHostIPv4(const std::string& host, IPv4Address& out)
{
    // c_str() would end at an embedded NUL, and a shorter name than the one given would be looked
    // up.
    if (host.empty() || host.find('\0') != std::string::npos)
        return false;
    in_addr dotted{};
    // inet_aton takes the same short dotted forms ("127.1") the old interface did.
    if (inet_aton(host.c_str(), &dotted) != 0) {
        // s_addr is already in network order, so its bytes are copied as they stand.
        std::memcpy(out.mBytes, &dotted.s_addr, 4);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    for (addrinfo* it = found; it != nullptr && !ok; it = it->ai_next) {
        if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
            const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(it->ai_addr);
            std::memcpy(out.mBytes, &in->sin_addr.s_addr, 4);
            ok = true;
        }
    }
    freeaddrinfo(found);
    return ok;
}

TcpSocket::~TcpSocket()
{
    Close();
}

bool TcpSocket::Create()
{
    Close();
    mHandle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mHandle < 0)
        return false;
    // Non-blocking mode makes connect return at once with EINPROGRESS, which StartConnect relies
    // on.
    int flags = fcntl(mHandle, F_GETFL, 0);
    if (flags < 0 || fcntl(mHandle, F_SETFL, flags | O_NONBLOCK) < 0) {
        Close();
        return false;
    }
    return true;
}

void TcpSocket::Close()
{
    if (mHandle >= 0)
        close(mHandle);
    // Resetting the handle makes a second Close, such as the destructor's, do nothing.
    mHandle = -1;
}

ConnectStart TcpSocket::StartConnect(const IPv4Address& address, int port)
{
    // The range is tested before the cast to 16 bits, which would turn 65616 into port 80.
    if (mHandle < 0 || port < 1 || port > 65535)
        return ConnectStart::Failed;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&to.sin_addr.s_addr, address.mBytes, 4);
    int rc;
    do {
        rc = connect(mHandle, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return ConnectStart::Connected;
    return errno == EINPROGRESS ? ConnectStart::InProgress : ConnectStart::Failed;
}

SocketWait TcpSocket::Wait(bool read, bool write, int timeoutMs)
{
    if (mHandle < 0)
        return SocketWait::Failed;
    pollfd entry{};
    entry.fd = mHandle;
    entry.events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    // poll takes a negative timeout as no limit, so it becomes 0, a check without waiting.
    int rc = poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    // An interrupted wait is reported as Timeout, possibly before the time is up; the caller may
    // simply wait again.
    if (rc < 0)
        return errno == EINTR ? SocketWait::Timeout : SocketWait::Failed;
    if (rc == 0)
        return SocketWait::Timeout;
    if (entry.revents & POLLNVAL)
        return SocketWait::Failed;
    // A hang-up or error counts as ready: the next receive or send reports it.
    return SocketWait::Ready;
}

SocketWait TcpSocket::WaitConnected(int timeoutMs)
{
    SocketWait wait = Wait(false, true, timeoutMs);
    if (wait != SocketWait::Ready)
        return wait;
    // A refused connection also shows as writable; only the pending error tells them apart.
    int error = 0;
    socklen_t len = sizeof(error);
    if (getsockopt(mHandle, SOL_SOCKET, SO_ERROR, &error, &len) < 0 || error != 0)
        return SocketWait::Failed;
    return SocketWait::Ready;
}

SocketWait TcpSocket::WaitReadable(int timeoutMs)
{
    return Wait(true, false, timeoutMs);
}

SocketWait TcpSocket::WaitWritable(int timeoutMs)
{
    return Wait(false, true, timeoutMs);
}

long TcpSocket::Send(const void* bytes, size_t count)
{
    if (mHandle < 0)
        return -1;
    ssize_t rc;
    do {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. The count
        // returned may be smaller than asked, and the caller sends the rest.
        rc = send(mHandle, bytes, count, MSG_NOSIGNAL);
    } while (rc < 0 && errno == EINTR);
    return static_cast<long>(rc);
}

long TcpSocket::Receive(void* bytes, size_t capacity)
{
    if (mHandle < 0)
        return -1;
    ssize_t rc;
    do {
        // With nothing to read yet, recv returns -1 on this non-blocking socket, so WaitReadable
        // should come first.
        rc = recv(mHandle, bytes, capacity, 0);
    } while (rc < 0 && errno == EINTR);
    return static_cast<long>(rc);
}

} // namespace Platform
