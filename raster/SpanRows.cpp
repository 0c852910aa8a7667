/*
 * Picks which table of span kernels drawing uses and supplies the scalar table, the one that needs
 * no vector instructions. The first call to any function that needs the choice detects the level
 * and keeps it with a pointer to its table. Later calls load that pointer, which a test can swap
 * for a lower level's.
 */
#include "raster/SpanRows.h"

#include "raster/PixelStores.h"

#include <atomic>

namespace Lumo::Raster {

namespace {

template <class Store> void StoreScalar(void* dest, const uint32_t* colours, const uint8_t* codes, int count)
{
    auto* p = static_cast<typename Store::Pixel*>(dest);
    for (int i = 0; i < count; ++i) {
        if (codes[i] == SPAN_CODE_OPAQUE)
            Store::Opaque(p + i, colours[i]);
        else if (codes[i] != SPAN_CODE_SKIP)
            Store::Blend(p + i, colours[i], codes[i]);
    }
}

// Stores stand in block-number order; the empty braces leave every textured and in-order entry
// null.
constexpr SpanRows SCALAR_ROWS = {{&StoreScalar<StoreArgb8888>, &StoreScalar<StoreRgb888>,
                                   &StoreScalar<StoreRgb565>, &StoreScalar<StoreRgb555>, &StoreScalar<StoreAdd888>},
                                  {},
                                  {},
                                  {},
                                  {},
                                  {}};

// The blitters have looked at the CPU already; a level whose rows were not built here falls back.
SimdLevel DetectLevel()
{
    SimdLevel level = BestSimdLevel();
    // The order matters: a missing AVX2 table drops to SSE2, which the next test can drop to
    // scalar.
    if (level == SimdLevel::AVX2 && !SpanRowsAvx2())
        level = SimdLevel::SSE2;
    if (level == SimdLevel::SSE2 && !SpanRowsSse2())
        level = SimdLevel::SCALAR;
    return level;
}

const SpanRows* RowsFor(SimdLevel level)
{
    switch (level) {
    case SimdLevel::AVX2:
        return SpanRowsAvx2();
    case SimdLevel::SSE2:
        return SpanRowsSse2();
    case SimdLevel::SCALAR:
        break;
    }
    return &SCALAR_ROWS;
}

// Decided on first use; a test may lower it, drawing threads only read it.
struct Choice
{
    // Must stay declared before mRows, whose initialiser reads it.
    SimdLevel mBest = DetectLevel();
    std::atomic<const SpanRows*> mRows{RowsFor(mBest)};
};

Choice& TheChoice()
{
    static Choice choice;
    return choice;
}

} // namespace

const SpanRows& ScalarSpanRows()
{
    return SCALAR_ROWS;
}

const SpanRows& ActiveSpanRows()
{
    // Relaxed order is enough, as the tables are compile-time constants.
    return *TheChoice().mRows.load(std::memory_order_relaxed);
}

SimdLevel BestSpanSimdLevel()
{
    return TheChoice().mBest;
}

SimdLevel SetSpanSimdLevel(SimdLevel level)
{
    Choice& c = TheChoice();
    // Relies on the enum's values rising with capability.
    if (int(level) > int(c.mBest))
        level = c.mBest;
    c.mRows.store(RowsFor(level), std::memory_order_relaxed);
    return level;
}

} // namespace Lumo::Raster
