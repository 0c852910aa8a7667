#include "platform/Instance.h"

#include "platform/SharedMapping.h"
#include "platform/UnixSocketIo.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

using namespace SocketIo;

namespace {

constexpr uint32_t FRAME_MAGIC = 0x534E494C; // "LINS"
constexpr size_t HEADER_SIZE = 20;
// A sender that connected gets this long to deliver its frame; a stalled one cannot hold the loop.
constexpr int FRAME_TIMEOUT_MS = 250;

std::string SocketName(std::string_view name) { return std::string(name) + "-instance"; }

// A frame: magic, code, param, flags (bit 0: data), data length, then the data. Answered with 1 or 0.
bool ReadFrame(int fd, InstanceMessage& message)
{
    uint8_t header[HEADER_SIZE];
    if (!ReadAll(fd, header, sizeof(header), FRAME_TIMEOUT_MS) || GetLE32(header) != FRAME_MAGIC)
        return false;
    message.mCode = GetLE32(header + 4);
    message.mParam = static_cast<int32_t>(GetLE32(header + 8));
    const uint32_t flags = GetLE32(header + 12);
    const uint32_t length = GetLE32(header + 16);
    message.mHasData = (flags & 1) != 0;
    if (flags > 1 || length > kMaxInstanceData || (!message.mHasData && length != 0))
        return false;
    message.mData.resize(length);
    return length == 0 || ReadAll(fd, message.mData.data(), length, FRAME_TIMEOUT_MS);
}

} // namespace

InstanceLock::~InstanceLock()
{
    if (mListenFd >= 0) {
        close(mListenFd);
        unlink(mSocketPath.c_str());
    }
    // The lock file stays: removing it would let a third instance lock a new file while a second still
    // holds the old one open.
    if (mLockFd >= 0)
        close(mLockFd);
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(std::string_view name, bool& alreadyRunning)
{
    alreadyRunning = false;
    sockaddr_un addr;
    std::string socketPath;
    if (!Address(SocketName(name), addr, socketPath, true))
        return nullptr;
    std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        alreadyRunning = errno == EWOULDBLOCK;
        close(fd);
        return nullptr;
    }
    std::unique_ptr<InstanceLock> lock(new InstanceLock());
    lock->mLockFd = fd;
    lock->mLockPath = lockPath;
    // Holding the lock makes us the only listener, so a socket file left by a crashed run is stale.
    lock->mListenFd = ListenAt(addr, socketPath);
    if (lock->mListenFd >= 0) {
        lock->mSocketPath = socketPath;
        fcntl(lock->mListenFd, F_SETFL, fcntl(lock->mListenFd, F_GETFL) | O_NONBLOCK);
    }
    return lock;
}

std::vector<InstanceMessage> InstanceLock::TakeMessages()
{
    std::vector<InstanceMessage> messages;
    if (mListenFd < 0)
        return messages;
    for (;;) {
        int peer = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The accepted socket must block (with the frame deadline) whatever the listener's mode.
        fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) & ~O_NONBLOCK);
        InstanceMessage message;
        const bool good = PeerIsUs(peer) && ReadFrame(peer, message);
        uint8_t reply[4];
        PutLE32(reply, good ? 1 : 0);
        WriteAll(peer, reply, sizeof(reply));
        close(peer);
        if (good)
            messages.push_back(std::move(message));
    }
    return messages;
}

bool SendToInstance(std::string_view name, const InstanceMessage& message, int timeoutMs)
{
    if (message.mData.size() > kMaxInstanceData || (!message.mHasData && !message.mData.empty()))
        return false;
    sockaddr_un addr;
    std::string path;
    if (!Address(SocketName(name), addr, path, false))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && PeerIsUs(fd)) {
        uint8_t header[HEADER_SIZE];
        PutLE32(header, FRAME_MAGIC);
        PutLE32(header + 4, message.mCode);
        PutLE32(header + 8, static_cast<uint32_t>(message.mParam));
        PutLE32(header + 12, message.mHasData ? 1 : 0);
        PutLE32(header + 16, static_cast<uint32_t>(message.mData.size()));
        uint8_t reply[4];
        sent = WriteAll(fd, header, sizeof(header)) && WriteAll(fd, message.mData.data(), message.mData.size()) &&
               ReadAll(fd, reply, sizeof(reply), timeoutMs) && GetLE32(reply) == 1;
    }
    close(fd);
    return sent;
}

uint32_t RegisterWindowMessage(std::string_view name)
{
    static std::mutex lock;
    static std::map<std::string, uint32_t, std::less<>> ids;
    std::lock_guard<std::mutex> guard(lock);
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    const uint32_t id = 0xC000 + static_cast<uint32_t>(ids.size());
    ids.emplace(std::string(name), id);
    return id;
}

uint32_t GetCurrentProcessId()
{
    return static_cast<uint32_t>(getpid());
}

} // namespace Platform
