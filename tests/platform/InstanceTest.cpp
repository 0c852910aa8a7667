/*
 * Checks that one running instance holds a named lock and that other processes can hand it
 * messages over a Unix socket. The holder collects messages by calling TakeMessages, which also
 * answers the senders, so a sender gets nowhere unless the holder keeps taking. SendToInstance
 * covers the normal path, while ConnectRaw and PutLE32 build frames by hand for broken, slow and
 * stalled senders. The timing tests run on a TestClock and move it forward themselves. Each test
 * uses its own lock name, so no two of them share a socket.
 */
#include "platform/Instance.h"

#include "platform/Clock.h"
#include "platform/SharedMapping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A raw connection to the instance socket, for frames no well-behaved sender writes.
int ConnectRaw(const std::string& lockName)
{
    // Must match the path the lock listens on; false asks for the folder in the form GetIpcFolder
    // gives for that argument, and the caller closes the descriptor returned.
    std::string path = Platform::GetIpcFolder(false) + "/" + lockName + "_instance.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address starts zeroed and one byte is held back, so the path stays terminated; a longer
    // path would be cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void PutLE32(uint8_t* p, uint32_t v)
{
    // Writes the low byte first whatever the machine's own order: 0xC001 becomes 01 C0 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(InstanceTest, TheLockIsHeldOnceAndFreedWithItsHolder)
{
    // Starts as true so that the false below must have been written by Acquire.
    bool running = true;
    auto first = Platform::InstanceLock::Acquire("LumoTestOnce", running);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(running);
    auto second = Platform::InstanceLock::Acquire("LumoTestOnce", running);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(running);
    // Destroying the holder frees the name at once, so a third try succeeds within the same
    // process.
    first.reset();
    auto third = Platform::InstanceLock::Acquire("LumoTestOnce", running);
    EXPECT_NE(third, nullptr);
    EXPECT_FALSE(running);
}

TEST(InstanceTest, NotifiesAndCopiedDataArriveInOrder)
{
    bool running = false;
    auto lock = Platform::InstanceLock::Acquire("LumoTestOrder", running);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->TakeMessages().empty());

    // Each send waits for its answer, so the sender runs beside the taker.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Platform::InstanceMessage notify;
        notify.mCode = 1001;
        notify.mParam = -7;
        Platform::InstanceMessage data;
        data.mCode = 0xC000;
        data.mHasData = true;
        data.mData = std::string("a\0b", 3);
        const bool ok = Platform::SendToInstance("LumoTestOrder", notify) &&
                        Platform::SendToInstance("LumoTestOrder", data);
        // _exit leaves without running the test framework's own shutdown in the child. The exit
        // status carries the result to the parent.
        _exit(ok ? 0 : 1);
    }
    std::vector<Platform::InstanceMessage> got;
    int status = 0;
    while (got.size() < 2) {
        for (auto& message : lock->TakeMessages())
            got.push_back(message);
        // If the child ends early, its messages will not come; leaving here keeps the loop from
        // running forever.
        if (waitpid(child, &status, WNOHANG) == child)
            break;
    }
    // A message may have arrived between the last take and the child's exit, so one more take
    // collects it.
    if (got.size() < 2)
        for (auto& message : lock->TakeMessages())
            got.push_back(message);
    // When the loop has already collected the child this call fails, and status keeps the value
    // from before.
    waitpid(child, &status, 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].mCode, 1001u);
    EXPECT_EQ(got[0].mParam, -7);
    EXPECT_FALSE(got[0].mHasData);
    EXPECT_EQ(got[1].mCode, 0xC000u);
    EXPECT_TRUE(got[1].mHasData);
    EXPECT_EQ(got[1].mData, std::string("a\0b", 3));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(InstanceTest, ForgedAndOversizedFramesAreRefusedWithoutHarm)
{
    bool running = false;
    auto lock = Platform::InstanceLock::Acquire("LumoTestForged", running);
    ASSERT_NE(lock, nullptr);

    struct Case
    {
        const char* name;
        // A header has 20 bytes: magic at 0, code at 4, flags at 12 and length at 16. Flag 1
        // announces data, so a length of 4 with no flag contradicts itself, and 6 sets bits other
        // than that one.
        uint32_t magic, flags, length;
    } cases[] = {
        {"wrong magic", 0x12345678, 0, 0},
        {"oversized data", 0x534E494C, 1, Platform::kMaxInstanceData + 1},
        {"data on a notify", 0x534E494C, 0, 4},
        {"unknown flags", 0x534E494C, 6, 0},
    };
    for (const Case& c : cases) {
        int fd = ConnectRaw("LumoTestForged");
        ASSERT_GE(fd, 0) << c.name;
        uint8_t header[20] = {};
        PutLE32(header, c.magic);
        PutLE32(header + 12, c.flags);
        PutLE32(header + 16, c.length);
        // Just the header is sent, so the oversized frame has to be refused by its stated length,
        // before any data is waited for.
        ASSERT_EQ(send(fd, header, sizeof(header), 0), 20) << c.name;
        EXPECT_TRUE(lock->TakeMessages().empty()) << c.name;
        // Filled with 9 so that the 0 checked below must come from the answer.
        uint8_t reply[4] = {9, 9, 9, 9};
        EXPECT_EQ(recv(fd, reply, sizeof(reply), 0), 4) << c.name;
        EXPECT_EQ(reply[0], 0) << c.name << ": answered as refused";
        close(fd);
    }
    Platform::InstanceMessage tooBig;
    tooBig.mHasData = true;
    tooBig.mData.assign(Platform::kMaxInstanceData + 1, 'x');
    EXPECT_FALSE(Platform::SendToInstance("LumoTestForged", tooBig)) << "the sender refuses it too";
}

// The main loop takes messages once per update; a sender dripping its frame must cost each update nothing.
TEST(InstanceTest, ADrippedFrameArrivesWhileTheLoopKeepsItsRate)
{
    Platform::TestClock clock(5000);
    bool running = false;
    auto lock = Platform::InstanceLock::Acquire("LumoTestDrip", running);
    ASSERT_NE(lock, nullptr);
    int fd = ConnectRaw("LumoTestDrip");
    ASSERT_GE(fd, 0);
    // 20 bytes of header and 3 of data.
    uint8_t frame[23] = {};
    PutLE32(frame, 0x534E494C);
    PutLE32(frame + 4, 0xC001);
    PutLE32(frame + 12, 1);
    PutLE32(frame + 16, 3);
    std::memcpy(frame + 20, "abc", 3);

    std::vector<Platform::InstanceMessage> got;
    int updates = 0;
    const auto start = std::chrono::steady_clock::now();
    // One byte per update means 23 takes, and all but the last see an unfinished frame that has to
    // be kept for the next one.
    for (uint8_t byte : frame) {
        ASSERT_EQ(send(fd, &byte, 1, MSG_NOSIGNAL), 1) << "after " << updates << " updates";
        for (auto& message : lock->TakeMessages())
            got.push_back(message);
        clock.Advance(10); // an update every 10 ms: the frame is whole within the deadline
        ++updates;
    }
    // Measured on the real clock, because the test clock would not show a take that blocks.
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(updates, 23);
    // A loop that waited on the sender would spend the whole deadline in the first update.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), 200);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mCode, 0xC001u);
    EXPECT_EQ(got[0].mData, "abc");
    uint8_t reply[4] = {};
    EXPECT_EQ(recv(fd, reply, sizeof(reply), 0), 4);
    EXPECT_EQ(reply[0], 1);
    close(fd);
}

TEST(InstanceTest, ASenderThatStallsIsDroppedAtTheDeadlineAndOthersGetThrough)
{
    Platform::TestClock clock(5000);
    bool running = false;
    auto lock = Platform::InstanceLock::Acquire("LumoTestStall", running);
    ASSERT_NE(lock, nullptr);
    // More stalled senders than are held at once; a good one queues behind them.
    std::vector<int> stalled;
    for (int i = 0; i < 12; ++i) {
        int fd = ConnectRaw("LumoTestStall");
        ASSERT_GE(fd, 0);
        // These are the first three bytes of the magic in little-endian order, so the frame is
        // unfinished but not yet wrong, and time alone can end it.
        ASSERT_EQ(send(fd, "LIN", 3, MSG_NOSIGNAL), 3);
        stalled.push_back(fd);
    }
    EXPECT_TRUE(lock->TakeMessages().empty());
    clock.Advance(100);
    EXPECT_TRUE(lock->TakeMessages().empty());
    uint8_t probe;
    // -1 means there is nothing to read yet on an open connection; 0 would mean the other end had
    // closed it.
    EXPECT_EQ(recv(stalled[0], &probe, 1, MSG_DONTWAIT), -1) << "still within its deadline";
    clock.Advance(200);
    int good = ConnectRaw("LumoTestStall");
    ASSERT_GE(good, 0);
    uint8_t frame[20] = {};
    PutLE32(frame, 0x534E494C);
    PutLE32(frame + 4, 77);
    ASSERT_EQ(send(good, frame, sizeof(frame), MSG_NOSIGNAL), 20);
    std::vector<Platform::InstanceMessage> got;
    // Several updates are allowed, 300 ms apart, because the held senders must expire before those
    // queued behind them get a turn.
    for (int update = 0; update < 3 && got.empty(); ++update) {
        got = lock->TakeMessages();
        clock.Advance(300);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mCode, 77u);
    // The stalled descriptors are still open on this side, so the 0 shows that the holder closed
    // the connection.
    EXPECT_EQ(recv(stalled[0], &probe, 1, MSG_DONTWAIT), 0) << "dropped";
    for (int fd : stalled)
        close(fd);
    close(good);
}

TEST(InstanceTest, NobodyListeningMeansNoDelivery)
{
    Platform::InstanceMessage notify;
    // No lock was taken under this name, so the send fails and reports it.
    EXPECT_FALSE(Platform::SendToInstance("LumoTestNobody", notify));
}

TEST(InstanceTest, RegisteredMessagesKeepTheirIdsByName)
{
    const uint32_t a = Platform::RegisterWindowMessage("LumoTestA");
    const uint32_t b = Platform::RegisterWindowMessage("LumoTestB");
    // Registered ids start at 0xC000 as on Windows, which keeps them apart from fixed codes such
    // as 1001. The same name gives the same id again.
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(Platform::RegisterWindowMessage("LumoTestA"), a);
}

} // namespace
