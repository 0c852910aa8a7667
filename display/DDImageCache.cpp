#include "display/DDImage.h"

#include <cstring>
#include <memory>

#include "app/IpcCache.h"
#include "graphics/ImageAnimation.h"
#include "graphics/ImageConstants.h"

namespace Lumo {

namespace {

constexpr size_t PALETTE_WORDS = 256;
constexpr uint32_t FLAG_PALETTIZED = 1;
constexpr uint32_t FLAG_ANIMATED = 2;

// The files the record depends on: the path itself, or for a name without extension its variants.
std::string DependencyText(const std::string& path)
{
    if (path.find('.') != std::string::npos)
        return path;
    const size_t sep = path.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    const std::string rest = sep == std::string::npos ? path : path.substr(sep + 1);
    return path + ".*\n" + path + "_.*\n" + folder + "_" + rest + ".*";
}

void WriteInt(uint8_t*& cursor, int32_t v)
{
    IpcCache::WriteBytes(&v, cursor, 4);
}

void WriteFlag(uint8_t*& cursor, bool b)
{
    const uint8_t v = b ? 1 : 0;
    IpcCache::WriteBytes(&v, cursor, 1);
}

} // namespace

void DDImage::WriteToCache(const std::string& path, const std::string& tag)
{
    if (!IpcCache::IsConnected() || mWidth <= 0 || mHeight <= 0)
        return;
    const bool palettized = mColorTable != nullptr && mColorIndices != nullptr;
    if (!palettized && GetPixels() == nullptr)
        return;
    const size_t count = PixelCount();
    const size_t size = (palettized ? 1036 + count : 12 + 4 * count) + 15;
    if (size > UINT32_MAX)
        return;
    const std::string fullTag = "DDImage:" + tag;
    uint8_t* payload = IpcCache::AllocStoreBuffer(path, fullTag, static_cast<uint32_t>(size));
    if (payload == nullptr)
        return;
    uint8_t* cursor = payload;
    WriteInt(cursor, mWidth);
    WriteInt(cursor, mHeight);
    uint32_t flags = static_cast<uint32_t>(mTextureFlags & 0xFFFF) << 16;
    if (palettized)
        flags |= FLAG_PALETTIZED;
    if (mAnimation != nullptr)
        flags |= FLAG_ANIMATED;
    IpcCache::WriteBytes(&flags, cursor, 4);
    if (palettized) {
        IpcCache::WriteBytes(mColorTable.get(), cursor, PALETTE_WORDS * 4);
        IpcCache::WriteBytes(mColorIndices.get(), cursor, count);
    } else {
        IpcCache::WriteBytes(mBits.get(), cursor, count * 4);
    }
    WriteInt(cursor, mNumCols);
    WriteInt(cursor, mNumRows);
    for (bool b : {mForcedMode, mHasTrans, mHasAlpha, mIsVolatile, mDropBits, mWantPalette})
        WriteFlag(cursor, b);
    WriteFlag(cursor, mBitsChangedCount != 0);
    IpcCache::CommitStore(payload);
    IpcCache::ReleaseStoreBuffer(payload);
    IpcCache::StoreText(DependencyText(path), path, fullTag);
}

DDImage* DDImage::ReadFromCache(const std::string& path, const std::string& tag)
{
    uint32_t byteCount = 0;
    const uint8_t* view = nullptr;
    if (!IpcCache::Fetch(byteCount, path, "DDImage:" + tag, view))
        return nullptr;
    const uint8_t* cursor = view;
    const uint8_t* end = view + byteCount;
    auto image = std::make_unique<DDImage>();
    int32_t width = 0, height = 0;
    uint32_t flags = 0;
    bool ok = IpcCache::ReadBytes(&width, cursor, end, 4) && IpcCache::ReadBytes(&height, cursor, end, 4) &&
              IpcCache::ReadBytes(&flags, cursor, end, 4) && width > 0 && height > 0;
    // The record comes from another process: its size must cover the picture before anything is allocated.
    const uint64_t count = ok ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 0;
    const uint64_t left = static_cast<uint64_t>(end - cursor);
    const bool palettized = (flags & FLAG_PALETTIZED) != 0;
    ok = ok && (palettized ? PALETTE_WORDS * 4 + count : 4 * count) <= left;
    if (ok) {
        image->mWidth = width;
        image->mHeight = height;
        image->mTextureFlags = static_cast<int>(flags >> 16);
        if (palettized) {
            image->mColorTable = std::make_unique<uint32_t[]>(PALETTE_WORDS);
            image->mColorIndices = std::make_unique<uint8_t[]>(count);
            ok = IpcCache::ReadBytes(image->mColorTable.get(), cursor, end, PALETTE_WORDS * 4) &&
                 IpcCache::ReadBytes(image->mColorIndices.get(), cursor, end, count);
        } else {
            image->mBits = std::make_unique<uint32_t[]>(count + 1);
            image->mBits[count] = PIXEL_GUARD_WORD;
            ok = IpcCache::ReadBytes(image->mBits.get(), cursor, end, count * 4);
        }
    }
    uint8_t bytes[7] = {};
    ok = ok && IpcCache::ReadBytes(&image->mNumCols, cursor, end, 4) &&
         IpcCache::ReadBytes(&image->mNumRows, cursor, end, 4) && IpcCache::ReadBytes(bytes, cursor, end, 7);
    IpcCache::ReleaseView(view);
    if (!ok || image->mNumCols < 1 || image->mNumRows < 1)
        return nullptr;
    image->mForcedMode = bytes[0] != 0;
    image->mHasTrans = bytes[1] != 0;
    image->mHasAlpha = bytes[2] != 0;
    image->mIsVolatile = bytes[3] != 0;
    image->mDropBits = bytes[4] != 0;
    image->mWantPalette = bytes[5] != 0;
    image->mBitsChangedCount = bytes[6];
    image->mAlphaFlagsStale = false;
    return image.release();
}

} // namespace Lumo
