/*
 * Stores a loaded ImageFont in the IPC cache as one flat binary record and rebuilds a font from
 * such a record. WriteToCache collects the fields through RecordWriter, with WriteLayer handling
 * each layer, and copies the bytes into a store buffer; ReadFromCache walks the fetched view
 * through RecordReader and ReadLayer. The record carries no field names or version, so the order
 * of the calls is the format: a field added, dropped or moved on one side needs the same change on
 * the other.
 */
#include "graphics/ImageFont.h"

#include <cstring>
#include <memory>

#include "app/IpcCache.h"
#include "app/LumoAppBase.h"
#include "graphics/FontData.h"

namespace Lumo {

namespace {

// The record is built in memory first, so its size is known before the store buffer is asked for.
class RecordWriter
{
public:
    // Numbers are copied in the machine's own byte order, so writer and reader must share it.
    void Int(int32_t v) { Raw(&v, 4); }
    void Byte(uint8_t v) { Raw(&v, 1); }
    // The length goes first and no terminator follows: "ab" takes 4 + 2 = 6 bytes.
    void Text(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        Raw(s.data(), s.size());
    }
    void Strings(const std::vector<std::string>& list)
    {
        Int(static_cast<int32_t>(list.size()));
        for (const std::string& s : list)
            Text(s);
    }
    void Colour(const Color& c)
    {
        for (int v : {c.mRed, c.mGreen, c.mBlue, c.mAlpha})
            Int(v);
    }
    void Raw(const void* p, size_t n) { mBytes.append(static_cast<const char*>(p), n); }

    std::string mBytes;
};

// Bounded by the blob's end: a record from another process never makes us read past it, and a count
// larger than what is left is refused before anything is made for it.
class RecordReader
{
public:
    RecordReader(const uint8_t* begin, const uint8_t* end) : mCursor(begin), mEnd(end) {}

    // A successful read moves mCursor on, so the calls must follow the order in which the writer
    // appended the fields.
    bool Int(int32_t& v) { return IpcCache::ReadBytes(&v, mCursor, mEnd, 4); }
    bool Byte(uint8_t& v) { return IpcCache::ReadBytes(&v, mCursor, mEnd, 1); }
    bool Text(std::string& s) { return IpcCache::ReadString(mCursor, mEnd, s); }
    // A count of items of at least minSize bytes each.
    bool Count(int32_t& n, size_t minSize)
    {
        // With n = 10 and minSize = 5, at least 50 bytes must be left. The sign is tested before
        // the cast, which would turn -1 into a huge count.
        return Int(n) && n >= 0 && static_cast<size_t>(n) * minSize <= static_cast<size_t>(mEnd - mCursor);
    }
    bool Strings(std::vector<std::string>& list)
    {
        int32_t n = 0;
        // Even an empty string takes the 4 bytes of its length, which makes 4 the smallest item.
        if (!Count(n, 4))
            return false;
        list.resize(static_cast<size_t>(n));
        for (std::string& s : list) {
            if (!Text(s))
                return false;
        }
        return true;
    }
    bool Colour(Color& c)
    {
        // The && chain runs left to right, which keeps the channel order of RecordWriter::Colour.
        return Int(c.mRed) && Int(c.mGreen) && Int(c.mBlue) && Int(c.mAlpha);
    }
    bool Raw(void* p, size_t n) { return IpcCache::ReadBytes(p, mCursor, mEnd, n); }

private:
    const uint8_t* mCursor;
    const uint8_t* mEnd;
};

// Appends one layer in exactly the order ReadLayer expects. Only the image's file name goes into
// the record, not its pixels.
void WriteLayer(RecordWriter& w, const FontLayer& layer)
{
    w.Text(layer.mLayerName);
    w.Strings(layer.mRequiredTags);
    w.Strings(layer.mExcludedTags);
    w.Int(static_cast<int32_t>(layer.mCharDataMap.size()));
    for (const auto& [c, data] : layer.mCharDataMap) {
        // The character travels as an unsigned byte and is cast back to char on reading, so values
        // from 0x80 up survive the trip.
        w.Byte(static_cast<uint8_t>(c));
        for (int v : {data.mImageRect.mX, data.mImageRect.mY, data.mImageRect.mWidth, data.mImageRect.mHeight,
                      data.mOffsetX, data.mOffsetY})
            w.Int(v);
        w.Int(static_cast<int32_t>(data.mKerningOffsets.size()));
        for (const auto& [k, v] : data.mKerningOffsets) {
            w.Byte(static_cast<uint8_t>(k));
            w.Int(v);
        }
        w.Int(data.mWidth);
        w.Int(data.mOrder);
    }
    w.Colour(layer.mColorMult);
    w.Colour(layer.mColorAdd);
    w.Text(layer.mImageFileName);
    w.Int(layer.mDrawMode);
    w.Int(layer.mOffsetX);
    w.Int(layer.mOffsetY);
    for (int v : {layer.mSpacing, layer.mMinPointSize, layer.mMaxPointSize, layer.mPointSize, layer.mAscent,
                  layer.mAscentPadding, layer.mHeight, layer.mDefaultHeight, layer.mLineSpacingOffset,
                  layer.mBaseOrder})
        w.Int(v);
}

// Reads one layer into data and returns false at the first field that is cut short or has a
// refused count.
bool ReadLayer(RecordReader& r, FontData* data)
{
    std::string name;
    if (!r.Text(name))
        return false;
    // The layer joins data before its fields are read, so a false return leaves it half filled;
    // ReadFromCache then drops the whole font.
    FontLayer* layer = data->AddLayer(name);
    int32_t chars = 0;
    // A character entry takes at least 37 bytes: 1 for the character, 24 for six numbers, 4 for
    // the kerning count and 8 for width and order. A change to the entry changes this number.
    if (!r.Strings(layer->mRequiredTags) || !r.Strings(layer->mExcludedTags) || !r.Count(chars, 37))
        return false;
    for (int32_t i = 0; i < chars; ++i) {
        uint8_t c = 0;
        if (!r.Byte(c))
            return false;
        CharData* cd = layer->GetCharData(static_cast<char>(c));
        int32_t kerns = 0;
        // A kerning pair takes 5 bytes, 1 for the character and 4 for the offset.
        if (!r.Int(cd->mImageRect.mX) || !r.Int(cd->mImageRect.mY) || !r.Int(cd->mImageRect.mWidth) ||
            !r.Int(cd->mImageRect.mHeight) || !r.Int(cd->mOffsetX) || !r.Int(cd->mOffsetY) || !r.Count(kerns, 5))
            return false;
        for (int32_t k = 0; k < kerns; ++k) {
            uint8_t kc = 0;
            int v = 0;
            if (!r.Byte(kc) || !r.Int(v))
                return false;
            cd->mKerningOffsets[static_cast<char>(kc)] = v;
        }
        if (!r.Int(cd->mWidth) || !r.Int(cd->mOrder))
            return false;
    }
    if (!r.Colour(layer->mColorMult) || !r.Colour(layer->mColorAdd) || !r.Text(layer->mImageFileName) ||
        !r.Int(layer->mDrawMode) || !r.Int(layer->mOffsetX) || !r.Int(layer->mOffsetY))
        return false;
    // These ten fields must stand in the same order as the list that ends WriteLayer.
    for (int* v : {&layer->mSpacing, &layer->mMinPointSize, &layer->mMaxPointSize, &layer->mPointSize,
                   &layer->mAscent, &layer->mAscentPadding, &layer->mHeight, &layer->mDefaultHeight,
                   &layer->mLineSpacingOffset, &layer->mBaseOrder}) {
        if (!r.Int(*v))
            return false;
    }
    // The picture is fetched again by name, which needs an application object; without one the
    // layer keeps only the file name.
    if (data->mApp != nullptr && !layer->mImageFileName.empty())
        layer->mImage = data->mApp->GetSharedImage(layer->mImageFileName, "", nullptr);
    return true;
}

} // namespace

// Does nothing when the cache is not connected or the font has no data, and gives up quietly when
// no store buffer is granted.
void ImageFont::WriteToCache(const std::string& path, const std::string& name)
{
    if (!IpcCache::IsConnected() || mFontData == nullptr)
        return;
    RecordWriter w;
    for (int v : {mAscent, mAscentPadding, mHeight, mLineSpacingOffset})
        w.Int(v);
    w.Byte(mFontData->mInitialized ? 1 : 0);
    w.Int(mFontData->mDefaultPointSize);
    w.Int(static_cast<int32_t>(mFontData->mCharMap.size()));
    for (const auto& [from, to] : mFontData->mCharMap) {
        w.Byte(static_cast<uint8_t>(from));
        w.Byte(static_cast<uint8_t>(to));
    }
    w.Int(static_cast<int32_t>(mFontData->mFontLayerList.size()));
    for (const auto& layer : mFontData->mFontLayerList)
        WriteLayer(w, *layer);
    w.Text(mFontData->mSourceFile);
    w.Text(mFontData->mFontErrorHeader);
    w.Int(mPointSize);
    w.Strings(mTagVector);
    // Copied as 8 raw bytes, so mScale has to stay 8 bytes wide.
    w.Raw(&mScale, 8);
    // These two zero bytes belong to the layout: ReadFromCache fails without them but ignores
    // their values.
    w.Byte(0);
    w.Byte(0);

    const std::string tag = "ImageFontAscii:" + name;
    uint8_t* payload = IpcCache::AllocStoreBuffer(path, tag, static_cast<uint32_t>(w.mBytes.size()));
    if (payload == nullptr)
        return;
    uint8_t* cursor = payload;
    IpcCache::WriteBytes(w.mBytes.data(), cursor, w.mBytes.size());
    // The commit comes after the copy, so the record is complete by then, and payload is not
    // touched once it is released.
    IpcCache::CommitStore(payload);
    IpcCache::ReleaseStoreBuffer(payload);
    IpcCache::StoreText(path, path, "ImageFont2:" + name);
}

// Returns a new font that the caller owns, or null when there is no entry or the record does not
// read through to its end.
ImageFont* ImageFont::ReadFromCache(const std::string& path, const std::string& name)
{
    uint32_t byteCount = 0;
    const uint8_t* view = nullptr;
    if (!IpcCache::Fetch(byteCount, path, "ImageFontAscii:" + name, view))
        return nullptr;
    RecordReader r(view, view + byteCount);
    auto font = std::make_unique<ImageFont>();
    FontData* data = font->mFontData;
    uint8_t loaded = 0;
    int32_t mapped = 0, layers = 0;
    bool ok = r.Int(font->mAscent) && r.Int(font->mAscentPadding) && r.Int(font->mHeight) &&
              r.Int(font->mLineSpacingOffset) && r.Byte(loaded) && r.Int(data->mDefaultPointSize) &&
              r.Count(mapped, 2);
    // Testing ok in the loop condition stops at the first short read. That pass may still store a
    // pair, which goes away with the font.
    for (int32_t i = 0; ok && i < mapped; ++i) {
        uint8_t from = 0, to = 0;
        ok = r.Byte(from) && r.Byte(to);
        data->mCharMap[static_cast<char>(from)] = static_cast<char>(to);
    }
    ok = ok && r.Count(layers, 4);
    for (int32_t i = 0; ok && i < layers; ++i)
        ok = ReadLayer(r, data);
    uint8_t flags[2] = {};
    ok = ok && r.Text(data->mSourceFile) && r.Text(data->mFontErrorHeader) && r.Int(font->mPointSize) &&
         r.Strings(font->mTagVector) && r.Raw(&font->mScale, 8) && r.Raw(flags, 2);
    // Released before ok is tested, so success and failure both give the view back. Nothing below
    // may use r or view.
    IpcCache::ReleaseView(view);
    if (!ok)
        return nullptr;
    data->mInitialized = loaded != 0;
    font->mActiveListValid = false;
    return font.release();
}

} // namespace Lumo
