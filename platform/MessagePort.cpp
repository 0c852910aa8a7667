/*
 * Passes small synchronous questions and answers between two processes over a Unix-domain stream
 * socket. The listener waits under a name and serves one connection per call; the other side
 * connects by the same name and sends. A request is always eight bytes, two little-endian 32-bit
 * values, and an answer four, so the stream needs no length prefix. Each end checks the peer's
 * credentials before exchanging data.
 */
#include "platform/MessagePort.h"

#include "platform/UnixSocketIo.h"

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

using namespace SocketIo;

MessagePort::~MessagePort() { close(mFd); }

std::unique_ptr<MessagePort> MessagePort::Connect(std::string_view name)
{
    sockaddr_un addr;
    std::string path;
    if (!Address(name, addr, path, false))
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
        // Shut down but not closed: the destructor still owns mFd and closes it once.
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
    if (!Address(name, addr, path, true))
        return nullptr;
    int fd = ListenAt(addr, path);
    if (fd < 0)
        return nullptr;
    // Created only after listening succeeded, since its destructor unlinks mPath.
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
    // timeoutMs covers only the wait for a connection, not the pauses between messages.
    while (ReadAll(peer, request, sizeof(request), -1)) {
        // A negative answer survives the unsigned trip: -1 travels as 0xFFFFFFFF and Send casts it
        // back.
        PutLE32(reply, static_cast<uint32_t>(handler(GetLE32(request), GetLE32(request + 4))));
        if (!WriteAll(peer, reply, sizeof(reply)))
            break;
    }
    close(peer);
    return true;
}

} // namespace Platform
