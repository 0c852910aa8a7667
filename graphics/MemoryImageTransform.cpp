// Software blits off the integer grid: float positions, rotations, stretches, matrices and triangles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/FRect.h"
#include "foundation/Matrix3.h"
#include "graphics/BlitRows.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "graphics/MemoryImageTransformRows.h"
#include "graphics/PixelMath.h"
#include "raster/TriRaster.h"
#include "raster/TriVertex.h"

namespace Lumo {

namespace {

constexpr double BOX_START = 10000000.0;
// Destination formats of the triangle rasterizer.
constexpr int RASTER_ARGB8888 = 0x8888;
constexpr int RASTER_RGB888 = 0x888;

// The part of rect inside a width x height image (zero size when nothing is left).
Rect Bounded(const Rect& rect, int width, int height)
{
    return rect.Intersection(Rect(0, 0, width, height));
}

FRect ToFRect(const Rect& r)
{
    return FRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

// Doubles to int without undefined behaviour for far-off positions.
int64_t ToFixed(double value)
{
    if (!(value > -9.0e18))
        return value != value ? 0 : INT64_MIN / 4;
    if (value > 9.0e18)
        return INT64_MAX / 4;
    return int64_t(value);
}

// Texels of the source rectangle read straight from ARGB words or through the colour table.
struct DirectTexels
{
    const uint32_t* mBase;
    size_t mPitch;
    uint32_t At(int64_t x, int64_t y) const { return mBase[size_t(y) * mPitch + size_t(x)]; }
    // The texel at (x, y) and its right, lower and lower-right neighbours.
    void Quad(int64_t x, int64_t y, uint32_t q[4]) const
    {
        const uint32_t* p = mBase + size_t(y) * mPitch + size_t(x);
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[mPitch];
        q[3] = p[mPitch + 1];
    }
};

struct PaletteTexels
{
    const uint32_t* mTable;
    const uint8_t* mBase;
    size_t mPitch;
    uint32_t At(int64_t x, int64_t y) const { return mTable[mBase[size_t(y) * mPitch + size_t(x)]]; }
    void Quad(int64_t x, int64_t y, uint32_t q[4]) const
    {
        const uint8_t* p = mBase + size_t(y) * mPitch + size_t(x);
        q[0] = mTable[p[0]];
        q[1] = mTable[p[1]];
        q[2] = mTable[p[mPitch]];
        q[3] = mTable[p[mPitch + 1]];
    }
};

// Calls draw with the texels of rect in src, in whichever form the source holds them.
template <typename Draw> void WithTexels(MemoryImage* src, const Rect& rect, Draw draw)
{
    size_t pitch = size_t(src->mWidth);
    size_t origin = size_t(rect.mY) * pitch + size_t(rect.mX);
    if (src->mColorTable && src->mColorIndices)
        draw(PaletteTexels{src->mColorTable.get(), src->mColorIndices.get() + origin, pitch});
    else
        draw(DirectTexels{src->GetPixels() + origin, pitch});
}

// a / b, truncated as the integer division does, for a step b of at most 2^17 (and bd, b as a double): below
// 2^52 the double quotient cannot cross an integer, and it costs a fraction of a 64-bit division. Without
// CHECKED the caller knows a is below 2^52.
template <bool CHECKED> int64_t Quotient(int64_t a, int64_t b, double bd)
{
    constexpr int64_t EXACT = int64_t(1) << 52;
    if (!CHECKED || (a > -EXACT && a < EXACT))
        return int64_t(double(a) / bd);
    return a / b;
}

// Narrows the walked indices [k0, k1] of one row so that both texels of every bilinear sample lie inside a
// source of size pixels, for a step d (dd as a double); false when no pixel of the row can be drawn. Without
// CHECKED the caller knows p0 is below 2^40 either way, so that no quotient's numerator reaches 2^52.
template <bool CHECKED>
[[gnu::always_inline]] inline bool NarrowRow(int64_t p0, int64_t d, double dd, int64_t size, bool isV,
                                             int64_t& k0, int64_t& k1)
{
    if (d == 0)
        return p0 >= 0 && p0 < (size - 1) * 65536;
    if (d > 0) {
        if ((p0 >> 16) >= size - 1)
            return false;
        k0 = std::max(k0, Quotient<CHECKED>(65536 - p0, d, dd));
        k1 = std::min(k1, Quotient<CHECKED>(size * 65536 - p0 - 0x17FFF, d, dd));
        return true;
    }
    if (p0 < 0)
        return false;
    k0 = std::max(k0, Quotient<CHECKED>(size * 65536 - p0 - 0x27FFF, d, dd));
    k1 = std::min(k1, isV ? -Quotient<CHECKED>(p0, d, dd) : Quotient<CHECKED>(0x7FFF - p0, d, dd));
    return true;
}

struct Tint
{
    bool mOn;
    uint32_t mRed, mGreen, mBlue, mAlpha;
};

template <bool Additive, bool Tinted, typename Texels>
void RotatedRow(uint32_t* dest, const Texels& tex, int64_t u, int64_t v, int64_t du, int64_t dv,
                int64_t count, const Tint& tint)
{
    for (int64_t n = 0; n < count; ++n, u += du, v += dv, ++dest) {
        uint32_t t[4];
        tex.Quad(u >> 16, v >> 16, t);
        uint32_t fx = uint32_t(u & 0xFFFE) + 1, fy = uint32_t(v & 0xFFFE) + 1;
        uint32_t w00 = ((((65536 - fx) * (65536 - fy)) >> 16) * PixelAlpha(t[0])) >> 16;
        uint32_t w10 = (((fx * (65536 - fy)) >> 16) * PixelAlpha(t[1])) >> 16;
        uint32_t w01 = ((((65536 - fx) * fy) >> 16) * PixelAlpha(t[2])) >> 16;
        uint32_t w11 = (((fx * fy) >> 16) * PixelAlpha(t[3])) >> 16;
        if (!Additive && Tinted) {
            w00 = (w00 * tint.mAlpha) >> 8;
            w10 = (w10 * tint.mAlpha) >> 8;
            w01 = (w01 * tint.mAlpha) >> 8;
            w11 = (w11 * tint.mAlpha) >> 8;
        }
        uint32_t a = w00 + w10 + w01 + w11;
        if (a == 0)
            continue;
        auto sum = [&](int shift) {
            return ((t[0] >> shift) & 0xFF) * w00 + ((t[1] >> shift) & 0xFF) * w10 +
                   ((t[2] >> shift) & 0xFF) * w01 + ((t[3] >> shift) & 0xFF) * w11;
        };
        uint32_t sr = sum(16), sg = sum(8), sb = sum(0);
        uint32_t d = *dest;
        if (Additive) {
            auto add = [&](uint32_t s, uint32_t tc, uint32_t dc) {
                uint32_t addend = s / 256;
                if (Tinted)
                    addend = addend * tint.mAlpha * tc / 255 / 256;
                return std::min<uint32_t>(dc + addend, 255);
            };
            *dest = (d & 0xFF000000) | (add(sr, tint.mRed, PixelRed(d)) << 16) |
                    (add(sg, tint.mGreen, PixelGreen(d)) << 8) | add(sb, tint.mBlue, PixelBlue(d));
            continue;
        }
        if (Tinted) {
            sr = sr * (tint.mRed + 1) / 65536;
            sg = sg * (tint.mGreen + 1) / 65536;
            sb = sb * (tint.mBlue + 1) / 65536;
        } else {
            sr /= 256;
            sg /= 256;
            sb /= 256;
        }
        if (a >= 251) {
            *dest = MakePixel(255, std::min<uint32_t>(sr, 255), std::min<uint32_t>(sg, 255),
                              std::min<uint32_t>(sb, 255));
            continue;
        }
        uint32_t dA = PixelAlpha(d);
        uint32_t k = ((256 - dA) * (256 - a)) >> 8;
        uint32_t divisor = 256 - k;
        auto mix = [&](uint32_t dc, uint32_t s) {
            return std::min<uint32_t>((((dc * dA) >> 8) * (256 - a) + 256 * s) / divisor, 255);
        };
        *dest = MakePixel(255 - k, mix(PixelRed(d), sr), mix(PixelGreen(d), sg), mix(PixelBlue(d), sb));
    }
}

// Channel sums of the filtered stretch; a full weight is 257 x 256, so 32 bits hold any sum.
struct Accum
{
    uint32_t mB = 0, mG = 0, mR = 0, mA = 0;
    void Add(uint32_t p, uint32_t w)
    {
        mB += (p & 0xFF) * w;
        mG += ((p >> 8) & 0xFF) * w;
        mR += ((p >> 16) & 0xFF) * w;
        mA += (p >> 24) * w;
    }
    void Add(const Accum& o, uint32_t w)
    {
        mB += o.mB * w;
        mG += o.mG * w;
        mR += o.mR * w;
        mA += o.mA * w;
    }
    static uint32_t Value(uint32_t sum) { return std::min<uint32_t>(sum >> 16, 255); }
};

// One contribution of the filtered stretch along an axis: source index (inside the area) to slot.
struct Tap
{
    int mSource;
    int mSlot;
    uint32_t mWeight;
};

// Fills taps with the contributions of one axis, the same for every row (or column) of the pass.
// Destination slots are offset by one; full weight is unit. Source indices stay inside [0, count).
void ResampleAxis(std::vector<Tap>& taps, double start, double size, int origin, int count, int destSize,
                  uint32_t unit)
{
    taps.clear();
    auto put = [&](int source, int slot, uint32_t weight) {
        if (weight != 0)
            taps.push_back({source, slot, weight});
    };
    if (destSize > size) {
        double step = destSize == 1 ? size / destSize : (size - 1) / (destSize - 1);
        double base = start - origin;
        for (int j = 0; j < destSize; ++j) {
            double pos = base + j * step;
            int i = int(pos);
            double f = pos - i;
            uint32_t w0 = uint32_t((1 - f) * unit);
            // Past the area's last texel the second sample carries no real weight: read the last one again.
            put(std::clamp(i, 0, count - 1), j + 1, w0);
            put(std::clamp(i + 1, 0, count - 1), j + 1, unit - w0);
        }
        return;
    }
    double r = destSize / size;
    for (int k = 0; k < count; ++k) {
        double p = r * (origin - start) + 1 + r * k;
        int column = int(std::floor(p));
        double next = column + 1;
        if (column < 0 || column + 1 >= destSize + 4)
            continue;
        if (p + r <= next) {
            put(k, column, uint32_t(r * unit));
        } else {
            put(k, column, uint32_t((next - p) * unit));
            put(k, column + 1, uint32_t((p + r - next) * unit));
        }
    }
}

// Taps in slot order, those of one slot kept in their order; an enlargement's come so already.
void SortBySlot(std::vector<Tap>& taps)
{
    const auto bySlot = [](const Tap& a, const Tap& b) { return a.mSlot < b.mSlot; };
    if (!std::is_sorted(taps.begin(), taps.end(), bySlot))
        std::stable_sort(taps.begin(), taps.end(), bySlot);
}

// The over-blend of the software blits; an opaque source or destination needs no division.
template <bool Split> inline uint32_t OverBlendPixel(uint32_t d, uint32_t s, uint32_t a)
{
    uint32_t dA = PixelAlpha(d);
    BlendWeight bw = a == 255 ? BlendWeight{255, 255} : dA == 255 ? BlendWeight{255, a} : OverWeight(dA, a);
    auto mix = [](uint32_t dc, uint32_t sc, uint32_t w) {
        return Split ? BlendChannelSplit(dc, sc, w) : BlendChannel(dc, sc, w);
    };
    return MakePixel(bw.mAlpha, mix(PixelRed(d), PixelRed(s), bw.mWeight),
                     mix(PixelGreen(d), PixelGreen(s), bw.mWeight),
                     mix(PixelBlue(d), PixelBlue(s), bw.mWeight));
}

// Runs of neighbouring columns the vector rows take whole; longer ones go tap by tap.
constexpr int MAX_RUN_PAIRS = 8;

// The taps across as one run of neighbouring columns a destination pixel (slot j + 1), in the form
// the run rows take, when they come so: a slot's taps next to each other, each from the column
// after the one before. A run is started early enough to stay inside the area. False when the taps
// take another form; pairs is then left alone.
bool RunTaps(const std::vector<StretchTap>& taps, int width, int areaW, std::vector<int>& sources,
             std::vector<int16_t>& weights, std::vector<int32_t>& bias, int& pairs, int& stride)
{
    int longest = 1;
    for (size_t t = 0; t < taps.size();) {
        size_t end = t + 1;
        for (; end < taps.size() && taps[end].mSlot == taps[t].mSlot; ++end)
            if (taps[end].mSource != taps[end - 1].mSource + 1)
                return false;
        longest = std::max(longest, int(end - t));
        t = end;
    }
    const int runPairs = (longest + 1) / 2, run = runPairs * 2;
    if (runPairs > MAX_RUN_PAIRS || areaW < run)
        return false;
    stride = (width + 7) / 8 * 8;
    const bool pixelMajor = runPairs == 2 || runPairs == 4;
    sources.assign(size_t(stride), 0);
    weights.assign(size_t(runPairs) * size_t(stride) * 8, 0);
    bias.assign(size_t(stride) * 4, 0);
    thread_local std::vector<uint8_t> seen;
    seen.assign(size_t(width), 0);
    for (size_t t = 0; t < taps.size();) {
        const int slot = taps[t].mSlot, j = slot - 1;
        size_t end = t + 1;
        while (end < taps.size() && taps[end].mSlot == slot)
            ++end;
        if (j >= 0 && j < width) {
            if (seen[size_t(j)] != 0)
                return false;
            seen[size_t(j)] = 1;
            const int start = std::min(taps[t].mSource, areaW - run);
            sources[size_t(j)] = start;
            int32_t total = 0;
            for (size_t k = t; k < end; ++k) {
                const int at = taps[k].mSource - start;
                const size_t pair = pixelMajor ? size_t(j) * size_t(runPairs) + size_t(at / 2)
                                               : size_t(at / 2) * size_t(stride) + size_t(j);
                int16_t* w = &weights[pair * 8 + size_t(at % 2)];
                for (int c = 0; c < 4; ++c)
                    w[2 * c] = int16_t(taps[k].mWeight);
                total += int32_t(taps[k].mWeight);
            }
            std::fill_n(&bias[size_t(j) * 4], 4, total * 32768);
        }
        t = end;
    }
    pairs = runPairs;
    return true;
}

// What a filtered stretch's sums depend on besides the texels of its area.
struct StretchShape
{
    // The sizes first: they tell most shapes apart, and cheaply.
    int mDestW = 0, mDestH = 0, mAreaW = 0, mAreaH = 0;
    double mFracX = 0, mFracY = 0, mWidth = -1, mHeight = -1;
    bool operator==(const StretchShape&) const = default;
};

// The taps of one filtered stretch in both forms, kept for later calls: a picture stretched the same
// way again (the usual case, frame after frame, and each cell of a strip alike) reuses them. They
// depend on the source's place only through its offset from the area's corner.
struct StretchPlan
{
    StretchShape mShape;
    std::vector<Tap> mAcross, mDown; // down in slot order
    // Whether the vector rows give the same sums: weights down total at most 256 a slot (a sample
    // before the area's first texel weighs past the unit, which 16-bit lanes do not hold), and no
    // weight across passes 257.
    bool mVectorFits = false;
    std::vector<StretchTap> mTaps;
    bool mRuns = false;
    std::vector<int> mRunSources;
    std::vector<int16_t> mRunWeights;
    std::vector<int32_t> mRunBias;
    int mRunPairs = 0, mRunStride = 0;
    bool mHalves = false;
    // The rows down of each destination row, two at a time, for the run form.
    std::vector<FilterRowPair> mRowPairs;
    std::vector<int> mRowFirst;
    std::vector<uint16_t> mRowOffset;

    void Make(const StretchShape& shape, const FRect& s, const Rect& d)
    {
        mShape = shape;
        const double fx = shape.mFracX, fy = shape.mFracY;
        const int areaW = shape.mAreaW, areaH = shape.mAreaH;
        ResampleAxis(mAcross, fx, s.mWidth, 0, areaW, d.mWidth, 257);
        ResampleAxis(mDown, fy, s.mHeight, 0, areaH, d.mHeight, 256);
        SortBySlot(mDown);
        mVectorFits = true;
        for (size_t t = 0; t < mDown.size() && mVectorFits;) {
            uint32_t total = 0;
            for (int slot = mDown[t].mSlot; t < mDown.size() && mDown[t].mSlot == slot; ++t)
                total += mDown[t].mWeight;
            mVectorFits = total <= 256;
        }
        mTaps.clear();
        for (const Tap& t : mAcross) {
            mVectorFits = mVectorFits && t.mWeight <= 257;
            mTaps.push_back({t.mSource, t.mSlot, t.mWeight});
        }
        mRuns = mVectorFits &&
                RunTaps(mTaps, d.mWidth, areaW, mRunSources, mRunWeights, mRunBias, mRunPairs, mRunStride);
        if (mRuns)
            PairRows(d.mHeight);
        mHalves = mRuns && mRunPairs == 1 && Halving(d.mWidth, d.mHeight);
    }

    // Whether each destination pixel is the mean of a 2 x 2 block, every weight 128 both ways, with
    // the blocks of a row side by side (the effect cells drawn at half size).
    bool Halving(int width, int height) const
    {
        for (int j = 0; j < width; ++j) {
            const int16_t* w = &mRunWeights[size_t(j) * 8];
            if (mRunSources[size_t(j)] != mRunSources[0] + 2 * j || w[0] != 128 || w[1] != 128)
                return false;
        }
        for (int i = 0; i < height; ++i)
            if (mRowFirst[size_t(i) + 1] - mRowFirst[size_t(i)] != 1 ||
                mRowPairs[size_t(mRowFirst[size_t(i)])].mWeights != (128 | 128 << 8))
                return false;
        return true;
    }

    // The byte products take weights of at most 255: a row of weight 256 (the only larger one, as
    // the weights of a row total at most 256) is taken as itself twice at 128, and a row left over
    // is paired with itself at 0.
    void PairRows(int height)
    {
        mRowPairs.clear();
        mRowFirst.assign(size_t(height) + 1, 0);
        mRowOffset.assign(size_t(height), 0);
        size_t t = 0;
        for (int i = 0; i < height; ++i) {
            mRowFirst[size_t(i)] = int(mRowPairs.size());
            while (t < mDown.size() && mDown[t].mSlot < i + 1)
                ++t;
            std::vector<Tap> entries;
            uint32_t total = 0;
            for (; t < mDown.size() && mDown[t].mSlot == i + 1; ++t) {
                const Tap& tap = mDown[t];
                total += tap.mWeight;
                if (tap.mWeight > 255) {
                    entries.push_back({tap.mSource, tap.mSlot, tap.mWeight / 2});
                    entries.push_back({tap.mSource, tap.mSlot, tap.mWeight - tap.mWeight / 2});
                } else {
                    entries.push_back(tap);
                }
            }
            if (entries.size() % 2 != 0)
                entries.push_back({entries.back().mSource, i + 1, 0});
            for (size_t k = 0; k < entries.size(); k += 2)
                mRowPairs.push_back({entries[k].mSource, entries[k + 1].mSource,
                                     uint16_t(entries[k].mWeight | entries[k + 1].mWeight << 8)});
            mRowOffset[size_t(i)] = uint16_t((128 * total + 32768) & 0xFFFF);
        }
        mRowFirst[size_t(height)] = int(mRowPairs.size());
    }
};

// Plans for a frame that stretches pictures of several shapes in turn (a trail's marks shrink as they age).
const StretchPlan& PlanFor(const FRect& s, int x0, int y0, int areaW, int areaH, const Rect& d)
{
    constexpr size_t KEPT = 16;
    thread_local StretchPlan plans[KEPT];
    thread_local size_t next = 0;
    // The offsets as the axes' resampling would take them from the source's place.
    const StretchShape shape{d.mWidth, d.mHeight, areaW, areaH, s.mX - x0, s.mY - y0, s.mWidth, s.mHeight};
    for (const StretchPlan& plan : plans)
        if (plan.mShape == shape)
            return plan;
    StretchPlan& plan = plans[next];
    next = (next + 1) % KEPT;
    plan.Make(shape, s, d);
    return plan;
}

// Small stretched pictures kept with the texels they came from, so that a picture stretched the
// same way again (a trail's marks, frame after frame) is only blended. Looked up by the texels
// themselves, not by image, since pixels can change without a notice. A picture is made only when
// its texels come a second time: the frames of a sheet, each drawn once, cost no more than a copy.
class KeptStretches
{
public:
    // The stretch of f's area by the routine, kept or made now, in f's mValues and mOverOpaque;
    // left null the first time.
    static void ValuesFor(FilteredRunStretch& f, const StretchShape& shape, FilteredRunStretchFn routine)
    {
        thread_local KeptStretches kept;
        if (const Picture* p = kept.Find(f, shape, routine)) {
            f.mValues = p->mValues.data();
            f.mOverOpaque = p->mOverOpaque.data();
        }
    }

    // Areas and pictures up to this many pixels are kept; larger ones are stretched as they come.
    static bool Fits(int areaW, int areaH, const Rect& d)
    {
        constexpr int64_t MOST = 4096;
        return int64_t(areaW) * areaH <= MOST && int64_t(d.mWidth) * d.mHeight <= MOST;
    }

private:
    struct Picture
    {
        StretchShape mShape;
        FilteredRunStretchFn mRoutine = nullptr;
        std::vector<uint32_t> mTexels, mValues, mOverOpaque;
        bool mMade = false;
    };
    static constexpr size_t COUNT = 16;
    Picture mPictures[COUNT];
    size_t mNext = 0;

    static bool SameTexels(const Picture& p, const FilteredRunStretch& f)
    {
        const size_t row = size_t(f.mAreaWidth) * sizeof(uint32_t);
        // An area as wide as its image (a whole picture) is one run of texels.
        if (f.mTexelPitch == size_t(f.mAreaWidth))
            return std::memcmp(p.mTexels.data(), f.mTexels, row * size_t(p.mShape.mAreaH)) == 0;
        for (int y = 0; y < p.mShape.mAreaH; ++y)
            if (std::memcmp(&p.mTexels[size_t(y) * size_t(f.mAreaWidth)],
                            f.mTexels + size_t(y) * f.mTexelPitch, row) != 0)
                return false;
        return true;
    }

    const Picture* Find(const FilteredRunStretch& f, const StretchShape& shape, FilteredRunStretchFn routine)
    {
        for (Picture& p : mPictures)
            if (p.mRoutine == routine && p.mShape == shape && SameTexels(p, f)) {
                if (!p.mMade) {
                    p.mValues.resize(size_t(f.mWidth) * size_t(f.mHeight));
                    FilteredRunStretch store = f;
                    store.mDest = p.mValues.data();
                    store.mDestPitch = size_t(f.mWidth);
                    store.mOutput = FilteredRunStretch::STORE;
                    routine(store);
                    p.mOverOpaque.resize(p.mValues.size());
                    for (size_t k = 0; k < p.mValues.size(); ++k)
                        p.mOverOpaque[k] = OverOpaqueShare(p.mValues[k]);
                    p.mMade = true;
                }
                return &p;
            }
        Picture& p = mPictures[mNext];
        mNext = (mNext + 1) % COUNT;
        p.mShape = shape;
        p.mRoutine = routine;
        p.mMade = false;
        p.mTexels.resize(size_t(shape.mAreaW) * size_t(shape.mAreaH));
        for (int y = 0; y < shape.mAreaH; ++y)
            std::memcpy(&p.mTexels[size_t(y) * size_t(shape.mAreaW)], f.mTexels + size_t(y) * f.mTexelPitch,
                        size_t(shape.mAreaW) * sizeof(uint32_t));
        return nullptr;
    }

    static uint32_t OverOpaqueShare(uint32_t v)
    {
        const uint32_t a = PixelAlpha(v);
        return (v & 0xFF000000u) | (PixelRed(v) * a >> 8) << 16 | (PixelGreen(v) * a >> 8) << 8 |
               PixelBlue(v) * a >> 8;
    }
};

// Whether the vector rows give the same sums as the plain loops for a source.
bool VectorFits(MemoryImage* src, const StretchPlan& plan)
{
    return ActiveBlitRows() && !(src->mColorTable && src->mColorIndices) && plan.mVectorFits;
}

// The column sums' scratch, kept between calls: the row routines write every part of it that they
// read. Twice over: the run form sums rows with many pairs in parts.
uint16_t* ColumnScratch(int areaW)
{
    thread_local std::vector<uint16_t> columns;
    columns.resize((size_t(areaW) + 8) * 8);
    return columns.data();
}

const uint32_t* AreaTexels(MemoryImage* src, int x0, int y0)
{
    return src->GetPixels() + size_t(y0) * size_t(src->mWidth) + size_t(x0);
}

// The filtered stretch in the run form, where the plan takes it, made ready in f for runs; false otherwise.
bool PrepareStretchRuns(MemoryImage* src, uint32_t* out, size_t pitch, const Rect& d, int first, int count,
                        int x0, int y0, const StretchPlan& plan, bool clear, FilteredRunStretch& prepared,
                        FilteredRunStretchFn& routine)
{
    const FilteredRunStretchFn runs =
        plan.mRuns && VectorFits(src, plan) ? ActiveFilteredRunStretch() : nullptr;
    if (!runs)
        return false;
    const int areaW = plan.mShape.mAreaW;
    FilteredRunStretch f{out,
                         pitch,
                         d.mWidth,
                         count,
                         AreaTexels(src, x0, y0),
                         size_t(src->mWidth),
                         areaW,
                         plan.mRowPairs.data(),
                         plan.mRowFirst.data() + first,
                         plan.mRowOffset.data() + first,
                         ColumnScratch(areaW),
                         plan.mRunSources.data(),
                         plan.mRunWeights.data(),
                         plan.mRunBias.data(),
                         plan.mRunPairs,
                         plan.mRunStride,
                         plan.mHalves,
                         FilteredRunStretch::BLEND,
                         nullptr,
                         nullptr};
    // Halves cost no more to make than to blend; bands would keep only part of a picture.
    if (!plan.mHalves && first == 0 && count == d.mHeight &&
        KeptStretches::Fits(areaW, plan.mShape.mAreaH, d))
        KeptStretches::ValuesFor(f, plan.mShape, runs);
    if (clear)
        f.mOutput = FilteredRunStretch::ONTO_CLEAR;
    prepared = f;
    routine = runs;
    return true;
}

// The filtered stretch in the run form, where the plan takes it; false (nothing written) otherwise.
bool FilteredStretchRuns(MemoryImage* src, uint32_t* out, size_t pitch, const Rect& d, int first, int count,
                         int x0, int y0, const StretchPlan& plan, bool clear)
{
    FilteredRunStretch f{};
    FilteredRunStretchFn runs = nullptr;
    if (!PrepareStretchRuns(src, out, pitch, d, first, count, x0, y0, plan, clear, f, runs))
        return false;
    runs(f);
    return true;
}

// The filtered stretch of a direct source through the vector rows, one destination row at
// a time; false (nothing drawn) where they cannot give the same sums.
bool FilteredStretchVector(MemoryImage* src, uint32_t* out, size_t pitch, const Rect& d, int first, int count,
                           int x0, int y0, const StretchPlan& plan)
{
    if (!VectorFits(src, plan))
        return false;
    const BlitRows* vector = ActiveBlitRows();
    thread_local std::vector<uint32_t> sums, pixels, weights;
    thread_local std::vector<const uint32_t*> rows;
    const int areaW = plan.mShape.mAreaW;
    uint16_t* const columns = ColumnScratch(areaW);
    const uint32_t* texels = AreaTexels(src, x0, y0);
    sums.resize((size_t(d.mWidth) + 4) * 4);
    pixels.resize(size_t(d.mWidth));
    const std::vector<Tap>& down = plan.mDown;
    for (size_t t = 0; t < down.size();) {
        int slot = down[t].mSlot;
        rows.clear();
        weights.clear();
        for (; t < down.size() && down[t].mSlot == slot; ++t) {
            rows.push_back(texels + size_t(down[t].mSource) * size_t(src->mWidth));
            weights.push_back(down[t].mWeight);
        }
        int i = slot - 1 - first;
        if (i < 0 || i >= count)
            continue;
        uint32_t* dest = out + size_t(i) * pitch;
        vector->mFilteredRow({dest, d.mWidth, rows.data(), weights.data(), int(rows.size()), areaW,
                              plan.mTaps.data(), int(plan.mTaps.size()), columns, sums.data(),
                              pixels.data()});
    }
    return true;
}

} // namespace

FilteredRunStretchFn ActiveFilteredRunStretch()
{
    // By level, as the blit rows number them.
    static const FilteredRunStretchFn VARIANTS[] = {nullptr, FilteredRunStretchSse2(),
                                                    FilteredRunStretchAvx2()};
    return VARIANTS[size_t(CurrentSimdLevel())];
}

bool MemoryImage::RotateSetup(double x, double y, const Rect& srcRect, const Rect& clip, double centerX,
                              double centerY, double angle, FRect& destRect)
{
    double c = std::cos(angle), s = std::sin(angle);
    double minX = BOX_START, minY = BOX_START, maxX = -BOX_START, maxY = -BOX_START;
    const double corners[4][2] = {{0, 0},
                                  {double(srcRect.mWidth), 0},
                                  {0, double(srcRect.mHeight)},
                                  {double(srcRect.mWidth), double(srcRect.mHeight)}};
    for (const auto& p : corners) {
        double px = x + centerX + c * (p[0] - centerX) + s * (p[1] - centerY);
        double py = y + centerY - s * (p[0] - centerX) + c * (p[1] - centerY);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    destRect = FRect(minX, minY, maxX - minX, maxY - minY).Intersection(ToFRect(clip));
    return destRect.mWidth > 0 && destRect.mHeight > 0;
}

bool MemoryImage::StretchSourceRect(const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    Rect& clipped, FRect& source)
{
    clipped = destRect.Intersection(clip);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0 || destRect.mWidth <= 0 || destRect.mHeight <= 0)
        return false;
    double fx = double(srcRect.mWidth) / destRect.mWidth, fy = double(srcRect.mHeight) / destRect.mHeight;
    source.mX = fx * (clipped.mX - destRect.mX) + srcRect.mX;
    source.mY = fy * (clipped.mY - destRect.mY) + srcRect.mY;
    source.mWidth = srcRect.mWidth + fx * (clipped.mWidth - destRect.mWidth);
    source.mHeight = srcRect.mHeight + fy * (clipped.mHeight - destRect.mHeight);
    return source.mWidth > 0 && source.mHeight > 0;
}

bool MemoryImage::StretchSourceRectMirrored(const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                            Rect& clipped, FRect& source)
{
    if (!StretchSourceRect(destRect, srcRect, clip, clipped, source))
        return false;
    double fx = double(srcRect.mWidth) / destRect.mWidth;
    source.mX = fx * (destRect.mX + destRect.mWidth - clipped.mX - clipped.mWidth) + srcRect.mX;
    return true;
}

void MemoryImage::BlitF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                        const Color& color, int mode)
{
    BlitRotated(src, x, y, srcRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BlitRotated(Image* srcImage, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int mode, double angle, float centerX, float centerY)
{
    if (!srcImage)
        return;
    srcImage->mDrawn = true;
    MemoryImage* src = srcImage->AsMemoryImage();
    if (src) {
        // Only the part of the rectangle inside the source is read; the picture keeps its place on screen.
        Rect s = Bounded(srcRect, src->mWidth, src->mHeight);
        double dx = s.mX - srcRect.mX, dy = s.mY - srcRect.mY;
        FRect r;
        if (s.mWidth > 0 && s.mHeight > 0 &&
            RotateSetup(x + dx, y + dy, s, Bounded(clip, mWidth, mHeight), centerX - dx, centerY - dy, angle,
                        r))
            DrawRotated(src, s, x + dx, y + dy, r, color, mode, angle, centerX - dx, centerY - dy);
    }
    NotePixelsChanged();
}

void MemoryImage::DrawRotated(MemoryImage* src, const Rect& s, double x, double y, const FRect& r,
                              const Color& color, int mode, double angle, double cx, double cy)
{
    uint32_t* bits = GetPixels();
    double c = std::cos(angle), sn = std::sin(angle);
    int64_t du = int64_t(c * 65536), dv = int64_t(sn * 65536);
    Tint tint{!color.IsWhite(), uint32_t(color.GetRed()) & 0xFF, uint32_t(color.GetGreen()) & 0xFF,
              uint32_t(color.GetBlue()) & 0xFF, uint32_t(color.GetAlpha()) & 0xFF};
    bool additive = mode != DRAWMODE_NORMAL;
    int x0 = int(r.mX);
    int64_t last = int64_t(r.mWidth - 1);
    const BlitRows* vector = ActiveBlitRows();
    bool direct = !(src->mColorTable && src->mColorIndices);
    WithTexels(src, s, [&](const auto& tex) {
        auto row = additive ? (tint.mOn ? RotatedRow<true, true, std::decay_t<decltype(tex)>>
                                        : RotatedRow<true, false, std::decay_t<decltype(tex)>>)
                            : (tint.mOn ? RotatedRow<false, true, std::decay_t<decltype(tex)>>
                                        : RotatedRow<false, false, std::decay_t<decltype(tex)>>);
        const uint32_t* base =
            direct ? src->GetPixels() + size_t(s.mY) * size_t(src->mWidth) + size_t(s.mX) : nullptr;
        const auto vectorRows =
            vector && base ? (additive ? vector->mRotatedAddRows : vector->mRotatedRows) : nullptr;
        const size_t pitch = size_t(src->mWidth), width = size_t(mWidth);
        const uint32_t tintPixel = MakePixel(tint.mAlpha, tint.mRed, tint.mGreen, tint.mBlue);
        // The vector rows are gathered and handed over in batches: a call a row would cost the row's
        // set-up again, and make the compiler save and restore this loop's values around it. Only the
        // places are worked out ahead; every row still reads the source after the rows before it drew.
        constexpr size_t BATCH = 32;
        RotatedSpan spans[BATCH];
        // What every row of the draw shares is written once.
        for (RotatedSpan& span : spans)
            span = {nullptr, base, pitch, 0, 0, du, dv, 0, tintPixel, tint.mOn};
        size_t pending = 0;
        // Every row is cut to the image's columns, whichever order the limits are taken in.
        const int64_t first = std::max<int64_t>(0, -int64_t(x0));
        const int64_t lastColumn = std::min<int64_t>(last, int64_t(mWidth) - 1 - x0);
        const double duD = double(du), dvD = double(dv);
        // Only the rows inside this image are walked; for a whole i, i < r.mHeight is i < ceil(r.mHeight).
        const int top = int(r.mY);
        const int64_t end = std::min<int64_t>(int64_t(std::ceil(r.mHeight)), int64_t(mHeight) - top);
        // The parts of each row's position that do not change down the rows, summed in the same order.
        const double across = x0 - cx - x, uStart = cx + c * across, vStart = cy + sn * across;
        const int64_t start = std::max<int64_t>(0, -int64_t(top));
        auto fixedAt = [uStart, vStart, sn, c](double down) __attribute__((always_inline)) {
            return std::make_pair(65536 * (uStart - sn * down), 65536 * (vStart + c * down));
        };
        const int64_t srcW = s.mWidth, srcH = s.mHeight;
        // The row's values are copies, which the compiler can keep in registers across the batches' calls.
        auto walk = [&, fixedAt, start, end, top, cy, y, du, dv, duD, dvD, srcW, srcH, first, lastColumn, bits,
                     width, x0](auto checked) __attribute__((always_inline)) {
            constexpr bool CHECKED = decltype(checked)::value;
            for (int64_t i = start; i < end; ++i) {
                int destRow = top + int(i);
                const auto [uAt, vAt] = fixedAt(destRow - cy - y);
                int64_t u = CHECKED ? ToFixed(uAt) : int64_t(uAt);
                int64_t v = CHECKED ? ToFixed(vAt) : int64_t(vAt);
                int64_t k0 = first, k1 = lastColumn;
                if (!NarrowRow<CHECKED>(u, du, duD, srcW, false, k0, k1) ||
                    !NarrowRow<CHECKED>(v, dv, dvD, srcH, true, k0, k1) || k1 < k0)
                    continue;
                uint32_t* dest = bits + size_t(destRow) * width + size_t(x0 + k0);
                if (vectorRows) {
                    RotatedSpan& span = spans[pending++];
                    span.mDest = dest;
                    span.mU = u + k0 * du;
                    span.mV = v + k0 * dv;
                    span.mCount = k1 - k0 + 1;
                    if (pending == BATCH) {
                        vectorRows(spans, pending);
                        pending = 0;
                    }
                    continue;
                }
                row(dest, tex, u + k0 * du, v + k0 * dv, du, dv, k1 - k0 + 1, tint);
            }
        };
        // The positions are straight in the rows, so the first and last rows bound them. Where all are far
        // inside 2^40 (and none is NaN), the rows skip the tests for far-off positions, which cannot apply.
        bool moderate = false;
        if (start < end) {
            const auto [u0, v0] = fixedAt(top + int(start) - cy - y);
            const auto [u1, v1] = fixedAt(top + int(end - 1) - cy - y);
            constexpr double LIMIT = 0x1p39;
            moderate =
                std::fabs(u0) < LIMIT && std::fabs(v0) < LIMIT && std::fabs(u1) < LIMIT && std::fabs(v1) < LIMIT;
        }
        if (moderate)
            walk(std::false_type{});
        else
            walk(std::true_type{});
        if (pending > 0)
            vectorRows(spans, pending);
    });
}

void MemoryImage::BlitStretched(Image* srcImage, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                const Color& color, int, bool quick)
{
    if (!srcImage)
        return;
    srcImage->mDrawn = true;
    MemoryImage* src = srcImage->AsMemoryImage();
    Rect clipped;
    FRect source;
    if (src && StretchSourceRect(destRect, srcRect, Bounded(clip, mWidth, mHeight), clipped, source)) {
        if (quick)
            QuickStretch(src, clipped, source, color);
        else
            FilteredStretch(src, clipped, source);
    }
    NotePixelsChanged();
}

void MemoryImage::QuickStretch(MemoryImage* src, const Rect& d, const FRect& s, const Color& color)
{
    if (!color.IsWhite() || src->mWidth <= 0 || src->mHeight <= 0)
        return;
    const uint32_t* from = src->GetPixels();
    uint32_t* bits = GetPixels();
    double stepX = s.mWidth / d.mWidth, stepY = s.mHeight / d.mHeight;
    thread_local std::vector<int> columns;
    columns.resize(size_t(d.mWidth));
    double sx = s.mX;
    for (int j = 0; j < d.mWidth; ++j, sx += stepX)
        columns[size_t(j)] = int(std::clamp<int64_t>(ToFixed(sx), 0, src->mWidth - 1));
    double sy = s.mY;
    const BlitRows* rows = ActiveBlitRows();
    for (int i = 0; i < d.mHeight; ++i, sy += stepY) {
        int64_t row = std::clamp<int64_t>(ToFixed(sy), 0, src->mHeight - 1);
        uint32_t* dest = bits + size_t(d.mY + i) * size_t(mWidth) + size_t(d.mX);
        const uint32_t* line = from + size_t(row) * size_t(src->mWidth);
        if (rows) {
            rows->mOverGathered(dest, line, columns.data(), d.mWidth);
            continue;
        }
        for (int j = 0; j < d.mWidth; ++j) {
            uint32_t p = line[columns[size_t(j)]];
            if (PixelAlpha(p) > 0)
                // The untinted normal blit's blend, blue rounded in two halves; vector versions must match
                // it.
                dest[j] = OverBlendSplitBlue(dest[j], p, PixelAlpha(p));
        }
    }
}

namespace {

// The texels a filtered stretch of the source rectangle s reads: from (x0, y0), areaW by areaH.
void StretchArea(const MemoryImage* src, const FRect& s, int& x0, int& y0, int& areaW, int& areaH)
{
    x0 = std::max(0, int(std::floor(s.mX)));
    y0 = std::max(0, int(std::floor(s.mY)));
    areaW = int(std::min<int64_t>(int64_t(std::ceil(s.mX - std::floor(s.mX) + s.mWidth)), src->mWidth - x0));
    areaH = int(std::min<int64_t>(int64_t(std::ceil(s.mY - std::floor(s.mY) + s.mHeight)), src->mHeight - y0));
}

// Whole filtered stretches of one source in turn, each shape's set-up (its plan, its kept picture, the
// routine's record) made once while the shapes repeat: the stars of a trail, a few sizes of one picture.
// Nothing else stretches between them, so the kept plan and picture the record points to stay put.
class FilteredStretchSeries
{
public:
    void Draw(MemoryImage* src, const Rect& d, const FRect& s, uint32_t* out, size_t pitch)
    {
        int x0, y0, areaW, areaH;
        StretchArea(src, s, x0, y0, areaW, areaH);
        const StretchShape shape{d.mWidth, d.mHeight, areaW, areaH, s.mX - x0, s.mY - y0, s.mWidth, s.mHeight};
        if (mRoutine == nullptr || !(shape == mShape) || x0 != mX0 || y0 != mY0) {
            mRoutine = nullptr;
            if (areaW <= 0 || areaH <= 0 || d.mHeight <= 0)
                return FilteredStretchRows(src, d, s, 0, d.mHeight, out, pitch);
            const StretchPlan& plan = PlanFor(s, x0, y0, areaW, areaH, d);
            if (!PrepareStretchRuns(src, out, pitch, d, 0, d.mHeight, x0, y0, plan, false, mPrepared, mRoutine)) {
                mRoutine = nullptr;
                return FilteredStretchRows(src, d, s, 0, d.mHeight, out, pitch);
            }
            mShape = shape;
            mX0 = x0;
            mY0 = y0;
        }
        mPrepared.mDest = out;
        mPrepared.mDestPitch = pitch;
        mRoutine(mPrepared);
    }

private:
    StretchShape mShape;
    int mX0 = 0, mY0 = 0;
    FilteredRunStretch mPrepared{};
    FilteredRunStretchFn mRoutine = nullptr;
};

} // namespace

void FilteredStretchRows(MemoryImage* src, const Rect& d, const FRect& s, int first, int count, uint32_t* out,
                         size_t outPitch, bool clear)
{
    first = std::max(first, 0);
    count = std::min(count, d.mHeight - first);
    if (count <= 0)
        return;
    auto clearRows = [&] {
        for (int i = 0; clear && i < count; ++i)
            std::fill_n(out + size_t(i) * outPitch, d.mWidth, 0u);
    };
    int x0, y0, areaW, areaH;
    StretchArea(src, s, x0, y0, areaW, areaH);
    if (areaW <= 0 || areaH <= 0)
        return clearRows();
    size_t pitch = size_t(d.mWidth) + 4;
    const StretchPlan& plan = PlanFor(s, x0, y0, areaW, areaH, d);
    if (FilteredStretchRuns(src, out, outPitch, d, first, count, x0, y0, plan, clear))
        return;
    clearRows();
    if (FilteredStretchVector(src, out, outPitch, d, first, count, x0, y0, plan))
        return;
    const std::vector<Tap>& across = plan.mAcross;
    const std::vector<Tap>& down = plan.mDown;
    std::vector<Accum> rows(size_t(areaH) * pitch);
    WithTexels(src, Rect(x0, y0, areaW, areaH), [&](const auto& tex) {
        for (int row = 0; row < areaH; ++row) {
            Accum* out = &rows[size_t(row) * pitch];
            for (const Tap& t : across)
                out[t.mSlot].Add(tex.At(t.mSource, row), t.mWeight);
        }
    });
    // Each destination row is summed from its source rows and written out at once.
    std::vector<Accum> line(pitch);
    for (size_t t = 0; t < down.size();) {
        int slot = down[t].mSlot;
        std::fill(line.begin(), line.end(), Accum{});
        for (; t < down.size() && down[t].mSlot == slot; ++t) {
            const Accum* in = &rows[size_t(down[t].mSource) * pitch];
            uint32_t w = down[t].mWeight;
            for (size_t j = 0; j < pitch; ++j)
                line[j].Add(in[j], w);
        }
        int i = slot - 1 - first;
        if (i < 0 || i >= count)
            continue;
        uint32_t* dest = out + size_t(i) * outPitch;
        for (int j = 0; j < d.mWidth; ++j) {
            const Accum& a = line[size_t(j) + 1];
            uint32_t alpha = Accum::Value(a.mA);
            if (alpha == 0)
                continue;
            uint32_t p = MakePixel(alpha, Accum::Value(a.mR), Accum::Value(a.mG), Accum::Value(a.mB));
            dest[j] = OverBlendPixel<true>(dest[j], p, alpha);
        }
    }
}

void MemoryImage::FilteredStretch(MemoryImage* src, const Rect& d, const FRect& s)
{
    FilteredStretchRows(src, d, s, 0, d.mHeight, GetPixels() + size_t(d.mY) * size_t(mWidth) + size_t(d.mX),
                        size_t(mWidth));
}

void MemoryImage::BlitStretchedRun(Image* srcImage, const Rect* destRects, int count, const Rect& srcRect,
                                   const Rect& clip, const Color& color, int mode, bool quick)
{
    MemoryImage* src = srcImage ? srcImage->AsMemoryImage() : nullptr;
    // Other image types keep their own roads; a picture stretched onto itself changes between the draws.
    if (!src || quick || !HasPlainNotice() || src == this)
        return Image::BlitStretchedRun(srcImage, destRects, count, srcRect, clip, color, mode, quick);
    FilteredStretchSeries series;
    const Rect window = Bounded(clip, mWidth, mHeight);
    for (int i = 0; i < count; ++i) {
        srcImage->mDrawn = true;
        Rect clipped;
        FRect source;
        if (StretchSourceRect(destRects[i], srcRect, window, clipped, source))
            series.Draw(src, clipped, source, GetPixels() + size_t(clipped.mY) * size_t(mWidth) + size_t(clipped.mX),
                        size_t(mWidth));
        NotePixelsChanged();
    }
}

// A destination forced opaque is drawn as plain RGB: its alpha bytes are not kept up.
int MemoryImage::RasterFormat() const
{
    return mForcedMode && !mHasTrans && !mHasAlpha ? RASTER_RGB888 : RASTER_ARGB8888;
}

void MemoryImage::BlitMatrix(Image* srcImage, float x, float y, const Matrix3& matrix, const Rect& clip,
                             const Color& color, int, const Rect& srcRect, bool smooth)
{
    if (!srcImage)
        return;
    srcImage->mDrawn = true;
    MemoryImage* src = srcImage->AsMemoryImage();
    Rect window = Bounded(clip, mWidth, mHeight);
    if (src)
        BlitMatrixCore(src, x, y, matrix, srcRect, window, color, GetPixels(), uint32_t(mWidth) * 4,
                       RasterFormat(), smooth);
    NotePixelsChanged();
}

void MemoryImage::BlitMatrixCore(MemoryImage* src, float x, float y, const Matrix3& matrix,
                                 const Rect& srcRect, const Rect& window, const Color& color, void* pixels,
                                 uint32_t pitch, int format, bool smooth)
{
    Rect s = Bounded(srcRect, src->mWidth, src->mHeight);
    if (s.mWidth > 0 && s.mHeight > 0 && window.mWidth > 0 && window.mHeight > 0) {
        // Corners relative to the centre of the rectangle asked for, so a cut-off part stays in place.
        float cx = float(srcRect.mX + srcRect.mWidth / 2.0), cy = float(srcRect.mY + srcRect.mHeight / 2.0);
        float tw = float(src->mWidth), th = float(src->mHeight);
        float left = float(s.mX), top = float(s.mY), right = float(s.mX + s.mWidth),
              bottom = float(s.mY + s.mHeight);
        TriVertex verts[4] = {
            {left - cx, top - cy, left / tw, top / th, 0xFFFFFFFF},
            {right - cx, top - cy, right / tw, top / th, 0xFFFFFFFF},
            {left - cx, bottom - cy, left / tw, bottom / th, 0xFFFFFFFF},
            {right - cx, bottom - cy, right / tw, bottom / th, 0xFFFFFFFF},
        };
        for (TriVertex& v : verts) {
            float px = v.mX, py = v.mY;
            v.mX = matrix.m[0][0] * px + matrix.m[0][1] * py + matrix.m[0][2] + (x - 0.5f);
            v.mY = matrix.m[1][0] * px + matrix.m[1][1] * py + matrix.m[1][2] + (y - 0.5f);
        }
        TriRaster::DrawStrip(window, color, verts, 4, src, pixels, pitch, format, smooth, false);
    }
}

void MemoryImage::BlitTriangles(Image* srcImage, const TriVertex* triangles, int count, const Rect& clip,
                                const Color& color, int, float offsetX, float offsetY, bool smooth)
{
    if (!srcImage)
        return;
    srcImage->mDrawn = true;
    MemoryImage* src = srcImage->AsMemoryImage();
    Rect window = Bounded(clip, mWidth, mHeight);
    if (src && triangles && window.mWidth > 0 && window.mHeight > 0)
        BlitTrianglesCore(src, triangles, count, offsetX, offsetY, window, color, GetPixels(),
                          uint32_t(mWidth) * 4, RasterFormat(), smooth);
    NotePixelsChanged();
}

void MemoryImage::BlitTrianglesCore(MemoryImage* src, const TriVertex* triangles, int count, float offsetX,
                                    float offsetY, const Rect& window, const Color& color, void* pixels,
                                    uint32_t pitch, int format, bool smooth)
{
    if (!src || !triangles || window.mWidth <= 0 || window.mHeight <= 0)
        return;
    {
        for (int t = 0; t < count; ++t) {
            TriVertex verts[3];
            bool vertexColors = false;
            for (int k = 0; k < 3; ++k) {
                verts[k] = triangles[size_t(t) * 3 + size_t(k)];
                verts[k].mX += offsetX;
                verts[k].mY += offsetY;
                vertexColors = vertexColors || verts[k].mColor != 0;
            }
            TriRaster::DrawStrip(window, color, verts, 3, src, pixels, pitch, format, smooth, vertexColors);
        }
    }
}

} // namespace Lumo
