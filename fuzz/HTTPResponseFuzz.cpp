// Any byte string as the answer of an HTTP server: a peer on 127.0.0.1 reads the request and sends the
// bytes back in slices (the first byte picks their size), then closes. The transfer must end with a result
// and keep only what the answer justifies.
#include "online/HTTPTransfer.h"
#include "support/FuzzEnv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace {

constexpr int WAIT_MS = 5000;

bool Wait(int fd, short events)
{
    pollfd p{fd, events, 0};
    return poll(&p, 1, WAIT_MS) == 1;
}

class Peer
{
public:
    Peer()
    {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(at);
        if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 ||
            listen(mListener, 4) != 0 ||
            getsockname(mListener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            __builtin_trap();
        mPort = ntohs(at.sin_port);
    }
    int Port() const { return mPort; }

    // Serves one connection with the answer.
    void Serve(const uint8_t* data, size_t size) const
    {
        if (!Wait(mListener, POLLIN))
            return;
        int peer = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
               Wait(peer, POLLIN)) {
            ssize_t got = recv(peer, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        size_t slice = size > 0 ? 1 + data[0] % 64 : 1;
        for (size_t at = size > 0 ? 1 : 0; at < size;) {
            size_t count = std::min(slice, size - at);
            ssize_t sent = send(peer, data + at, count, MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            at += static_cast<size_t>(sent);
        }
        shutdown(peer, SHUT_WR);
        // Until the client hangs up, so that it reads everything first.
        while (Wait(peer, POLLIN) && recv(peer, buffer, sizeof(buffer), 0) > 0) {
        }
        close(peer);
    }

private:
    int mListener = -1;
    int mPort = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    static const Peer* peer = new Peer();
    std::thread server([&] { peer->Serve(data, size); });
    Lumo::HTTPTransfer transfer;
    transfer.GetURL("http://127.0.0.1:" + std::to_string(peer->Port()) + "/fuzz/answer.txt");
    transfer.WaitFor();
    int result = transfer.GetResultCode();
    std::string content = transfer.GetContent();
    server.join();
    if (result == Lumo::HTTPTransfer::RESULT_BUSY || result == Lumo::HTTPTransfer::RESULT_IDLE ||
        content.size() > size)
        __builtin_trap();
    return 0;
}
