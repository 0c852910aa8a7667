// The 3D renderer over the layer's device on SDL's software renderer: texture pieces, formats, read-back and
// drawing into the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "DisplayFixture.h"
#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "graphics/Graphics.h"
#include "display/TexturePieces.h"
#include "platform/Direct3D.h"
#include "raster/TriVertex.h"

namespace LumoTest {
namespace {

using namespace Lumo;

class D3DRendererTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        Platform::ResetDirect3DFaults();
        mApp.mRegistryKey = "Lumo\\RendererTest";
    }
    void TearDown() override
    {
        mImages.clear();
        DisplayFixture::TearDown();
        Platform::ResetDirect3DFaults();
    }
    // A windowed 3D start of the given draw size.
    D3DInterface& Start3D(int width = 160, int height = 120)
    {
        mApp.mWidth = width;
        mApp.mHeight = height;
        mDisplay->mIs3D = true;
        EXPECT_EQ(mDisplay->Init(MakeWindow(width, height), true), RESULT_OK) << mDisplay->mErrorString;
        return *mDisplay->mD3DInterface;
    }
    MemoryImage* Image(int width, int height, uint32_t argb)
    {
        auto image = std::make_unique<MemoryImage>(&mApp);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
        image->SetPixels(pixels.data(), width, height, true);
        mImages.push_back(std::move(image));
        return mImages.back().get();
    }
    // The screen's pixel after the frame's scene is closed.
    uint32_t ScreenPixel(int x, int y)
    {
        mDisplay->mD3DInterface->Flush();
        Platform::DDSurfaceDesc desc;
        desc.mSize = Platform::DDSURFACEDESC2_SIZE;
        EXPECT_EQ(mDisplay->mDrawSurface->Lock(nullptr, &desc, Platform::DDLOCK_WAIT, nullptr),
                  Platform::DD_OK);
        EXPECT_EQ(desc.mPixelFormat.mRGBBitCount, 32u);
        const auto* row =
            static_cast<const uint8_t*>(desc.mSurface) + static_cast<ptrdiff_t>(y) * desc.mPitch;
        uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
        mDisplay->mDrawSurface->Unlock(nullptr);
        return pixel;
    }
    // Every pixel of the screen after the frame's scene is closed.
    std::vector<uint32_t> ScreenPixels()
    {
        mDisplay->mD3DInterface->Flush();
        Platform::DDSurfaceDesc desc;
        desc.mSize = Platform::DDSURFACEDESC2_SIZE;
        EXPECT_EQ(mDisplay->mDrawSurface->Lock(nullptr, &desc, Platform::DDLOCK_WAIT, nullptr),
                  Platform::DD_OK);
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < desc.mHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(desc.mSurface) +
                                                                static_cast<ptrdiff_t>(y) * desc.mPitch);
            for (uint32_t x = 0; x < desc.mWidth; ++x)
                pixels.push_back(row[x] & 0xFFFFFF);
        }
        mDisplay->mDrawSurface->Unlock(nullptr);
        return pixels;
    }
    std::vector<std::unique_ptr<MemoryImage>> mImages;
};

struct Layout
{
    int mWidth, mHeight, mHints, mMaxSize;
    int mPieceWidth, mPieceHeight, mColumns, mRows;
    int mRightWidth, mBottomHeight, mCornerWidth, mCornerHeight;
};

TEST_F(D3DRendererTest, PiecesFollowTheSizeTableAndTheDeviceLimits)
{
    const Layout layouts[] = {
        // Pieces after the first move on by one less than their size: 255 and 63 here, leaving 35 x 33.
        {800, 600, 0, 2048, 256, 64, 4, 10, 64, 64, 64, 64},
        {640, 480, 0, 2048, 512, 512, 2, 1, 256, 512, 256, 512},
        {800, 600, 0, 0, 64, 64, 13, 10, 64, 64, 64, 64}, // no maximum reported: 64 at most, aspect 1
        {100, 30, TEXTURE_HINT_FIXED64, 2048, 64, 64, 2, 1, 64, 64, 64, 64},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.mWidth << "x" << l.mHeight << " hints " << l.mHints);
        Platform::GetDirect3DFaults().mMaxTextureSize = l.mMaxSize;
        Start3D();
        MemoryImage* image = Image(l.mWidth, l.mHeight, 0xFF102030);
        image->mTextureFlags = l.mHints;
        TexturePieces pieces;
        pieces.SplitImage(image);
        EXPECT_EQ(pieces.mPieceWidth, l.mPieceWidth);
        EXPECT_EQ(pieces.mPieceHeight, l.mPieceHeight);
        EXPECT_EQ(pieces.mColumns, l.mColumns);
        EXPECT_EQ(pieces.mRows, l.mRows);
        const TexturePiece& right = pieces.PieceAt(pieces.mColumns - 1, 0);
        const TexturePiece& bottom = pieces.PieceAt(0, pieces.mRows - 1);
        const TexturePiece& corner = pieces.PieceAt(pieces.mColumns - 1, pieces.mRows - 1);
        if (pieces.mRows > 1) {
            EXPECT_EQ(right.mWidth, l.mRightWidth);
        }
        if (pieces.mColumns > 1) {
            EXPECT_EQ(bottom.mHeight, l.mBottomHeight);
        }
        EXPECT_EQ(corner.mWidth, l.mCornerWidth);
        EXPECT_EQ(corner.mHeight, l.mCornerHeight);
    }
    EXPECT_EQ(PieceSizeFor(100), 128);
    EXPECT_EQ(PieceSizeFor(400), 128);
    EXPECT_EQ(PieceSizeFor(600), 64);
}

TEST_F(D3DRendererTest, FormatsFollowTheImageAndItsHints)
{
    D3DInterface& renderer = Start3D();
    MemoryImage* opaque = Image(8, 8, 0xFF336699);
    MemoryImage* keep = Image(8, 8, 0xFF336699);
    keep->mTextureFlags = TEXTURE_HINT_KEEP_8888;
    MemoryImage* translucent = Image(8, 8, 0x80336699);
    MemoryImage* prefer4444 = Image(8, 8, 0x80336699);
    prefer4444->mTextureFlags = TEXTURE_HINT_PREFER_4444;
    ASSERT_TRUE(renderer.CreateImageTexture(opaque));
    ASSERT_TRUE(renderer.CreateImageTexture(keep));
    ASSERT_TRUE(renderer.CreateImageTexture(translucent));
    ASSERT_TRUE(renderer.CreateImageTexture(prefer4444));
    EXPECT_EQ(opaque->mTexture->mFormat, TEXTURE_FORMAT_R5G6B5);
    EXPECT_EQ(keep->mTexture->mFormat, TEXTURE_FORMAT_A8R8G8B8);
    EXPECT_EQ(translucent->mTexture->mFormat, TEXTURE_FORMAT_A8R8G8B8);
    EXPECT_EQ(prefer4444->mTexture->mFormat, TEXTURE_FORMAT_A4R4G4B4);
    EXPECT_EQ(renderer.mImageSet.size(), 4u);
}

TEST_F(D3DRendererTest, AFailedPaletteIsNeverTriedAgain)
{
    D3DInterface& renderer = Start3D();
    ASSERT_NE(gSupportedTextureFormats & TEXTURE_FORMAT_PALETTE8, 0);
    MemoryImage* first = Image(16, 16, 0x8000FF00);
    ASSERT_TRUE(first->ConvertToPalette());
    Platform::GetDirectDrawFaults().mFailPaletteCreation = true;
    ASSERT_TRUE(renderer.CreateImageTexture(first));
    EXPECT_EQ(first->mTexture->mFormat, TEXTURE_FORMAT_A8R8G8B8);
    EXPECT_EQ(gSupportedTextureFormats & TEXTURE_FORMAT_PALETTE8, 0);

    Platform::GetDirectDrawFaults().mFailPaletteCreation = false;
    MemoryImage* second = Image(16, 16, 0x8000FF00);
    ASSERT_TRUE(second->ConvertToPalette());
    ASSERT_TRUE(renderer.CreateImageTexture(second));
    EXPECT_EQ(second->mTexture->mFormat, TEXTURE_FORMAT_A8R8G8B8);
}

TEST_F(D3DRendererTest, PalettizedImagesUseEightBitTexturesAndReadBack)
{
    D3DInterface& renderer = Start3D();
    MemoryImage* image = Image(4, 4, 0xC0123456);
    ASSERT_TRUE(image->ConvertToPalette());
    ASSERT_TRUE(renderer.CreateImageTexture(image));
    EXPECT_EQ(image->mTexture->mFormat, TEXTURE_FORMAT_PALETTE8);
    // With the colour table gone too, the picture comes back from the texture and its palette.
    image->mColorIndices.reset();
    image->mColorTable.reset();
    EXPECT_EQ(image->GetPixels()[5], 0xC0123456u);
}

TEST_F(D3DRendererTest, A4R4G4B4ReadsBackIntoTheTopBits)
{
    D3DInterface& renderer = Start3D();
    MemoryImage* image = Image(3, 3, 0x88FFEE11);
    image->mTextureFlags = TEXTURE_HINT_PREFER_4444;
    ASSERT_TRUE(renderer.CreateImageTexture(image));
    ASSERT_EQ(image->mTexture->mFormat, TEXTURE_FORMAT_A4R4G4B4);
    // Without its pixels the image rebuilds them from the textures.
    image->mBits.reset();
    EXPECT_EQ(image->GetPixels()[4], 0x80F0E010u);
}

TEST_F(D3DRendererTest, AChangedPixelReuploadsIntoTheSameSurfaces)
{
    D3DInterface& renderer = Start3D();
    MemoryImage* image = Image(300, 70, 0xFF000000);
    ASSERT_TRUE(renderer.CreateImageTexture(image));
    std::vector<Platform::DirectDrawSurface*> before;
    for (const TexturePiece& piece : image->mTexture->mPieces)
        before.push_back(piece.mTexture);
    image->GetPixels()[0] = 0xFFFF0000;
    image->OnPixelsChanged();
    ASSERT_TRUE(renderer.CreateImageTexture(image));
    ASSERT_EQ(image->mTexture->mPieces.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(image->mTexture->mPieces[i].mTexture, before[i]);
    EXPECT_EQ(image->mTexture->mBuiltChangeCount, image->mBitsChangedCount);
    image->mBits.reset();
    EXPECT_EQ(image->GetPixels()[0], 0xFFF80000u); // 565 keeps the top five bits
}

TEST_F(D3DRendererTest, BlitsLandOnThePixelsAndFollowTheTransformStack)
{
    D3DInterface& renderer = Start3D();
    MemoryImage* red = Image(4, 4, 0xFFFF0000);
    renderer.Blt(red, 10, 10, Rect(0, 0, 4, 4), Color(255, 255, 255), 0, false);
    EXPECT_EQ(ScreenPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(13, 13), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(14, 13), 0u);
    EXPECT_EQ(ScreenPixel(9, 10), 0u);

    // A source rectangle reaching outside the image draws the image where it lies within it.
    renderer.Blt(red, 60, 60, Rect(-2, -2, 8, 8), Color(255, 255, 255), 0, false);
    EXPECT_EQ(ScreenPixel(62, 62), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(65, 65), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(61, 61), 0u);
    EXPECT_EQ(ScreenPixel(66, 66), 0u);

    Matrix3 shift;
    shift.Translate(10, 0);
    renderer.PushTransform(shift);
    renderer.Blt(red, 30, 30, Rect(0, 0, 4, 4), Color(255, 255, 255), 0, false);
    renderer.PopTransform();
    renderer.PopTransform(); // on an empty stack: nothing
    // Under a transform the blit is filtered; the rasterizer's bilinear weights are truncated.
    EXPECT_GE(ScreenPixel(40, 31), 0xFC0000u);
    EXPECT_LE(ScreenPixel(40, 31), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(31, 31), 0u);
    EXPECT_TRUE(gLinearFilter);
}

TEST_F(D3DRendererTest, PushedTransformsCompose)
{
    D3DInterface& renderer = Start3D();
    Matrix3 a, b;
    a.Translate(5, 0);
    b.Scale(2, 2);
    renderer.PushTransform(a);
    renderer.PushTransform(b);
    float x = 1, y = 1;
    renderer.mTransformStack.front().TransformPoint(x, y);
    EXPECT_FLOAT_EQ(x, 12); // B x A x p
    EXPECT_FLOAT_EQ(y, 2);
}

TEST_F(D3DRendererTest, FillsLinesAndPolygons)
{
    D3DInterface& renderer = Start3D();
    renderer.FillRect(Rect(2, 2, 3, 3), Color(0, 255, 0), 0);
    EXPECT_EQ(ScreenPixel(2, 2), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(4, 4), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(5, 4), 0u);
    renderer.FillRect(Rect(2, 2, 1, 1), Color(0, 0, 255), 1); // additive
    EXPECT_EQ(ScreenPixel(2, 2), 0x00FFFFu);

    renderer.DrawLine(Color(255, 255, 255), 0, 20, 50, 30, 50);
    EXPECT_EQ(ScreenPixel(20, 50), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(30, 50), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(31, 50), 0u);

    IntPoint two[2] = {{0, 0}, {10, 10}};
    EXPECT_FALSE(renderer.FillPoly(Color(255, 0, 0), two, 2, nullptr, 0, 0, 0));
    IntPoint square[4] = {{60, 60}, {70, 60}, {70, 70}, {60, 70}};
    Rect clip(0, 0, 65, 160);
    EXPECT_TRUE(renderer.FillPoly(Color(255, 0, 0), square, 4, &clip, 0, 0, 0));
    EXPECT_EQ(ScreenPixel(62, 65), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(66, 65), 0u);
}

TEST_F(D3DRendererTest, ClippingTreatsTheUpperEdgeAsOutside)
{
    VertexList square;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {0.0f, 10.0f}, {10.0f, 10.0f}, {10.0f, 0.0f}}) {
        Platform::D3DTLVertex v;
        v.mX = x;
        v.mY = y;
        v.mColor = x > 0 ? 0xFF0000FF : 0xFFFF0000;
        square.Add(v);
    }
    VertexList kept = square;
    ClipVerticesToRect(kept, Rect(0, 0, 5, 20), ClipKind::Fan);
    ASSERT_EQ(kept.Size(), 4);
    float maxX = 0;
    for (int i = 0; i < kept.Size(); ++i)
        maxX = std::max(maxX, kept[i].mX);
    EXPECT_FLOAT_EQ(maxX, 5);
    // Halfway between the two colours, channel by channel.
    for (int i = 0; i < kept.Size(); ++i)
        if (kept[i].mX == 5) {
            EXPECT_EQ(kept[i].mColor, 0xFF7F007Fu);
        }
    VertexList list = square;
    ClipVerticesToRect(list, Rect(0, 0, 20, 20), ClipKind::List);
    EXPECT_EQ(list.Size(), 6);
    // A vertex exactly on the right edge is outside: the clip line passes through it.
    VertexList onEdge = square;
    ClipVerticesToRect(onEdge, Rect(0, 0, 10, 20), ClipKind::Fan);
    EXPECT_EQ(onEdge.Size(), 4);
    VertexList gone = square;
    ClipVerticesToRect(gone, Rect(20, 20, 5, 5), ClipKind::Fan);
    EXPECT_EQ(gone.Size(), 0);
}

TEST_F(D3DRendererTest, ATriangleAcrossTwoPiecesMeetsWithoutAGap)
{
    Platform::GetDirect3DFaults().mMaxTextureSize = 64; // a 100-wide image takes two pieces
    D3DInterface& renderer = Start3D();
    MemoryImage* white = Image(100, 40, 0xFFFFFFFF);
    ASSERT_TRUE(renderer.CreateImageTexture(white));
    ASSERT_EQ(white->mTexture->mColumns, 2);
    TriVertex quad[2][3] = {{{0, 0, 0, 0, 0}, {100, 0, 1, 0, 0}, {0, 40, 0, 1, 0}},
                            {{100, 0, 1, 0, 0}, {100, 40, 1, 1, 0}, {0, 40, 0, 1, 0}}};
    renderer.DrawTrianglesTex(Color(255, 255, 255), quad, 2, 0, white, 10, 10, false, nullptr);
    for (int y = 12; y < 48; y += 5)
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(ScreenPixel(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(ScreenPixel(110, 20), 0u);
}

// A wide picture takes pieces of at most 256 columns; at their seams the 3D draw shows what the 2D one
// does. The picture's first column differs from the rest, as a bubble's rounded corner does in its edge
// rows: a piece that samples past its last column and wraps onto its first marks the seam.
TEST_F(D3DRendererTest, AWideImageShowsNoSeamBetweenItsPieces)
{
    Platform::GetDirect3DFaults().mMaxTextureSize = 256;
    D3DInterface& renderer = Start3D(480, 40);
    std::vector<uint32_t> pixels(400 * 8, 0xFFFFFFFF);
    for (int y = 0; y < 8; ++y)
        pixels[static_cast<size_t>(y) * 400] = 0xFF000000;
    mImages.push_back(std::make_unique<MemoryImage>(&mApp));
    MemoryImage* wide = mImages.back().get();
    wide->SetPixels(pixels.data(), 400, 8, true);
    ASSERT_TRUE(renderer.CreateImageTexture(wide));
    ASSERT_GE(wide->mTexture->mColumns, 2);
    const int seam = wide->mTexture->mStepX;
    for (bool linear : {false, true}) {
        renderer.Blt(wide, 20, 4, Rect(0, 0, 400, 8), Color(255, 255, 255), 0, linear);
        for (int x = seam - 2; x <= seam + 1; ++x)
            EXPECT_GE(ScreenPixel(20 + x, 8) & 0xFF, 0xF8u) << "column " << x << (linear ? " filtered" : "");
    }
    // Drawn at a fraction of a pixel the columns either side of the seam blend two white texels.
    renderer.BltF(wide, 20.5f, 20, Rect(0, 0, 400, 8), nullptr, Color(255, 255, 255), 0);
    for (int x = seam - 2; x <= seam + 1; ++x)
        EXPECT_GE(ScreenPixel(20 + x, 24) & 0xFF, 0xF8u) << "column " << x << " at half a pixel";
}

// Pictures of random texels, some see-through: one of a single texture piece, one of several (the device
// takes textures of at most 64 across) and a small one.
class D3DRendererRunTest : public D3DRendererTest
{
protected:
    void SetUp() override
    {
        D3DRendererTest::SetUp();
        Platform::GetDirect3DFaults().mMaxTextureSize = 64;
        Start3D(160, 120);
        const int sizes[3][2] = {{16, 16}, {100, 40}, {24, 8}};
        for (int i = 0; i < 3; ++i) {
            const int w = sizes[i][0], h = sizes[i][1];
            std::vector<uint32_t> texels(static_cast<size_t>(w) * static_cast<size_t>(h));
            for (uint32_t& t : texels)
                t = mRng() | (mRng() % 3 == 0 ? 0xFF000000u : 0u);
            mImages.push_back(std::make_unique<MemoryImage>(&mApp));
            mImages.back()->SetPixels(texels.data(), w, h, true);
            mPictures[i] = mImages.back().get();
        }
    }
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(mRng); }
    int Below(int n) { return static_cast<int>(mRng() % static_cast<uint32_t>(n)); }
    // Some source rectangles reach past the picture's edges or across its seams.
    Rect Source(const MemoryImage* picture)
    {
        if (Below(3) != 0)
            return Rect(0, 0, picture->mWidth, picture->mHeight);
        return Rect(Below(picture->mWidth) - 2, Below(picture->mHeight), 3 + Below(picture->mWidth),
                    1 + Below(picture->mHeight));
    }
    Rect Clip() { return Below(4) == 0 ? Rect(0, 0, 160, 120) : Rect(Below(60), Below(50), 20 + Below(100), 20 + Below(70)); }
    // The screen after each of the two draws over the same backdrop, through kept frames or drawn at once.
    void ExpectSameScreen(int round, const std::function<void()>& oneByOne, const std::function<void()>& asRun)
    {
        Platform::GetDirect3DFaults().mDrawAtOnce = round % 3 == 0;
        std::vector<uint32_t> screens[2];
        for (int road = 0; road < 2; ++road) {
            Graphics g(mDisplay->GetScreenImage());
            g.SetColor(Color(20, 30, 40));
            g.FillRect(0, 0, 160, 120);
            (road == 0 ? oneByOne : asRun)();
            screens[road] = ScreenPixels();
        }
        for (size_t i = 0; i < screens[0].size(); ++i)
            ASSERT_EQ(screens[1][i], screens[0][i]) << "round " << round << ", pixel " << i % 160 << "," << i / 160;
    }
    std::mt19937 mRng{54};
    MemoryImage* mPictures[3] = {};
};

// A run of turned pictures goes to the device in calls of many quads, one per texture piece in a row; the
// screen must come out as drawing the pictures one by one leaves it. Random runs over every picture, draws
// partly and wholly outside the clip, and draws that cannot be placed; every other run gives each sprite its
// own source rectangle (cells of one picture), often the last sprite's again.
TEST_F(D3DRendererRunTest, RunsOfTurnedPicturesDrawWhatDrawingThemOneByOneDraws)
{
    DDImage* screen = mDisplay->GetScreenImage();
    for (int round = 0; round < 160; ++round) {
        MemoryImage* picture = mPictures[Below(3)];
        const int mode = Below(2);
        const bool tinted = Below(4) != 0, smooth = Below(2) != 0, ownSources = round % 2 == 1;
        const Rect src = Source(picture), clip = Clip();
        const int moveX = Below(21) - 10, moveY = Below(21) - 10;
        std::vector<MatrixSprite> sprites(static_cast<size_t>(1 + Below(40)));
        std::vector<Rect> sources;
        for (MatrixSprite& sprite : sprites) {
            sources.push_back(sources.empty() || Below(3) == 0 ? Source(picture) : sources.back());
            sprite.mMatrix.Scale(Uniform(0.2f, 2.5f), Uniform(0.2f, 2.5f));
            sprite.mMatrix.Rotate(Uniform(-4.0f, 4.0f));
            sprite.mX = Uniform(-60.0f, 220.0f);
            sprite.mY = Uniform(-60.0f, 180.0f);
            if (Below(40) == 0)
                sprite.mX = NAN;
            sprite.mColor = Color(Below(256), Below(256), Below(256), Below(256));
        }
        auto draw = [&](bool asRun) {
            Graphics g(screen);
            g.Translate(moveX, moveY);
            g.SetClipRect(clip);
            g.SetSmoothFilter(smooth);
            g.SetDrawMode(mode);
            g.SetTintImages(tinted);
            if (asRun) {
                std::vector<MatrixSprite> run = sprites;
                std::vector<Rect> runSources = sources;
                if (ownSources)
                    g.DrawImageWithMatrixRun(picture, runSources.data(), run.data(), static_cast<int>(run.size()));
                else
                    g.DrawImageWithMatrixRun(picture, src, run.data(), static_cast<int>(run.size()));
                return;
            }
            for (size_t i = 0; i < sprites.size(); ++i) {
                g.SetColor(sprites[i].mColor);
                g.DrawImageWithMatrix(picture, sprites[i].mMatrix, ownSources ? sources[i] : src, sprites[i].mX,
                                      sprites[i].mY);
            }
        };
        ExpectSameScreen(round, [&] { draw(false); }, [&] { draw(true); });
    }
}

// The same for runs of stretched pictures, as the style stars make: any size, flat or empty ones, partly or
// wholly outside the clip, filtered or quick.
TEST_F(D3DRendererRunTest, RunsOfStretchedPicturesDrawWhatStretchingThemOneByOneDraws)
{
    DDImage* screen = mDisplay->GetScreenImage();
    for (int round = 0; round < 120; ++round) {
        MemoryImage* picture = mPictures[Below(3)];
        const int mode = Below(2);
        const bool quick = Below(3) == 0;
        const Rect src = Source(picture), clip = Clip();
        const Color color(Below(256), Below(256), Below(256), Below(256));
        std::vector<Rect> rects(static_cast<size_t>(1 + Below(45)));
        for (Rect& r : rects)
            r = Rect(Below(220) - 40, Below(180) - 40, Below(50) - 2, Below(50) - 2);
        ExpectSameScreen(
            round,
            [&] {
                for (const Rect& r : rects)
                    screen->BlitStretched(picture, r, src, clip, color, mode, quick);
            },
            [&] { screen->BlitStretchedRun(picture, rects.data(), static_cast<int>(rects.size()), src, clip, color, mode, quick); });
    }
}

TEST_F(D3DRendererTest, ADeviceErrorSendsTheNextPresentationTo2D)
{
    D3DInterface& renderer = Start3D();
    MemoryImage* red = Image(4, 4, 0xFFFF0000);
    renderer.Blt(red, 0, 0, Rect(0, 0, 4, 4), Color(255, 255, 255), 0, false);
    EXPECT_FALSE(renderer.CheckDXError("SetTexture gTexture", Platform::D3D_OK));
    EXPECT_TRUE(renderer.CheckDXError("SetTexture gTexture", Platform::D3DERR_INVALIDCALL));
    EXPECT_EQ(gD3DErrorString.rfind("SetTexture gTexture: ", 0), 0u);
    std::string stored;
    EXPECT_TRUE(mApp.RegistryReadString("Test3D\\RuntimeError", &stored));
    EXPECT_EQ(stored, gD3DErrorString);
    // The same failure again is not written again.
    ASSERT_TRUE(mApp.RegistryWriteString("Test3D\\RuntimeError", "elsewhere"));
    renderer.CheckDXError("SetTexture gTexture", Platform::D3DERR_INVALIDCALL);
    EXPECT_TRUE(mApp.RegistryReadString("Test3D\\RuntimeError", &stored));
    EXPECT_EQ(stored, "elsewhere");
    EXPECT_FALSE(mDisplay->Present());
    EXPECT_FALSE(mDisplay->mIs3D);
}

TEST_F(D3DRendererTest, ALostTargetEndsTheDrawSilently)
{
    D3DInterface& renderer = Start3D();
    Platform::GetDirect3DFaults().mFailRenderTarget = true;
    EXPECT_FALSE(renderer.BeginScene());
    EXPECT_TRUE(gD3DRenderTargetLost);
    Platform::GetDirect3DFaults().mFailRenderTarget = false;
    EXPECT_TRUE(renderer.BeginScene());
    EXPECT_FALSE(gD3DRenderTargetLost);
}

TEST_F(D3DRendererTest, TheScreenImageDrawsThroughTheRenderer)
{
    Start3D();
    DDImage* screen = mDisplay->GetScreenImage();
    ASSERT_TRUE(screen->IsScreen3D());
    MemoryImage* blue = Image(2, 2, 0xFF0000FF);
    screen->Blit(blue, 3, 4, Rect(0, 0, 2, 2), Color(255, 255, 255), 0);
    EXPECT_EQ(ScreenPixel(3, 4), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(4, 5), 0x0000FFu);
    EXPECT_TRUE(blue->mDrawn);
    EXPECT_NE(blue->mTexture, nullptr);
    // Destroying the image takes its pieces out of the renderer's set.
    mImages.clear();
    EXPECT_TRUE(mDisplay->mD3DInterface->mImageSet.empty());
}

} // namespace
} // namespace LumoTest
