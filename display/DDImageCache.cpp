// The "DDImage:" record of the development resource cache: an image's pixels and flags.
#include <cstdint>
#include <limits>

#include "app/IpcCache.h"
#include "display/DDImage.h"
#include "graphics/ImageConstants.h"

namespace Lumo {

namespace {

// Packs a DDImage into one cache blob and unpacks it again: a twelve-byte header, the pixels as a
// colour table with indices or as 32-bit words, and a fifteen-byte trailer. WriteToCache and
// ReadFromCache step a cursor through the same field order, so a change to one needs the same
// change in the other and in RecordSize. The writer sizes, allocates, fills, commits and releases
// the store buffer, then stores a dependency text under the same path and type. The reader checks
// the size before it builds an image, and releases its view whether or not the record is accepted.
constexpr uint32_t FLAG_PALETTIZED = 1;
constexpr uint32_t FLAG_ANIMATED = 2;
constexpr uint64_t HEADER_SIZE = 12;  // width, height, flags
constexpr uint64_t TRAILER_SIZE = 15; // columns, rows, six flags, the pixels-changed flag
// The table is 256 entries of four bytes, enough for each value of a one-byte index.
constexpr uint64_t COLOR_TABLE_SIZE = 1024;

// The record's size for an image of that size and form, in 64 bits so no product wraps.
uint64_t RecordSize(int32_t width, int32_t height, bool palettized)
{
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // A 10 by 10 image takes 12 + 1024 + 100 + 15 = 1151 bytes with a palette and 12 + 400 + 15 =
    // 427 without. Negative sizes would turn into huge values in the casts, so the reader tests
    // the signs first.
    return HEADER_SIZE + (palettized ? COLOR_TABLE_SIZE + pixels : 4 * pixels) + TRAILER_SIZE;
}

// A path with a dot anywhere comes back unchanged. Otherwise the result is three patterns, one to
// a line: "images/hero" gives "images/hero.*", "images/hero_.*" and "images/_hero.*".
std::string DependencyText(const std::string& path)
{
    if (path.find('.') != std::string::npos)
        return path;
    size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return path + ".*\n" + path + "_.*\n" + folder + "_" + name + ".*";
}

} // namespace

void DDImage::WriteToCache(const std::string& path, const std::string& tag)
{
    if (!IpcCache::IsConnected())
        return;
    // Both parts must be present for the palette form. GetPixels is then not called, and the
    // smaller record is written.
    bool palettized = mColorTable && mColorIndices;
    if (!palettized && !GetPixels())
        return;
    uint64_t size = RecordSize(mWidth, mHeight, palettized);
    // The store buffer takes a 32-bit size. A larger record is left uncached, because the cast
    // below would cut its size short.
    if (size > std::numeric_limits<uint32_t>::max())
        return;
    std::string type = "DDImage:" + tag;
    uint8_t* payload = IpcCache::AllocStoreBuffer(path, type, static_cast<uint32_t>(size));
    if (!payload)
        return;
    uint8_t* cursor = payload;
    int32_t width = mWidth;
    int32_t height = mHeight;
    // The texture flags share this word with the form flags, so only their low 16 bits are kept.
    // Texture flags of 5 on a palettized, unanimated image give 0x00050001.
    uint32_t flags = (static_cast<uint32_t>(mTextureFlags) & 0xFFFF) << 16 |
                     (palettized ? FLAG_PALETTIZED : 0) | (mAnimation ? FLAG_ANIMATED : 0);
    IpcCache::WriteBytes(&width, cursor, 4);
    IpcCache::WriteBytes(&height, cursor, 4);
    IpcCache::WriteBytes(&flags, cursor, 4);
    size_t pixels = PixelCount();
    if (palettized) {
        IpcCache::WriteBytes(mColorTable.get(), cursor, COLOR_TABLE_SIZE);
        IpcCache::WriteBytes(mColorIndices.get(), cursor, pixels);
    } else {
        IpcCache::WriteBytes(mBits.get(), cursor, 4 * pixels);
    }
    int32_t columns = mNumCols;
    int32_t rows = mNumRows;
    IpcCache::WriteBytes(&columns, cursor, 4);
    IpcCache::WriteBytes(&rows, cursor, 4);
    // The reader picks these bytes by index, so their order is part of the record format.
    uint8_t bytes[7] = {mForcedMode, mHasTrans,    mHasAlpha,       mIsVolatile,
                        mDropBits,   mWantPalette, mAlphaFlagsStale};
    IpcCache::WriteBytes(bytes, cursor, sizeof(bytes));
    IpcCache::CommitStore(payload);
    IpcCache::ReleaseStoreBuffer(payload);
    IpcCache::StoreText(DependencyText(path), path, type);
}

DDImage* DDImage::ReadFromCache(const std::string& path, const std::string& tag)
{
    uint32_t byteCount = 0;
    const uint8_t* view = nullptr;
    if (!IpcCache::Fetch(byteCount, path, "DDImage:" + tag, view))
        return nullptr;
    const uint8_t* cursor = view;
    const uint8_t* end = view + byteCount;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
    bool ok = IpcCache::ReadBytes(&width, cursor, end, 4) && IpcCache::ReadBytes(&height, cursor, end, 4) &&
              IpcCache::ReadBytes(&flags, cursor, end, 4);
    bool palettized = (flags & FLAG_PALETTIZED) != 0;
    // The blob comes from another process: it must hold the whole record its header describes.
    ok = ok && width >= 0 && height >= 0 && RecordSize(width, height, palettized) <= byteCount;
    // A header for 10 by 10 direct pixels needs 427 bytes: a 400-byte blob is refused, a longer
    // one passes.
    if (!ok) {
        IpcCache::ReleaseView(view);
        return nullptr;
    }
    auto* image = new DDImage();
    image->mWidth = width;
    image->mHeight = height;
    image->mTextureFlags = static_cast<int>(flags >> 16);
    size_t pixels = image->PixelCount();
    if (palettized) {
        image->mColorTable = std::make_unique<uint32_t[]>(COLOR_TABLE_SIZE / 4);
        image->mColorIndices = std::make_unique<uint8_t[]>(pixels);
        // The results of the reads from here on are not tested, because the size check has already
        // covered the whole record.
        IpcCache::ReadBytes(image->mColorTable.get(), cursor, end, COLOR_TABLE_SIZE);
        IpcCache::ReadBytes(image->mColorIndices.get(), cursor, end, pixels);
    } else {
        // One extra word holds the guard just past the last pixel: 100 pixels take 101 words, with
        // the guard at index 100.
        image->mBits = std::make_unique<uint32_t[]>(pixels + 1);
        image->mBits[pixels] = PIXEL_GUARD_WORD;
        IpcCache::ReadBytes(image->mBits.get(), cursor, end, 4 * pixels);
    }
    int32_t columns = 1;
    int32_t rows = 1;
    uint8_t bytes[7] = {};
    IpcCache::ReadBytes(&columns, cursor, end, 4);
    IpcCache::ReadBytes(&rows, cursor, end, 4);
    IpcCache::ReadBytes(bytes, cursor, end, sizeof(bytes));
    image->mNumCols = columns;
    image->mNumRows = rows;
    image->mForcedMode = bytes[0] != 0;
    image->mHasTrans = bytes[1] != 0;
    image->mHasAlpha = bytes[2] != 0;
    image->mIsVolatile = bytes[3] != 0;
    image->mDropBits = bytes[4] != 0;
    image->mWantPalette = bytes[5] != 0;
    image->mAlphaFlagsStale = bytes[6] != 0;
    IpcCache::ReleaseView(view);
    return image;
}

} // namespace Lumo
