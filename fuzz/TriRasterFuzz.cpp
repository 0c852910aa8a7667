// Draws arbitrary strips (any float bits, any flags, format and colour) into a small destination
// and checks that nothing outside the clip window changed.
#include "raster/TriRaster.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Lumo;

namespace {

constexpr int SIZE = 64;
constexpr uint8_t SENTINEL = 0xA5;

struct Reader
{
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    // Takes bytes least significant first, so 01 02 gives 0x0201. Past the end of the data,
    // missing bytes read as 0 and mPos stays put, so a short input still describes a whole draw.
    uint32_t Next(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(mPos < mSize ? mData[mPos++] : 0) << (8 * i);
        return v;
    }
    float Float()
    {
        // The bits are copied, not converted, so infinities, NaNs and denormals reach the
        // rasteriser too.
        const uint32_t bits = Next(4);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs the table set-up once per process, before the first strip is
    // drawn.
    static const bool ready = (TriRaster::InitSpanTable(), true);
    (void)ready;
    Reader in{data, size};
    const int formats[4] = {TRI_FORMAT_ARGB8888, TRI_FORMAT_RGB888, TRI_FORMAT_RGB565, TRI_FORMAT_RGB555};
    const uint32_t flags = in.Next(1);
    const int format = formats[flags & 3];
    const bool textured = flags & 4, smooth = flags & 8, vertexColors = flags & 16;
    // Formats 2 and 3 are the 16-bit ones; RGB888 takes four bytes a pixel here, like ARGB8888.
    const int bytesPerPixel = (flags & 3) >= 2 ? 2 : 4;
    const int x = static_cast<int>(in.Next(1) % SIZE), y = static_cast<int>(in.Next(1) % SIZE);
    // The range includes SIZE - x, so the window may be empty or touch the edge but stays within
    // the destination: x = 60 allows widths 0 to 4.
    const int w = static_cast<int>(in.Next(1) % (SIZE - x + 1)),
              h = static_cast<int>(in.Next(1) % (SIZE - y + 1));
    const uint32_t argb = in.Next(4);
    const Color color(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                      static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));

    const int texW = static_cast<int>(in.Next(1) % 8), texH = static_cast<int>(in.Next(1) % 8);
    std::vector<uint32_t> texels(static_cast<size_t>(texW * texH));
    for (uint32_t& t : texels)
        t = in.Next(4);
    const TriTexture texture{texels.data(), texW, texH, (flags & 32) != 0};

    std::vector<TriVertex> verts;
    // A vertex takes 20 bytes, and a cut-off last one is filled up with zeros. Strips of fewer
    // than three vertices are passed on too.
    while (in.mPos < size && verts.size() < 16) {
        TriVertex v;
        v.mX = in.Float();
        v.mY = in.Float();
        v.mU = in.Float();
        v.mV = in.Float();
        v.mColor = in.Next(4);
        verts.push_back(v);
    }

    const uint32_t pitch = SIZE * bytesPerPixel;
    std::vector<uint8_t> dest(pitch * SIZE, SENTINEL);
    TriRaster::DrawStrip(Rect(x, y, w, h), color, verts.data(), static_cast<int>(verts.size()),
                         textured ? &texture : nullptr, dest.data(), pitch, format, smooth, vertexColors);
    for (int row = 0; row < SIZE; ++row) {
        for (int col = 0; col < SIZE; ++col) {
            // Pixels inside the window may hold anything after the draw, so only those outside are
            // compared; an empty window has the whole destination compared.
            if (col >= x && col < x + w && row >= y && row < y + h)
                continue;
            for (int b = 0; b < bytesPerPixel; ++b)
                if (dest[row * pitch + col * bytesPerPixel + b] != SENTINEL)
                    __builtin_trap();
        }
    }
    return 0;
}
