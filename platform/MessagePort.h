#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A registered message between two processes of this user, sent and answered synchronously: the stand-in for
// sending a registered window message to another program's window. The link is a Unix-domain socket of mode
// 0600 in the IPC folder; each side accepts the other only when its credentials name our own user.
namespace Platform {

class MessagePort
{
public:
    ~MessagePort();
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    // Connects to the listener of that name; null when none runs or the peer is not ours.
    static std::unique_ptr<MessagePort> Connect(std::string_view name);

    // Sends (word, long) and waits for the 32-bit answer; false when the peer is gone or silent for
    // timeoutMs. After one failure the link is closed and every later send fails.
    bool Send(uint32_t word, uint32_t param, int32_t& answer, int timeoutMs = 5000);

private:
    explicit MessagePort(int fd) : mFd(fd) {}
    int mFd;
    bool mBroken = false;
};

// The receiving side, for the cache process and for tests.
class MessageListener
{
public:
    ~MessageListener();
    MessageListener(const MessageListener&) = delete;
    MessageListener& operator=(const MessageListener&) = delete;

    static std::unique_ptr<MessageListener> Listen(std::string_view name);

    // Accepts one connection and answers its messages with handler until the peer closes; false when no
    // peer of ours connected within timeoutMs.
    bool ServeOne(const std::function<int32_t(uint32_t word, uint32_t param)>& handler, int timeoutMs = 5000);

private:
    MessageListener() = default;
    int mFd = -1;
    std::string mPath;
};

} // namespace Platform
