#pragma once
#include <atomic>
#include <cstdint>

namespace Lumo {

// Base of every counted object: a new object starts at 0 and is deleted when a release brings it to 0 or below.
class RefCount
{
public:
    RefCount() = default;
    // A copy is a new object: it does not inherit the original's holders.
    RefCount(const RefCount&) : mRefCount(0) {}
    RefCount& operator=(const RefCount&) { return *this; }
    virtual ~RefCount() = default;

    // Returns the incremented count.
    int32_t AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Returns the decremented count; at 0 or below the object is gone when this returns.
    int32_t Release()
    {
        int32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count <= 0)
            delete this;
        return count;
    }
    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> mRefCount{0};
};

} // namespace Lumo
