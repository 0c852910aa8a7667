// The capability test's rendering checks: four blends and a clipping test, drawn and read back.
#include <algorithm>
#include <bit>

#include "display/D3DTester.h"

namespace Lumo {

using namespace Platform;

namespace {

// Draws small pictures with known colours through the device, reads the surface back and compares
// the pixels with the colours that correct blending would give. Each test opens a scene with
// BeginTest, draws through DrawTestImage, ends the scene and calls CopyPrimary, which puts the
// result in mReadBack as 32-bit ARGB. The device, surface and texture must already have been built
// by TestD3D. Wrong blend colours and failed calls are failures, while uneven blending and
// clipping errors are warnings. The limit here equals 3 * 16 * 16, so a pixel still passes when
// all three channels are 16 off.
constexpr int COLOR_DISTANCE_LIMIT = 768;

// Alpha is left out, because the expected colours carry 0 there while CopyPrimary writes 0xFF. For
// example 0x80007F against 0x7F007F gives 1.
int ColorDistanceSquared(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The masked pixel moved so that the mask's top bit lands on the given bit.
uint32_t AlignChannel(uint32_t pixel, uint32_t mask, int topBit)
{
    // A format without this channel yields 0, and countl_zero would otherwise give a highest bit
    // of -1.
    if (mask == 0)
        return 0;
    int highest = 31 - std::countl_zero(mask);
    uint32_t value = pixel & mask;
    // In a 5-6-5 pixel, full red has mask 0xF800 with highest bit 15; aimed at bit 23 it moves
    // left by 8 and gives 0xF80000. The low bits stay empty, so white reads as 0xF8FCF8, a
    // distance of 107 from true white and well within the limit. Channels wider than eight bits
    // lose their lowest bits to the mask below.
    value = highest > topBit ? value >> (highest - topBit) : value << (topBit - highest);
    uint32_t channelMask = (0xFFu << (topBit - 7));
    return value & channelMask;
}

void Fill(D3DTestImage& image, uint32_t color)
{
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            image.At(x, y) = color;
}

} // namespace

// One blend test: a picture filled with mFill1 is drawn first, then one filled with mFill2 over
// it, each tinted by its vertex colour. The tests fill this by position, so the order of the
// fields matters.
struct D3DTester::BlendCase
{
    uint32_t mSrcBlend;
    const char* mSrcContext;
    uint32_t mDestBlend;
    const char* mDestContext;
    bool mModulateAlpha;
    uint32_t mFill1, mVertex1, mFill2, mVertex2, mExpected;
    const char* mFailure;
    const char* mWarning;
};

namespace {

constexpr const char* SRC_ALPHA = "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA";
constexpr const char* SRC_ONE = "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE";
constexpr const char* DEST_INV = "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA";
constexpr const char* DEST_ONE = "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE";

} // namespace

// Leaves the scene open, so the caller must call EndScene, also when something throws. The black
// background gives the blends a known start, and culling is off so that the winding of the quads
// does not matter.
void D3DTester::BeginTest(uint32_t srcBlend, const char* srcContext, uint32_t destBlend,
                          const char* destContext)
{
    ThrowIfFailed("", mDevice->BeginScene());
    ThrowIfFailed("Clear",
                  mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
    ThrowIfFailed("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE",
                  mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1));
    ThrowIfFailed(srcContext, mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend));
    ThrowIfFailed(destContext, mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend));
    ThrowIfFailed("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE",
                  mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
}

// Cuts the picture into 64 by 64 tiles, as large as the test texture, and draws them one by one
// through that same texture.
void D3DTester::DrawTestImage(D3DTestImage& image, int x, int y, uint32_t vertexColor)
{
    for (int ty = 0; ty < image.mHeight; ty += 64)
        for (int tx = 0; tx < image.mWidth; tx += 64) {
            DDSurfaceDesc desc;
            desc.mSize = DDSURFACEDESC2_SIZE;
            ThrowIfFailed("Lock Texture",
                          mTestTexture1->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
            int w = std::min(64, image.mWidth - tx);
            int h = std::min(64, image.mHeight - ty);
            auto* base = static_cast<uint8_t*>(desc.mSurface);
            // The quad below is always 64 by 64, so the part a smaller tile does not fill must be
            // zeroed, or texels of the previous tile would be drawn there. A row is 256 bytes at
            // four bytes a texel, 128 at two.
            if (w < 64 || h < 64)
                for (int row = 0; row < 64; ++row)
                    std::fill_n(base + static_cast<ptrdiff_t>(row) * desc.mPitch, gTestTexture32 ? 256 : 128,
                                0);
            for (int row = 0; row < h; ++row) {
                uint8_t* out = base + static_cast<ptrdiff_t>(row) * desc.mPitch;
                for (int col = 0; col < w; ++col) {
                    uint32_t v = image.At(tx + col, ty + row);
                    if (gTestTexture32) {
                        reinterpret_cast<uint32_t*>(out)[col] = v;
                    } else {
                        // Keeps the top four bits of each channel: 0x80FF0000 becomes 0x8F00.
                        reinterpret_cast<uint16_t*>(out)[col] = static_cast<uint16_t>(
                            (v >> 16 & 0xF000) | (v >> 12 & 0x0F00) | (v >> 8 & 0x00F0) | (v >> 4 & 0x000F));
                    }
                }
            }
            ThrowIfFailed("Texture Unlock", mTestTexture1->Unlock(nullptr));
            // Direct3D 7 puts pixel centres on whole coordinates. Moving the quad by half a pixel
            // makes it run from -0.5 to 63.5 for x = 0, so each texel falls on exactly one pixel.
            float left = static_cast<float>(x + tx) - 0.5f;
            float top = static_cast<float>(y + ty) - 0.5f;
            D3DTLVertex quad[4];
            // Each row is x, y, u, v, in the order top left, bottom left, top right, bottom right
            // that a triangle strip needs to form a rectangle.
            const float corners[4][4] = {{0, 0, 0, 0}, {0, 64, 0, 1}, {64, 0, 1, 0}, {64, 64, 1, 1}};
            for (int i = 0; i < 4; ++i) {
                quad[i].mX = left + corners[i][0];
                quad[i].mY = top + corners[i][1];
                quad[i].mU = corners[i][2];
                quad[i].mV = corners[i][3];
                quad[i].mColor = vertexColor;
            }
            ThrowIfFailed("SetTexture theTexture", mDevice->SetTexture(0, mTestTexture1));
            ThrowIfFailed("DrawPrimitive",
                          mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0));
            ThrowIfFailed("SetTexture NULL", mDevice->SetTexture(0, nullptr));
        }
}

void D3DTester::CopyPrimary()
{
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    ThrowIfFailed("CopyPrimary Lock", mTestSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
    uint32_t bits = desc.mPixelFormat.mRGBBitCount;
    if (bits != 32 && bits != 16) {
        // The surface must be unlocked before the throw, as the callers' handlers only end the
        // scene.
        mTestSurface->Unlock(nullptr);
        throw TestException(bits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    const DDPixelFormat& f = desc.mPixelFormat;
    const auto* base = static_cast<const uint8_t*>(desc.mSurface);
    // Takes the smaller size of both sides, so neither the locked memory nor mReadBack is overrun.
    int width = std::min(mReadBack.mWidth, static_cast<int>(desc.mWidth));
    int height = std::min(mReadBack.mHeight, static_cast<int>(desc.mHeight));
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the pitch, which may be larger than the visible width in bytes.
        const uint8_t* row = base + static_cast<ptrdiff_t>(y) * desc.mPitch;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                        : reinterpret_cast<const uint16_t*>(row)[x];
            mReadBack.At(x, y) = 0xFF000000 | AlignChannel(pixel, f.mRBitMask, 23) |
                                 AlignChannel(pixel, f.mGBitMask, 15) | AlignChannel(pixel, f.mBBitMask, 7);
        }
    }
    mTestSurface->Unlock(nullptr);
}

bool D3DTester::RunBlendTest(const BlendCase& test)
{
    try {
        BeginTest(test.mSrcBlend, test.mSrcContext, test.mDestBlend, test.mDestContext);
        // The state is not set back afterwards. TestClipping, which runs next, draws with opaque
        // vertices, so multiplying the alpha leaves it unchanged.
        if (test.mModulateAlpha)
            ThrowIfFailed("D3DTSS_ALPHAOP, D3DTOP_MODULATE",
                          mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
        D3DTestImage image;
        image.Create(64, 64);
        Fill(image, test.mFill1);
        DrawTestImage(image, 0, 0, test.mVertex1);
        Fill(image, test.mFill2);
        DrawTestImage(image, 0, 0, test.mVertex2);
        ThrowIfFailed("", mDevice->EndScene());
        CopyPrimary();
    } catch (const TestException& e) {
        // The result is ignored, since the scene may already have ended, as when CopyPrimary is
        // what threw.
        mDevice->EndScene();
        return SetFailure(e.mMessage);
    }
    bool uniform = true;
    // Only the top left 10 by 10 pixels are judged. One pixel too far from the expected colour
    // fails the test, while pixels that are close enough but not identical to the first one give
    // just a warning.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint32_t pixel = mReadBack.At(x, y);
            if (ColorDistanceSquared(pixel, test.mExpected) > COLOR_DISTANCE_LIMIT)
                return SetFailure(test.mFailure);
            uniform = uniform && pixel == mReadBack.At(0, 0);
        }
    return uniform ? true : SetWarning(test.mWarning);
}

bool D3DTester::TestAlphaBlend()
{
    // Red at alpha 0x80 over opaque blue leaves 128 of the red and 127 of the blue, one step from
    // the expected 0x7F007F.
    return RunBlendTest({D3DBLEND_SRCALPHA, SRC_ALPHA, D3DBLEND_INVSRCALPHA, DEST_INV, false, 0xFF0000FF,
                         0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF, 0x7F007F, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

bool D3DTester::TestAdditiveBlend()
{
    // The source is added to what is there in full: 0x40 + 0x40 = 0x80 in each channel.
    return RunBlendTest({D3DBLEND_ONE, SRC_ONE, D3DBLEND_ONE, DEST_ONE, false, 0xFF404040, 0xFFFFFFFF,
                         0xFF404040, 0xFFFFFFFF, 0x808080, "Additive blend not supported.",
                         "Additive blend test not uniform."});
}

bool D3DTester::TestAlphaAddBlend()
{
    // The second grey is scaled by its alpha before it is added: 0x80 * 128 / 255 is about 0x40,
    // and with the first 0x40 that makes 0x80.
    return RunBlendTest({D3DBLEND_SRCALPHA, SRC_ALPHA, D3DBLEND_ONE, DEST_ONE, false, 0xFF404040, 0xFFFFFFFF,
                         0x80808080, 0xFFFFFFFF, 0x808080, "AlphaAdd blend not supported.",
                         "AlphaAdd blend test not uniform."});
}

bool D3DTester::TestAlphaModulatedBlend()
{
    // The same blend as TestAlphaBlend, but the half alpha comes from the vertex colour and the
    // texture is opaque. A device that ignores vertex alpha would show pure red, 32513 away from
    // the expected colour.
    return RunBlendTest({D3DBLEND_SRCALPHA, SRC_ALPHA, D3DBLEND_INVSRCALPHA, DEST_INV, true, 0xFF0000FF,
                         0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF, 0x7F007F, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

bool D3DTester::TestClipping()
{
    try {
        BeginTest(D3DBLEND_SRCALPHA, SRC_ALPHA, D3DBLEND_INVSRCALPHA, DEST_INV);
        D3DTestImage image;
        image.Create(64, 64);
        // Columns alternate between black and white, so a picture that lands one pixel to the side
        // swaps the two colours and shows up at once.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.At(x, y) = (x % 2) ? 0xFFFFFFFF : 0xFF000000;
        DrawTestImage(image, -2, -2, 0xFFFFFFFF);
        ThrowIfFailed("", mDevice->EndScene());
        CopyPrimary();
    } catch (const TestException& e) {
        mDevice->EndScene();
        return SetFailure(e.mMessage);
    }
    int errors = 0;
    // Drawn at -2, the picture loses two columns and two rows, which leaves 62 of each. The shift
    // is even, so odd columns on the surface are still the white ones.
    for (int y = 0; y < 62; ++y)
        for (int x = 0; x < 62; ++x)
            if (ColorDistanceSquared(mReadBack.At(x, y), (x % 2) ? 0xFFFFFF : 0) > COLOR_DISTANCE_LIMIT)
                ++errors;
    return errors == 0 ? true : SetWarning("Clip problem detected.");
}

bool D3DTester::RunTests()
{
    // Stops at the first failure, leaving its text in mFailureReason. Tests that merely warn
    // return true, so the later ones still run.
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping();
}

} // namespace Lumo
