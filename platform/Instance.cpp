/*
 * Holds a per-name lock and moves small framed messages from later processes to the one holding
 * it. Acquire takes the flock first and only then listens on the socket. SendToInstance writes one
 * frame and blocks for a four-byte reply; the holder reads it in TakeMessages, where Advance
 * gathers bytes until ParseInstanceFrame settles them, and mPending keeps half-received
 * connections between calls. No thread does this, so the holder has to call TakeMessages regularly
 * or senders time out.
 */
#include "platform/Instance.h"

#include "platform/Clock.h"
#include "platform/SharedMapping.h"
#include "platform/UnixSocketIo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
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
// A sender that connected gets this long, in all, to deliver its whole frame.
constexpr int FRAME_TIMEOUT_MS = 250;

// Senders connected at once; more wait in the listen queue until one is done with.
constexpr size_t MAX_PENDING = 8;

std::string SocketName(std::string_view name) { return std::string(name) + "-instance"; }

// Tells the sender 1 for taken, 0 for refused. MSG_NOSIGNAL keeps a sender that has already hung
// up from raising SIGPIPE here.
void Answer(int fd, bool good)
{
    uint8_t reply[4];
    PutLE32(reply, good ? 1 : 0);
    // The sender waits for nothing else, so its receive buffer is empty and four bytes always fit.
    send(fd, reply, sizeof(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

// frameSize is set even for an incomplete frame: 20 until the header is in, then 20 plus the data
// length, so 5 bytes of data make it 25. message is written only on Complete.
FrameState ParseInstanceFrame(const uint8_t* bytes, size_t size, InstanceMessage& message, size_t& frameSize)
{
    frameSize = HEADER_SIZE;
    if (size >= 4 && GetLE32(bytes) != FRAME_MAGIC)
        return FrameState::Bad;
    if (size < HEADER_SIZE)
        return FrameState::Incomplete;
    const uint32_t flags = GetLE32(bytes + 12);
    const uint32_t length = GetLE32(bytes + 16);
    const bool hasData = (flags & 1) != 0;
    // The length is bounded before it is added to the header size, so a frame tops out at 65556
    // bytes and Advance never buffers more.
    if (flags > 1 || length > kMaxInstanceData || (!hasData && length != 0))
        return FrameState::Bad;
    frameSize = HEADER_SIZE + length;
    if (size < frameSize)
        return FrameState::Incomplete;
    if (size > frameSize)
        return FrameState::Bad;
    message.mCode = GetLE32(bytes + 4);
    message.mParam = static_cast<int32_t>(GetLE32(bytes + 8));
    message.mHasData = hasData;
    message.mData.assign(reinterpret_cast<const char*>(bytes) + HEADER_SIZE, length);
    return FrameState::Complete;
}

InstanceLock::~InstanceLock()
{
    for (Pending& pending : mPending)
        close(pending.mFd);
    // The socket file goes while the lock is still held; with the lock released first, another
    // process could bind the same path and lose its new socket to this unlink.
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
    // Swaps the last five characters for .lock, so this relies on Address ending the path in a
    // suffix of that length.
    std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
    // O_CLOEXEC matters for the lock itself: flock belongs to the open file, and a child program
    // inheriting it would keep the lock after this process ended.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close can change it. Only EWOULDBLOCK means another holder; other
        // failures leave alreadyRunning false.
        alreadyRunning = errno == EWOULDBLOCK;
        close(fd);
        return nullptr;
    }
    std::unique_ptr<InstanceLock> lock(new InstanceLock());
    lock->mLockFd = fd;
    lock->mLockPath = lockPath;
    // Holding the lock makes us the only listener, so a socket file left by a crashed run is stale.
    lock->mListenFd = ListenAt(addr, socketPath);
    // Failing to listen does not give up the lock: the instance still counts as the running one,
    // and TakeMessages returns nothing.
    if (lock->mListenFd >= 0) {
        lock->mSocketPath = socketPath;
        fcntl(lock->mListenFd, F_SETFL, fcntl(lock->mListenFd, F_GETFL) | O_NONBLOCK);
    }
    return lock;
}

bool InstanceLock::Advance(Pending& pending, std::vector<InstanceMessage>& messages)
{
    for (;;) {
        InstanceMessage message;
        size_t frameSize = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(pending.mBytes.data());
        const FrameState state = ParseInstanceFrame(bytes, pending.mBytes.size(), message, frameSize);
        if (state != FrameState::Incomplete) {
            Answer(pending.mFd, state == FrameState::Complete);
            if (state == FrameState::Complete)
                messages.push_back(std::move(message));
            return true;
        }
        // Only as much as the frame still needs is taken, so the parse sees exactly one frame.
        uint8_t chunk[4096];
        // An incomplete parse means fewer bytes than frameSize, so this is at least 1 and a recv
        // of 0 can only be a hang-up. With 5000 bytes of data waiting, the reads ask for 20, then
        // 4096, then 904.
        const size_t want = std::min(sizeof(chunk), frameSize - pending.mBytes.size());
        const ssize_t got = recv(pending.mFd, chunk, want, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        // The deadline is consulted only once the socket is drained, so a frame that arrived whole
        // is taken however late TakeMessages is called.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return GetTickMs() - pending.mSince > FRAME_TIMEOUT_MS;
        if (got <= 0)
            return true;
        pending.mBytes.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
    }
}

std::vector<InstanceMessage> InstanceLock::TakeMessages()
{
    std::vector<InstanceMessage> messages;
    if (mListenFd < 0)
        return messages;
    while (mPending.size() < MAX_PENDING) {
        // The loop asks every step: a failing accept builds and frees a socket in the kernel, ten times
        // the cost of asking whether anyone waits.
        pollfd waiting{mListenFd, POLLIN, 0};
        if (poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0)
            break;
        int peer = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!PeerIsUs(peer)) {
            close(peer);
            continue;
        }
        mPending.push_back(Pending{peer, GetTickMs(), std::string()});
    }
    // After an erase the next connection slides into slot i, so i moves on only when the
    // connection stays.
    for (size_t i = 0; i < mPending.size();) {
        if (Advance(mPending[i], messages)) {
            close(mPending[i].mFd);
            mPending.erase(mPending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return messages;
}

std::string FormatInstanceFrame(const InstanceMessage& message)
{
    if (message.mData.size() > kMaxInstanceData || (!message.mHasData && !message.mData.empty()))
        return std::string();
    uint8_t header[HEADER_SIZE];
    PutLE32(header, FRAME_MAGIC);
    PutLE32(header + 4, message.mCode);
    PutLE32(header + 8, static_cast<uint32_t>(message.mParam));
    PutLE32(header + 12, message.mHasData ? 1 : 0);
    PutLE32(header + 16, static_cast<uint32_t>(message.mData.size()));
    return std::string(reinterpret_cast<const char*>(header), sizeof(header)) + message.mData;
}

// False does not prove the message was lost: the frame may be written and the reply still miss
// timeoutMs.
bool SendToInstance(std::string_view name, const InstanceMessage& message, int timeoutMs)
{
    const std::string frame = FormatInstanceFrame(message);
    if (frame.empty())
        return false;
    sockaddr_un addr;
    std::string path;
    if (!Address(SocketName(name), addr, path, false))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    // The peer is checked before the first byte goes out, so another user's listener is never sent
    // the message.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && PeerIsUs(fd)) {
        uint8_t reply[4];
        sent = WriteAll(fd, frame.data(), frame.size()) && ReadAll(fd, reply, sizeof(reply), timeoutMs) &&
               GetLE32(reply) == 1;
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
    // Nothing is ever erased, so the map's size is the next free offset: the first name gets
    // 0xC000, the second 0xC001. Numbers follow the order of registration and can differ between
    // processes.
    const uint32_t id = 0xC000 + static_cast<uint32_t>(ids.size());
    ids.emplace(std::string(name), id);
    return id;
}

uint32_t GetCurrentProcessId()
{
    return static_cast<uint32_t>(getpid());
}

} // namespace Platform
