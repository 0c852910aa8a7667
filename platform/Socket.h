#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

// An IPv4 address in network byte order, as the old socket interface resolves names.
struct IPv4Address
{
    uint8_t mBytes[4] = {0, 0, 0, 0};
};

// A dotted address first, then a name lookup taking its first IPv4 address; false when neither gives one.
bool ResolveHostIPv4(const std::string& host, IPv4Address& out);

enum class SocketWait
{
    Ready,
    Timeout,
    Failed
};

enum class ConnectStart
{
    Connected,
    InProgress,
    Failed
};

// A non-blocking TCP stream socket; every wait is bounded by the caller's timeout.
class TcpSocket
{
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    bool Create();
    bool IsOpen() const { return mHandle >= 0; }
    void Close();

    // Ports outside 1..65535 fail at once.
    ConnectStart StartConnect(const IPv4Address& address, int port);
    // Ready once connected; Failed when the peer refused or the attempt broke.
    SocketWait WaitConnected(int timeoutMs);
    SocketWait WaitReadable(int timeoutMs);
    SocketWait WaitWritable(int timeoutMs);

    // Bytes moved; 0 when the peer closed (receive), below 0 on error. A closed peer never raises a signal.
    long Send(const void* bytes, size_t count);
    long Receive(void* bytes, size_t capacity);

private:
    SocketWait Wait(bool read, bool write, int timeoutMs);

    int mHandle = -1;
};

} // namespace Platform
