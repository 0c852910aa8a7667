#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One running instance per user and product: the stand-in for a named mutex plus messages broadcast to the
// first instance's window. The lock is a file held with flock in the IPC folder (the kernel drops it when
// the process dies, so a crash never blocks the next start); the first instance listens on a socket of
// mode 0600 that only accepts peers of our own user, and every frame on it is bounded.
namespace Platform {

struct InstanceMessage
{
    uint32_t mCode = 0;
    int32_t mParam = 0;
    // A copied-data message (a command line handed over) carries bytes; a notify carries none.
    bool mHasData = false;
    std::string mData;
};

// The most data one frame may carry; larger frames are refused without being read.
constexpr uint32_t kMaxInstanceData = 64 * 1024;

// The bytes of one frame so far: magic, code, param, flags (bit 0: data), data length, then the data.
enum class FrameState
{
    Incomplete, // more bytes are needed; frameSize says how many in all, when the header is in
    Bad,
    Complete,
};
FrameState ParseInstanceFrame(const uint8_t* bytes, size_t size, InstanceMessage& message, size_t& frameSize);
// The frame a message travels in; empty when the message cannot be sent.
std::string FormatInstanceFrame(const InstanceMessage& message);

class InstanceLock
{
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of that name. Null when another process holds it (alreadyRunning true) or when the
    // lock cannot be made at all (alreadyRunning false: the program runs on without the check).
    static std::unique_ptr<InstanceLock> Acquire(std::string_view name, bool& alreadyRunning);

    // The messages later instances sent since the last call. Never waits: a frame that has not fully
    // arrived is kept for the next call, and a sender that has not finished it within the deadline is
    // dropped. A peer of another user, a bad frame or an oversized one is dropped too.
    std::vector<InstanceMessage> TakeMessages();

private:
    struct Pending
    {
        int mFd;
        uint32_t mSince;
        std::string mBytes;
    };
    InstanceLock() = default;
    // Reads what has arrived on a connection; true when it is finished with (answered or dropped).
    bool Advance(Pending& pending, std::vector<InstanceMessage>& messages);
    std::vector<Pending> mPending;
    int mLockFd = -1;
    int mListenFd = -1;
    std::string mLockPath;
    std::string mSocketPath;
};

// This process's id: what stands where a window handle is stored for other programs to find.
uint32_t GetCurrentProcessId();

// Delivers a message to the instance holding the named lock; false when none listens, the peer is not of
// our user, the data is too large or the peer refused it.
bool SendToInstance(std::string_view name, const InstanceMessage& message, int timeoutMs = 2000);

// Registered message ids by name, the same id for the same name within this process (0xC000 upwards).
uint32_t RegisterWindowMessage(std::string_view name);

} // namespace Platform
