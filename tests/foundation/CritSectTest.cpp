/*
 * Checks that CritSect lets its holder enter again, that AutoCrit gives back one level as its
 * block ends, and that two threads adding under the lock lose nothing. Since the holder's own
 * TryEnter could succeed, the question whether the lock is free is put on a second thread.
 */
#include "foundation/CritSect.h"
#include "foundation/AutoCrit.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Lumo;

namespace {

bool OtherThreadCanEnter(CritSect& crit)
{
    bool entered = false;
    std::thread other([&] {
        entered = crit.TryEnter();
        // Left again on the thread that entered, so the probe holds nothing afterwards.
        if (entered)
            crit.Leave();
    });
    other.join();
    return entered;
}

} // namespace

TEST(CritSect, SameThreadMayEnterAgain)
{
    CritSect crit;
    AutoCrit outer(crit);
    {
        AutoCrit inner(&crit); // would deadlock on a plain mutex
        EXPECT_FALSE(OtherThreadCanEnter(crit));
    }
    // one level still held
    EXPECT_FALSE(OtherThreadCanEnter(crit));
}

TEST(CritSect, AutoCritReleasesAtEndOfBlock)
{
    CritSect crit;
    {
        AutoCrit lock(crit);
        EXPECT_FALSE(OtherThreadCanEnter(crit));
    }
    EXPECT_TRUE(OtherThreadCanEnter(crit));
}

TEST(CritSect, GuardsSharedCounterAcrossThreads)
{
    CritSect crit;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            AutoCrit lock(crit);
            AutoCrit again(crit);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}
