#pragma once
// A scripted HTTP peer on 127.0.0.1 for socket tests: serves one connection per reply, then ends.
// Every wait is bounded, so a client that misbehaves cannot hang the test program.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace LumoTest {

class LoopbackServer
{
public:
    struct Reply
    {
        std::string mBytes;
        // Sends nothing and keeps the connection open until the client closes or the server stops.
        bool mSilent = false;
    };

    // A test that forks starts the server after the fork: a child forked while the serving thread holds an
    // allocator lock would wait for it forever.
    explicit LoopbackServer(std::vector<Reply> replies, bool startNow = true) : mReplies(std::move(replies))
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(at);
        if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 ||
            listen(mListener, 4) != 0 || getsockname(mListener, reinterpret_cast<sockaddr*>(&at), &len) != 0)
            return;
        mPort = ntohs(at.sin_port);
        if (startNow)
            Start();
    }

    void Start()
    {
        if (mListener >= 0 && !mThread.joinable())
            mThread = std::thread([this] { Serve(); });
    }

    ~LoopbackServer()
    {
        Stop();
        if (mThread.joinable())
            mThread.join();
        if (mListener >= 0)
            close(mListener);
    }

    int Port() const { return mPort; }
    void Stop() { mStop = true; }
    // Connections whose request has been read.
    int Served() const { return mServed; }

    // The requests received so far; complete once the server has ended.
    std::vector<std::string> Requests()
    {
        if (mThread.joinable())
            mThread.join();
        return mRequests;
    }

    // A port with nothing listening on it.
    static int ClosedPort()
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(at);
        bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at));
        getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
        close(s);
        return ntohs(at.sin_port);
    }

private:
    static constexpr int STEP_MS = 20;
    static constexpr int LIMIT_MS = 5000;

    bool WaitFor(int fd, short events)
    {
        for (int waited = 0; waited < LIMIT_MS && !mStop; waited += STEP_MS) {
            pollfd entry{fd, events, 0};
            if (poll(&entry, 1, STEP_MS) > 0)
                return true;
        }
        return false;
    }

    std::string ReadRequest(int fd)
    {
        std::string request;
        size_t want = std::string::npos;
        while (request.size() < 1 << 20 && WaitFor(fd, POLLIN)) {
            char bytes[4096];
            ssize_t got = recv(fd, bytes, sizeof(bytes), 0);
            if (got <= 0)
                break;
            request.append(bytes, static_cast<size_t>(got));
            size_t end = request.find("\r\n\r\n");
            if (end != std::string::npos && want == std::string::npos) {
                want = end + 4;
                size_t length = request.find("Content-Length: ");
                if (length != std::string::npos && length < end)
                    want += std::stoul(request.substr(length + 16));
            }
            if (request.size() >= want)
                break;
        }
        return request;
    }

    void Serve()
    {
        for (const Reply& reply : mReplies) {
            if (!WaitFor(mListener, POLLIN))
                return;
            int fd = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            mRequests.push_back(ReadRequest(fd));
            mServed++;
            if (reply.mSilent) {
                char byte;
                while (WaitFor(fd, POLLIN) && recv(fd, &byte, 1, 0) > 0) {
                }
            } else {
                size_t sent = 0;
                while (sent < reply.mBytes.size() && WaitFor(fd, POLLOUT)) {
                    ssize_t n = send(fd, reply.mBytes.data() + sent, reply.mBytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
            }
            close(fd);
        }
    }

    std::vector<Reply> mReplies;
    std::vector<std::string> mRequests;
    std::atomic<bool> mStop{false};
    std::atomic<int> mServed{0};
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

} // namespace LumoTest
