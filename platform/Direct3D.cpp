#include "platform/Direct3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Direct3DDraw.h"
#include "platform/DirectDrawState.h"
#include "raster/TriRaster.h"

namespace Platform {

namespace {

Direct3DFaults gD3DFaults;

// The largest texture the device takes.
constexpr uint32_t DEFAULT_MAX_TEXTURE = 2048;

// The rasterizer's code for a target layout, 0 for one it does not draw.
int TargetFormat(const DDPixelFormat& f)
{
    if (f.mRGBBitCount == 32 && f.mRBitMask == 0xFF0000 && f.mGBitMask == 0xFF00 && f.mBBitMask == 0xFF)
        return (f.mFlags & DDPF_ALPHAPIXELS) && f.mRGBAlphaBitMask == 0xFF000000u ? Lumo::TRI_FORMAT_ARGB8888
                                                                                  : Lumo::TRI_FORMAT_RGB888;
    if (f.mRGBBitCount == 16 && f.mRBitMask == 0xF800 && f.mGBitMask == 0x07E0 && f.mBBitMask == 0x1F)
        return Lumo::TRI_FORMAT_RGB565;
    if (f.mRGBBitCount == 16 && f.mRBitMask == 0x7C00 && f.mGBitMask == 0x03E0 && f.mBBitMask == 0x1F)
        return Lumo::TRI_FORMAT_RGB555;
    return 0;
}

Lumo::Color ToColor(uint32_t argb)
{
    return Lumo::Color(static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF),
                       static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

// Saturating per-channel sums of 0x00RRGGBB words.
uint32_t AddChannels(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t sum = (a >> shift & 0xFF) + (b >> shift & 0xFF);
        out |= std::min(sum, 255u) << shift;
    }
    return out;
}

// One texel of a texture surface as 0xAARRGGBB; a format without alpha is opaque.
uint32_t TexelToARGB(uint32_t texel, const DDPixelFormat& format)
{
    uint32_t alpha =
        (format.mFlags & DDPF_ALPHAPIXELS) ? ChannelTo8(texel, format.mRGBAlphaBitMask, true) : 0xFF;
    return alpha << 24 | ChannelTo8(texel, format.mRBitMask, true) << 16 |
           ChannelTo8(texel, format.mGBitMask, true) << 8 | ChannelTo8(texel, format.mBBitMask, true);
}

const DDPixelFormat& TextureFormat(int index)
{
    static const DDPixelFormat formats[4] = {
        {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
        {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
        {32, DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0},
    };
    return formats[index];
}

} // namespace

Direct3DFaults& GetDirect3DFaults()
{
    return gD3DFaults;
}

void ResetDirect3DFaults()
{
    gD3DFaults = Direct3DFaults{};
}

// ---- Direct3D ----

int32_t Direct3D::CreateDevice(D3DDeviceId, DirectDrawSurface* target, Direct3DDevice** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!target || (target->mCaps & DDSCAPS_3DDEVICE) == 0)
        return D3DERR_INVALIDCALL;
    if (gD3DFaults.mFailCreateDevice)
        return D3DERR_DEVICECREATE;
    auto* device = new Direct3DDevice();
    if (int32_t result = device->Attach(target); result != D3D_OK) {
        device->Release();
        return result;
    }
    *out = device;
    return D3D_OK;
}

// ---- the device ----

Direct3DDevice::~Direct3DDevice()
{
    Detach();
}

int32_t Direct3DDevice::Attach(DirectDrawSurface* target)
{
    if (target->CheckUsable() != DD_OK || gD3DFaults.mFailRenderTarget)
        return DDERR_SURFACELOST;
    if (target == mTarget)
        return D3D_OK;
    // Layouts the rasterizer has no store for (24-bit RGB) are drawn through a 32-bit layer.
    int format = TargetFormat(target->mFormat);
    if (target->BytesPerPixel() < 2 || (target->mFormat.mFlags & DDPF_RGB) == 0)
        return DDERR_INVALIDPIXELFORMAT;
    static const bool tableReady = (Lumo::TriRaster::InitSpanTable(), Lumo::TriRaster::SetSpanEntry(), true);
    (void)tableReady;
    Detach();
    target->AddRef();
    mTarget = target;
    mTargetFormat = format;
    mViewLeft = 0;
    mViewTop = 0;
    mViewRight = target->mWidth;
    mViewBottom = target->mHeight;
    target->mRenderDevice = this;
    ForgetFrames();
    return D3D_OK;
}

void Direct3DDevice::Detach()
{
    if (mTarget) {
        EndFrame();
        mTarget->mRenderDevice = nullptr;
    }
    if (mTexture) {
        mTexture->Release();
        mTexture = nullptr;
    }
    for (auto& [surface, copy] : mTextures) {
        if (copy.mPalette)
            copy.mPalette->Release();
        LetGoOfCopy(*surface);
        surface->Release();
    }
    mTextures.clear();
    mLastTextureSurface = nullptr;
    mLastTextureCopy = nullptr;
    if (mTarget) {
        mTarget->Release();
        mTarget = nullptr;
    }
    mInScene = false;
}

void Direct3DDevice::LetGoOfCopy(DirectDrawSurface& surface)
{
    if (surface.mCopyDevice == this) {
        surface.mCopyDevice = nullptr;
        surface.mDeviceCopy = nullptr;
    }
}

// Textures whose surfaces nobody but the device holds any more are of no further use.
void Direct3DDevice::DropUnusedTextures()
{
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        if (it->first->RefCount() == 1 && it->first != mTexture) {
            RetirePixels(it->second.mPixels);
            if (it->second.mPalette)
                it->second.mPalette->Release();
            LetGoOfCopy(*it->first);
            it->first->Release();
            if (it->first == mLastTextureSurface)
                mLastTextureSurface = nullptr;
            it = mTextures.erase(it);
        } else {
            ++it;
        }
    }
}

int32_t Direct3DDevice::GetCaps(D3DDeviceDesc7* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DDeviceDesc7{};
    uint32_t maxSize = DEFAULT_MAX_TEXTURE;
    if (gD3DFaults.mMaxTextureSize >= 0)
        maxSize = static_cast<uint32_t>(gD3DFaults.mMaxTextureSize);
    desc->mMinTextureWidth = 1;
    desc->mMinTextureHeight = 1;
    desc->mMaxTextureWidth = maxSize;
    desc->mMaxTextureHeight = maxSize;
    desc->mMaxTextureAspectRatio =
        gD3DFaults.mMaxTextureAspect >= 0 ? static_cast<uint32_t>(gD3DFaults.mMaxTextureAspect) : 0;
    desc->mTriTextureCaps = gD3DFaults.mNoAlphaPalette ? 0 : D3DPTEXTURECAPS_ALPHAPALETTE;
    return D3D_OK;
}

int32_t Direct3DDevice::EnumTextureFormats(D3DEnumPixelFormatsCallback callback, void* context)
{
    if (!callback)
        return D3DERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) {
        if ((gD3DFaults.mTextureFormats & (1u << i)) == 0)
            continue;
        DDPixelFormat format = TextureFormat(i);
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

int32_t Direct3DDevice::SetViewport(const D3DViewport7* viewport)
{
    if (!viewport || !mTarget)
        return D3DERR_INVALIDCALL;
    int64_t right = int64_t(viewport->mX) + viewport->mWidth;
    int64_t bottom = int64_t(viewport->mY) + viewport->mHeight;
    if (right > mTarget->mWidth || bottom > mTarget->mHeight)
        return D3DERR_INVALIDCALL;
    mViewLeft = static_cast<int32_t>(viewport->mX);
    mViewTop = static_cast<int32_t>(viewport->mY);
    mViewRight = static_cast<int32_t>(right);
    mViewBottom = static_cast<int32_t>(bottom);
    return D3D_OK;
}

int32_t Direct3DDevice::Clear(uint32_t count, const DDRect* rects, uint32_t flags, uint32_t color, float,
                              uint32_t)
{
    if (!mTarget || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) == 0)
        return D3D_OK;
    if (mTarget->CheckUsable() != DD_OK)
        return DDERR_SURFACELOST;
    uint32_t pixel = RGBToPixel(color & 0xFFFFFF, mTarget->mFormat);
    if (mTarget->mFormat.mFlags & DDPF_ALPHAPIXELS)
        pixel |= (color >> 24) * 0x01010101u & mTarget->mFormat.mRGBAlphaBitMask;
    auto fill = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, mTarget->mWidth);
        bottom = std::min(bottom, mTarget->mHeight);
        for (int y = top; y < bottom; ++y) {
            uint8_t* row = mTarget->Row(y);
            if (mTarget->BytesPerPixel() == 4)
                std::fill_n(reinterpret_cast<uint32_t*>(row) + left, right - left, pixel);
            else
                std::fill_n(reinterpret_cast<uint16_t*>(row) + left, right - left, static_cast<uint16_t>(pixel));
        }
    };
    if (count == 0)
        Settle(nullptr, true);
    for (uint32_t i = 0; i < count; ++i)
        Settle(&rects[i], true);
    if (count == 0)
        fill(0, 0, mTarget->mWidth, mTarget->mHeight);
    for (uint32_t i = 0; i < count; ++i)
        fill(rects[i].mLeft, rects[i].mTop, rects[i].mRight, rects[i].mBottom);
    mTarget->MarkWritten(count == 0 ? nullptr : &rects[0]);
    for (uint32_t i = 1; i < count; ++i)
        mTarget->MarkWritten(&rects[i]);
    mTarget->NoteMarkedChange();
    return D3D_OK;
}

int32_t Direct3DDevice::SetRenderTarget(DirectDrawSurface* target, uint32_t)
{
    if (!target)
        return D3DERR_INVALIDCALL;
    if (target->CheckUsable() != DD_OK || gD3DFaults.mFailRenderTarget)
        return DDERR_SURFACELOST;
    if (target == mTarget)
        return D3D_OK;
    if ((target->mCaps & DDSCAPS_3DDEVICE) == 0)
        return D3DERR_INVALIDCALL;
    return Attach(target);
}

int32_t Direct3DDevice::BeginScene()
{
    if (mInScene)
        return D3DERR_SCENE_IN_SCENE;
    if (!mTarget)
        return D3DERR_INVALIDCALL;
    mInScene = true;
    mTextureLines.Fetch();
    return D3D_OK;
}

int32_t Direct3DDevice::EndScene()
{
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    mInScene = false;
    // A screen holds thousands of textures and frees one rarely: a walk over them all in every scene cost a
    // tenth of a board at rest, so they are looked over every so many scenes.
    if (++mScenesSinceSweep >= SCENES_PER_SWEEP) {
        mScenesSinceSweep = 0;
        DropUnusedTextures();
    }
    return D3D_OK;
}

int32_t Direct3DDevice::SetRenderState(uint32_t state, uint32_t value)
{
    mRenderStates.Put(state, value);
    return D3D_OK;
}

int32_t Direct3DDevice::GetRenderState(uint32_t state, uint32_t* value)
{
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = mRenderStates.Or(state, 0);
    return D3D_OK;
}

int32_t Direct3DDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    mStageStates.Put(state, value);
    return D3D_OK;
}

int32_t Direct3DDevice::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value)
{
    if (stage != 0 || !value)
        return D3DERR_INVALIDCALL;
    *value = mStageStates.Or(state, 0);
    return D3D_OK;
}

int32_t Direct3DDevice::SetTexture(uint32_t stage, DirectDrawSurface* texture)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    // The texture set already passed the check below: its surface is not read again.
    if (texture == mTexture)
        return D3D_OK;
    if (texture && (texture->mCaps & DDSCAPS_TEXTURE) == 0)
        return D3DERR_INVALIDCALL;
    if (texture)
        texture->AddRef();
    if (mTexture)
        mTexture->Release();
    mTexture = texture;
    return D3D_OK;
}

// (source alpha, inverse source alpha) blends and (source alpha, one) adds; a source blend of one is taken
// as source alpha, which is the same for the opaque sources that use it.
Direct3DDevice::Blend Direct3DDevice::CurrentBlend() const
{
    auto state = [this](uint32_t s, uint32_t fallback) { return mRenderStates.Or(s, fallback); };
    if (!state(D3DRENDERSTATE_ALPHABLENDENABLE, 0))
        return Blend::Replace;
    uint32_t src = state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    uint32_t dest = state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    if (dest == D3DBLEND_ONE)
        return Blend::Add;
    if (dest == D3DBLEND_ZERO && src == D3DBLEND_ONE)
        return Blend::Replace;
    return Blend::Over;
}

bool Direct3DDevice::Linear() const
{
    return mStageStates.Or(D3DTSS_MAGFILTER, 0) == D3DTFG_LINEAR;
}

// The 32-bit copy of the current texture surface, converted again when its pixels or palette changed.
const Direct3DDevice::TextureCopy* Direct3DDevice::CurrentTexture()
{
    if (!mTexture)
        return nullptr;
    DirectDrawSurface& surface = *mTexture;
    // The target drawn as a texture shows what is drawn so far.
    if (&surface == mTarget)
        Settle(nullptr, false);
    bool fresh = false;
    if (mLastTextureSurface != &surface) {
        if (surface.mCopyDevice == this) {
            mLastTextureCopy = static_cast<TextureCopy*>(surface.mDeviceCopy);
        } else {
            auto [it, added] = mTextures.try_emplace(&surface);
            fresh = added;
            mLastTextureCopy = &it->second;
            surface.mCopyDevice = this;
            surface.mDeviceCopy = mLastTextureCopy;
        }
        mLastTextureSurface = &surface;
        // What SetTexture, this and BeginDraw read of a texture, for the next scene.
        if (mLastTextureCopy->mFrame != mTextureLines.Frame()) {
            mLastTextureCopy->mFrame = mTextureLines.Frame();
            mTextureLines.Note(&surface.mCaps);
            mTextureLines.Note(&surface.mPalette);
            mTextureLines.Note(&surface.mContentVersion);
            mTextureLines.Note(&surface.mDeviceCopy);
            mTextureLines.Note(mLastTextureCopy);
        }
    }
    TextureCopy& copy = *mLastTextureCopy;
    if (fresh)
        surface.AddRef();
    uint32_t paletteVersion = surface.mPalette ? surface.mPalette->Version() : 0;
    if (fresh || copy.mVersion != surface.mContentVersion || copy.mPalette != surface.mPalette ||
        copy.mPaletteVersion != paletteVersion) {
        const size_t width = static_cast<size_t>(surface.mWidth);
        RetirePixels(copy.mPixels);
        copy.mSerial = mNextSerial++;
        // The texels, then where they can add anything, which the additive rows read to pass over the rest.
        const size_t texels = width * static_cast<size_t>(surface.mHeight);
        copy.mPixels.resize(texels + Lumo::Raster::DrawnColumnWords(surface.mWidth, surface.mHeight));
        uint32_t entries[256] = {};
        bool indexed = (surface.mFormat.mFlags & DDPF_PALETTEINDEXED8) != 0;
        if (indexed && surface.mPalette)
            surface.mPalette->GetEntries(0, 256, entries);
        bool argb = surface.mFormat.mRGBBitCount == 32 && (surface.mFormat.mFlags & DDPF_ALPHAPIXELS) &&
                    surface.mFormat.mRBitMask == 0xFF0000 && surface.mFormat.mGBitMask == 0xFF00 &&
                    surface.mFormat.mBBitMask == 0xFF && surface.mFormat.mRGBAlphaBitMask == 0xFF000000u;
        uint32_t alphaAnd = 0xFFFFFFFFu;
        for (int y = 0; y < surface.mHeight; ++y) {
            uint32_t* out = copy.mPixels.data() + static_cast<size_t>(y) * width;
            if (argb) {
                std::memcpy(out, surface.Row(y), width * 4);
            } else {
                for (int x = 0; x < surface.mWidth; ++x) {
                    uint32_t texel = surface.ReadPixel(x, y);
                    if (indexed) {
                        // Palette entries are red, green, blue and flags bytes; the flags carry the alpha.
                        uint32_t e = entries[texel & 0xFF];
                        out[x] = (e & 0xFF000000) | (e & 0xFF) << 16 | (e & 0xFF00) | (e >> 16 & 0xFF);
                    } else {
                        out[x] = TexelToARGB(texel, surface.mFormat);
                    }
                }
            }
            for (int x = 0; x < surface.mWidth; ++x)
                alphaAnd &= out[x];
        }
        copy.mHasAlpha = (alphaAnd >> 24) != 0xFF;
        copy.mDrawn = copy.mPixels.size() > texels;
        if (copy.mDrawn)
            Lumo::Raster::MakeDrawnColumns(copy.mPixels.data(), surface.mWidth, surface.mHeight,
                                           copy.mPixels.data() + texels);
        copy.mVersion = surface.mContentVersion;
        copy.mPaletteVersion = paletteVersion;
        if (surface.mPalette)
            surface.mPalette->AddRef();
        if (copy.mPalette)
            copy.mPalette->Release();
        copy.mPalette = surface.mPalette;
    }
    return &copy;
}

int32_t Direct3DDevice::DrawPrimitive(uint32_t type, uint32_t vertexFormat, const D3DTLVertex* vertices,
                                      uint32_t count, uint32_t)
{
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (vertexFormat != D3DFVF_TLVERTEX)
        return D3DERR_INVALIDVERTEXFORMAT;
    if (!vertices && count > 0)
        return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return DrawTriangles(type, vertices, count);
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        return DrawLines(type, vertices, count);
    default:
        return D3DERR_INVALIDPRIMITIVETYPE;
    }
}

int32_t Direct3DDevice::BeginDraw(DrawState& state, bool& translucent)
{
    if (mTarget->CheckUsable() != DD_OK)
        return DDERR_SURFACELOST;
    state.mBlend = CurrentBlend();
    const TextureCopy* texture = CurrentTexture();
    if (mTexture && !texture)
        return D3DERR_INVALIDCALL;
    translucent = texture ? texture->mHasAlpha : false;
    state.mTexture = texture ? Lumo::TriTexture{texture->mPixels.data(), mTexture->mWidth, mTexture->mHeight, false}
                             : Lumo::TriTexture{&WHITE_TEXEL, 1, 1, false};
    state.mSmooth = texture && Linear();
    state.mTextureSerial = texture ? texture->mSerial : 0;
    if (texture && texture->mDrawn)
        state.mTexture.mDrawn =
            texture->mPixels.data() + static_cast<size_t>(mTexture->mWidth) * static_cast<size_t>(mTexture->mHeight);
    return D3D_OK;
}

void Direct3DDevice::TakeVertices(DrawState& state, bool translucent, const D3DTLVertex* vertices, uint32_t count,
                                  Lumo::TriVertex* converted)
{
    // Direct3D 7 puts a pixel's centre on its integer coordinates, as the rasterizer does.
    const float shift = gD3DFaults.mMisplaceHalfPixel ? -0.5f : 0.0f;
    const bool replace = state.mBlend == Blend::Replace;
    const bool textured = state.mTextureSerial != 0;
    const uint32_t opaque = replace ? 0xFF000000u : 0;
    uint32_t first = vertices[0].mColor | opaque;
    // Kept in locals: the stores into converted could otherwise reach the state, which is then read again.
    bool vertexColors = false;
    for (uint32_t i = 0; i < count; ++i) {
        const D3DTLVertex& v = vertices[i];
        uint32_t color = v.mColor | opaque;
        vertexColors = vertexColors || color != first;
        translucent = translucent || (color >> 24) != 0xFF;
        converted[i] = Lumo::TriVertex{v.mX + shift, v.mY + shift, textured ? v.mU : 0.0f, textured ? v.mV : 0.0f,
                                       color};
    }
    state.mVertexColors = vertexColors;
    // An untextured draw in one colour samples that colour itself, exactly; a texture is tinted by it.
    state.mTint = Lumo::Color::White;
    if (!state.mVertexColors && textured)
        state.mTint = ToColor(first);
    else if (!textured)
        state.mTexture.mPixels = state.mVertexColors ? &WHITE_TEXEL : &(mFlatTexel = first);
    state.mTexture.mHasAlpha = !replace && translucent;
}

int32_t Direct3DDevice::DrawTriangles(uint32_t type, const D3DTLVertex* vertices, uint32_t count)
{
    if (count < 3)
        return D3D_OK;
    DrawState state;
    bool translucent = false;
    if (int32_t result = BeginDraw(state, translucent); result != D3D_OK)
        return result;
    std::vector<Lumo::TriVertex>& converted = mVertices;
    converted.resize(count);
    TakeVertices(state, translucent, vertices, count, converted.data());

    if (type == D3DPT_TRIANGLESTRIP) {
        DrawStrip(state, converted.data(), static_cast<int>(count));
    } else if (type == D3DPT_TRIANGLELIST) {
        for (uint32_t i = 0; i + 2 < count; i += 3)
            DrawStrip(state, &converted[i], 3);
    } else if (count == 4) {
        // A fan of four is the strip 1, 0, 2, 3.
        Lumo::TriVertex strip[4] = {converted[1], converted[0], converted[2], converted[3]};
        DrawStrip(state, strip, 4);
    } else {
        for (uint32_t i = 2; i < count; ++i) {
            Lumo::TriVertex triangle[3] = {converted[0], converted[i - 1], converted[i]};
            DrawStrip(state, triangle, 3);
        }
    }
    // DrawNow marks what each strip writes, whenever it is drawn.
    mTarget->NoteMarkedChange();
    return D3D_OK;
}

int32_t Direct3DDevice::DrawQuadStrips(const D3DTLVertex* vertices, uint32_t quads)
{
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (!vertices && quads > 0)
        return D3DERR_INVALIDCALL;
    if (quads == 0)
        return D3D_OK;
    DrawState state;
    bool translucent = false;
    if (int32_t result = BeginDraw(state, translucent); result != D3D_OK)
        return result;
    // What DrawStrip asks of each quad, asked once: no draw of the run changes the target or its view. The
    // state is taken over from quad to quad, as TakeVertices writes all of it that a quad's vertices set.
    const bool keeps = KeepsFrames();
    const Lumo::Rect view(mViewLeft, mViewTop, mViewRight - mViewLeft, mViewBottom - mViewTop);
    for (uint32_t q = 0; q < quads; ++q) {
        Lumo::TriVertex strip[4];
        TakeVertices(state, translucent, vertices + 4 * static_cast<size_t>(q), 4, strip);
        if (keeps)
            Record(state, strip, 4);
        else
            DrawNow(state, strip, 4, view, nullptr);
    }
    mTarget->NoteMarkedChange();
    return D3D_OK;
}

void Direct3DDevice::DrawStrip(const DrawState& state, const void* vertices, int count)
{
    const auto* verts = static_cast<const Lumo::TriVertex*>(vertices);
    if (KeepsFrames()) {
        Record(state, verts, count);
        return;
    }
    DrawNow(state, verts, count, Lumo::Rect(mViewLeft, mViewTop, mViewRight - mViewLeft, mViewBottom - mViewTop),
            nullptr);
}

void Direct3DDevice::DrawNow(const DrawState& state, const Lumo::TriVertex* verts, int count, const Lumo::Rect& view,
                             const Lumo::Rect* scissor)
{
    if (count == 4 && !scissor && state.mBlend == Blend::Add && AddQuadInPlace(state, verts, view))
        return;
    float extent[4];
    StripExtent(verts, count, extent);
    MarkStrip(extent, view, scissor);
    if (state.mBlend == Blend::Add || mTargetFormat == 0) {
        LayerStrip(state, verts, count, extent, view, scissor);
        return;
    }
    Lumo::TriRaster::DrawStrip(view, state.mTint, verts, count, &state.mTexture, mTarget->mPixels.data(),
                               static_cast<uint32_t>(mTarget->mPitch), mTargetFormat, state.mSmooth,
                               state.mVertexColors, true, scissor);
}

// Most of a fever frame's draws: an additive quad without a scissor that LayerStrip would add straight into the
// target. Its corners lie inside the view, so its extent is finite and inside it, and the marks MarkStrip makes
// and the bounds LayerStrip gives it come from its whole-pixel extent at once; false, having done nothing,
// for any other.
bool Direct3DDevice::AddQuadInPlace(const DrawState& state, const Lumo::TriVertex* v, const Lumo::Rect& view)
{
    if (mTargetFormat == 0 || mTarget->BytesPerPixel() != 4 || gD3DFaults.mAddThroughLayer || !AddsInPlace(v, 4, view))
        return false;
    // As StripExtent finds it.
    float minX = v[0].mX, maxX = minX, minY = v[0].mY, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, v[i].mX);
        maxX = std::max(maxX, v[i].mX);
        minY = std::min(minY, v[i].mY);
        maxY = std::max(maxY, v[i].mY);
    }
    // Its floor and ceiling; inside the view no corner is below 0, where truncation is the floor.
    auto ceiling = [](float value) {
        const auto whole = static_cast<int32_t>(value);
        return whole + (value > static_cast<float>(whole) ? 1 : 0);
    };
    const auto left = static_cast<int32_t>(minX), top = static_cast<int32_t>(minY);
    const int32_t right = ceiling(maxX), bottom = ceiling(maxY);
    const int32_t viewRight = view.mX + view.mWidth, viewBottom = view.mY + view.mHeight;
    // One more pixel clear on each side, as ExtentBounds keeps it.
    DDRect area{std::max(left - 1, view.mX), std::max(top - 1, view.mY), std::min(right + 2, viewRight),
                std::min(bottom + 2, viewBottom)};
    mTarget->MarkWritten(&area);
    const int32_t layerRight = std::min(right + 1, viewRight), layerBottom = std::min(bottom + 1, viewBottom);
    if (left >= layerRight || top >= layerBottom)
        return true;
    Lumo::TriTexture texture = state.mTexture;
    texture.mHasAlpha = true;
    const Lumo::Rect bounds(left, top, layerRight - left, layerBottom - top);
    Lumo::TriRaster::DrawStrip(view, state.mTint, v, 4, &texture, mTarget->mPixels.data(),
                               static_cast<uint32_t>(mTarget->mPitch), Lumo::TRI_FORMAT_ADD888, state.mSmooth,
                               state.mVertexColors, true, &bounds);
    return true;
}

// The target marks the pixels a strip may write, as the kept frames bound them, cut by the scissor.
void Direct3DDevice::MarkStrip(const float (&extent)[4], const Lumo::Rect& view, const Lumo::Rect* scissor)
{
    const int32_t inside[4] = {view.mX, view.mY, view.mX + view.mWidth, view.mY + view.mHeight};
    int32_t b[4];
    ExtentBounds(extent, inside, b);
    DDRect area{b[0], b[1], b[2], b[3]};
    if (scissor)
        area = DDRect{std::max(area.mLeft, scissor->mX), std::max(area.mTop, scissor->mY),
                      std::min(area.mRight, scissor->mX + scissor->mWidth),
                      std::min(area.mBottom, scissor->mY + scissor->mHeight)};
    mTarget->MarkWritten(&area);
}

// A strip through a 32-bit layer over its bounds. An additive draw blends over black there, and the layer
// then adds onto the target channel by channel with saturation: the source's alpha scales it on the way,
// as (source alpha, one) asks. A target of a layout the rasterizer cannot store is copied into the layer,
// drawn there and copied back. A scissor keeps the layer's bounds, so the strip is clipped as without it, and
// only cuts the pixels drawn and added.
void Direct3DDevice::LayerStrip(const DrawState& state, const Lumo::TriVertex* verts, int count,
                                const float (&extent)[4], const Lumo::Rect& view, const Lumo::Rect* scissor)
{
    const int32_t viewLeft = view.mX, viewTop = view.mY;
    const int32_t viewRight = view.mX + view.mWidth, viewBottom = view.mY + view.mHeight;
    if (!(extent[0] <= extent[2]) || !(extent[1] <= extent[3]))
        return;
    auto bound = [](float value, int32_t low, int32_t high) {
        return static_cast<int32_t>(std::clamp<double>(value, low, high));
    };
    const int32_t left = bound(extent[0], viewLeft, viewRight);
    const int32_t top = bound(extent[1], viewTop, viewBottom);
    const int32_t right = bound(extent[2] + 1, viewLeft, viewRight);
    const int32_t bottom = bound(extent[3] + 1, viewTop, viewBottom);
    if (left >= right || top >= bottom)
        return;
    const int width = right - left;
    const int height = bottom - top;
    // The layer's pixels drawn: all of it, or its part inside the scissor.
    int32_t cutLeft = 0, cutTop = 0, cutRight = width, cutBottom = height;
    if (scissor) {
        cutLeft = std::max(scissor->mX - left, 0);
        cutTop = std::max(scissor->mY - top, 0);
        cutRight = std::min(scissor->mX + scissor->mWidth - left, width);
        cutBottom = std::min(scissor->mY + scissor->mHeight - top, height);
        if (cutLeft >= cutRight || cutTop >= cutBottom)
            return;
    }
    const Lumo::Rect cut(cutLeft, cutTop, cutRight - cutLeft, cutBottom - cutTop);
    const bool add = state.mBlend == Blend::Add;
    const DDPixelFormat& format = mTarget->mFormat;
    const int bytes = mTarget->BytesPerPixel();
    Lumo::TriTexture texture = state.mTexture;
    texture.mHasAlpha = texture.mHasAlpha || add;
    // Straight into the target where that gives the layer's pixels: the strip lies inside the view, so the
    // layer's window clips it nowhere and moving it there moves its pixels whole, and no pixel takes two of
    // its triangles, so adding each gives what adding their blend over black gives. The layer's bounds, as a
    // scissor, keep its last line of defence.
    if (add && bytes == 4 && mTargetFormat != 0 && !gD3DFaults.mAddThroughLayer && AddsInPlace(verts, count, view)) {
        const Lumo::Rect bounds(left + cutLeft, top + cutTop, cutRight - cutLeft, cutBottom - cutTop);
        Lumo::TriRaster::DrawStrip(view, state.mTint, verts, count, &texture, mTarget->mPixels.data(),
                                   static_cast<uint32_t>(mTarget->mPitch), Lumo::TRI_FORMAT_ADD888, state.mSmooth,
                                   state.mVertexColors, true, &bounds);
        return;
    }
    auto pixelAt = [&](uint8_t* row, int x) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(row[x * bytes + i]) << (8 * i);
        return value;
    };
    auto store = [&](uint8_t* row, int x, uint32_t value) {
        for (int i = 0; i < bytes; ++i)
            row[x * bytes + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    if (!scissor) {
        mLayer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } else {
        mLayer.resize(std::max(mLayer.size(), static_cast<size_t>(width) * static_cast<size_t>(height)));
        for (int y = cutTop; y < cutBottom; ++y)
            std::fill_n(mLayer.data() + static_cast<size_t>(y) * static_cast<size_t>(width) + cutLeft,
                        cutRight - cutLeft, 0u);
    }
    if (!add)
        for (int y = cutTop; y < cutBottom; ++y) {
            uint8_t* row = mTarget->Row(top + y);
            for (int x = cutLeft; x < cutRight; ++x)
                mLayer[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    PixelToRGB(pixelAt(row, left + x), format);
        }
    std::vector<Lumo::TriVertex>& moved = mMovedVertices;
    moved.assign(verts, verts + count);
    for (Lumo::TriVertex& v : moved) {
        v.mX -= static_cast<float>(left);
        v.mY -= static_cast<float>(top);
    }
    Lumo::TriRaster::DrawStrip(Lumo::Rect(0, 0, width, height), state.mTint, moved.data(), count, &texture,
                               mLayer.data(), static_cast<uint32_t>(width) * 4, Lumo::TRI_FORMAT_RGB888,
                               state.mSmooth, state.mVertexColors, true, scissor ? &cut : nullptr);
    for (int y = cutTop; y < cutBottom; ++y) {
        uint32_t* layer = mLayer.data() + static_cast<size_t>(y) * static_cast<size_t>(width) + cutLeft;
        uint8_t* row = mTarget->Row(top + y);
        const int across = cutRight - cutLeft;
        if (add && bytes == 4 && mTargetFormat != 0) {
            // Byte by byte with saturation, the layer's alpha bytes cleared so the target keeps its own:
            // loops the compiler turns into vector adds.
            for (int x = 0; x < across; ++x)
                layer[x] &= 0xFFFFFFu;
            const auto* drawn = reinterpret_cast<const uint8_t*>(layer);
            uint8_t* target = row + static_cast<size_t>(left + cutLeft) * 4;
            for (size_t i = 0; i < static_cast<size_t>(across) * 4; ++i) {
                unsigned sum = static_cast<unsigned>(target[i]) + drawn[i];
                target[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
            }
            continue;
        }
        for (int x = 0; x < across; ++x) {
            uint32_t drawn = layer[x] & 0xFFFFFF;
            const int at = left + cutLeft + x;
            if (!add) {
                store(row, at, RGBToPixel(drawn, format));
            } else if (drawn != 0) {
                uint32_t p = pixelAt(row, at);
                uint32_t kept = p & ~(format.mRBitMask | format.mGBitMask | format.mBBitMask);
                store(row, at, kept | RGBToPixel(AddChannels(PixelToRGB(p, format), drawn), format));
            }
        }
    }
}

// Whether an additive strip's pixels drawn straight into the target are those of its layer: its vertices lie
// inside a view that starts at or right of the target's origin (so the layer's origin moves them by whole
// pixels exactly), and it is one triangle, or a quad whose two triangles lie on either side of the edge they
// share, as the rasterizer's fixed point places them (so no pixel takes both).
bool Direct3DDevice::AddsInPlace(const Lumo::TriVertex* verts, int count, const Lumo::Rect& view)
{
    // Fixed-point products of positions below 2^15 pixels fit 64 bits.
    constexpr int32_t FAR = 32767;
    if ((count != 3 && count != 4) || view.mX < 0 || view.mY < 0 || view.mWidth > FAR - view.mX ||
        view.mHeight > FAR - view.mY)
        return false;
    const float left = static_cast<float>(view.mX), right = static_cast<float>(view.mX + view.mWidth);
    const float top = static_cast<float>(view.mY), bottom = static_cast<float>(view.mY + view.mHeight);
    int64_t x[4], y[4];
    for (int i = 0; i < count; ++i) {
        const Lumo::TriVertex& v = verts[i];
        if (!(v.mX >= left && v.mX <= right && v.mY >= top && v.mY <= bottom))
            return false;
        // Inside the view the 16.16 value fits, so truncating it gives what the rasterizer's saturating
        // conversion does. A float between 0 and 2^15 times 2^16 is exact in float as in double.
        x[i] = static_cast<int32_t>(v.mX * 65536.0f);
        y[i] = static_cast<int32_t>(v.mY * 65536.0f);
    }
    if (count == 3)
        return true;
    // The sides of vertices 0 and 3 from the edge 1 - 2.
    auto side = [&](int k) { return (x[2] - x[1]) * (y[k] - y[1]) - (y[2] - y[1]) * (x[k] - x[1]); };
    const int64_t first = side(0), last = side(3);
    return (first > 0 && last < 0) || (first < 0 && last > 0);
}

// Each segment is a quad one pixel across its minor axis, from end pixel to end pixel, so it covers the
// pixels a stepped line would.
int32_t Direct3DDevice::DrawLines(uint32_t type, const D3DTLVertex* vertices, uint32_t count)
{
    if (count < 2)
        return D3D_OK;
    if (mTarget->CheckUsable() != DD_OK)
        return DDERR_SURFACELOST;
    // A line's points are pixel centres already; the misplacing knob moves them like the triangles.
    const float shift = gD3DFaults.mMisplaceHalfPixel ? 0.0f : 0.5f;
    DrawState state;
    state.mBlend = CurrentBlend();
    const bool replace = state.mBlend == Blend::Replace;
    uint32_t color = vertices[0].mColor | (replace ? 0xFF000000u : 0);
    mFlatTexel = color;
    state.mTexture = Lumo::TriTexture{&mFlatTexel, 1, 1, !replace && (color >> 24) != 0xFF};
    auto segment = [&](const D3DTLVertex& a, const D3DTLVertex& b) {
        float x0 = std::floor(a.mX + shift), y0 = std::floor(a.mY + shift);
        float x1 = std::floor(b.mX + shift), y1 = std::floor(b.mY + shift);
        bool acrossX = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
        if (acrossX ? x1 < x0 : y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        Lumo::TriVertex quad[4];
        if (acrossX) {
            quad[0] = {x0 - 0.5f, y0 - 0.5f, 0, 0, color};
            quad[1] = {x0 - 0.5f, y0 + 0.5f, 0, 0, color};
            quad[2] = {x1 + 0.5f, y1 - 0.5f, 0, 0, color};
            quad[3] = {x1 + 0.5f, y1 + 0.5f, 0, 0, color};
        } else {
            quad[0] = {x0 - 0.5f, y0 - 0.5f, 0, 0, color};
            quad[1] = {x0 + 0.5f, y0 - 0.5f, 0, 0, color};
            quad[2] = {x1 - 0.5f, y1 + 0.5f, 0, 0, color};
            quad[3] = {x1 + 0.5f, y1 + 0.5f, 0, 0, color};
        }
        DrawStrip(state, quad, 4);
    };
    if (type == D3DPT_LINESTRIP) {
        for (uint32_t i = 0; i + 1 < count; ++i)
            segment(vertices[i], vertices[i + 1]);
    } else {
        for (uint32_t i = 0; i + 1 < count; i += 2)
            segment(vertices[i], vertices[i + 1]);
    }
    mTarget->NoteMarkedChange();
    return D3D_OK;
}

} // namespace Platform
