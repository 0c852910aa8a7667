#pragma once
#include <mutex>

namespace Lumo {

// A recursive lock: the owning thread may enter it again, and leaves it as often as it entered.
class CritSect
{
public:
    CritSect() = default;
    CritSect(const CritSect&) = delete;
    CritSect& operator=(const CritSect&) = delete;

    void Enter() { mMutex.lock(); }
    bool TryEnter() { return mMutex.try_lock(); }
    void Leave() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

} // namespace Lumo
