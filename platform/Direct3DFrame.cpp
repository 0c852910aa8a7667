// The device's kept frames. An idle screen draws the same strips frame after frame; only a few of them move.
// While the target holds what the last frame's strips drew, a frame's strips wait until the frame ends (the
// target is read, or its whole is touched by another). Then the strips are matched, in order, against the
// last frame's, and only the tiles where an unmatched strip of either frame lies, or whose pixels changed in
// the last frame, are drawn again: every strip that touches them, cut to them.
//
// A pixel of any other tile keeps its value. It is touched by the same strips, in the same order, in both
// frames, and the last frame left it as it found it; so drawing them again over it would give it again.
// Where another reader or writer touches part of the target in the middle of a frame, the strips so far are
// drawn there first and the part is drawn again in this frame and the next.
//
// A tile drawn again need not start from its first strip. Where a strip wrote the whole tile without reading
// it (an opaque backdrop), the pixels after the strips up to a later one depend on those strips alone; kept
// as the tile's base, they hold while each of those strips matches, frame after frame, and the tile starts
// from them. The idle menu's swirl changes its tiles every frame, and its backdrop is thus drawn once. Such a
// tile's rows that no unmatched strip of either frame touches hold already what they would be drawn again to.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Direct3DDraw.h"

namespace Platform {

namespace {

constexpr int TILE = 16;
// A frame never read (a minimised window still drawing) ends by itself after so many strips.
constexpr size_t MOST_WAITING = 50000;
constexpr uint32_t NO_MATCH = 0xFFFFFFFFu;
// A kept frame that drew three quarters of its work again was all but drawn anew, at the cost of matching and
// saving on top: the frames after it are drawn at once, as a board in play moves all over, and only every so
// many is kept again to see whether the screen has come to rest. Each such frame kept in a row doubles the
// run, up to the longest: a board in fever moves all over for seconds, and a kept frame costs a few drawn at
// once.
constexpr int AT_ONCE_RUN = 16;
constexpr int LONGEST_AT_ONCE_RUN = 64;

uint64_t Mix(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

// Bytes mixed in eight at a time, with a multiply each: a strip's vertices are hashed on every draw, and
// four words at a time would halve the chain again for little. Equal hashes are still compared in full.
uint64_t MixBytes(uint64_t hash, const void* data, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    auto step = [&](uint64_t word) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 32;
    };
    size_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        uint64_t word;
        std::memcpy(&word, p + at, 8);
        step(word);
    }
    if (at < bytes) {
        uint64_t word = 0;
        std::memcpy(&word, p + at, bytes - at);
        step(word ^ static_cast<uint64_t>(bytes - at) << 56);
    }
    return hash;
}

// A tile's row of pixels copied and compared in place: a library call for each costs more than its 64 bytes.
void CopyTileRow(uint32_t* to, const uint8_t* from, size_t bytes)
{
    if (bytes == TILE * 4)
        std::memcpy(to, from, TILE * 4);
    else
        std::memcpy(to, from, bytes);
}

// The same vertices, word by word: a library compare of a quad's 80 bytes cost more than its call.
bool SameVertices(const Lumo::TriVertex* a, const Lumo::TriVertex* b, uint32_t count)
{
    static_assert(sizeof(Lumo::TriVertex) == 20, "a vertex is five words");
    const size_t words = static_cast<size_t>(count) * 5;
    const auto* x = reinterpret_cast<const uint8_t*>(a);
    const auto* y = reinterpret_cast<const uint8_t*>(b);
    uint64_t differ = 0;
    size_t at = 0;
    for (; at + 2 <= words; at += 2) {
        uint64_t u, v;
        std::memcpy(&u, x + at * 4, 8);
        std::memcpy(&v, y + at * 4, 8);
        differ |= u ^ v;
    }
    if (at < words) {
        uint32_t u, v;
        std::memcpy(&u, x + at * 4, 4);
        std::memcpy(&v, y + at * 4, 4);
        differ |= u ^ v;
    }
    return differ == 0;
}

bool SameTileRow(const uint32_t* a, const uint8_t* b, size_t bytes)
{
    if (bytes != TILE * 4)
        return std::memcmp(a, b, bytes) == 0;
    uint64_t x[TILE / 2], y[TILE / 2];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    uint64_t differ = 0;
    for (int i = 0; i < TILE / 2; ++i)
        differ |= x[i] ^ y[i];
    return differ == 0;
}

// StripExtent's and ExtentBounds' work, inline where every recorded strip takes it.
[[gnu::always_inline]] inline void ExtentOf(const Lumo::TriVertex* vertices, int count, float (&extent)[4])
{
    float minX = vertices[0].mX, maxX = minX, minY = vertices[0].mY, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, vertices[i].mX);
        maxX = std::max(maxX, vertices[i].mX);
        minY = std::min(minY, vertices[i].mY);
        maxY = std::max(maxY, vertices[i].mY);
    }
    extent[0] = std::floor(minX);
    extent[1] = std::floor(minY);
    extent[2] = std::ceil(maxX);
    extent[3] = std::ceil(maxY);
}

[[gnu::always_inline]] inline void BoundsOf(const float (&extent)[4], const int32_t (&view)[4], int32_t (&bounds)[4])
{
    // The pixels a strip writes have their centres inside it; one more on each side is kept clear.
    const float left = extent[0], top = extent[1], right = extent[2], bottom = extent[3];
    auto bound = [](double value, int32_t low, int32_t high) {
        return static_cast<int32_t>(std::clamp<double>(value, low, high));
    };
    if (std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)) {
        bounds[0] = bound(left - 1, view[0], view[2]);
        bounds[1] = bound(top - 1, view[1], view[3]);
        bounds[2] = bound(right + 2, view[0], view[2]);
        bounds[3] = bound(bottom + 2, view[1], view[3]);
    } else {
        std::copy(std::begin(view), std::end(view), bounds);
    }
}

} // namespace

bool Direct3DDevice::KeepsFrames() const
{
    return mTarget && mTargetFormat != 0 && mTarget->BytesPerPixel() == 4 && !GetDirect3DFaults().mDrawAtOnce;
}

void Direct3DDevice::ForgetFrames()
{
    if (mWaiting)
        EndFrame();
    mFrame = Frame{};
    mLastFrame = Frame{};
    mKnowsLastFrame = false;
    mAtOnceFrames = 0;
    mAtOnceRun = 0;
    mFrameDrew = false;
    mRetired.clear();
    if (!mTarget)
        return;
    mTilesAcross = (mTarget->mWidth + TILE - 1) / TILE;
    mTilesDown = (mTarget->mHeight + TILE - 1) / TILE;
    const size_t tiles = static_cast<size_t>(mTilesAcross) * static_cast<size_t>(mTilesDown);
    mChangedLastFrame.assign(tiles, 1);
    mTileDone.assign(tiles, 0);
    mTileSaved.assign(tiles, 0);
    mMovedLastFrame.assign(tiles, 0);
    mTileUnsaved.assign(tiles, 0);
    mSaved.clear();
    mBaseAfter.assign(tiles, NO_MATCH);
    mBaseTakes.clear();
}

void Direct3DDevice::RetirePixels(std::vector<uint32_t>& pixels)
{
    if (!mWaiting || pixels.empty())
        return;
    mRetired.push_back(std::move(pixels));
    pixels = std::vector<uint32_t>();
}

// A textured additive draw in one colour whose alpha is 1 or less adds 0 to every channel of every pixel on
// every road: bilinear, the tinted channel is ((s x k) >> 8 x alpha) >> 8, and s x k >> 8 is below 256;
// nearest, the sample is scaled by (alpha x texel alpha) >> 8, which is 0. Over black in a layer it draws
// 0 too, and adding 0 keeps the pixel, its fourth byte among the rest.
bool Direct3DDevice::AddsNothing(const DrawState& state)
{
    return state.mBlend == Blend::Add && state.mTextureSerial != 0 && !state.mVertexColors &&
           state.mTint.mAlpha <= 1;
}

void Direct3DDevice::Record(const DrawState& state, const Lumo::TriVertex* vertices, int count)
{
    // The menu's swirl trails off into copies too faint to add anything: a third of its draws.
    if (AddsNothing(state)) {
        mFrameDrew = true;
        return;
    }
    // A frame drawn at once that the next matches against nothing needs no record of its draws.
    if (!mKnowsLastFrame && mAtOnceFrames > 1) {
        mFrameDrew = true;
        DrawNow(state, vertices, count,
                Lumo::Rect(mViewLeft, mViewTop, mViewRight - mViewLeft, mViewBottom - mViewTop), nullptr);
        return;
    }
    mFrameDrew = true;
    Command& c = mFrame.mCommands.emplace_back();
    c.mBlend = state.mBlend;
    c.mTint = state.mTint.ToInt();
    c.mVertexColors = state.mVertexColors;
    c.mSmooth = state.mSmooth;
    c.mTextureAlpha = state.mTexture.mHasAlpha;
    c.mTextureWidth = state.mTexture.mWidth;
    c.mTextureHeight = state.mTexture.mHeight;
    if (state.mTextureSerial != 0) {
        c.mTextureKind = 2;
        c.mSerial = state.mTextureSerial;
        c.mPixels = state.mTexture.mPixels;
        c.mDrawn = state.mTexture.mDrawn;
    } else if (state.mTexture.mPixels != &WHITE_TEXEL) {
        c.mTextureKind = 1;
        c.mFlat = *state.mTexture.mPixels;
    }
    c.mView[0] = mViewLeft;
    c.mView[1] = mViewTop;
    c.mView[2] = mViewRight;
    c.mView[3] = mViewBottom;
    float extent[4];
    ExtentOf(vertices, count, extent);
    BoundsOf(extent, c.mView, c.mBounds);
    c.mFirst = static_cast<uint32_t>(mFrame.mVertices.size());
    c.mCount = static_cast<uint32_t>(count);
    mFrame.mVertices.insert(mFrame.mVertices.end(), vertices, vertices + count);
    // Its hash waits until a match is sought by it: a still screen's strips match in order without one.
    if (!KeepWaiting())
        DrawNow(state, vertices, count,
                Lumo::Rect(mViewLeft, mViewTop, mViewRight - mViewLeft, mViewBottom - mViewTop), nullptr);
}

uint64_t Direct3DDevice::StripHash(Command& c, const Frame& frame)
{
    if (!c.mHashed) {
        uint64_t hash = Mix(static_cast<uint64_t>(c.mBlend), c.mTint);
        hash = Mix(hash, (c.mVertexColors ? 1u : 0u) | (c.mSmooth ? 2u : 0u) | (c.mTextureAlpha ? 4u : 0u) |
                             static_cast<uint64_t>(c.mTextureKind) << 3);
        hash = Mix(hash, c.mTextureKind == 2 ? c.mSerial : c.mFlat);
        c.mHash = MixBytes(hash, frame.mVertices.data() + c.mFirst, sizeof(Lumo::TriVertex) * static_cast<size_t>(c.mCount));
        c.mHashed = true;
    }
    return c.mHash;
}

bool Direct3DDevice::KeepWaiting()
{
    if (!mKnowsLastFrame)
        return false;
    mWaiting = true;
    if (mFrame.mCommands.size() >= MOST_WAITING)
        EndFrame();
    return true;
}

void Direct3DDevice::StripBounds(const Lumo::TriVertex* vertices, int count, const int32_t (&view)[4],
                                 int32_t (&bounds)[4])
{
    float extent[4];
    ExtentOf(vertices, count, extent);
    BoundsOf(extent, view, bounds);
}

void Direct3DDevice::StripExtent(const Lumo::TriVertex* vertices, int count, float (&extent)[4])
{
    ExtentOf(vertices, count, extent);
}

void Direct3DDevice::ExtentBounds(const float (&extent)[4], const int32_t (&view)[4], int32_t (&bounds)[4])
{
    BoundsOf(extent, view, bounds);
}

void Direct3DDevice::RecordForeign(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Command c;
    c.mForeign = true;
    c.mBounds[0] = left;
    c.mBounds[1] = top;
    c.mBounds[2] = right;
    c.mBounds[3] = bottom;
    c.mFirst = static_cast<uint32_t>(mFrame.mVertices.size());
    mFrame.mCommands.push_back(c);
    if (mFrame.mCommands.size() >= MOST_WAITING && !mWaiting)
        ForgetFrames();
}

void Direct3DDevice::Settle(const DDRect* area, bool writes)
{
    if (!mTarget)
        return;
    const int32_t width = mTarget->mWidth, height = mTarget->mHeight;
    int32_t left = 0, top = 0, right = width, bottom = height;
    if (area) {
        left = std::max(area->mLeft, 0);
        top = std::max(area->mTop, 0);
        right = std::min(area->mRight, width);
        bottom = std::min(area->mBottom, height);
    }
    if (left >= right || top >= bottom)
        return;
    if (left == 0 && top == 0 && right == width && bottom == height) {
        EndFrame();
        if (writes)
            RecordForeign(0, 0, width, height);
        return;
    }
    if (!mKnowsLastFrame) {
        if (writes)
            RecordForeign(left, top, right, bottom);
        return;
    }
    std::vector<uint8_t> marked(mTileDone.size(), 0);
    for (int ty = top / TILE; ty <= (bottom - 1) / TILE; ++ty)
        for (int tx = left / TILE; tx <= (right - 1) / TILE; ++tx) {
            const int tile = ty * mTilesAcross + tx;
            marked[static_cast<size_t>(tile)] = 1;
            SaveTile(tile);
        }
    if (mWaiting)
        DrawTiles(marked, static_cast<uint32_t>(mFrame.mCommands.size()));
    if (writes || mWaiting)
        RecordForeign(left, top, right, bottom);
}

void Direct3DDevice::SaveTile(int tile)
{
    if (mTileSaved[static_cast<size_t>(tile)])
        return;
    mTileSaved[static_cast<size_t>(tile)] = 1;
    CopyTile(tile, mSaved, true);
}

void Direct3DDevice::CopyTile(int tile, std::vector<uint32_t>& copy, bool out)
{
    const int32_t width = mTarget->mWidth, height = mTarget->mHeight;
    if (copy.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        copy.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const int x = tile % mTilesAcross * TILE, y = tile / mTilesAcross * TILE;
    const size_t bytes = static_cast<size_t>(std::min(TILE, width - x)) * 4;
    // Written back, the tile is marked as a strip's pixels are: the shown surface takes only marked ones.
    if (!out) {
        const DDRect area{x, y, std::min(x + TILE, width), std::min(y + TILE, height)};
        mTarget->MarkWritten(&area);
    }
    for (int row = y; row < std::min(y + TILE, height); ++row) {
        uint32_t* kept = copy.data() + static_cast<size_t>(row) * static_cast<size_t>(width) + x;
        uint8_t* pixels = mTarget->Row(row) + static_cast<size_t>(x) * 4;
        if (out)
            CopyTileRow(kept, pixels, bytes);
        else if (bytes == TILE * 4)
            std::memcpy(pixels, kept, TILE * 4);
        else
            std::memcpy(pixels, kept, bytes);
    }
}

// Asked for every strip of a frame, more than once.
inline uint32_t Direct3DDevice::TilesIn(int tx0, int ty0, int tx1, int ty1) const
{
    const size_t across = static_cast<size_t>(mTilesAcross) + 1;
    auto at = [&](int tx, int ty) { return mSummed[static_cast<size_t>(ty) * across + static_cast<size_t>(tx)]; };
    return at(tx1, ty1) - at(tx0, ty1) - at(tx1, ty0) + at(tx0, ty0);
}

// The tiles in mRestoring start from their bases over their rows to draw, written back a run of neighbours along
// a row at a time: a tile's rows are a stride apart, and each costs a miss where a run's row is one stretch of
// memory.
void Direct3DDevice::RestoreBases()
{
    const int32_t width = mTarget->mWidth, height = mTarget->mHeight;
    const size_t stride = static_cast<size_t>(width);
    for (int ty = 0; ty < mTilesDown; ++ty) {
        const uint8_t* restoring = mRestoring.data() + static_cast<size_t>(ty) * static_cast<size_t>(mTilesAcross);
        const int y = ty * TILE, bottom = std::min(y + TILE, height);
        for (int tx = 0; tx < mTilesAcross;) {
            if (!restoring[tx]) {
                ++tx;
                continue;
            }
            const Rows rows = mDrawRows[static_cast<size_t>(ty * mTilesAcross + tx)];
            int end = tx + 1;
            while (end < mTilesAcross && restoring[end] &&
                   mDrawRows[static_cast<size_t>(ty * mTilesAcross + end)].mTop == rows.mTop &&
                   mDrawRows[static_cast<size_t>(ty * mTilesAcross + end)].mBottom == rows.mBottom)
                ++end;
            const int x = tx * TILE, right = std::min(end * TILE, width);
            const int top = y + rows.mTop, last = std::min(y + rows.mBottom, bottom);
            // Written back, the tiles are marked as a strip's pixels are: the shown surface takes only marked ones.
            const DDRect area{x, top, right, last};
            mTarget->MarkWritten(&area);
            const size_t bytes = static_cast<size_t>(right - x) * 4;
            const uint32_t* kept = mBase.data() + static_cast<size_t>(top) * stride + static_cast<size_t>(x);
            for (int row = top; row < last; ++row, kept += stride) {
                uint8_t* pixels = mTarget->Row(row) + static_cast<size_t>(x) * 4;
                if (bytes == TILE * 4)
                    std::memcpy(pixels, kept, TILE * 4);
                else
                    std::memcpy(pixels, kept, bytes);
            }
            tx = end;
        }
    }
}

// Nearest texels or colours, stored without a blend (nothing translucent in the texture or the colours, no
// filter), over an upright rectangle: its pixels within the view. Its two triangles share the diagonal, and
// each of its pixels takes one of them.
void Direct3DDevice::OpaqueCover(const Command& c, const Lumo::TriVertex* pool, int32_t (&cover)[4])
{
    cover[0] = cover[1] = cover[2] = cover[3] = 0;
    if (c.mForeign || c.mText || c.mBlend == Blend::Add || c.mSmooth || c.mTextureAlpha || c.mCount != 4)
        return;
    const Lumo::TriVertex* v = pool + c.mFirst;
    const float x0 = std::min({v[0].mX, v[1].mX, v[2].mX, v[3].mX});
    const float x1 = std::max({v[0].mX, v[1].mX, v[2].mX, v[3].mX});
    const float y0 = std::min({v[0].mY, v[1].mY, v[2].mY, v[3].mY});
    const float y1 = std::max({v[0].mY, v[1].mY, v[2].mY, v[3].mY});
    // Each corner once, the strip's first and last vertices opposite.
    int corners = 0;
    for (int k = 0; k < 4; ++k) {
        const bool left = v[k].mX == x0, top = v[k].mY == y0;
        if ((left || v[k].mX == x1) && (top || v[k].mY == y1))
            corners |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
    }
    if (corners != 0xF || !(x0 < x1) || !(y0 < y1) || v[0].mX == v[3].mX || v[0].mY == v[3].mY ||
        !(x1 - x0 < 65536) || !(y1 - y0 < 65536))
        return;
    auto inside = [](double value, int32_t low, int32_t high) {
        return static_cast<int32_t>(std::clamp<double>(value, low, high));
    };
    // A pixel is drawn whose centre lies on or past the left (top) edge and before the right (bottom) one. An
    // edge on a whole pixel is exact in the walk's fixed point, as where an image's pieces meet; another is
    // kept a thousandth of a pixel clear of its rounding.
    auto first = [](double edge) { return edge == std::floor(edge) ? edge : std::ceil(edge + 1.0 / 1024); };
    auto end = [](double edge) {
        return edge == std::floor(edge) ? edge : std::floor(edge - 1.0 / 1024) + 1;
    };
    cover[0] = inside(first(x0), c.mView[0], c.mView[2]);
    cover[1] = inside(first(y0), c.mView[1], c.mView[3]);
    cover[2] = inside(end(x1), c.mView[0], c.mView[2]);
    cover[3] = inside(end(y1), c.mView[1], c.mView[3]);
}

void Direct3DDevice::HoldBases(std::vector<uint8_t>& dirty)
{
    const std::vector<Command>& now = mFrame.mCommands;
    const size_t tiles = dirty.size();
    const int32_t width = mTarget->mWidth, height = mTarget->mHeight;
    mBaseTakes.clear();
    mSeeking.assign(tiles, 0);
    mRestoring.assign(tiles, 0);
    mDrawRows.assign(tiles, Rows{0, TILE});
    bool seek = false, restore = false;
    for (size_t t = 0; t < tiles; ++t) {
        // A base holds while its strip and every strip on the tile before it matched, in both frames.
        const uint32_t after = mBaseAfter[t];
        uint32_t match = after < mLastMatch.size() ? mLastMatch[after] : NO_MATCH;
        if (match != NO_MATCH && !(after < mFirstLast[t] && match < mFirstNow[t]))
            match = NO_MATCH;
        mBaseAfter[t] = match;
        // A tile another touched in the middle of the frame goes on from where it was drawn to then.
        if (!dirty[t] || mTileDone[t] != 0)
            continue;
        if (match == NO_MATCH) {
            mSeeking[t] = 1;
            seek = true;
            continue;
        }
        // The rows its unmatched strips leave alone are touched by matched strips alone, in both frames, after
        // the same base: they hold what those strips give already. A tile marked only as it changed in the
        // last frame has none to draw. A tile with a few such rows is drawn again over those alone; one with
        // more is drawn whole, so that its neighbours take each strip with it in one piece.
        const Rows rows = mMovingRows[t];
        if (rows.mTop >= rows.mBottom) {
            dirty[t] = 0;
            continue;
        }
        if (!mTileUnsaved[t])
            SaveTile(static_cast<int>(t));
        if (rows.mBottom - rows.mTop <= TILE / 2)
            mDrawRows[t] = rows;
        mRestoring[t] = 1;
        restore = true;
        mTileDone[t] = match + 1;
    }
    if (restore)
        RestoreBases();
    if (!seek)
        return;
    mLastOn.assign(tiles, NO_MATCH);
    mCovered.assign(tiles, NO_MATCH);
    mCoverRows.assign(tiles, CoverRows{});
    // Each tile drawn again from its first strip keeps its pixels after the last strip on it before any that
    // matched none, where the strips up to that one cover it together (an image's pieces meet inside tiles):
    // the strips after that most likely move.
    SumTiles(mSeeking);
    for (uint32_t i = 0; i < now.size(); ++i) {
        const Command& c = now[i];
        const int32_t(&b)[4] = c.mBounds;
        if (c.mForeign || b[0] >= b[2] || b[1] >= b[3])
            continue;
        const int tx0 = b[0] / TILE, tx1 = (b[2] - 1) / TILE + 1, ty0 = b[1] / TILE,
                  ty1 = (b[3] - 1) / TILE + 1;
        if (TilesIn(tx0, ty0, tx1, ty1) == 0)
            continue;
        int32_t cover[4];
        OpaqueCover(c, mFrame.mVertices.data(), cover);
        for (int ty = ty0; ty < ty1; ++ty)
            for (int tx = tx0; tx < tx1; ++tx) {
                const size_t t = static_cast<size_t>(ty * mTilesAcross + tx);
                if (!mSeeking[t] || i >= mFirstNow[t])
                    continue;
                mLastOn[t] = i;
                if (mCovered[t] != NO_MATCH)
                    continue;
                const int x = tx * TILE, y = ty * TILE, right = std::min(x + TILE, width),
                          bottom = std::min(y + TILE, height);
                const int left = std::max(x, cover[0]), top = std::max(y, cover[1]);
                const int coverRight = std::min(right, cover[2]), coverBottom = std::min(bottom, cover[3]);
                if (left >= coverRight || top >= coverBottom)
                    continue;
                // The tile's columns as bits, those past the target's edge taken as covered.
                const uint32_t bits =
                    ((1u << (coverRight - left)) - 1) << (left - x) | (0xFFFFu << (right - x) & 0xFFFFu);
                CoverRows& rows = mCoverRows[t];
                bool whole = true;
                for (int row = 0; row < TILE; ++row) {
                    if (y + row >= top && y + row < coverBottom)
                        rows[static_cast<size_t>(row)] |= static_cast<uint16_t>(bits);
                    whole = whole && (y + row >= bottom || rows[static_cast<size_t>(row)] == 0xFFFFu);
                }
                if (whole)
                    mCovered[t] = i;
            }
    }
    for (size_t t = 0; t < tiles; ++t)
        if (mSeeking[t] && mCovered[t] != NO_MATCH)
            mBaseTakes.emplace_back(mLastOn[t] + 1, static_cast<int>(t));
    std::sort(mBaseTakes.begin(), mBaseTakes.end());
}

// The last frame's strips from the first by hash, in an open table, each hash's strips chained in order: the
// searches of a frame go from ever later strips, and those before the first are passed already.
void Direct3DDevice::IndexLastFrame(uint32_t first)
{
    std::vector<Command>& last = mLastFrame.mCommands;
    size_t size = 16;
    int shift = 60;
    while (size < (last.size() - first) * 2) {
        size *= 2;
        --shift;
    }
    mHashShift = shift;
    mHashSlots.assign(size, HashSlot{});
    mSameHashNext.resize(last.size());
    std::fill(mSameHashNext.begin() + first, mSameHashNext.end(), NO_MATCH);
    for (uint32_t k = first; k < last.size(); ++k) {
        if (last[k].mForeign)
            continue;
        const uint64_t hash = StripHash(last[k], mLastFrame);
        for (size_t at = HashSlotOf(hash);; at = (at + 1) & (size - 1)) {
            HashSlot& slot = mHashSlots[at];
            if (slot.mLast == NO_MATCH) {
                slot = HashSlot{hash, k, k};
                break;
            }
            if (slot.mHash == hash) {
                mSameHashNext[slot.mLast] = k;
                slot.mLast = k;
                break;
            }
        }
    }
}

size_t Direct3DDevice::HashSlotOf(uint64_t hash) const
{
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> mHashShift);
}

// The first of the last frame's strips with the hash at or after from, or NO_MATCH. The searches of a frame
// go from ever later strips, so a hash's chain is cut as they pass it.
uint32_t Direct3DDevice::FirstWithHash(uint64_t hash, uint32_t from)
{
    const size_t mask = mHashSlots.size() - 1;
    for (size_t at = HashSlotOf(hash);; at = (at + 1) & mask) {
        HashSlot& slot = mHashSlots[at];
        if (slot.mLast == NO_MATCH)
            return NO_MATCH;
        if (slot.mHash == hash) {
            while (slot.mFirst != NO_MATCH && slot.mFirst < from)
                slot.mFirst = mSameHashNext[slot.mFirst];
            return slot.mFirst;
        }
    }
}

// A table of the tiles' sums from the top left, so any box of tiles is summed in four reads.
void Direct3DDevice::SumTiles(const std::vector<uint8_t>& tiles)
{
    const size_t across = static_cast<size_t>(mTilesAcross) + 1;
    mSummed.assign(across * (static_cast<size_t>(mTilesDown) + 1), 0);
    for (int ty = 0; ty < mTilesDown; ++ty) {
        uint32_t row = 0;
        for (int tx = 0; tx < mTilesAcross; ++tx) {
            row += tiles[static_cast<size_t>(ty * mTilesAcross + tx)] != 0;
            mSummed[(static_cast<size_t>(ty) + 1) * across + static_cast<size_t>(tx) + 1] =
                mSummed[static_cast<size_t>(ty) * across + static_cast<size_t>(tx) + 1] + row;
        }
    }
}

uint64_t Direct3DDevice::TextHash(const Command& text) const
{
    // A tag no strip's first mix takes: a strip starts from its blend, 0 to 2.
    uint64_t hash = Mix(0x7E47, text.mTint);
    for (int32_t b : text.mBounds)
        hash = Mix(hash, static_cast<uint32_t>(b));
    for (uint32_t k = text.mFirst; k < text.mFirst + text.mCount; ++k) {
        const TextLayer& layer = mFrame.mLayers[k];
        hash = Mix(hash, static_cast<uint64_t>(static_cast<uint32_t>(layer.mLeft)) << 32 | static_cast<uint32_t>(layer.mTop));
        hash = Mix(hash, static_cast<uint64_t>(static_cast<uint32_t>(layer.mWidth)) << 32 | static_cast<uint32_t>(layer.mRows));
        hash = MixBytes(hash, mFrame.mCoverage.data() + layer.mAt,
                        static_cast<size_t>(layer.mWidth) * static_cast<size_t>(layer.mRows));
    }
    return hash;
}

// Texts are the same where they cover the same area in one colour with the same glyphs in the same places.
bool Direct3DDevice::SameText(const Command& now, const Command& last) const
{
    if (now.mTint != last.mTint || now.mCount != last.mCount ||
        !std::equal(std::begin(now.mBounds), std::end(now.mBounds), std::begin(last.mBounds)))
        return false;
    for (uint32_t k = 0; k < now.mCount; ++k) {
        const TextLayer& a = mFrame.mLayers[now.mFirst + k];
        const TextLayer& b = mLastFrame.mLayers[last.mFirst + k];
        if (a.mLeft != b.mLeft || a.mTop != b.mTop || a.mWidth != b.mWidth || a.mRows != b.mRows ||
            std::memcmp(mFrame.mCoverage.data() + a.mAt, mLastFrame.mCoverage.data() + b.mAt,
                        static_cast<size_t>(a.mWidth) * static_cast<size_t>(a.mRows)) != 0)
            return false;
    }
    return true;
}

void Direct3DDevice::DrawCommand(const Command& command, const Lumo::Rect* scissor)
{
    if (command.mText) {
        WriteText(command, scissor ? DDRect{scissor->mX, scissor->mY, scissor->mX + scissor->mWidth,
                                            scissor->mY + scissor->mHeight}
                                   : DDRect{0, 0, mTarget->mWidth, mTarget->mHeight});
        return;
    }
    DrawState state;
    state.mBlend = command.mBlend;
    state.mTint = Lumo::Color(static_cast<int>(command.mTint >> 16 & 0xFF), static_cast<int>(command.mTint >> 8 & 0xFF),
                              static_cast<int>(command.mTint & 0xFF), static_cast<int>(command.mTint >> 24));
    state.mVertexColors = command.mVertexColors;
    state.mSmooth = command.mSmooth;
    const uint32_t* pixels = command.mTextureKind == 0   ? &WHITE_TEXEL
                             : command.mTextureKind == 1 ? &command.mFlat
                                                         : command.mPixels;
    state.mTexture = Lumo::TriTexture{pixels, command.mTextureWidth, command.mTextureHeight, command.mTextureAlpha,
                                      command.mTextureKind == 2 ? command.mDrawn : nullptr};
    const Lumo::Rect view(command.mView[0], command.mView[1], command.mView[2] - command.mView[0],
                          command.mView[3] - command.mView[1]);
    DrawNow(state, mFrame.mVertices.data() + command.mFirst, static_cast<int>(command.mCount), view, scissor);
}

// Strip by strip, over the marked tiles it touches that take it (those whose own start is not past it), cut
// into as few rectangles as rows of such tiles allow: each pixel takes each strip once, in order.
void Direct3DDevice::DrawTiles(const std::vector<uint8_t>& marked, uint32_t count, bool atEnd)
{
    const int32_t width = mTarget->mWidth, height = mTarget->mHeight;
    uint32_t from = count;
    // The runs of marked tiles along each row, found once: a strip looks only at those it crosses.
    mRuns.clear();
    mRowRuns.assign(static_cast<size_t>(mTilesDown) + 1, 0);
    for (int ty = 0; ty < mTilesDown; ++ty) {
        mRowRuns[static_cast<size_t>(ty)] = static_cast<uint32_t>(mRuns.size());
        for (int tx = 0; tx < mTilesAcross;) {
            const size_t t = static_cast<size_t>(ty * mTilesAcross + tx);
            if (!marked[t]) {
                // Most tiles are not drawn again: eight at a time.
                uint64_t eight;
                if (tx + 8 <= mTilesAcross && (std::memcpy(&eight, &marked[t], 8), eight == 0))
                    tx += 8;
                else
                    ++tx;
                continue;
            }
            const Rows rows = atEnd ? mDrawRows[t] : Rows{0, TILE};
            TileRun run{tx, tx, 0, rows.mTop, rows.mBottom};
            for (; run.mRight < mTilesAcross && marked[t + static_cast<size_t>(run.mRight - tx)]; ++run.mRight) {
                const size_t r = t + static_cast<size_t>(run.mRight - tx);
                if (atEnd && (mDrawRows[r].mTop != rows.mTop || mDrawRows[r].mBottom != rows.mBottom))
                    break;
                run.mMostDone = std::max(run.mMostDone, mTileDone[r]);
                if (mTileDone[r] < count) {
                    if (!mTileUnsaved[r])
                        SaveTile(static_cast<int>(r));
                    from = std::min(from, mTileDone[r]);
                }
            }
            mRuns.push_back(run);
            tx = run.mRight;
        }
    }
    mRowRuns[static_cast<size_t>(mTilesDown)] = static_cast<uint32_t>(mRuns.size());
    if (from < count)
        SumTiles(marked);
    // A rectangle of tiles taking a strip: tiles across, and pixel rows.
    struct Open
    {
        int mLeft, mRight, mTop, mBottom;
    };
    std::vector<Open> open, still;
    // A tile keeps its base once it has taken every strip before it and no more.
    size_t take = 0;
    auto keepBases = [&](uint32_t before) {
        for (; atEnd && take < mBaseTakes.size() && mBaseTakes[take].first <= before; ++take) {
            const int tile = mBaseTakes[take].second;
            CopyTile(tile, mBase, true);
            mBaseAfter[static_cast<size_t>(tile)] = mBaseTakes[take].first - 1;
        }
    };
    for (uint32_t i = from; i < count; ++i) {
        keepBases(i);
        const Command& command = mFrame.mCommands[i];
        const int32_t(&b)[4] = command.mBounds;
        if (command.mForeign || b[0] >= b[2] || b[1] >= b[3])
            continue;
        const int tx0 = b[0] / TILE, tx1 = (b[2] - 1) / TILE + 1;
        const int ty0 = b[1] / TILE, ty1 = (b[3] - 1) / TILE + 1;
        if (TilesIn(tx0, ty0, tx1, ty1) == 0)
            continue;
        auto takes = [&](int tx, int ty) {
            const size_t t = static_cast<size_t>(ty * mTilesAcross + tx);
            return marked[t] && mTileDone[t] <= i;
        };
        auto draw = [&](const Open& o) {
            const int32_t left = std::max(o.mLeft * TILE, b[0]), right = std::min({o.mRight * TILE, width, b[2]});
            const int32_t top = std::max(o.mTop, b[1]), bottom = std::min({o.mBottom, height, b[3]});
            if (left < right && top < bottom) {
                const Lumo::Rect scissor(left, top, right - left, bottom - top);
                DrawCommand(command, &scissor);
            }
        };
        open.clear();
        // Runs of taking tiles along each row; a run the row below repeats grows down instead of starting anew.
        for (int ty = ty0; ty <= ty1; ++ty) {
            still.clear();
            size_t k = 0;
            auto take = [&](int tx, int end, const TileRun& run) {
                while (k < open.size() && open[k].mLeft < tx)
                    draw(open[k++]);
                const int top = ty * TILE + run.mTop, bottom = ty * TILE + run.mBottom;
                if (k < open.size() && open[k].mLeft == tx && open[k].mRight == end && open[k].mBottom == top) {
                    open[k].mBottom = bottom;
                    still.push_back(open[k++]);
                } else {
                    still.push_back(Open{tx, end, top, bottom});
                }
            };
            if (ty < ty1)
                for (uint32_t r = mRowRuns[static_cast<size_t>(ty)]; r < mRowRuns[static_cast<size_t>(ty) + 1]; ++r) {
                    const TileRun& run = mRuns[r];
                    if (run.mRight <= tx0)
                        continue;
                    if (run.mLeft >= tx1)
                        break;
                    const int left = std::max(run.mLeft, tx0), right = std::min(run.mRight, tx1);
                    if (run.mMostDone <= i) {
                        take(left, right, run);
                        continue;
                    }
                    // Some of the run's tiles have drawn this strip already.
                    for (int tx = left; tx < right;) {
                        if (!takes(tx, ty)) {
                            ++tx;
                            continue;
                        }
                        int end = tx;
                        while (end < right && takes(end, ty))
                            ++end;
                        take(tx, end, run);
                        tx = end;
                    }
                }
            while (k < open.size())
                draw(open[k++]);
            std::swap(open, still);
        }
    }
    keepBases(count);
    for (int ty = 0; ty < mTilesDown; ++ty)
        for (uint32_t r = mRowRuns[static_cast<size_t>(ty)]; r < mRowRuns[static_cast<size_t>(ty) + 1]; ++r)
            for (int tx = mRuns[r].mLeft; tx < mRuns[r].mRight; ++tx) {
                uint32_t& done = mTileDone[static_cast<size_t>(ty * mTilesAcross + tx)];
                done = std::max(done, count);
            }
}

void Direct3DDevice::EndFrame()
{
    if (!mTarget)
        return;
    const size_t tiles = mTileDone.size();
    const int32_t width = mTarget->mWidth, height = mTarget->mHeight;
    bool movedAllOver = false;
    bool kept = false; // this frame's strips were matched against the last frame's
    if (!mKnowsLastFrame) {
        // Drawn at once: which pixels changed is not known.
        std::fill(mChangedLastFrame.begin(), mChangedLastFrame.end(), 1);
        std::fill(mMovedLastFrame.begin(), mMovedLastFrame.end(), 0);
        std::fill(mBaseAfter.begin(), mBaseAfter.end(), NO_MATCH);
        // Only a frame that drew counts toward the run: a second read of the same picture is no frame.
        if (mFrameDrew && mAtOnceFrames > 0)
            --mAtOnceFrames;
    } else if (!mWaiting) {
        // No strip yet: what others touched so far belongs to the frame to come, whose strips follow it.
        return;
    } else {
        kept = true;
        const std::vector<Command>& now = mFrame.mCommands;
        const std::vector<Command>& last = mLastFrame.mCommands;
        auto same = [&](const Command& a, const Command& b) {
            if (b.mForeign || a.mText != b.mText || (a.mHashed && b.mHashed && a.mHash != b.mHash))
                return false;
            if (a.mText)
                return SameText(a, b);
            return a.mBlend == b.mBlend && a.mTint == b.mTint &&
                   a.mVertexColors == b.mVertexColors && a.mSmooth == b.mSmooth &&
                   a.mTextureAlpha == b.mTextureAlpha && a.mTextureKind == b.mTextureKind && a.mFlat == b.mFlat &&
                   a.mSerial == b.mSerial && a.mTextureWidth == b.mTextureWidth &&
                   a.mTextureHeight == b.mTextureHeight &&
                   std::equal(std::begin(a.mView), std::end(a.mView), std::begin(b.mView)) && a.mCount == b.mCount &&
                   SameVertices(mFrame.mVertices.data() + a.mFirst, mLastFrame.mVertices.data() + b.mFirst, a.mCount);
        };
        std::vector<uint8_t>& dirty = mDirty;
        dirty.assign(tiles, 0);
        mLastMatch.assign(last.size(), NO_MATCH);
        mFirstNow.assign(tiles, NO_MATCH);
        mFirstLast.assign(tiles, NO_MATCH);
        // A strip that matched none is drawn again on its tiles, and is the first such on those without one.
        // The rows of each tile such strips touch are found on the way.
        mMovingRows.assign(tiles, Rows{TILE, 0});
        auto markFirst = [&](std::vector<uint32_t>& first, const int32_t(&b)[4], uint32_t k) {
            if (b[0] >= b[2] || b[1] >= b[3])
                return;
            for (int ty = b[1] / TILE; ty <= (b[3] - 1) / TILE; ++ty) {
                const auto top = static_cast<uint8_t>(std::max(b[1] - ty * TILE, 0));
                const auto bottom = static_cast<uint8_t>(std::min(b[3] - ty * TILE, TILE));
                for (int tx = b[0] / TILE; tx <= (b[2] - 1) / TILE; ++tx) {
                    const size_t t = static_cast<size_t>(ty * mTilesAcross + tx);
                    dirty[t] = 1;
                    first[t] = std::min(first[t], k);
                    Rows& rows = mMovingRows[t];
                    rows.mTop = std::min(rows.mTop, top);
                    rows.mBottom = std::max(rows.mBottom, bottom);
                }
            }
        };
        // Each strip takes the first equal one after the last match: the matches keep their order. A still
        // screen's strips come in the last frame's order, so the one after the last match is tried first;
        // only a strip that is not it is sought by its hash.
        bool indexed = false;
        uint32_t next = 0;
        for (uint32_t i = 0; i < now.size(); ++i) {
            const Command& c = now[i];
            bool matched = false;
            if (!c.mForeign) {
                uint32_t k = NO_MATCH;
                if (next < last.size() && same(c, last[next])) {
                    k = next;
                } else {
                    if (!indexed) {
                        IndexLastFrame(std::min(next, static_cast<uint32_t>(last.size())));
                        indexed = true;
                    }
                    const uint64_t hash = StripHash(mFrame.mCommands[i], mFrame);
                    for (uint32_t j = FirstWithHash(hash, next); j != NO_MATCH; j = mSameHashNext[j])
                        if (same(c, last[j])) {
                            k = j;
                            break;
                        }
                }
                if (k != NO_MATCH) {
                    mLastMatch[k] = i;
                    next = k + 1;
                    matched = true;
                }
            }
            if (!matched)
                markFirst(mFirstNow, c.mBounds, i);
        }
        for (uint32_t k = 0; k < last.size(); ++k)
            if (mLastMatch[k] == NO_MATCH)
                markFirst(mFirstLast, last[k].mBounds, k);
        // How much of the frame's work lies under its moved strips, a strip's work taken as one tile's for its
        // set-up and one for each tile it covers. Tiles that changed last frame are left out: after a frame
        // drawn at once every tile counts as changed, which would keep the screen from ever coming to rest.
        SumTiles(dirty);
        uint64_t work = 0, again = 0;
        for (const Command& c : now) {
            const int32_t(&b)[4] = c.mBounds;
            if (c.mForeign || b[0] >= b[2] || b[1] >= b[3])
                continue;
            const int tx0 = b[0] / TILE, tx1 = (b[2] - 1) / TILE + 1, ty0 = b[1] / TILE, ty1 = (b[3] - 1) / TILE + 1;
            const uint64_t covered = static_cast<uint64_t>(tx1 - tx0) * static_cast<uint64_t>(ty1 - ty0);
            const uint64_t drawn = TilesIn(tx0, ty0, tx1, ty1);
            work += 1 + covered;
            again += drawn > 0 ? 1 + drawn : 0;
        }
        movedAllOver = again * 4 >= work * 3;
        // A tile that moved in this frame and the last, as the menu's swirl does every frame, will most
        // likely move in the next: it is taken as changed without saving and comparing it. Should it come
        // to rest, the next frame only draws it once more, and compares it then.
        {
            // Byte stores may alias any vector's own pointers: held in locals, the loop runs in vectors.
            uint8_t* const unsaved = mTileUnsaved.data();
            uint8_t* const moved = mMovedLastFrame.data();
            uint8_t* const marked = dirty.data();
            const uint8_t* const changedLast = mChangedLastFrame.data();
            const uint8_t* const saved = mTileSaved.data();
            for (size_t t = 0; t < tiles; ++t) {
                const uint8_t d = marked[t], s = saved[t];
                unsaved[t] = d & moved[t] & static_cast<uint8_t>(s ^ 1);
                moved[t] = d;
                marked[t] = d | changedLast[t] | s;
            }
        }
        HoldBases(dirty);
        DrawTiles(dirty, static_cast<uint32_t>(now.size()), true);
        mBaseTakes.clear();
        // The tiles drawn again are those of the runs DrawTiles left; only they may have changed.
        std::fill(mChangedLastFrame.begin(), mChangedLastFrame.end(), 0);
        for (int ty = 0; ty < mTilesDown; ++ty)
            for (uint32_t r = mRowRuns[static_cast<size_t>(ty)]; r < mRowRuns[static_cast<size_t>(ty) + 1]; ++r)
                for (int tx = mRuns[r].mLeft; tx < mRuns[r].mRight; ++tx) {
                    const size_t t = static_cast<size_t>(ty * mTilesAcross + tx);
                    uint8_t changed = mTileUnsaved[t];
                    mTileUnsaved[t] = 0;
                    if (!changed) {
                        const int x = tx * TILE, y = ty * TILE;
                        const size_t across = static_cast<size_t>(std::min(TILE, width - x)) * 4;
                        for (int row = y; row < std::min(y + TILE, height) && !changed; ++row)
                            changed = !SameTileRow(
                                mSaved.data() + static_cast<size_t>(row) * static_cast<size_t>(width) + x,
                                mTarget->Row(row) + static_cast<size_t>(x) * 4, across);
                    }
                    mChangedLastFrame[t] = changed;
                }
    }
    std::swap(mFrame, mLastFrame);
    mFrame.mCommands.clear();
    mFrame.mVertices.clear();
    mFrame.mLayers.clear();
    mFrame.mCoverage.clear();
    mWaiting = false;
    mFrameDrew = false;
    if (movedAllOver) {
        mAtOnceRun = mAtOnceRun == 0 ? AT_ONCE_RUN : std::min(2 * mAtOnceRun, LONGEST_AT_ONCE_RUN);
        mAtOnceFrames = mAtOnceRun;
    } else if (kept) {
        mAtOnceRun = 0;
    }
    mKnowsLastFrame = KeepsFrames() && mAtOnceFrames == 0;
    std::fill(mTileDone.begin(), mTileDone.end(), 0);
    std::fill(mTileSaved.begin(), mTileSaved.end(), 0);
    mRetired.clear();
}

} // namespace Platform
