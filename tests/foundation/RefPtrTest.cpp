/*
 * Exercises the intrusive reference count through its handles, using objects that write their id
 * to a log when destroyed. Each test compares the count, the log or both after copies, moves and
 * assignments, so a missed or doubled release shows up. The last test has several threads copy one
 * shared handle and reads the count after they have joined.
 */
#include "foundation/RefPtr.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using Lumo::RefCount;
using Lumo::RefPtr;

namespace {

// The log is a borrowed pointer, so it must outlive the object; the tests declare the vector
// before the handles, which are then destroyed first.
struct Tracked : RefCount
{
    explicit Tracked(std::vector<int>* log, int id) : mLog(log), mId(id) {}
    ~Tracked() override { mLog->push_back(mId); }
    std::vector<int>* mLog;
    int mId;
    RefPtr<Tracked> mChild;
};

TEST(RefPtr, CountsAndDeletesAtZero)
{
    std::vector<int> deleted;
    auto* object = new Tracked(&deleted, 1);
    // A new object starts at 0, not 1; the first handle brings it to 1.
    EXPECT_EQ(object->GetRefCount(), 0);
    {
        RefPtr<Tracked> a(object);
        EXPECT_EQ(object->GetRefCount(), 1);
        RefPtr<Tracked> b = a;
        EXPECT_EQ(object->GetRefCount(), 2);
        EXPECT_EQ(b.Release(), 1);
        EXPECT_FALSE(b);
        EXPECT_EQ(b.Release(), 0) << "an empty handle releases nothing";
        a = object; // the object already held: no change
        EXPECT_EQ(object->GetRefCount(), 1);
        EXPECT_TRUE(deleted.empty());
    }
    EXPECT_EQ(deleted, std::vector<int>{1});
}

TEST(RefPtr, AssignTakesNewBeforeReleasingOld)
{
    std::vector<int> deleted;
    RefPtr<Tracked> parent(new Tracked(&deleted, 1));
    parent->mChild = new Tracked(&deleted, 2);
    // The child is kept alive only by the parent, which this assignment frees.
    RefPtr<Tracked>& slot = parent;
    // The child has one reference, held by the parent's mChild. The assignment must raise it to 2
    // before letting the parent go, whose destruction brings it back to 1. Releasing first would
    // delete the child while its raw pointer is still being assigned.
    slot = parent->mChild.Get();
    EXPECT_EQ(deleted, std::vector<int>{1});
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->mId, 2);
    EXPECT_EQ(parent->GetRefCount(), 1);
}

TEST(RefPtr, MoveAndConvert)
{
    struct Base : RefCount
    {
    };
    struct Derived : Base
    {
    };
    RefPtr<Derived> d(new Derived);
    RefPtr<Base> b = d;
    EXPECT_EQ(b->GetRefCount(), 2);
    RefPtr<Base> moved = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(moved->GetRefCount(), 2);
    // Moving a handle onto itself must neither drop nor leak the reference, so d and moved still
    // make 2.
    moved = std::move(moved);
    EXPECT_EQ(d->GetRefCount(), 2);
    EXPECT_TRUE(moved == d);
}

TEST(RefCount, CopyStartsUncounted)
{
    std::vector<int> deleted;
    RefPtr<Tracked> a(new Tracked(&deleted, 1));
    RefPtr<Tracked> copy(new Tracked(*a));
    // The source had a count of 1 when copied; had the copy inherited it, the new handle would
    // make this 2.
    EXPECT_EQ(copy->GetRefCount(), 1);
}

TEST(RefPtr, CountSurvivesConcurrentCopies)
{
    std::vector<int> deleted;
    RefPtr<Tracked> shared(new Tracked(&deleted, 1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                RefPtr<Tracked> copy = shared;
                RefPtr<Tracked> another = copy;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_TRUE(deleted.empty());
}

} // namespace
