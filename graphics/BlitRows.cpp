#include "graphics/BlitRows.h"

#include <atomic>

namespace Lumo {

namespace {

SimdLevel DetectLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (BlitRowsAvx2() && __builtin_cpu_supports("avx2"))
        return SimdLevel::AVX2;
    if (BlitRowsSse2() && __builtin_cpu_supports("sse2"))
        return SimdLevel::SSE2;
#endif
    return SimdLevel::SCALAR;
}

const BlitRows* RowsFor(SimdLevel level)
{
    switch (level) {
    case SimdLevel::AVX2:
        return BlitRowsAvx2();
    case SimdLevel::SSE2:
        return BlitRowsSse2();
    case SimdLevel::SCALAR:
        break;
    }
    return nullptr;
}

struct Choice
{
    Choice() { gSimdLevelInForce.store(mBest, std::memory_order_relaxed); }
    SimdLevel mBest = DetectLevel();
    std::atomic<const BlitRows*> mRows{RowsFor(mBest)};
};

Choice& TheChoice()
{
    static Choice choice;
    return choice;
}

// Chosen as the program starts, so that the level read without a call is right from the first draw on.
[[maybe_unused]] const Choice& gChoiceAtStart = TheChoice();

} // namespace

// Constant-initialised: the plain level until the choice above is made.
std::atomic<SimdLevel> gSimdLevelInForce{SimdLevel::SCALAR};

const BlitRows* ActiveBlitRows()
{
    return TheChoice().mRows.load(std::memory_order_relaxed);
}

SimdLevel BestSimdLevel()
{
    return TheChoice().mBest;
}

SimdLevel CurrentSimdLevel()
{
    TheChoice();
    return SimdLevelInForce();
}

SimdLevel SetSimdLevel(SimdLevel level)
{
    Choice& c = TheChoice();
    if (int(level) > int(c.mBest))
        level = c.mBest;
    c.mRows.store(RowsFor(level), std::memory_order_relaxed);
    gSimdLevelInForce.store(level, std::memory_order_relaxed);
    return level;
}

} // namespace Lumo
