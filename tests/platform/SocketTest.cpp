/*
 * Drives TcpSocket against a loopback server: address parsing, a full exchange, refused connects
 * and writing to a closed peer. Connect runs the steps in the order the socket needs (create,
 * resolve, start, then wait), and the tests build on it. The waits have a time limit, so a silent
 * peer ends in a failure rather than a hang.
 */
#include "platform/Socket.h"

#include "common/LoopbackServer.h"

#include <gtest/gtest.h>

using LumoTest::LoopbackServer;
using Platform::ConnectStart;
using Platform::IPv4Address;
using Platform::SocketWait;
using Platform::TcpSocket;

namespace {

const int WAIT_MS = 5000;

// A start may finish at once or stay in progress; only in the second case is the wait needed, and
// it must report Ready.
bool Connect(TcpSocket& socket, int port)
{
    IPv4Address address;
    if (!socket.Create() || !Platform::ResolveHostIPv4("127.0.0.1", address))
        return false;
    ConnectStart start = socket.StartConnect(address, port);
    return start == ConnectStart::Connected ||
           (start == ConnectStart::InProgress && socket.WaitConnected(WAIT_MS) == SocketWait::Ready);
}

} // namespace

TEST(SocketTest, DottedAddressesResolveWithoutLookup)
{
    struct Case
    {
        const char* mHost;
        bool mOk;
        uint8_t mBytes[4];
    };
    const Case cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"127.1", true, {127, 0, 0, 1}},
        {"10.20.30.40", true, {10, 20, 30, 40}},
        {"", false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        IPv4Address address;
        EXPECT_EQ(Platform::ResolveHostIPv4(c.mHost, address), c.mOk) << c.mHost;
        if (c.mOk) {
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(address.mBytes[i], c.mBytes[i]) << c.mHost;
        }
    }
}

TEST(SocketTest, ExchangesBytesWithALoopbackPeer)
{
    LoopbackServer server({{"reply"}});
    TcpSocket socket;
    ASSERT_TRUE(Connect(socket, server.Port()));
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(socket.WaitWritable(WAIT_MS), SocketWait::Ready);
    EXPECT_EQ(socket.Send(request.data(), request.size()), static_cast<long>(request.size()));

    std::string got;
    // Two bytes at a time force the five-byte reply through at least three reads.
    char bytes[2];
    long n;
    while (socket.WaitReadable(WAIT_MS) == SocketWait::Ready && (n = socket.Receive(bytes, sizeof(bytes))) > 0)
        got.append(bytes, static_cast<size_t>(n));
    EXPECT_EQ(got, "reply");
    EXPECT_EQ(socket.Receive(bytes, sizeof(bytes)), 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], request);
}

TEST(SocketTest, RefusedAndInvalidConnectsFail)
{
    TcpSocket socket;
    EXPECT_FALSE(Connect(socket, LoopbackServer::ClosedPort()));
    IPv4Address address;
    ASSERT_TRUE(Platform::ResolveHostIPv4("127.0.0.1", address));
    // These ports lie just outside 1 to 65535; 65536 cut to 16 bits would become 0.
    for (int port : {0, -1, 65536}) {
        ASSERT_TRUE(socket.Create());
        EXPECT_EQ(socket.StartConnect(address, port), ConnectStart::Failed) << port;
    }
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    char byte;
    EXPECT_LT(socket.Send("x", 1), 0);
    EXPECT_LT(socket.Receive(&byte, 1), 0);
    EXPECT_EQ(socket.WaitReadable(0), SocketWait::Failed);
}

TEST(SocketTest, SendToAClosedPeerRaisesNoSignal)
{
    LoopbackServer server({{"bye"}});
    TcpSocket socket;
    ASSERT_TRUE(Connect(socket, server.Port()));
    const std::string request = "x\r\n\r\n";
    socket.Send(request.data(), request.size());
    server.Requests(); // the peer has closed
    std::string block(65536, 'b');
    // Starts positive so the loop runs; the first sends may still succeed before the peer's close
    // is noticed, hence up to 50 blocks.
    long last = 1;
    for (int i = 0; i < 50 && last > 0; i++)
        last = socket.Send(block.data(), block.size());
    EXPECT_LE(last, 0);
}
