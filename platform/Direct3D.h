#pragma once
// Direct3D 7 as a software device. The device draws into a DirectDraw surface of the layer (its render
// target) with the framework's own triangle rasterizer, straight into the target's pixels, so a lock or a
// blit of the target reads what was drawn. Textures are DirectDraw surfaces with a texture pixel format
// (8888, 4444, 565 or 8-bit palette indices); their pixels stay the CPU copy and are converted to 32-bit
// ARGB when a draw first uses them after a change. Constants are our own definitions of Direct3D's values.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/DirectDraw.h"
#include "platform/FrameLines.h"
#include "raster/TriVertex.h"

namespace Lumo {
class Rect;
}

namespace Platform {

// Results.
constexpr int32_t D3D_OK = 0;
constexpr int32_t D3DERR_INVALIDCALL = DDERR_INVALIDPARAMS;
constexpr int32_t D3DERR_SCENE_IN_SCENE = DDMakeResult(730);
constexpr int32_t D3DERR_SCENE_NOT_IN_SCENE = DDMakeResult(731);
constexpr int32_t D3DERR_INVALIDPRIMITIVETYPE = DDMakeResult(732);
constexpr int32_t D3DERR_INVALIDVERTEXFORMAT = DDMakeResult(733);
constexpr int32_t D3DERR_DEVICECREATE = DDMakeResult(734);

// Texture surfaces and their palettes.
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS2_TEXTUREMANAGE = 0x10;
constexpr uint32_t DDSCAPS2_D3DTEXTUREMANAGE = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPCAPS_8BIT = 0x4;
constexpr uint32_t DDPCAPS_ALLOW256 = 0x40;
constexpr uint32_t DDPCAPS_ALPHA = 0x400;

// Primitive kinds and the one vertex format: pre-transformed, pre-lit vertices.
enum D3DPrimitiveType : uint32_t
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
constexpr uint32_t D3DFVF_TLVERTEX = 0x1C4;

struct D3DTLVertex
{
    float mX = 0;
    float mY = 0;
    float mZ = 0;
    float mRHW = 1;
    uint32_t mColor = 0; // 0xAARRGGBB
    uint32_t mSpecular = 0;
    float mU = 0;
    float mV = 0;
};

// Render states.
constexpr uint32_t D3DRENDERSTATE_ZENABLE = 7;
constexpr uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_DITHERENABLE = 26;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr uint32_t D3DRENDERSTATE_LIGHTING = 137;
constexpr uint32_t D3DBLEND_ZERO = 1;
constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DCULL_NONE = 1;

// Texture stage states.
constexpr uint32_t D3DTSS_COLOROP = 1;
constexpr uint32_t D3DTSS_ALPHAOP = 4;
constexpr uint32_t D3DTSS_ADDRESSU = 13;
constexpr uint32_t D3DTSS_ADDRESSV = 14;
constexpr uint32_t D3DTSS_MAGFILTER = 16;
constexpr uint32_t D3DTSS_MINFILTER = 17;
constexpr uint32_t D3DTSS_MIPFILTER = 18;
constexpr uint32_t D3DTOP_MODULATE = 4;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DTFG_POINT = 1;
constexpr uint32_t D3DTFG_LINEAR = 2;
constexpr uint32_t D3DTFN_POINT = 1;
constexpr uint32_t D3DTFN_LINEAR = 2;
constexpr uint32_t D3DTFP_NONE = 1;
constexpr uint32_t D3DTFP_POINT = 2;

// Clear flags.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

// Triangle texture capabilities.
constexpr uint32_t D3DPTEXTURECAPS_ALPHAPALETTE = 0x80;

// Enumeration answers.
constexpr int32_t D3DENUMRET_CANCEL = 0;
constexpr int32_t D3DENUMRET_OK = 1;

struct D3DViewport7
{
    uint32_t mX = 0;
    uint32_t mY = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    float mMinZ = 0;
    float mMaxZ = 1;
};

// The capabilities the Parts read.
struct D3DDeviceDesc7
{
    uint32_t mTriTextureCaps = 0;
    uint32_t mMinTextureWidth = 0;
    uint32_t mMinTextureHeight = 0;
    uint32_t mMaxTextureWidth = 0;
    uint32_t mMaxTextureHeight = 0;
    uint32_t mMaxTextureAspectRatio = 0;
};

enum class D3DDeviceId
{
    HAL,
};

using D3DEnumPixelFormatsCallback = int32_t (*)(DDPixelFormat* format, void* context);

class Direct3DDevice;

class Direct3D : public DDObject
{
public:
    int32_t CreateDevice(D3DDeviceId id, DirectDrawSurface* target, Direct3DDevice** out);

private:
    friend class DirectDraw;
    Direct3D() = default;
    ~Direct3D() override = default;
};

class Direct3DDevice : public DDObject
{
public:
    int32_t GetCaps(D3DDeviceDesc7* desc);
    int32_t EnumTextureFormats(D3DEnumPixelFormatsCallback callback, void* context);
    int32_t SetViewport(const D3DViewport7* viewport);
    // Only the target is cleared: there is no depth or stencil buffer to clear.
    int32_t Clear(uint32_t count, const DDRect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil);
    int32_t SetRenderTarget(DirectDrawSurface* target, uint32_t flags);
    int32_t BeginScene();
    int32_t EndScene();
    int32_t SetRenderState(uint32_t state, uint32_t value);
    int32_t GetRenderState(uint32_t state, uint32_t* value);
    int32_t SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    int32_t GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value);
    int32_t SetTexture(uint32_t stage, DirectDrawSurface* texture);
    int32_t DrawPrimitive(uint32_t type, uint32_t vertexFormat, const D3DTLVertex* vertices, uint32_t count,
                          uint32_t flags);
    // A run of quads, each four vertices of a triangle strip of its own, drawn as one DrawPrimitive of a strip
    // per quad draws them: the states and the texture are looked up once for the run.
    int32_t DrawQuadStrips(const D3DTLVertex* vertices, uint32_t quads);

private:
    friend class Direct3D;
    friend class DirectDrawSurface;
    friend class SurfaceDC;
    // Every draw reads all of it, mostly from memory, as a frame's presenting sweeps the caches: one cache
    // line, not the two a map node's plain alignment often spreads it over.
    struct alignas(64) TextureCopy
    {
        uint32_t mVersion = 0;
        uint32_t mPaletteVersion = 0;
        DirectDrawPalette* mPalette = nullptr; // counted
        uint64_t mSerial = 0;                  // new with every conversion, for the whole device
        std::vector<uint32_t> mPixels;         // 0xAARRGGBB
        bool mHasAlpha = false;                // some texel is not opaque
        bool mDrawn = false;                   // the texels are followed by their drawn columns
        uint32_t mFrame = 0;                   // the last scene that noted its lines
    };
    static_assert(sizeof(TextureCopy) == 64, "a texture copy fills one cache line");
    enum class Blend
    {
        Replace,
        Over,
        Add,
    };
    struct DrawState;
    // One strip of a frame as it was handed to the rasterizer, or a foreign access to the target (a read or
    // write by another than the device) over its bounds.
    struct Command
    {
        Blend mBlend = Blend::Over;
        uint32_t mTint = 0xFFFFFFFFu;
        bool mVertexColors = false;
        bool mSmooth = false;
        bool mForeign = false;
        bool mText = false; // a line of text: mFirst and mCount are its layers, mTint its colour
        bool mTextureAlpha = false;
        bool mHashed = false; // mHash is set: a text's at once, a strip's once a match is sought by it
        int mTextureKind = 0; // 0 the white texel, 1 one colour (mFlat), 2 a texture (mSerial)
        uint32_t mFlat = 0;
        uint64_t mSerial = 0;
        const uint32_t* mPixels = nullptr;
        const uint32_t* mDrawn = nullptr; // the texture's drawn columns, or null
        int32_t mTextureWidth = 0;
        int32_t mTextureHeight = 0;
        int32_t mView[4] = {};   // left, top, right, bottom (exclusive)
        int32_t mBounds[4] = {}; // the pixels it may touch, the same way
        uint32_t mFirst = 0;     // its vertices in the frame's pool
        uint32_t mCount = 0;
        uint64_t mHash = 0;
    };
    // One glyph of a text, cut to the text's area: rows of mWidth coverage bytes from mAt in the frame's pool.
    struct TextLayer
    {
        int32_t mLeft, mTop, mWidth, mRows;
        uint32_t mAt;
    };
    struct Frame
    {
        std::vector<Command> mCommands;
        std::vector<Lumo::TriVertex> mVertices;
        std::vector<TextLayer> mLayers;
        std::vector<uint8_t> mCoverage;
    };
    Direct3DDevice() = default;
    ~Direct3DDevice() override;
    int32_t Attach(DirectDrawSurface* target);
    void Detach();
    void DropUnusedTextures();
    // The surface no longer points at this device's copy of it.
    void LetGoOfCopy(DirectDrawSurface& surface);
    const TextureCopy* CurrentTexture();
    Blend CurrentBlend() const;
    bool Linear() const;
    int32_t DrawTriangles(uint32_t type, const D3DTLVertex* vertices, uint32_t count);
    // The states one draw call takes, the same for each of its strips; an error for a lost target or a
    // texture that cannot be read.
    int32_t BeginDraw(DrawState& state, bool& translucent);
    // The call's vertices for the rasterizer, and what their colours make of the state.
    void TakeVertices(DrawState& state, bool translucent, const D3DTLVertex* vertices, uint32_t count,
                      Lumo::TriVertex* converted);
    int32_t DrawLines(uint32_t type, const D3DTLVertex* vertices, uint32_t count);
    // One strip of the rasterizer's vertices in the current states: the unit of every draw.
    void DrawStrip(const DrawState& state, const void* vertices, int count);
    // The strip drawn into the target, only inside the scissor when there is one.
    void DrawNow(const DrawState& state, const Lumo::TriVertex* vertices, int count, const Lumo::Rect& view,
                 const Lumo::Rect* scissor);
    // The pixels a strip may write inside the view (left, top, right, bottom, exclusive).
    static void StripBounds(const Lumo::TriVertex* vertices, int count, const int32_t (&view)[4],
                            int32_t (&bounds)[4]);
    // The least and greatest x and y of a strip's vertices rounded out to whole pixels (left, top, right,
    // bottom), and the bounds in the view that StripBounds makes of them: a strip drawn at once takes its marks
    // and its layer from one pass over its vertices.
    static void StripExtent(const Lumo::TriVertex* vertices, int count, float (&extent)[4]);
    static void ExtentBounds(const float (&extent)[4], const int32_t (&view)[4], int32_t (&bounds)[4]);
    // The target marks what the strip of that extent may write.
    void MarkStrip(const float (&extent)[4], const Lumo::Rect& view, const Lumo::Rect* scissor);
    static bool AddsInPlace(const Lumo::TriVertex* vertices, int count, const Lumo::Rect& view);
    bool AddQuadInPlace(const DrawState& state, const Lumo::TriVertex* vertices, const Lumo::Rect& view);
    void LayerStrip(const DrawState& state, const Lumo::TriVertex* vertices, int count, const float (&extent)[4],
                    const Lumo::Rect& view, const Lumo::Rect* scissor);

    // The frame kept to draw only what changed (Direct3DFrame.cpp). While the last frame's draws are known and
    // the target holds what they drew, a frame's draws wait; when the frame ends, only the tiles where a draw
    // differs from the last frame's, or whose pixels changed in the last frame, are drawn again, each draw
    // cut to them. Every pixel comes out as drawing each strip at once gives it.
    bool KeepsFrames() const;
    void Record(const DrawState& state, const Lumo::TriVertex* vertices, int count);
    // The draw leaves every pixel as it is.
    static bool AddsNothing(const DrawState& state);
    void RecordForeign(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The frame's last command has joined it; true when it waits for the frame's end, false when it is to be
    // drawn now.
    bool KeepWaiting();
    // A strip's hash, made on the first call.
    static uint64_t StripHash(Command& strip, const Frame& frame);
    // A line of text written into the target through a device context (SurfaceDC.cpp), taken as TextOut
    // would write it in this place among the draws.
    void RecordText(const DDRect& area, uint32_t rgb, FontFace& font, int x, int y, const std::string& text);
    void WriteText(const Command& command, const DDRect& cut);
    bool SameText(const Command& now, const Command& last) const;
    // A text's colour, area and glyphs in this frame.
    uint64_t TextHash(const Command& text) const;
    // Another reader or writer of the target is about to touch the area (the whole target when null).
    void Settle(const DDRect* area, bool writes);
    void EndFrame();
    // The target's pixels were replaced wholesale: nothing of the last frame holds.
    void ForgetFrames();
    void DrawCommand(const Command& command, const Lumo::Rect* scissor);
    // The last frame's strips sought by hash while a frame is matched (Direct3DFrame.cpp).
    struct HashSlot
    {
        uint64_t mHash = 0;
        uint32_t mFirst = 0xFFFFFFFFu; // the first not passed yet, none when all are
        uint32_t mLast = 0xFFFFFFFFu;  // none: the slot is free
    };
    void IndexLastFrame(uint32_t first);
    size_t HashSlotOf(uint64_t hash) const;
    uint32_t FirstWithHash(uint64_t hash, uint32_t from);
    // Tiles counted over boxes.
    void SumTiles(const std::vector<uint8_t>& tiles);
    uint32_t TilesIn(int tx0, int ty0, int tx1, int ty1) const;
    void SaveTile(int tile);
    // A tile's pixels out of the target into a copy of the target's size, or back in.
    void CopyTile(int tile, std::vector<uint32_t>& copy, bool out);
    // The waiting draws from each tile's own start up to count, over the marked tiles. At a frame's end the
    // tiles in mBaseTakes keep their bases on the way.
    void DrawTiles(const std::vector<uint8_t>& marked, uint32_t count, bool atEnd = false);
    // The pixels (left, top, right, bottom, exclusive) the strip writes without reading them, or none.
    static void OpaqueCover(const Command& command, const Lumo::TriVertex* vertices, int32_t (&cover)[4]);
    // At a frame's end, after matching: which tiles' bases still hold, those tiles started from them (and
    // those of them no unmatched strip touches taken off dirty), and where the others drawn again from their
    // first strip keep one.
    void HoldBases(std::vector<uint8_t>& dirty);
    void RestoreBases();
    void RetirePixels(std::vector<uint32_t>& pixels);

    DirectDrawSurface* mTarget = nullptr; // counted
    int mTargetFormat = 0;
    int32_t mViewLeft = 0;
    int32_t mViewTop = 0;
    int32_t mViewRight = 0; // exclusive
    int32_t mViewBottom = 0;
    bool mInScene = false;
    // States by number, set or not: every draw reads several, so the common numbers take no look-up.
    struct States
    {
        static constexpr uint32_t DIRECT = 256;
        uint32_t mValues[DIRECT] = {};
        bool mSet[DIRECT] = {};
        std::map<uint32_t, uint32_t> mOthers;
        void Put(uint32_t state, uint32_t value)
        {
            if (state < DIRECT) {
                mValues[state] = value;
                mSet[state] = true;
            } else {
                mOthers[state] = value;
            }
        }
        uint32_t Or(uint32_t state, uint32_t fallback) const
        {
            if (state < DIRECT)
                return mSet[state] ? mValues[state] : fallback;
            auto it = mOthers.find(state);
            return it != mOthers.end() ? it->second : fallback;
        }
    };
    States mRenderStates;
    States mStageStates;
    DirectDrawSurface* mTexture = nullptr;               // counted
    std::map<DirectDrawSurface*, TextureCopy> mTextures; // each key counted
    // The entry of the texture drawn last, so a run of draws of one texture finds it without a look-up.
    DirectDrawSurface* mLastTextureSurface = nullptr;
    TextureCopy* mLastTextureCopy = nullptr;
    FrameLines mTextureLines; // of the textures this scene drew, fetched when the next begins
    std::vector<uint32_t> mLayer;                        // additive draws go through it
    uint32_t mFlatTexel = 0;                             // the colour of an untextured draw in one colour
    std::vector<Lumo::TriVertex> mVertices;              // the draw's vertices for the rasterizer
    std::vector<Lumo::TriVertex> mMovedVertices;         // the same, moved into a layer

    Frame mFrame;                                  // this frame's draws, waiting while mWaiting
    Frame mLastFrame;                              // the last frame's, all drawn
    bool mKnowsLastFrame = false;                  // the target holds what mLastFrame drew over what was there
    bool mWaiting = false;                         // mFrame's draws are not all drawn yet
    int mTilesAcross = 0;
    int mTilesDown = 0;
    std::vector<uint8_t> mChangedLastFrame;        // per tile: its pixels changed in the last frame
    std::vector<uint32_t> mTileDone;               // per tile: this frame's draws already drawn there
    std::vector<uint8_t> mTileSaved;               // per tile: its pixels before this frame are in mSaved
    std::vector<uint8_t> mMovedLastFrame;          // per tile: an unmatched strip lay on it in the last frame
    std::vector<uint8_t> mTileUnsaved;             // per tile: this frame takes it as changed, unsaved
    std::vector<uint32_t> mSaved;                  // the target's size
    std::vector<std::vector<uint32_t>> mRetired;   // texture pixels replaced while draws still wait for them
    std::vector<uint8_t> mDirty;                   // the frame being matched: per tile, to be drawn again
    // Per strip of the last frame: its match in this one, or none. Per tile: the first strip on it that
    // matched none, in this frame and in the last.
    std::vector<uint32_t> mLastMatch;
    std::vector<uint32_t> mFirstNow;
    std::vector<uint32_t> mFirstLast;
    // A tile's base: its pixels after the last frame's strip mBaseAfter (none: no base), kept in mBase. An
    // earlier strip of that frame wrote the whole tile without reading it, and every strip on the tile up to
    // mBaseAfter matched, frame after frame since, as a backdrop's do; so they are the pixels those strips
    // give again, and a tile drawn again starts from them. Only a tile drawn from its first strip at the
    // frame's end keeps one: another reader or writer in the middle of a frame leaves its mark on a tile.
    std::vector<uint32_t> mBaseAfter;
    std::vector<uint32_t> mBase; // the target's size
    // This frame's: before which strip a tile keeps its base.
    std::vector<std::pair<uint32_t, int>> mBaseTakes;
    // Per tile while bases are sought: sought, the last strip before any unmatched one, the strip by which
    // it is covered, and the pixels the strips so far wrote without reading them, a row in 16 bits.
    using CoverRows = std::array<uint16_t, 16>;
    std::vector<uint8_t> mSeeking;
    std::vector<uint8_t> mRestoring; // per tile: it starts from its base in this frame
    std::vector<uint32_t> mLastOn;
    std::vector<uint32_t> mCovered;
    std::vector<CoverRows> mCoverRows;
    std::vector<HashSlot> mHashSlots;
    std::vector<uint32_t> mSameHashNext;           // per strip of the last frame: the next with its hash
    int mHashShift = 60;
    std::vector<uint32_t> mSummed;                 // sums of tiles from the top left, a row and column more
    // Rows of a tile, from its top, the last exclusive.
    struct Rows
    {
        uint8_t mTop, mBottom;
    };
    // Per tile at a frame's end: the rows its unmatched strips touch, in this frame and the last; the rows
    // drawn again.
    std::vector<Rows> mMovingRows;
    std::vector<Rows> mDrawRows;
    struct TileRun
    {
        int mLeft, mRight;
        uint32_t mMostDone; // the most of this frame's draws already drawn on one of its tiles
        int mTop, mBottom;  // the rows of its tiles drawn, the same for each
    };
    std::vector<TileRun> mRuns;                    // runs of the tiles DrawTiles was last given, row by row
    std::vector<uint32_t> mRowRuns;                // per row of tiles: its first run, and one more at the end
    bool mFrameDrew = false;                       // a strip was drawn since the last frame ended
    int mAtOnceFrames = 0;                         // frames still drawn at once after one that moved nearly all over
    int mAtOnceRun = 0;                            // that run's length, 0 once a kept frame found rest
    uint64_t mNextSerial = 1;
    static constexpr int SCENES_PER_SWEEP = 64;
    int mScenesSinceSweep = 0;
};

// Knobs for tests, reset by ResetDirect3DFaults. They act on every device.
struct Direct3DFaults
{
    bool mMisplaceHalfPixel = false; // triangles are drawn without Direct3D 7's half-pixel shift
    bool mFailCreateDevice = false;  // CreateDevice fails
    bool mFailRenderTarget = false;  // selecting a render target reports the surface as lost
    int mMaxTextureSize = -1;        // reported maximum texture width and height; -1 the device's
    int mMaxTextureAspect = -1;      // reported aspect limit; -1 none (0)
    uint32_t mTextureFormats = 0xF;  // which of 8888 (1), 4444 (2), 565 (4), palette (8) are enumerated
    bool mNoAlphaPalette = false;    // the triangle caps lack alpha in palettes
    bool mDrawAtOnce = false;        // every draw goes to the target at once: no frame is kept
    bool mAddThroughLayer = false;   // additive draws go through the black layer, as onto other layouts
};
Direct3DFaults& GetDirect3DFaults();
void ResetDirect3DFaults();

} // namespace Platform
