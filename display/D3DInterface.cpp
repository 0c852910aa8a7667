// The renderer's device, scene and states, its transform stack and its vertex clipping.
#include "display/D3DInterface.h"

#include <algorithm>
#include <cstring>

#include "app/LumoAppBase.h"
#include "display/DDInterface.h"
#include "display/TexturePieces.h"
#include "foundation/AutoCrit.h"
#include "foundation/DirectXErrors.h"
#include "foundation/FormatString.h"

namespace Lumo {

using namespace Platform;

std::string gD3DErrorString;
// Set when BeginScene cannot bind the draw surface, cleared the next time it can.
bool gD3DRenderTargetLost = false;
// The filter last set on the device, which lets SetLinearFilter skip calls that change nothing.
bool gLinearFilter = false;
// These limits stay at 64 x 64 with an aspect ratio of 1 until InitDevice reads the device's own.
int gMinTextureWidth = 64;
int gMinTextureHeight = 64;
int gMaxTextureWidth = 64;
int gMaxTextureHeight = 64;
int gMaxTextureAspectRatio = 1;
int gSupportedTextureFormats = 0;

namespace {

// The registry copy of the last failure; written again only when the text changes.
std::string gWrittenRuntimeError;

} // namespace

// ---- vertex lists ----

VertexList::VertexList(const VertexList& other)
{
    *this = other;
}

VertexList& VertexList::operator=(const VertexList& other)
{
    // Without this test, self-assignment would clear the list it is about to copy.
    if (this == &other)
        return *this;
    Clear();
    for (int i = 0; i < other.mSize; ++i)
        Add(other.mData[i]);
    return *this;
}

VertexList::~VertexList()
{
    // mData points at the inline array until Add outgrows it, so only a grown array is freed.
    if (mData != mInline)
        delete[] mData;
}

void VertexList::Add(const D3DTLVertex& vertex)
{
    // Doubling the capacity keeps the number of copies low as a list grows; the old block is
    // deleted only if it came from the heap.
    if (mSize == mCapacity) {
        auto* grown = new D3DTLVertex[static_cast<size_t>(mCapacity) * 2];
        std::copy(mData, mData + mSize, grown);
        if (mData != mInline)
            delete[] mData;
        mData = grown;
        mCapacity *= 2;
    }
    mData[mSize++] = vertex;
}

// ---- clipping ----

namespace {

float& Coordinate(D3DTLVertex& v, ClipAxis axis)
{
    switch (axis) {
    case ClipAxis::X:
        return v.mX;
    case ClipAxis::Y:
        return v.mY;
    case ClipAxis::Z:
        return v.mZ;
    case ClipAxis::U:
        return v.mU;
    default:
        return v.mV;
    }
}

float Coordinate(const D3DTLVertex& v, ClipAxis axis)
{
    return Coordinate(const_cast<D3DTLVertex&>(v), axis);
}

// The point at fraction t of the way from p to c. Position, texture coordinates and colour are
// interpolated; the other fields, mZ among them, keep p's values.
D3DTLVertex LerpVertex(const D3DTLVertex& p, const D3DTLVertex& c, float t)
{
    D3DTLVertex out = p;
    out.mX = p.mX + (c.mX - p.mX) * t;
    out.mY = p.mY + (c.mY - p.mY) * t;
    out.mU = p.mU + (c.mU - p.mU) * t;
    out.mV = p.mV + (c.mV - p.mV) * t;
    if (p.mColor != c.mColor) {
        uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            float a = static_cast<float>(p.mColor >> shift & 0xFF);
            float b = static_cast<float>(c.mColor >> shift & 0xFF);
            // Each 8-bit channel is blended separately and truncated: from 0 to 255 at t = 0.5
            // gives 127.
            color |= static_cast<uint32_t>(a + (b - a) * t) << shift;
        }
        out.mColor = color;
    }
    return out;
}

// Clips a closed polygon against one bound, edge by edge, beginning with the edge from the last
// vertex to the first. An edge that crosses the bound adds its crossing point, and a vertex inside
// is added after it, which keeps the outline in order. The two lists must be different objects,
// since out is cleared before in is read. Fewer than two vertices give an empty result.
template <class Inside>
void ClipPolygon(ClipAxis axis, float bound, const VertexList& in, VertexList& out, Inside inside)
{
    out.Clear();
    if (in.Size() < 2)
        return;
    const D3DTLVertex* prev = &in[in.Size() - 1];
    for (int i = 0; i < in.Size(); ++i) {
        const D3DTLVertex& cur = in[i];
        bool prevIn = inside(Coordinate(*prev, axis));
        bool curIn = inside(Coordinate(cur, axis));
        if (prevIn != curIn) {
            float p = Coordinate(*prev, axis);
            // The ends lie on different sides, so their coordinates differ and the divisor is not
            // zero. With bound 0, an edge from -10 to 30 is cut at t = 10 / 40 = 0.25.
            out.Add(LerpVertex(*prev, cur, (bound - p) / (Coordinate(cur, axis) - p)));
        }
        if (curIn)
            out.Add(cur);
        prev = &cur;
    }
}

} // namespace

void ClipPolygonMin(ClipAxis axis, float bound, const VertexList& in, VertexList& out)
{
    ClipPolygon(axis, bound, in, out, [bound](float v) { return v >= bound; });
}

void ClipPolygonMax(ClipAxis axis, float bound, const VertexList& in, VertexList& out)
{
    // A vertex exactly on the upper bound counts as outside, but the edge reaching it from inside
    // adds a crossing point there. A quad with U from 0 to 1 therefore keeps its full extent when
    // clipped at 1.
    ClipPolygon(axis, bound, in, out, [bound](float v) { return v < bound; });
}

// Takes the vertices as one polygon outline. The four passes alternate between the two lists, and
// their even number leaves the result in the caller's list.
void ClipVerticesToRect(VertexList& vertices, const Rect& clip, ClipKind kind)
{
    VertexList scratch;
    ClipPolygonMin(ClipAxis::X, static_cast<float>(clip.mX), vertices, scratch);
    ClipPolygonMin(ClipAxis::Y, static_cast<float>(clip.mY), scratch, vertices);
    ClipPolygonMax(ClipAxis::X, static_cast<float>(clip.mX + clip.mWidth), vertices, scratch);
    ClipPolygonMax(ClipAxis::Y, static_cast<float>(clip.mY + clip.mHeight), scratch, vertices);
    if (vertices.Size() <= 2 || kind == ClipKind::Fan)
        return;
    // Anything but a fan is wanted as separate triangles, all sharing the first vertex: five
    // outline vertices become three triangles, or nine vertices. The copy is needed because the
    // list is rewritten in place.
    VertexList fan = vertices;
    vertices.Clear();
    for (int i = 1; i + 1 < fan.Size(); ++i) {
        vertices.Add(fan[0]);
        vertices.Add(fan[i]);
        vertices.Add(fan[i + 1]);
    }
}

// Cuts away the parts whose texture coordinates fall outside 0 to 1. The result stays an outline
// and is not split into triangles.
void ClipToUnitSquare(VertexList& vertices)
{
    VertexList scratch;
    ClipPolygonMin(ClipAxis::U, 0.0f, vertices, scratch);
    ClipPolygonMin(ClipAxis::V, 0.0f, scratch, vertices);
    ClipPolygonMax(ClipAxis::U, 1.0f, vertices, scratch);
    ClipPolygonMax(ClipAxis::V, 1.0f, scratch, vertices);
}

// ---- the renderer ----

D3DInterface::D3DInterface()
{
    gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
    gMaxTextureAspectRatio = 1;
}

D3DInterface::~D3DInterface()
{
    Cleanup();
    mTransformStack.clear();
}

// Returns true on failure, so callers can bail out directly on the result. Negative codes are
// failures; zero and positive ones are successes and leave the last error text alone.
bool D3DInterface::CheckDXError(const char* context, int32_t result)
{
    if (result >= 0)
        return false;
    gD3DErrorString = FormatString("%s: %s", context, GetDirectXErrorString(result).c_str());
    LumoAppBase* app = mDisplay ? mDisplay->mApp : nullptr;
    if (app && gD3DErrorString != gWrittenRuntimeError) {
        gWrittenRuntimeError = gD3DErrorString;
        app->RegistryWriteString("Test3D\\RuntimeError", gD3DErrorString);
    }
    return true;
}

bool D3DInterface::Init(DDInterface* display)
{
    gD3DErrorString.clear();
    // Stored before the first checked call, because CheckDXError finds the application through it.
    mDisplay = display;
    mDD7 = display->mDD7;
    mHWnd = display->mHWnd;
    mWidth = display->mWidth;
    mHeight = display->mHeight;
    // Drops the surface of an earlier Init before the query below overwrites the pointer.
    ReleaseRef(mDrawSurface7);
    if (!display->mDrawSurface ||
        CheckDXError("Query DrawSurface",
                     display->mDrawSurface->QueryInterface(DDInterfaceId::DirectDrawSurface7,
                                                           reinterpret_cast<void**>(&mDrawSurface7))))
        return false;
    mIsWindowed = display->mIsWindowed;
    return InitDevice();
}

// Relies on the DirectDraw object, surface and size that Init has just copied from the display.
bool D3DInterface::InitDevice()
{
    if (!mDD7 ||
        CheckDXError("QueryInterface IID_IDirect3D7",
                     mDD7->QueryInterface(DDInterfaceId::Direct3D7, reinterpret_cast<void**>(&mD3D7))))
        return false;
    if (CheckDXError("CreateDevice IID_IDirect3DHALDevice",
                     mD3D7->CreateDevice(D3DDeviceId::HAL, mDrawSurface7, &mDevice)))
        return false;
    D3DDeviceDesc7 caps;
    if (CheckDXError("", mDevice->GetCaps(&caps)))
        return false;
    gMinTextureWidth = static_cast<int>(caps.mMinTextureWidth);
    gMinTextureHeight = static_cast<int>(caps.mMinTextureHeight);
    gMaxTextureWidth = static_cast<int>(caps.mMaxTextureWidth);
    gMaxTextureHeight = static_cast<int>(caps.mMaxTextureHeight);
    gMaxTextureAspectRatio = static_cast<int>(caps.mMaxTextureAspectRatio);
    gLinearFilter = false;
    // A device that reports a maximum width gets its limits clamped, so 2048 becomes 1024 and a
    // minimum of 0 becomes 1. One that reports 0 gets the 64 x 64 defaults.
    if (gMaxTextureWidth != 0) {
        gMaxTextureWidth = std::min(gMaxTextureWidth, 1024);
        gMaxTextureHeight = std::min(gMaxTextureHeight, 1024);
        gMinTextureWidth = std::max(gMinTextureWidth, 1);
        gMinTextureHeight = std::max(gMinTextureHeight, 1);
        // An aspect ratio of 0 means no limit; 65536 is more than any texture of at most 1024 a
        // side can reach.
        if (gMaxTextureAspectRatio == 0)
            gMaxTextureAspectRatio = 0x10000;
    } else {
        gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
        gMaxTextureAspectRatio = 1;
    }
    gSupportedTextureFormats = 0;
    mDevice->EnumTextureFormats(AddTextureFormat, &gSupportedTextureFormats);
    // Done after the enumeration, which may have set this bit: paletted textures are used only
    // where the palette can carry alpha.
    if ((caps.mTriTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) == 0)
        gSupportedTextureFormats &= ~TEXTURE_FORMAT_PALETTE8;
    mViewport = D3DViewport7{0, 0, static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight), 0.0f, 1.0f};
    mDevice->SetViewport(&mViewport);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    return true;
}

// Opens a scene if none is open, and returns true at once if one is. A minimized application is
// refused first, even with a scene open.
bool D3DInterface::BeginScene()
{
    LumoAppBase* app = mDisplay ? mDisplay->mApp : nullptr;
    if (app && app->mMinimized)
        return false;
    if (mInScene)
        return true;
    if (!mDevice)
        return false;
    if (CheckDXError("SetRenderTarget", mDevice->SetRenderTarget(mDrawSurface7, 0))) {
        gD3DRenderTargetLost = true;
        return false;
    }
    gD3DRenderTargetLost = false;
    CheckDXError("BeginScene", mDevice->BeginScene());
    // Every new scene starts from this same state, whatever blend mode or filter the previous one
    // ended with.
    mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    mDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    mDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    mDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    mDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    mDevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    mDevice->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    mDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    mDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    mInScene = true;
    // The point filters above were set without SetLinearFilter. A stale true here would make its
    // next request for linear filtering do nothing.
    gLinearFilter = false;
    return true;
}

// Ends the open scene and drops the error text gathered so far; without an open scene that text is
// kept.
void D3DInterface::Flush()
{
    if (!mInScene)
        return;
    if (mDevice)
        mDevice->EndScene();
    mInScene = false;
    gD3DErrorString.clear();
}

void D3DInterface::SetBlendMode(int mode)
{
    if (!mDevice)
        return;
    mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    // Mode 1 adds the source, weighted by its alpha, to the destination; any other mode blends
    // normally. A source of 200 at alpha 128 over 100 gives about 200 when added and about 150
    // when blended.
    mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, mode == 1 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

void D3DInterface::SetLinearFilter(bool linear)
{
    if (!mDevice || linear == gLinearFilter)
        return;
    const char* context = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    CheckDXError(context,
                 mDevice->SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT));
    CheckDXError(context,
                 mDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT));
    CheckDXError(context,
                 mDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, linear ? D3DTFP_POINT : D3DTFP_NONE));
    gLinearFilter = linear;
}

void D3DInterface::PushTransform(const Matrix3& matrix)
{
    if (mTransformStack.empty()) {
        mTransformStack.push_front(matrix);
        return;
    }
    Matrix3 product;
    // Each entry holds the whole product down to the bottom of the stack, so the front alone is
    // the current transform and a pop restores the previous one without recomputing.
    Matrix3::Multiply(product, matrix, mTransformStack.front());
    mTransformStack.push_front(product);
}

void D3DInterface::PopTransform()
{
    if (!mTransformStack.empty())
        mTransformStack.pop_front();
}

void D3DInterface::Cleanup()
{
    Flush();
    {
        std::set<MemoryImage*> images;
        if (mDisplay) {
            AutoCrit lock(mDisplay->mCritSect);
            // Swapping the set out keeps the lock short, and the loop below walks a local copy
            // that changes to mImageSet cannot disturb.
            images.swap(mImageSet);
        } else {
            images.swap(mImageSet);
        }
        for (MemoryImage* image : images)
            RemoveImageTexture(image);
    }
    // Released in reverse order of creation, after the scene has ended and the textures are gone.
    ReleaseRef(mDevice);
    ReleaseRef(mD3D7);
    ReleaseRef(mDrawSurface7);
    mInScene = false;
}

} // namespace Lumo
