#include "display/DDImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/LumoAppBase.h"
#include "display/DDInterface.h"
#include "foundation/AutoCrit.h"
#include "graphics/ImageConstants.h"

namespace Lumo {

using namespace Platform;

namespace {

uint32_t AlphaOf(uint32_t argb)
{
    return argb >> 24;
}

} // namespace

DDImage::DDImage() : DDImage(gLumoAppBase ? gLumoAppBase->mDDInterface : nullptr) {}

DDImage::DDImage(DDInterface* display)
    : MemoryImage(display && display->mApp ? display->mApp : gLumoAppBase), mDDInterface(display),
      mAdopted(false), mVideoOnly(false), mWantVideoMemory(false), mWantSurface(false), mLockCount(0)
{
    if (mDDInterface)
        mDDInterface->AddDDImage(this);
}

DDImage::~DDImage()
{
    ReleaseSurface();
    if (mDDInterface)
        mDDInterface->RemoveDDImage(this);
}

void DDImage::ReleaseSurface()
{
    if (mSurface) {
        if (mLockCount > 0)
            mSurface->Unlock(nullptr);
        mSurface->Release();
        mSurface = nullptr;
    }
    mLockCount = 0;
}

bool DDImage::Is3DMode() const
{
    return mDDInterface && mDDInterface->mIs3D;
}

D3DInterface* DDImage::Renderer3D() const
{
    return IsScreen3D() ? mDDInterface->mD3DInterface.get() : nullptr;
}

bool DDImage::IsScreen3D() const
{
    return Is3DMode() && mSurface && mSurface == mDDInterface->mDrawSurface;
}

bool IsScreenImage3D(const Image* image)
{
    const DDImage* ddImage = dynamic_cast<const DDImage*>(image);
    return ddImage && ddImage->IsScreen3D();
}

// ---- surface management ----

DirectDrawSurface* DDImage::GetSurface()
{
    if (!mSurface)
        GenerateSurface();
    return mSurface;
}

uint32_t DDImage::ToSurfacePixel(uint32_t p) const
{
    const DDInterface& d = *mDDInterface;
    const DDPixelFormat& f = mLockDesc.mPixelFormat;
    return (((p >> (8 - d.mBlueBits)) << d.mBlueShift) & f.mBBitMask) |
           (((p >> (16 - d.mGreenBits)) << d.mGreenShift) & f.mGBitMask) |
           (((p >> (24 - d.mRedBits)) << d.mRedShift) & f.mRBitMask);
}

uint32_t DDImage::FromSurfacePixel(uint32_t v) const
{
    const DDInterface& d = *mDDInterface;
    uint32_t r = ((v >> d.mRedShift) << (8 - d.mRedBits)) & 0xFF;
    uint32_t g = ((v >> d.mGreenShift) << (8 - d.mGreenBits)) & 0xFF;
    uint32_t b = ((v >> d.mBlueShift) << (8 - d.mBlueBits)) & 0xFF;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool DDImage::GenerateSurface()
{
    if (mSurface)
        return true;
    if (!mDDInterface || PixelCount() == 0)
        return false;
    RefreshAlphaFlags();
    if (mHasAlpha)
        return false;
    mWantSurface = true;
    if (!mBits)
        GetPixels();
    if (!mBits)
        return false;

    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    desc.mFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.mWidth = static_cast<uint32_t>(mWidth);
    desc.mHeight = static_cast<uint32_t>(mHeight);
    desc.mCaps.mCaps = mWantVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    AutoCrit lock(mDDInterface->mCritSect);
    if (mDDInterface->CreateSurface(&desc, &mSurface) != DD_OK) {
        mSurface = nullptr;
        return false;
    }
    if (!LockSurface())
        return false;
    FillSurface();
    UnlockSurface();
    return true;
}

// Every pixel that is not fully opaque becomes the source colour key; the key is chosen so that no visible
// pixel shares it, when a free value exists.
void DDImage::FillSurface()
{
    const uint32_t* bits = mBits.get();
    size_t count = PixelCount();
    auto* base = static_cast<uint8_t*>(mLockDesc.mSurface);
    int32_t pitch = mLockDesc.mPitch;
    bool is16 = mLockDesc.mPixelFormat.mRGBBitCount == 16;
    uint32_t key = 0;

    std::vector<uint32_t> converted(count);
    bool haveKey = false;
    for (size_t i = 0; i < count; ++i) {
        converted[i] = ToSurfacePixel(bits[i]);
        if (!haveKey && AlphaOf(bits[i]) < 255) {
            key = is16 ? converted[i] : bits[i] & 0xFFFFFF;
            haveKey = true;
        }
    }
    if (mHasTrans) {
        bool collides = false;
        for (size_t i = 0; i < count && !collides; ++i)
            collides = AlphaOf(bits[i]) == 255 && (is16 ? converted[i] : bits[i] & 0xFFFFFF) == key;
        if (collides) {
            size_t values = is16 ? 65536 : (1u << 24);
            std::vector<uint8_t> used(values / 8, 0);
            for (size_t i = 0; i < count; ++i) {
                if (AlphaOf(bits[i]) == 0)
                    continue;
                uint32_t v = is16 ? converted[i] & 0xFFFF : bits[i] & 0xFFFFFF;
                used[v >> 3] |= static_cast<uint8_t>(1u << (v & 7));
            }
            auto isFree = [&](uint32_t v) { return (used[v >> 3] & (1u << (v & 7))) == 0; };
            if (is16) {
                // The lowest free value of the highest group of 32 that has one.
                bool found = false;
                for (int group = 2047; group >= 0 && !found; --group)
                    for (uint32_t v = static_cast<uint32_t>(group) * 32;
                         v < static_cast<uint32_t>(group) * 32 + 32; ++v)
                        if (isFree(v)) {
                            key = v;
                            found = true;
                            break;
                        }
            } else {
                for (uint32_t v = 0; v < values; ++v)
                    if (isFree(v)) {
                        key = v;
                        break;
                    }
            }
        }
    }
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* row = base + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < mWidth; ++x) {
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
            uint32_t v = mHasTrans && AlphaOf(bits[i]) < 255 ? key : converted[i];
            if (is16)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
            else
                reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    }
    if (mHasTrans) {
        DDColorKey colorKey{key, key};
        mSurface->SetColorKey(DDCKEY_SRCBLT, &colorKey);
    }
}

bool DDImage::LockSurface()
{
    if (IsScreen3D())
        return false;
    if (mLockCount == 0) {
        DirectDrawSurface* surface = GetSurface();
        if (!surface)
            return false;
        // The lock fills the whole description; only a failed one leaves it to be cleared here.
        mLockDesc.mSize = DDSURFACEDESC_SIZE;
        if (surface->Lock(nullptr, &mLockDesc, DDLOCK_WAIT, nullptr) != DD_OK) {
            mLockDesc = DDSurfaceDesc{};
            mLockDesc.mSize = DDSURFACEDESC_SIZE;
            return false;
        }
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (IsScreen3D() || mLockCount <= 0)
        return false;
    if (--mLockCount == 0 && mSurface)
        mSurface->Unlock(nullptr);
    return true;
}

void DDImage::AdoptSurface(DirectDrawSurface* surface)
{
    if (surface)
        surface->AddRef();
    ReleaseSurface();
    mAdopted = true;
    mSurface = surface;
    mVideoOnly = false;
    if (surface) {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC_SIZE;
        if (surface->GetSurfaceDesc(&desc) == DD_OK) {
            mWidth = static_cast<int>(desc.mWidth);
            mHeight = static_cast<int>(desc.mHeight);
        }
    }
}

void DDImage::DeleteSurface()
{
    if (!mSurface)
        return;
    if (!mBits && !mColorTable && !mTexture)
        GetPixels();
    ReleaseSurface();
}

void DDImage::DropSoftwareCopies()
{
    mBits.reset();
    mNativeAlphaData.reset();
    mRLAdditiveData.reset();
    mRLAlphaData.reset();
    mColorTable.reset();
    mColorIndices.reset();
}

void DDImage::SetVideoMemory(bool videoMemory)
{
    if (videoMemory == mWantVideoMemory)
        return;
    mWantVideoMemory = videoMemory;
    GetPixels();
    DeleteSurface();
}

bool DDImage::CreateKeyedSurface()
{
    return GenerateSurface();
}

// Software pixels of an adopted image are written into its surface: the surface is the display's and stays.
void DDImage::WriteBitsToSurface()
{
    if (!mBits || !mSurface || mVideoOnly || !LockSurface())
        return;
    const uint32_t* bits = mBits.get();
    auto* base = static_cast<uint8_t*>(mLockDesc.mSurface);
    bool is16 = mLockDesc.mPixelFormat.mRGBBitCount == 16;
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* row = base + static_cast<ptrdiff_t>(y) * mLockDesc.mPitch;
        const uint32_t* from = bits + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        for (int x = 0; x < mWidth; ++x) {
            if (is16)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(ToSurfacePixel(from[x]));
            else
                reinterpret_cast<uint32_t*>(row)[x] = ToSurfacePixel(from[x]);
        }
    }
    UnlockSurface();
    DropSoftwareCopies();
}

// ---- storage operations ----

uint32_t* DDImage::GetPixels()
{
    if (mBits)
        return mBits.get();
    if (!mSurface)
        return MemoryImage::GetPixels();
    if (mVideoOnly || !LockSurface())
        return nullptr;
    size_t count = PixelCount();
    mBits = std::make_unique<uint32_t[]>(count + 1);
    mBits[count] = PIXEL_GUARD_WORD;
    const auto* base = static_cast<const uint8_t*>(mLockDesc.mSurface);
    bool is16 = mLockDesc.mPixelFormat.mRGBBitCount == 16;
    for (int y = 0; y < mHeight; ++y) {
        const uint8_t* row = base + static_cast<ptrdiff_t>(y) * mLockDesc.mPitch;
        uint32_t* to = mBits.get() + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        for (int x = 0; x < mWidth; ++x)
            to[x] = FromSurfacePixel(is16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                          : reinterpret_cast<const uint32_t*>(row)[x]);
    }
    UnlockSurface();
    return mBits.get();
}

void DDImage::OnPixelsChanged()
{
    MemoryImage::OnPixelsChanged();
    if (mAdopted)
        WriteBitsToSurface();
    else
        ReleaseSurface();
}

void DDImage::RefreshAlphaFlags()
{
    if (!mSurface)
        MemoryImage::RefreshAlphaFlags();
}

void DDImage::Allocate(int width, int height)
{
    mBits.reset();
    mColorIndices.reset();
    mColorTable.reset();
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    OnPixelsChanged();
}

void DDImage::DropPixels()
{
    if (mAdopted)
        return;
    mDropBits = true;
    RefreshAlphaFlags();
    if (Is3DMode()) {
        if (mSurface) {
            GetPixels();
            DeleteSurface();
        }
        MemoryImage::DropPixels();
        return;
    }
    if (mWantSurface && GenerateSurface()) {
        mBits.reset();
        mColorIndices.reset();
        mColorTable.reset();
        return;
    }
    MemoryImage::DropPixels();
}

void DDImage::FreeNativeData()
{
    if (mAdopted)
        return;
    MemoryImage::FreeNativeData();
    DeleteSurface();
}

void DDImage::FreeAllCaches()
{
    if (mAdopted)
        return;
    MemoryImage::FreeAllCaches();
    DeleteSurface();
}

void DDImage::ReapplyStorageHints()
{
    MemoryImage::ReapplyStorageHints();
    if (mWantSurface)
        GenerateSurface();
}

bool DDImage::ConvertToPalette()
{
    if (!MemoryImage::ConvertToPalette())
        return false;
    DeleteSurface();
    return true;
}

} // namespace Lumo
