/*
 * Exercises the IpcCache client against a cache process that is absent, cooperative, shrinking its
 * shared files or too slow. The other end is played inside this program: by FakeCacheServer in one
 * test, elsewhere by a mapping named LumoCacheData and a listener on LumoCacheMessage, both made
 * before Startup so that the client can connect. A request travels through a mapping named after
 * the calling thread's number, and the integer the listener returns selects the LumoCacheData#
 * mapping with the answer. The connection belongs to IpcCache and not to an object the tests hold,
 * so a test that connects calls Shutdown before it ends.
 */
#include "common/FakeCacheServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <unistd.h>
#include <thread>

namespace {

using namespace Lumo;
using LumoTest::FakeCacheServer;

TEST(IpcCache, WithoutCacheProcessNothingIsCached)
{
    IpcCache::Startup();
    EXPECT_FALSE(IpcCache::IsConnected());
    uint32_t count = 0;
    const uint8_t* view = nullptr;
    EXPECT_FALSE(IpcCache::Fetch(count, "a", "Sound", view));
    EXPECT_EQ(IpcCache::AllocStoreBuffer("a", "Sound", 10), nullptr);
    // The refused calls above must not have left a request mapping behind for this thread.
    EXPECT_FALSE(Platform::SharedMapping::Open("LumoCacheReq#" + std::to_string(Platform::GetCurrentThreadNumber())));
}

TEST(IpcCache, FetchStoreAndRefusal)
{
    auto server = std::make_unique<FakeCacheServer>();
    server->mBlobs["known"] = "hello";
    IpcCache::Startup();
    ASSERT_TRUE(IpcCache::IsConnected());

    uint32_t count = 0;
    const uint8_t* view = nullptr;
    ASSERT_TRUE(IpcCache::Fetch(count, "known", "Sound", view));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), count), "hello");
    std::string text;
    const uint8_t* cursor = view;
    // The first four bytes, 68 65 6C 6C, read as the little-endian length 0x6C6C6568, while a
    // single byte of the blob remains.
    EXPECT_FALSE(IpcCache::ReadString(cursor, view + count, text)); // "hell" as a length runs past the blob
    IpcCache::ReleaseView(view);
    IpcCache::ReleaseView(view); // twice changes nothing
    IpcCache::ReleaseView(reinterpret_cast<const uint8_t*>("x"));

    // A failed Fetch can still write count, so it is cleared first to tie the 9 below to this
    // call.
    count = 0;
    EXPECT_FALSE(IpcCache::Fetch(count, "ghost", "Sound", view));
    EXPECT_EQ(count, 9u);
    EXPECT_FALSE(IpcCache::Fetch(count, "unknown", "Sound", view));
    EXPECT_FALSE(IpcCache::Fetch(count, std::string(256, 'p'), "Sound", view)); // does not fit: not sent

    uint8_t* payload = IpcCache::AllocStoreBuffer("kept", "Sound", 8);
    ASSERT_NE(payload, nullptr);
    uint8_t* out = payload;
    // WriteString puts a 4-byte length, 04 00 00 00, before the four letters and moves out past
    // both, which fills the 8 bytes exactly.
    IpcCache::WriteString(out, "four");
    EXPECT_EQ(out, payload + 8);
    EXPECT_TRUE(IpcCache::CommitStore(payload));
    IpcCache::ReleaseStoreBuffer(payload);
    EXPECT_FALSE(IpcCache::CommitStore(payload)); // released
    IpcCache::StoreText("kept.*", "kept", "Sound");

    payload = IpcCache::AllocStoreBuffer("refuse", "Sound", 1);
    ASSERT_NE(payload, nullptr);
    EXPECT_FALSE(IpcCache::CommitStore(payload));
    IpcCache::ReleaseStoreBuffer(payload);
    EXPECT_FALSE(IpcCache::IsConnected()); // refused once: gone for the run
    // This key was served earlier, so the failure comes from the dropped link and not from the
    // key.
    EXPECT_FALSE(IpcCache::Fetch(count, "known", "Sound", view));
    EXPECT_EQ(IpcCache::AllocStoreBuffer("kept", "Sound", 1), nullptr);

    IpcCache::Shutdown();
    // The maps are read after the join, when the server side can no longer be writing them.
    server->Join();
    EXPECT_EQ(server->mStored["kept|Sound"], std::string("\x04\0\0\0four", 8));
    EXPECT_EQ(server->mTexts["kept|Sound"], std::string("kept.*\0", 7));
}

// The cache process is another program of this user: it can shrink a shared file under us at any moment.
TEST(IpcCache, ACacheThatShrinksItsFilesCannotEndTheProgram)
{
    auto announcement = Platform::SharedMapping::Create("LumoCacheData", 16);
    auto listener = Platform::MessageListener::Listen("LumoCacheMessage");
    ASSERT_NE(listener, nullptr);
    const std::string folder = Platform::GetIpcFolder(false);
    // Held outside the handler so that the mapping still exists when the handler has returned 5
    // and the client opens it.
    std::unique_ptr<Platform::SharedMapping> answer;
    std::thread server([&] {
        listener->ServeOne([&](uint32_t, uint32_t thread) -> int32_t {
            const std::string requestName = "LumoCacheReq#" + std::to_string(thread);
            auto request = Platform::SharedMapping::Open(requestName);
            if (request == nullptr)
                return 0;
            const std::string path(reinterpret_cast<const char*>(request->Data()));
            const uint32_t claimed = 8192;
            // The request claims 8192 bytes in every case, but for "short" the answer has just
            // 100, so the client has to check the claim against the real size.
            std::memcpy(request->Data() + IpcCache::REQUEST_COUNT_OFFSET, &claimed, 4);
            answer.reset();
            answer = Platform::SharedMapping::Create("LumoCacheData#5", path == "short" ? 100 : claimed);
            std::memset(answer->Data(), 'b', answer->Size());
            if (path == "request shrunk")
                EXPECT_EQ(truncate((folder + "/" + requestName).c_str(), 0), 0);
            return 5;
        });
    });
    IpcCache::Startup();
    ASSERT_TRUE(IpcCache::IsConnected());
    uint32_t count = 0;
    const uint8_t* view = nullptr;
    ASSERT_TRUE(IpcCache::Fetch(count, "whole", "Sound", view));
    ASSERT_EQ(count, 8192u);
    // Touching a mapped page beyond the end of its file raises SIGBUS, so the view has to stay
    // readable without the file's pages.
    ASSERT_EQ(truncate((folder + "/LumoCacheData#5").c_str(), 0), 0) << "shrunk after handing it over";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), count), std::string(8192, 'b'));
    IpcCache::ReleaseView(view);
    EXPECT_FALSE(IpcCache::Fetch(count, "short", "Sound", view)) << "shorter than it says";
    EXPECT_FALSE(IpcCache::Fetch(count, "request shrunk", "Sound", view));

    uint8_t* payload = IpcCache::AllocStoreBuffer("store", "Sound", 8192);
    ASSERT_NE(payload, nullptr);
    // The request is emptied between allocation and commit: filling the payload must still work,
    // and the loss shows up as false from CommitStore.
    ASSERT_EQ(truncate((folder + "/LumoCacheReq#" + std::to_string(Platform::GetCurrentThreadNumber())).c_str(), 0),
              0);
    std::memset(payload, 'p', 8192);
    EXPECT_FALSE(IpcCache::CommitStore(payload)) << "nothing to hand over into";
    IpcCache::ReleaseStoreBuffer(payload);
    IpcCache::Shutdown();
    server.join();
}

TEST(IpcCache, TimedOutAnswerDropsTheLink)
{
    auto announcement = Platform::SharedMapping::Create("LumoCacheData", 16);
    auto listener = Platform::MessageListener::Listen("LumoCacheMessage");
    ASSERT_NE(listener, nullptr);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread server([&] {
        listener->ServeOne([&](uint32_t, uint32_t) {
            // Holds the answer back until Fetch has given up.
            released.wait();
            return 0;
        });
    });
    IpcCache::Startup();
    IpcCache::SetAnswerTimeout(20);
    ASSERT_TRUE(IpcCache::IsConnected());
    uint32_t count = 0;
    const uint8_t* view = nullptr;
    EXPECT_FALSE(IpcCache::Fetch(count, "slow", "Sound", view));
    // Has to come before the join below, or the server thread would wait in its handler forever.
    release.set_value();
    // Every later request would read the answer to the one before it.
    EXPECT_FALSE(IpcCache::IsConnected());
    EXPECT_EQ(IpcCache::AllocStoreBuffer("slow", "Sound", 4), nullptr);
    // Later tests in the same run should not inherit the short timeout of 20.
    IpcCache::SetAnswerTimeout(5000);
    IpcCache::Shutdown();
    server.join();
}

} // namespace
