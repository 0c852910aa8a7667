#include "platform/MessagePort.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// An answer that comes after the sender gave up must never be taken for the answer to a later message.
TEST(MessagePort, LateAnswerEndsTheLink)
{
    auto listener = Platform::MessageListener::Listen("LumoPortLate");
    ASSERT_NE(listener, nullptr);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread server([&] {
        listener->ServeOne([&](uint32_t word, uint32_t) {
            if (word == 1)
                released.wait();
            return static_cast<int32_t>(word * 111);
        });
    });
    auto port = Platform::MessagePort::Connect("LumoPortLate");
    ASSERT_NE(port, nullptr);
    int32_t answer = 0;
    EXPECT_TRUE(port->Send(3, 0, answer));
    EXPECT_EQ(answer, 333);
    EXPECT_FALSE(port->Send(1, 0, answer, 20));
    release.set_value();
    answer = 0;
    EXPECT_FALSE(port->Send(2, 0, answer));
    EXPECT_EQ(answer, 0);
    port.reset();
    server.join();
}

} // namespace
