#include "platform/Direct3D.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/DirectDrawState.h"

namespace Platform {

namespace {

Direct3DFaults gD3DFaults;

// What SDL's software renderer takes without a limit of its own.
constexpr uint32_t DEFAULT_MAX_TEXTURE = 2048;

uint32_t PixelFormatEnum(const DDPixelFormat& format)
{
    return SDL_MasksToPixelFormatEnum(static_cast<int>(format.mRGBBitCount), format.mRBitMask,
                                      format.mGBitMask, format.mBBitMask, 0);
}

SDL_Color ToSDLColor(uint32_t argb)
{
    return SDL_Color{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                     static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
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
    uint32_t format = PixelFormatEnum(target->mFormat);
    if (format == SDL_PIXELFORMAT_UNKNOWN || target->BytesPerPixel() < 2)
        return DDERR_INVALIDPIXELFORMAT;
    Detach();
    mTargetView = SDL_CreateRGBSurfaceWithFormatFrom(target->mPixels.data(), target->mWidth, target->mHeight,
                                                     static_cast<int>(target->mFormat.mRGBBitCount),
                                                     target->mPitch, format);
    if (!mTargetView)
        return D3DERR_DEVICECREATE;
    mRenderer = SDL_CreateSoftwareRenderer(mTargetView);
    if (!mRenderer) {
        SDL_FreeSurface(mTargetView);
        mTargetView = nullptr;
        return D3DERR_DEVICECREATE;
    }
    target->AddRef();
    mTarget = target;
    mTarget->mFinishDrawing = [this] { FlushDrawing(); };
    return D3D_OK;
}

void Direct3DDevice::Detach()
{
    if (mTexture) {
        mTexture->Release();
        mTexture = nullptr;
    }
    for (auto& [surface, copy] : mTextures) {
        if (copy.mPalette)
            copy.mPalette->Release();
        surface->Release();
    }
    mTextures.clear();
    if (mRenderer) {
        SDL_RenderFlush(mRenderer);
        SDL_DestroyRenderer(mRenderer); // frees its textures
        mRenderer = nullptr;
    }
    if (mTargetView) {
        SDL_FreeSurface(mTargetView);
        mTargetView = nullptr;
    }
    if (mTarget) {
        mTarget->mFinishDrawing = nullptr;
        mTarget->Release();
        mTarget = nullptr;
    }
    mInScene = false;
}

void Direct3DDevice::FlushDrawing()
{
    if (mRenderer)
        SDL_RenderFlush(mRenderer);
}

// Textures whose surfaces nobody but the device holds any more are of no further use.
void Direct3DDevice::DropUnusedTextures()
{
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        if (it->first->RefCount() == 1 && it->first != mTexture) {
            SDL_DestroyTexture(it->second.mTexture);
            if (it->second.mPalette)
                it->second.mPalette->Release();
            it->first->Release();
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
    SDL_RendererInfo info{};
    uint32_t maxSize = DEFAULT_MAX_TEXTURE;
    if (mRenderer && SDL_GetRendererInfo(mRenderer, &info) == 0 && info.max_texture_width > 0)
        maxSize = static_cast<uint32_t>(std::min(info.max_texture_width, info.max_texture_height));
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
    if (!viewport || !mRenderer)
        return D3DERR_INVALIDCALL;
    SDL_Rect rect{static_cast<int>(viewport->mX), static_cast<int>(viewport->mY),
                  static_cast<int>(viewport->mWidth), static_cast<int>(viewport->mHeight)};
    return SDL_RenderSetViewport(mRenderer, &rect) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

int32_t Direct3DDevice::Clear(uint32_t count, const DDRect* rects, uint32_t flags, uint32_t color, float,
                              uint32_t)
{
    if (!mRenderer || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) == 0)
        return D3D_OK;
    SDL_Color c = ToSDLColor(color);
    SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    if (count == 0)
        return SDL_RenderClear(mRenderer) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i) {
        SDL_Rect r{rects[i].mLeft, rects[i].mTop, rects[i].mRight - rects[i].mLeft,
                   rects[i].mBottom - rects[i].mTop};
        SDL_RenderFillRect(mRenderer, &r);
    }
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
    if (!mRenderer)
        return D3DERR_INVALIDCALL;
    mInScene = true;
    return D3D_OK;
}

int32_t Direct3DDevice::EndScene()
{
    if (!mInScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    mInScene = false;
    FlushDrawing();
    DropUnusedTextures();
    return D3D_OK;
}

int32_t Direct3DDevice::SetRenderState(uint32_t state, uint32_t value)
{
    mRenderStates[state] = value;
    return D3D_OK;
}

int32_t Direct3DDevice::GetRenderState(uint32_t state, uint32_t* value)
{
    if (!value)
        return D3DERR_INVALIDCALL;
    auto it = mRenderStates.find(state);
    *value = it != mRenderStates.end() ? it->second : 0;
    return D3D_OK;
}

int32_t Direct3DDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    mStageStates[state] = value;
    return D3D_OK;
}

int32_t Direct3DDevice::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value)
{
    if (stage != 0 || !value)
        return D3DERR_INVALIDCALL;
    auto it = mStageStates.find(state);
    *value = it != mStageStates.end() ? it->second : 0;
    return D3D_OK;
}

int32_t Direct3DDevice::SetTexture(uint32_t stage, DirectDrawSurface* texture)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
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
int Direct3DDevice::CurrentBlendMode() const
{
    auto state = [this](uint32_t s, uint32_t fallback) {
        auto it = mRenderStates.find(s);
        return it != mRenderStates.end() ? it->second : fallback;
    };
    if (!state(D3DRENDERSTATE_ALPHABLENDENABLE, 0))
        return SDL_BLENDMODE_NONE;
    uint32_t src = state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    uint32_t dest = state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    if (dest == D3DBLEND_ONE)
        return SDL_BLENDMODE_ADD;
    if (dest == D3DBLEND_ZERO && src == D3DBLEND_ONE)
        return SDL_BLENDMODE_NONE;
    return SDL_BLENDMODE_BLEND;
}

// The SDL texture of the current texture surface, converted again when its pixels or palette changed, with
// the blend and scale modes of the current states.
SDL_Texture* Direct3DDevice::CurrentTexture()
{
    if (!mTexture || !mRenderer)
        return nullptr;
    DirectDrawSurface& surface = *mTexture;
    auto [it, fresh] = mTextures.try_emplace(&surface);
    TextureCopy& copy = it->second;
    if (fresh) {
        surface.AddRef();
        copy.mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                          surface.mWidth, surface.mHeight);
        copy.mVersion = surface.mContentVersion - 1;
    }
    if (!copy.mTexture)
        return nullptr;
    uint32_t paletteVersion = surface.mPalette ? surface.mPalette->Version() : 0;
    if (fresh || copy.mVersion != surface.mContentVersion || copy.mPalette != surface.mPalette ||
        copy.mPaletteVersion != paletteVersion) {
        FlushDrawing();
        std::vector<uint32_t> argb(static_cast<size_t>(surface.mWidth) *
                                   static_cast<size_t>(surface.mHeight));
        uint32_t entries[256] = {};
        bool indexed = (surface.mFormat.mFlags & DDPF_PALETTEINDEXED8) != 0;
        if (indexed && surface.mPalette)
            surface.mPalette->GetEntries(0, 256, entries);
        for (int y = 0; y < surface.mHeight; ++y)
            for (int x = 0; x < surface.mWidth; ++x) {
                uint32_t texel = surface.ReadPixel(x, y);
                uint32_t value;
                if (indexed) {
                    // Palette entries are red, green, blue and flags bytes; the flags carry the alpha.
                    uint32_t e = entries[texel & 0xFF];
                    value = (e & 0xFF000000) | (e & 0xFF) << 16 | (e & 0xFF00) | (e >> 16 & 0xFF);
                } else {
                    value = TexelToARGB(texel, surface.mFormat);
                }
                argb[static_cast<size_t>(y) * static_cast<size_t>(surface.mWidth) + static_cast<size_t>(x)] =
                    value;
            }
        SDL_UpdateTexture(copy.mTexture, nullptr, argb.data(), surface.mWidth * 4);
        copy.mVersion = surface.mContentVersion;
        copy.mPaletteVersion = paletteVersion;
        if (surface.mPalette)
            surface.mPalette->AddRef();
        if (copy.mPalette)
            copy.mPalette->Release();
        copy.mPalette = surface.mPalette;
    }
    // SDL applies a texture's new modes to draws already queued: those go out first.
    int blend = CurrentBlendMode();
    auto filter = mStageStates.find(D3DTSS_MAGFILTER);
    int scale = filter != mStageStates.end() && filter->second == D3DTFG_LINEAR ? SDL_ScaleModeLinear
                                                                                : SDL_ScaleModeNearest;
    if (copy.mBlendMode != blend || copy.mScaleMode != scale) {
        FlushDrawing();
        SDL_SetTextureBlendMode(copy.mTexture, static_cast<SDL_BlendMode>(blend));
        SDL_SetTextureScaleMode(copy.mTexture, static_cast<SDL_ScaleMode>(scale));
        copy.mBlendMode = blend;
        copy.mScaleMode = scale;
    }
    return copy.mTexture;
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

// Copies take their colour from the texture's modulation, triangles from their vertices.
void Direct3DDevice::SetModulation(SDL_Texture* texture, SDL_Color c)
{
    uint8_t r, g, b, a;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    if (r != c.r || g != c.g || b != c.b || a != c.a) {
        FlushDrawing(); // the new modulation would reach queued draws too
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
    }
}

// A strip of four that is an upright rectangle of whole texels and pixels in one colour is a copy: SDL's copy
// maps texels to pixels exactly, where its triangles drift by a texel across a span.
bool Direct3DDevice::CopyRectangle(const D3DTLVertex* v, float shift, SDL_Texture* texture)
{
    bool upright = v[0].mX == v[1].mX && v[2].mX == v[3].mX && v[0].mY == v[2].mY && v[1].mY == v[3].mY &&
                   v[0].mU == v[1].mU && v[2].mU == v[3].mU && v[0].mV == v[2].mV && v[1].mV == v[3].mV &&
                   v[0].mColor == v[1].mColor && v[0].mColor == v[2].mColor && v[0].mColor == v[3].mColor;
    if (!upright || v[0].mX == v[2].mX || v[0].mY == v[1].mY || v[0].mU == v[2].mU || v[0].mV == v[1].mV)
        return false;
    int width = 0, height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    float u0 = v[0].mU * static_cast<float>(width), u1 = v[2].mU * static_cast<float>(width);
    float t0 = v[0].mV * static_cast<float>(height), t1 = v[1].mV * static_cast<float>(height);
    auto whole = [](float f) { return std::fabs(f - std::round(f)) < 1e-3f; };
    if (!whole(u0) || !whole(u1) || !whole(t0) || !whole(t1))
        return false;
    SDL_Rect source{
        static_cast<int>(std::round(std::min(u0, u1))), static_cast<int>(std::round(std::min(t0, t1))),
        static_cast<int>(std::round(std::fabs(u1 - u0))), static_cast<int>(std::round(std::fabs(t1 - t0)))};
    if (source.x < 0 || source.y < 0 || source.x + source.w > width || source.y + source.h > height)
        return false;
    SDL_FRect dest{std::min(v[0].mX, v[2].mX) + shift, std::min(v[0].mY, v[1].mY) + shift,
                   std::fabs(v[2].mX - v[0].mX), std::fabs(v[1].mY - v[0].mY)};
    // Only whole pixels: SDL would round a copy to them, where a triangle samples where it lies.
    if (!whole(dest.x) || !whole(dest.y) || !whole(dest.w) || !whole(dest.h))
        return false;
    int flip = SDL_FLIP_NONE;
    if ((v[2].mX > v[0].mX) != (u1 > u0))
        flip |= SDL_FLIP_HORIZONTAL;
    if ((v[1].mY > v[0].mY) != (t1 > t0))
        flip |= SDL_FLIP_VERTICAL;
    SetModulation(texture, ToSDLColor(v[0].mColor));
    if (flip == SDL_FLIP_NONE)
        return SDL_RenderCopyF(mRenderer, texture, &source, &dest) == 0;
    return SDL_RenderCopyExF(mRenderer, texture, &source, &dest, 0.0, nullptr,
                             static_cast<SDL_RendererFlip>(flip)) == 0;
}

int32_t Direct3DDevice::DrawTriangles(uint32_t type, const D3DTLVertex* vertices, uint32_t count)
{
    if (count < 3)
        return D3D_OK;
    // Direct3D 7 puts a pixel's centre on its integer coordinates, SDL half a pixel further on.
    float shift = gD3DFaults.mMisplaceHalfPixel ? 0.0f : 0.5f;
    std::vector<SDL_Vertex> converted(count);
    for (uint32_t i = 0; i < count; ++i) {
        const D3DTLVertex& v = vertices[i];
        converted[i] =
            SDL_Vertex{SDL_FPoint{v.mX + shift, v.mY + shift}, ToSDLColor(v.mColor), SDL_FPoint{v.mU, v.mV}};
    }
    std::vector<int> indices;
    if (type == D3DPT_TRIANGLELIST) {
        indices.resize(count / 3 * 3);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<int>(i);
    } else {
        for (uint32_t i = 2; i < count; ++i) {
            bool strip = type == D3DPT_TRIANGLESTRIP;
            int first = strip ? static_cast<int>(i - 2) : 0;
            indices.insert(indices.end(), {first, static_cast<int>(i - 1), static_cast<int>(i)});
        }
    }
    SDL_Texture* texture = CurrentTexture();
    if (mTexture && !texture)
        return D3DERR_INVALIDCALL;
    if (!texture)
        SDL_SetRenderDrawBlendMode(mRenderer, static_cast<SDL_BlendMode>(CurrentBlendMode()));
    else if (type == D3DPT_TRIANGLESTRIP && count == 4 && CopyRectangle(vertices, shift, texture))
        return D3D_OK;
    else
        SetModulation(texture, SDL_Color{255, 255, 255, 255});
    int result = SDL_RenderGeometry(mRenderer, texture, converted.data(), static_cast<int>(count),
                                    indices.data(), static_cast<int>(indices.size()));
    return result == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

int32_t Direct3DDevice::DrawLines(uint32_t type, const D3DTLVertex* vertices, uint32_t count)
{
    if (count < 2)
        return D3D_OK;
    // A line's points are pixel centres already; the misplacing knob moves them like the triangles.
    float shift = gD3DFaults.mMisplaceHalfPixel ? 0.0f : 0.5f;
    auto point = [&](const D3DTLVertex& v) {
        return SDL_Point{static_cast<int>(std::floor(v.mX + shift)),
                         static_cast<int>(std::floor(v.mY + shift))};
    };
    SDL_Color c = ToSDLColor(vertices[0].mColor);
    SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(mRenderer, static_cast<SDL_BlendMode>(CurrentBlendMode()));
    std::vector<SDL_Point> points;
    for (uint32_t i = 0; i < count; ++i)
        points.push_back(point(vertices[i]));
    if (type == D3DPT_LINESTRIP)
        return SDL_RenderDrawLines(mRenderer, points.data(), static_cast<int>(points.size())) == 0
                   ? D3D_OK
                   : D3DERR_INVALIDCALL;
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        SDL_RenderDrawLine(mRenderer, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    return D3D_OK;
}

} // namespace Platform
