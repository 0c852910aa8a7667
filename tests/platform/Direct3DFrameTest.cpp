#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Direct3D.h"
#include "platform/FontEngine.h"
#include "raster/SpanRows.h"

using namespace Platform;

namespace {

constexpr int W = 72; // four and a half tiles across: the last column of tiles is cut
constexpr int H = 56;

// One target with its device, drawing either the kept-frame way or every strip at once.
struct Screen
{
    DirectDrawSurface* mTarget = nullptr;
    Direct3DDevice* mDevice = nullptr;
    std::vector<DirectDrawSurface*> mTextures;
};

// The same frames drawn twice, on two targets: once with the frames kept (only what changed drawn again) and
// once with every strip drawn at once, as the device always drew. Every frame's pixels must be the same.
class Direct3DFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDirectDrawFaults();
        ResetDirect3DFaults();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(DirectDrawCreateEx(&mDD), DD_OK);
        ASSERT_EQ(mDD->QueryInterface(DDInterfaceId::Direct3D7, reinterpret_cast<void**>(&mD3D)), DD_OK);
        for (Screen* s : {&mKept, &mAtOnce})
            MakeScreen(*s, W, H, 0);
    }
    void TearDown() override
    {
        for (Screen* s : {&mKept, &mAtOnce})
            DropScreen(*s);
        ReleaseRef(mD3D);
        ReleaseRef(mDD);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ResetDirectDrawFaults();
        ResetDirect3DFaults();
    }

    // A 32-bit target of the size with its device and the three textures, painted in the generation.
    void MakeScreen(Screen& s, int width, int height, int generation)
    {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.mWidth = static_cast<uint32_t>(width);
        desc.mHeight = static_cast<uint32_t>(height);
        desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.mPixelFormat = DDPixelFormat{32, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
        ASSERT_EQ(mDD->CreateSurface(&desc, &s.mTarget), DD_OK);
        ASSERT_EQ(mD3D->CreateDevice(D3DDeviceId::HAL, s.mTarget, &s.mDevice), D3D_OK);
        for (int i = 0; i < 3; ++i) {
            DirectDrawSurface* texture = AddTexture(s, 8);
            ASSERT_NE(texture, nullptr);
            PaintTexture(texture, i, generation);
        }
    }
    static void DropScreen(Screen& s)
    {
        for (DirectDrawSurface*& t : s.mTextures)
            ReleaseRef(t);
        ReleaseRef(s.mDevice);
        ReleaseRef(s.mTarget);
    }

    // A square 32-bit texture with alpha, which the screen releases with its others; null where none was made.
    DirectDrawSurface* AddTexture(Screen& s, int size)
    {
        DDSurfaceDesc t;
        t.mSize = DDSURFACEDESC2_SIZE;
        t.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        t.mWidth = t.mHeight = static_cast<uint32_t>(size);
        t.mCaps.mCaps = DDSCAPS_TEXTURE;
        t.mPixelFormat = DDPixelFormat{32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        DirectDrawSurface* texture = nullptr;
        if (mDD->CreateSurface(&t, &texture) != DD_OK)
            return nullptr;
        s.mTextures.push_back(texture);
        return texture;
    }

    // Texture 0 is opaque, 1 has a soft alpha edge, 2 is half clear; the generation changes the colours.
    static void PaintTexture(DirectDrawSurface* texture, int kind, int generation)
    {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(texture->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t alpha = kind == 0 ? 255u : kind == 1 ? static_cast<uint32_t>(std::min(255, (x + y) * 20)) : (x < 4 ? 0u : 200u);
                uint32_t rgb = (static_cast<uint32_t>(x * 30 + generation * 17) & 0xFF) << 16 |
                               (static_cast<uint32_t>(y * 30 + kind * 50) & 0xFF) << 8 | static_cast<uint32_t>(90 + generation * 40);
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch)[x] = alpha << 24 | rgb;
            }
        texture->Unlock(nullptr);
    }

    static void Quad(Direct3DDevice* device, float x, float y, float w, float h, float angle, uint32_t color)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        const float corners[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 1, 1}};
        D3DTLVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            const float dx = (corners[i][0] - 0.5f) * w, dy = (corners[i][1] - 0.5f) * h;
            quad[i].mX = x + dx * c - dy * s;
            quad[i].mY = y + dx * s + dy * c;
            quad[i].mU = corners[i][2];
            quad[i].mV = corners[i][3];
            quad[i].mColor = color;
        }
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    }

    static void Blend(Direct3DDevice* device, bool additive, bool linear)
    {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    }

    // Frame f of a scene: a backdrop drawn only in some frames, still sprites, moving and turning ones, an
    // additive glow that brightens frame by frame where nothing covers it, lines, a texture repainted in the
    // middle of the frame, and other writers (a colour fill, a locked write, a text-like read and write) in
    // the middle of the frame.
    void DrawFrame(Screen& s, int f, uint32_t backdrop = 0xFF102030)
    {
        Direct3DDevice* d = s.mDevice;
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        if (f % 7 != 3) {
            Blend(d, false, false);
            d->SetTexture(0, nullptr);
            Quad(d, W / 2.0f - 0.5f, H / 2.0f - 0.5f + (f == 9 ? 8 : 0), W, H, 0, backdrop);
        }
        Blend(d, false, false);
        d->SetTexture(0, s.mTextures[0]);
        Quad(d, 12, 12, 16, 16, 0, 0xFFFFFFFF);
        d->SetTexture(0, s.mTextures[1]);
        Quad(d, 40, 20, 24, 12, 0, 0xC0FFFFFF);
        Blend(d, false, true);
        Quad(d, 20 + static_cast<float>(f % 5) * 3.3f, 40, 14, 10, 0.3f * static_cast<float>(f), 0xFFFFFFFF);
        Blend(d, true, true);
        d->SetTexture(0, s.mTextures[2]);
        Quad(d, 60, 8, 12, 12, 0, 0x60FFC080);
        if (f < 6)
            Quad(d, 50 - static_cast<float>(f), 44, 18, 9, 0.1f * static_cast<float>(f), 0xA0FFFFFF);
        // The texture changes under draws still waiting: they keep the texels they were given.
        if (f % 4 == 1) {
            PaintTexture(s.mTextures[2], 2, f);
            Quad(d, 30, 30, 10, 10, 0, 0xFFFFFFFF);
        }
        Blend(d, false, false);
        d->SetTexture(0, nullptr);
        D3DTLVertex line[2];
        line[0].mX = 2;
        line[0].mY = static_cast<float>(f % 3) + 50;
        line[1].mX = 70;
        line[1].mY = 3;
        line[0].mColor = line[1].mColor = 0xFF40FF40;
        d->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0);
        d->EndScene();

        // Others touch parts of the target between scenes.
        if (f % 3 == 0) {
            DDBltFX fx;
            fx.mFillColor = 0x00FF00FFu + static_cast<uint32_t>(f);
            DDRect rect{3, 33, 21, 39};
            ASSERT_EQ(s.mTarget->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        }
        if (f % 5 == 2) {
            DDRect rect{17, 5, 35, 9};
            DDSurfaceDesc lock;
            lock.mSize = DDSURFACEDESC2_SIZE;
            ASSERT_EQ(s.mTarget->Lock(&rect, &lock, DDLOCK_WAIT, nullptr), DD_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 18; ++x) {
                    auto* p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch) + x;
                    *p = ~*p; // reads what is drawn so far, too
                }
            s.mTarget->Unlock(nullptr);
        }
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        Blend(d, true, true);
        d->SetTexture(0, s.mTextures[1]);
        Quad(d, 34, 34, 20, 20, 0.05f * static_cast<float>(f), 0x80FFFFFF);
        d->EndScene();
    }

    // One frame of a backdrop on the kept screen, then ended; whether it went in at once. The target's memory
    // is seen without a lock, which would draw what waits: a mark the device does not hear of (a read-only
    // lock's write) is gone straight after the draw where it went in at once.
    bool BackdropDrawnAtOnce(uint32_t colour)
    {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        EXPECT_EQ(mKept.mTarget->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        auto* centre =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + H / 2 * lock.mPitch) + W / 2 +
            6;
        *centre = 0x00ABCDEF;
        mKept.mTarget->Unlock(nullptr);
        EXPECT_EQ(mKept.mDevice->BeginScene(), D3D_OK);
        Blend(mKept.mDevice, false, false);
        mKept.mDevice->SetTexture(0, nullptr);
        Quad(mKept.mDevice, W / 2.0f - 0.5f, H / 2.0f - 0.5f, W, H, 0, colour);
        mKept.mDevice->EndScene();
        const bool atOnce = (*centre & 0xFFFFFF) == (colour & 0xFFFFFF);
        Pixels(mKept);
        return atOnce;
    }

    std::vector<uint32_t> Pixels(Screen& s, int width = W, int height = H)
    {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        EXPECT_EQ(s.mTarget->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        std::vector<uint32_t> out(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(out.data() + static_cast<size_t>(y) * width, static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch,
                        static_cast<size_t>(width) * 4);
        s.mTarget->Unlock(nullptr);
        return out;
    }

    // The kept screen's pixels are the others', or where they first differ and how many do.
    static testing::AssertionResult SamePixels(const std::vector<uint32_t>& kept, const std::vector<uint32_t>& atOnce,
                                               int width)
    {
        int differ = 0, first = -1;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] != atOnce[i] && differ++ == 0)
                first = static_cast<int>(i);
        if (differ == 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << differ << " pixels differ, the first at (" << first % width << ", "
                                           << first / width << "): " << std::hex << kept[size_t(first)] << " against "
                                           << atOnce[size_t(first)];
    }

    // A hidden window and the primary surface that shows in it.
    struct Shown
    {
        SDL_Window* mWindow = nullptr;
        DirectDrawSurface* mPrimary = nullptr;
    };
    void OpenWindow(Shown& shown, int width, int height)
    {
        shown.mWindow = SDL_CreateWindow("kept", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(shown.mWindow, nullptr) << SDL_GetError();
        ASSERT_EQ(mDD->SetCooperativeLevel(SDL_GetWindowID(shown.mWindow), DDSCL_NORMAL), DD_OK);
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS;
        desc.mCaps.mCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(mDD->CreateSurface(&desc, &shown.mPrimary), DD_OK);
    }
    static void CloseWindow(Shown& shown)
    {
        ReleaseRef(shown.mPrimary);
        if (shown.mWindow)
            SDL_DestroyWindow(shown.mWindow);
    }

    // The kept screen presented in the window: its pixels, and the window's, are those the screen drawn at
    // once holds.
    testing::AssertionResult ShownAsDrawnAtOnce(Shown& shown, Screen& kept, Screen& atOnce, int width, int height)
    {
        std::vector<uint32_t> drawn = Pixels(atOnce, width, height);
        const DDRect whole{0, 0, width, height};
        if (shown.mPrimary->Blt(&whole, kept.mTarget, nullptr, DDBLT_WAIT, nullptr) != DD_OK)
            return testing::AssertionFailure() << "not presented";
        if (testing::AssertionResult same = SamePixels(Pixels(kept, width, height), drawn, width); !same)
            return same << " in the target";
        SDL_Surface* out = SDL_GetWindowSurface(shown.mWindow);
        if (!out || out->w < width || out->h < height)
            return testing::AssertionFailure() << "no window surface of " << width << " x " << height;
        std::vector<uint32_t> window(drawn.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, static_cast<const uint8_t*>(out->pixels) + y * out->pitch + x * 4, 4);
                window[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = pixel & 0xFFFFFF;
            }
        for (uint32_t& pixel : drawn)
            pixel &= 0xFFFFFF;
        if (testing::AssertionResult same = SamePixels(window, drawn, width); !same)
            return same << " in the window";
        return testing::AssertionSuccess();
    }

    DirectDraw* mDD = nullptr;
    Direct3D* mD3D = nullptr;
    Screen mKept;
    Screen mAtOnce;
};

TEST_F(Direct3DFrameTest, KeptFramesDrawWhatDrawingAtOnceDraws)
{
    // Frames that change, then one without a backdrop again and again (its glow brightens where nothing
    // covers it, though its draws repeat), then a still one.
    std::vector<int> frames;
    for (int f = 0; f < 24; ++f)
        frames.push_back(f);
    frames.insert(frames.end(), 10, 3);
    frames.insert(frames.end(), 4, 12);
    for (size_t n = 0; n < frames.size(); ++n) {
        const int f = frames[n];
        SCOPED_TRACE(testing::Message() << "frame " << n << " drawn as " << f);
        GetDirect3DFaults().mDrawAtOnce = false;
        DrawFrame(mKept, f);
        const std::vector<uint32_t> kept = Pixels(mKept);
        GetDirect3DFaults().mDrawAtOnce = true;
        DrawFrame(mAtOnce, f);
        const std::vector<uint32_t> atOnce = Pixels(mAtOnce);
        int differ = 0, first = -1;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] != atOnce[i] && differ++ == 0)
                first = static_cast<int>(i);
        EXPECT_EQ(differ, 0) << "first at (" << first % W << ", " << first / W << "): " << std::hex << kept[size_t(std::max(first, 0))]
                             << " against " << atOnce[size_t(std::max(first, 0))];
    }
}

// Frames that move all over (a backdrop of another colour each time) are drawn at once after the first of
// them, as a board in play is; when the screen comes to rest its frames are kept again. Every frame's pixels
// are those drawing at once gives.
TEST_F(Direct3DFrameTest, FramesMovingAllOverAreDrawnAtOnceUntilTheScreenRests)
{
    auto both = [&](int f, uint32_t backdrop) {
        GetDirect3DFaults().mDrawAtOnce = false;
        DrawFrame(mKept, f, backdrop);
        const std::vector<uint32_t> kept = Pixels(mKept);
        GetDirect3DFaults().mDrawAtOnce = true;
        DrawFrame(mAtOnce, f, backdrop);
        EXPECT_EQ(kept, Pixels(mAtOnce));
    };
    auto backdropDrawnAtOnce = [&](uint32_t colour) {
        GetDirect3DFaults().mDrawAtOnce = false;
        return BackdropDrawnAtOnce(colour);
    };
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 40; ++n) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", moving frame " << n);
            both(n % 24, 0xFF000000u | static_cast<uint32_t>(n * 0x0A0B0C + round * 0x3F));
        }
        EXPECT_TRUE(backdropDrawnAtOnce(0xFF5A6B7Cu - static_cast<uint32_t>(round)));
        both(12, 0xFF102030);
        for (int n = 0; n < 40; ++n) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", still frame " << n);
            both(12, 0xFF102030);
        }
    }
    // At rest, the frames wait to be matched again.
    EXPECT_FALSE(backdropDrawnAtOnce(0xFF102030));
}

// A board in fever moves all over for seconds on end. Each kept frame that finds the screen moving all over
// again doubles the run drawn at once after it, from 16 frames up to 64; once a kept frame finds the screen
// at rest, every frame is kept, and the next spell of moving frames starts again from 16.
TEST_F(Direct3DFrameTest, LongSpellsOfMovingFramesAreKeptLessAndLessOften)
{
    std::vector<int> kept;
    int frame = 0;
    auto draw = [&](int count, bool moving) {
        for (int i = 0; i < count; ++i, ++frame)
            if (!BackdropDrawnAtOnce(moving ? 0xFF000000u | static_cast<uint32_t>(frame * 0x0A0B0C)
                                            : 0xFF405060u))
                kept.push_back(frame);
    };
    auto gaps = [&](size_t from) {
        std::vector<int> out;
        for (size_t i = from + 1; i < kept.size(); ++i)
            out.push_back(kept[i] - kept[i - 1]);
        return out;
    };
    // The first frame is kept (over what the target held) and starts the first run.
    draw(300, true);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0);
    EXPECT_EQ(gaps(0), (std::vector<int>{17, 33, 65, 65, 65}));
    // At rest: once the run ends, every frame is kept.
    const size_t resting = kept.size();
    draw(100, false);
    ASSERT_GT(kept.size(), resting);
    EXPECT_LE(kept[resting] - 300, 65);
    EXPECT_EQ(kept.size() - resting, size_t(400 - kept[resting]));
    // Moving again: the runs start short.
    const size_t moving = kept.size();
    draw(60, true);
    EXPECT_EQ(gaps(moving - 1), (std::vector<int>{1, 17, 33}));
}

// Strips that stay in place frame after frame but change in one thing alone, each in its own spell: a
// sprite's colour, an untextured quad's one colour, the texture a sprite is drawn with (another of the same
// size and alpha), its blend, its filter. Each is a strip of its own and must be drawn again.
TEST_F(Direct3DFrameTest, StripsThatChangeInOneThingAloneAreDrawnAgain)
{
    for (Screen* s : {&mKept, &mAtOnce})
        PaintTexture(s->mTextures[2], 1, 5); // texture 1's alpha in other colours
    for (int f = 0; f < 60; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const int spell = f / 12, at = f % 12;
        for (int road = 0; road < 2; ++road) {
            Screen& s = road == 0 ? mKept : mAtOnce;
            GetDirect3DFaults().mDrawAtOnce = road == 1;
            Direct3DDevice* d = s.mDevice;
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[0]);
            Quad(d, W / 2.0f - 0.5f, H / 2.0f - 0.5f, W, H, 0, 0xFFFFFFFF);
            const uint32_t shade = spell == 0 ? 0xFF000000u | static_cast<uint32_t>(at * 0x151515) : 0xFFFFFFFFu;
            Blend(d, spell == 3 && at % 2 == 1, spell == 4 && at % 2 == 1);
            d->SetTexture(0, s.mTextures[spell == 2 && at % 2 == 1 ? 2 : 1]);
            Quad(d, 20, 20, 16, 16, 0.4f, shade);
            d->SetTexture(0, nullptr);
            Quad(d, 52, 30, 20, 14, 0, spell == 1 ? 0xFF000000u | static_cast<uint32_t>(at * 0x0B1713) : 0xFF406080u);
            d->EndScene();
        }
        GetDirect3DFaults().mDrawAtOnce = false;
        ASSERT_TRUE(SamePixels(Pixels(mKept), Pixels(mAtOnce), W));
    }
}

// One frame without a backdrop drawn again and again from the start: its strips all match, yet its additive
// glow brightens every frame until it saturates, so the tiles whose pixels changed are drawn again each time.
TEST_F(Direct3DFrameTest, RepeatedFramesDrawAgainWhereTheirPixelsChanged)
{
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        GetDirect3DFaults().mDrawAtOnce = false;
        DrawFrame(mKept, 3);
        const std::vector<uint32_t> kept = Pixels(mKept);
        GetDirect3DFaults().mDrawAtOnce = true;
        DrawFrame(mAtOnce, 3);
        ASSERT_EQ(kept, Pixels(mAtOnce));
    }
}

// Frames that repeat draw nothing again: a still frame leaves every pixel as it was, and the kept frame's
// pixels stay those drawing at once gives (the glow's brightening is drawn until it saturates).
TEST_F(Direct3DFrameTest, AStillFrameIsDrawnOnlyWhereItsPixelsStillChange)
{
    GetDirect3DFaults().mDrawAtOnce = false;
    for (int f = 0; f < 40; ++f) {
        DrawFrame(mKept, 12);
        Pixels(mKept);
    }
    // A pixel changed behind the device's back, with the device not told, stays: the still frame does not
    // draw there, which shows the frame is not drawn again.
    DDSurfaceDesc lock;
    lock.mSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(mKept.mTarget->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    auto* corner = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + 20 * lock.mPitch) + 5;
    const uint32_t before = *corner;
    *corner = 0x00ABCDEF; // a read-only lock's write is one the device does not hear of
    mKept.mTarget->Unlock(nullptr);
    DrawFrame(mKept, 12);
    EXPECT_EQ(Pixels(mKept)[20 * W + 5], 0x00ABCDEFu) << std::hex << before;
}

// Additive strips drawn straight into the target against the same strips through the black layer: random
// targets (the fourth byte too) under random strips of every shape the device takes (upright and turned
// quads, crossed quads whose triangles overlap, single triangles, fans, lists, longer strips, strips across
// the view's edges and far outside it, specks), nearest and bilinear, tinted, coloured per vertex or not,
// textured or flat, in the whole target and in a viewport. Every pixel must be the layer's.
TEST_F(Direct3DFrameTest, AdditiveStripsInPlaceGiveTheLayersPixels)
{
    GetDirect3DFaults().mDrawAtOnce = true;
    std::mt19937 rng(54);
    auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    auto fillTarget = [&](Screen& s, uint32_t seed) {
        std::mt19937 fill(seed);
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(s.mTarget->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch)[x] =
                    fill() % 4 == 0 ? 0xFFF0F0F0u - (fill() & 0x1F1F1F) : static_cast<uint32_t>(fill());
        s.mTarget->Unlock(nullptr);
    };
    for (Screen* s : {&mKept, &mAtOnce})
        for (int i = 0; i < 3; ++i)
            PaintTexture(s->mTextures[static_cast<size_t>(i)], i, 5);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int shape = round % 10;
        std::vector<D3DTLVertex> v;
        uint32_t type = D3DPT_TRIANGLESTRIP;
        auto vertex = [&](float x, float y) {
            D3DTLVertex t;
            t.mX = x;
            t.mY = y;
            t.mU = real(-0.2f, 1.2f);
            t.mV = real(-0.2f, 1.2f);
            t.mColor = 0xFFFFFFFFu;
            v.push_back(t);
        };
        const float cx = real(-4, W + 4), cy = real(-4, H + 4), w = real(0.2f, 30), h = real(0.2f, 30);
        const float angle = shape == 0 ? 0.0f : real(0, 6.3f);
        const float c = std::cos(angle), sn = std::sin(angle);
        auto corner = [&](float dx, float dy) { vertex(cx + dx * w * c - dy * h * sn, cy + dx * w * sn + dy * h * c); };
        switch (shape) {
        case 0: // upright
        case 1: // turned
        case 2:
            corner(-0.5f, -0.5f), corner(-0.5f, 0.5f), corner(0.5f, -0.5f), corner(0.5f, 0.5f);
            break;
        case 3: // crossed: its two triangles overlap
            corner(-0.5f, -0.5f), corner(0.5f, 0.5f), corner(-0.5f, 0.5f), corner(0.5f, -0.5f);
            break;
        case 4: // any four points
            for (int i = 0; i < 4; ++i)
                vertex(real(-6, W + 6), real(-6, H + 6));
            break;
        case 5:
            for (int i = 0; i < 3; ++i)
                corner(real(-1, 1), real(-1, 1));
            break;
        case 6: // a fan of four, or of six, or a list of two triangles
            type = round % 3 == 0 ? D3DPT_TRIANGLEFAN : D3DPT_TRIANGLELIST;
            for (int i = 0; i < (round % 3 == 1 ? 4 : 6); ++i)
                corner(real(-1, 1), real(-1, 1));
            break;
        case 7: // a longer strip, folding over itself
            for (int i = 0; i < 6; ++i)
                corner(real(-1, 1), real(-1, 1));
            break;
        case 8: // a speck, or a quad on whole and half pixels
            if (round % 4 == 0) {
                const float x = std::floor(cx), y = std::floor(cy), half = (round / 4) % 2 ? 0.5f : 0.0f;
                vertex(x + half, y + half), vertex(x + half, y + 3 + half), vertex(x + 5 + half, y + half),
                    vertex(x + 5 + half, y + 3 + half);
            } else {
                corner(-0.01f, -0.01f), corner(-0.01f, 0.01f), corner(0.01f, -0.01f), corner(0.01f, 0.01f);
            }
            break;
        default: // far outside
            for (float x : {-40000.0f, 30.0f})
                for (float y : {-5.0f, 90000.0f})
                    vertex(x, y);
            break;
        }
        const int colours = round % 3;
        const uint32_t tint = (rng() & 0xFFFFFFu) | (rng() % 2 ? 0xFF000000u : (rng() & 0xFF) << 24);
        for (D3DTLVertex& t : v)
            t.mColor = colours == 0 ? 0xFFFFFFFFu : colours == 1 ? tint : static_cast<uint32_t>(rng());
        const int texture = static_cast<int>(rng() % 4);
        const bool linear = rng() % 2 != 0;
        const bool viewport = round % 5 == 4;
        std::vector<uint32_t> pixels[2];
        for (int road = 0; road < 2; ++road) {
            Screen& s = road == 0 ? mKept : mAtOnce;
            GetDirect3DFaults().mAddThroughLayer = road == 0;
            fillTarget(s, static_cast<uint32_t>(round));
            Direct3DDevice* d = s.mDevice;
            D3DViewport7 view{0, 0, W, H, 0, 1};
            if (viewport)
                view = D3DViewport7{7, 5, 41, 33, 0, 1};
            ASSERT_EQ(d->SetViewport(&view), D3D_OK);
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, true, linear);
            d->SetTexture(0, texture == 3 ? nullptr : s.mTextures[static_cast<size_t>(texture)]);
            ASSERT_EQ(d->DrawPrimitive(type, D3DFVF_TLVERTEX, v.data(), static_cast<uint32_t>(v.size()), 0), D3D_OK);
            d->EndScene();
            pixels[road] = Pixels(s);
        }
        GetDirect3DFaults().mAddThroughLayer = false;
        int differ = 0, first = -1;
        for (size_t i = 0; i < pixels[0].size(); ++i)
            if (pixels[0][i] != pixels[1][i] && differ++ == 0)
                first = static_cast<int>(i);
        ASSERT_EQ(differ, 0) << "shape " << shape << " first at (" << first % W << ", " << first / W
                             << "): " << std::hex << pixels[1][size_t(std::max(first, 0))] << " against the layer's "
                             << pixels[0][size_t(std::max(first, 0))];
    }
}

// Frames like the main menu's swirl: a backdrop, then many additive bilinear sprites of a soft flame shrunk and
// grown, each with a trail of fainter copies whose alpha falls to nothing, all moving from frame to frame. The
// device keeps its frames and its vector rows pass over the pixels that add nothing; drawn at once with the
// scalar spans, which pass over none, every frame's pixels must be the same.
TEST_F(Direct3DFrameTest, SwirlsOfFaintAdditiveSpritesDrawTheScalarPixels)
{
    std::vector<DirectDrawSurface*> flames;
    for (Screen* s : {&mKept, &mAtOnce}) {
        DirectDrawSurface* flame = AddTexture(*s, 32);
        ASSERT_NE(flame, nullptr);
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(flame->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double d = std::hypot(x + 0.5 - 16, (y + 0.5 - 18) * 1.4) / 13;
                const uint32_t a = static_cast<uint32_t>(255 * std::max(0.0, 1 - d));
                // A few stray texels on the texture's edges, which samples across a row's end read.
                const bool stray = (x == 0 || x == 31) && y % 9 == 4;
                const uint32_t texel = stray ? 0xC0FFFFFFu : a << 24 | (255u - a / 4) << 16 | (160u + a / 3) << 8 | a / 2;
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch)[x] = texel;
            }
        flame->Unlock(nullptr);
        flames.push_back(flame);
    }
    auto frame = [&](Screen& s, DirectDrawSurface* flame, int f) {
        Direct3DDevice* d = s.mDevice;
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        Blend(d, false, false);
        d->SetTexture(0, s.mTextures[0]);
        Quad(d, W / 2.0f, H / 2.0f, W + 2.0f, H + 2.0f, 0, 0xFF7F7F7F);
        Blend(d, true, true);
        d->SetTexture(0, flame);
        for (int p = 0; p < 24; ++p) {
            const float scale = 0.15f + 0.06f * static_cast<float>(p % 21);
            for (int k = 0; k <= 12; ++k) {
                const int age = f + p * 7 - k * 3;
                const float turn = 0.09f * static_cast<float>(age) + static_cast<float>(p);
                const float radius = 26.0f - static_cast<float>((age % 60 + 60) % 60) * 0.4f;
                // Alphas falling to 0 along the trail, most of them faint.
                const uint32_t alpha = static_cast<uint32_t>(std::max(0, (p % 5 == 0 ? 200 : 22) * (12 - k) / 12));
                const uint32_t colour = alpha << 24 | (p % 3 == 0 ? 0xFFFFFFu : 0xFFC080u);
                Quad(d, W / 2.0f + radius * std::cos(turn), H / 2.0f + radius * std::sin(turn), 32 * scale,
                     32 * scale, p % 4 == 3 ? 0.3f * static_cast<float>(age) : 0.0f, colour);
            }
        }
        d->EndScene();
    };
    for (int f = 0; f < 30; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        Lumo::Raster::SetSpanSimdLevel(Lumo::Raster::BestSpanSimdLevel());
        GetDirect3DFaults().mDrawAtOnce = false;
        frame(mKept, flames[0], f);
        const std::vector<uint32_t> kept = Pixels(mKept);
        Lumo::Raster::SetSpanSimdLevel(Lumo::SimdLevel::SCALAR);
        GetDirect3DFaults().mDrawAtOnce = true;
        frame(mAtOnce, flames[1], f);
        const std::vector<uint32_t> scalar = Pixels(mAtOnce);
        Lumo::Raster::SetSpanSimdLevel(Lumo::Raster::BestSpanSimdLevel());
        int differ = 0, first = -1;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] != scalar[i] && differ++ == 0)
                first = static_cast<int>(i);
        ASSERT_EQ(differ, 0) << "first at (" << first % W << ", " << first / W << "): " << std::hex
                             << kept[size_t(std::max(first, 0))] << " against " << scalar[size_t(std::max(first, 0))];
    }
}


// Frames like the idle main menu on a larger target: a textured backdrop and still sprites, then a swirl of
// additive sprites that moves in one region every frame, with faint copies down to nothing (alphas 0 to 3,
// which the frame may drop) and other writers now and then. The swirl wanders, jumps, stops and leaves, so
// tiles move frame after frame and come to rest again. Every frame's pixels must be those drawing at once
// gives.
TEST_F(Direct3DFrameTest, KeptFramesOfASwirlDrawWhatDrawingAtOnceDraws)
{
    constexpr int SW = 160, SH = 128;
    Screen screens[2];
    for (Screen& s : screens) {
        MakeScreen(s, SW, SH, 1);
        // A bright white middle: a faint copy's alpha of 2 adds to it.
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(s.mTextures[1]->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 3; y < 5; ++y)
            for (int x = 3; x < 5; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch)[x] = 0xFFFFFFFFu;
        s.mTextures[1]->Unlock(nullptr);
    }
    std::mt19937 rng(17);
    float cx = 60, cy = 60;
    for (int f = 0; f < 160; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // The swirl wanders a little each frame, jumps now and then, and stops or leaves for a while.
        const int phase = f % 40;
        const bool still = phase >= 28 && phase < 34, gone = phase >= 34;
        if (!still) {
            cx = std::clamp(cx + std::uniform_real_distribution<float>(-3, 3)(rng), 20.0f, SW - 20.0f);
            cy = std::clamp(cy + std::uniform_real_distribution<float>(-3, 3)(rng), 20.0f, SH - 20.0f);
        }
        if (f % 23 == 11) {
            cx = std::uniform_real_distribution<float>(20, SW - 20)(rng);
            cy = std::uniform_real_distribution<float>(20, SH - 20)(rng);
        }
        struct Sprite
        {
            float mX, mY, mSize, mAngle;
            uint32_t mColor, mSecond;
            int mTexture;
            bool mLinear;
        };
        std::vector<Sprite> swirl;
        std::mt19937 stillRng(static_cast<uint32_t>(f / 40 * 1000 + 7));
        std::mt19937& pick = still ? stillRng : rng;
        for (int i = 0; i < (gone ? 0 : 30); ++i) {
            auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(pick); };
            Sprite sp{cx + real(-18, 18), cy + real(-18, 18), real(2, 14), real(0, 6.3f), 0, 0, 0, true};
            const uint32_t alpha = pick() % 3 == 0 ? pick() % 256 : pick() % 4;
            sp.mColor = alpha << 24 | (pick() % 2 ? 0xFFFFFFu : pick() & 0xFFFFFFu);
            sp.mSecond = pick() % 6 == 0 ? static_cast<uint32_t>(pick()) : sp.mColor;
            sp.mTexture = static_cast<int>(pick() % 4); // 3: none
            sp.mLinear = pick() % 4 != 0;
            swirl.push_back(sp);
        }
        const bool fill = f % 9 == 4;
        for (int road = 0; road < 2; ++road) {
            Screen& s = screens[road];
            GetDirect3DFaults().mDrawAtOnce = road == 1;
            Direct3DDevice* d = s.mDevice;
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, false, true);
            d->SetTexture(0, s.mTextures[0]);
            Quad(d, SW / 2.0f, SH / 2.0f, SW + 2.0f, SH + 2.0f, 0, 0xFFFFFFFF);
            d->SetTexture(0, s.mTextures[1]);
            Quad(d, 30, 100, 40, 20, 0, 0xFFFFFFFF);
            Quad(d, 120, 30, 30, 30, 0.2f, 0xFFFFFFFF);
            for (const Sprite& sp : swirl) {
                Blend(d, true, sp.mLinear);
                d->SetTexture(0, sp.mTexture == 3 ? nullptr : s.mTextures[static_cast<size_t>(sp.mTexture)]);
                const float c = std::cos(sp.mAngle), sn = std::sin(sp.mAngle);
                const float corners[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 1, 1}};
                D3DTLVertex quad[4];
                for (int i = 0; i < 4; ++i) {
                    const float dx = (corners[i][0] - 0.5f) * sp.mSize, dy = (corners[i][1] - 0.5f) * sp.mSize;
                    quad[i].mX = sp.mX + dx * c - dy * sn;
                    quad[i].mY = sp.mY + dx * sn + dy * c;
                    quad[i].mU = corners[i][2];
                    quad[i].mV = corners[i][3];
                    quad[i].mColor = i == 3 ? sp.mSecond : sp.mColor;
                }
                ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
            }
            // A panel over the swirl's part of the screen.
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[2]);
            Quad(d, 80, 64, 24, 16, 0, 0xFFFFFFFF);
            d->EndScene();
            if (fill) {
                DDBltFX fx;
                fx.mFillColor = 0x00804020u + static_cast<uint32_t>(f);
                DDRect rect{static_cast<int32_t>(cx) - 10, static_cast<int32_t>(cy) - 3, static_cast<int32_t>(cx) + 14,
                            static_cast<int32_t>(cy) + 5};
                ASSERT_EQ(s.mTarget->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            }
        }
        GetDirect3DFaults().mDrawAtOnce = false;
        ASSERT_TRUE(SamePixels(Pixels(screens[0], SW, SH), Pixels(screens[1], SW, SH), SW));
    }
    for (Screen& s : screens)
        DropScreen(s);
}

// Backdrops of every kind the device draws (upright rectangles of nearest or filtered texels, opaque or not,
// in one colour, tinted, coloured per vertex, replaced, blended or added, in a viewport, across the target's
// edges, at whole, half and other positions), each held still for some frames while sprites move over them
// and their edges. A tile drawn again starts from its kept base only where a backdrop wrote the whole tile
// without reading it. Every frame's pixels must be those drawing at once gives.
TEST_F(Direct3DFrameTest, KeptBasesOfEveryKindOfBackdropDrawWhatDrawingAtOnceDraws)
{
    constexpr int SW = 160, SH = 128;
    Screen screens[2];
    for (Screen& s : screens)
        MakeScreen(s, SW, SH, 1);
    std::mt19937 rng(19);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    // Edges near the tiles' (16 pixels) most of the time, where a pixel too many or too few decides.
    auto place = [&](float low, float high) {
        float at = real(low, high);
        if (pick(3) != 0)
            at = std::round(at / 16) * 16 + static_cast<float>(pick(5) - 2) * 0.5f;
        const int kind = pick(3);
        return kind == 0 ? std::round(at) : kind == 1 ? std::round(at) + 0.5f : at;
    };
    struct Rectangle
    {
        float mLeft, mTop, mRight, mBottom;
        int mTexture; // 3: none
        bool mLinear;
        int mBlend; // 0 replace, 1 blend, 2 add
        uint32_t mColors[4];
        bool mInView;
        D3DViewport7 mView;
    };
    auto draw = [&](Direct3DDevice* d, Screen& s, const Rectangle& r) {
        if (r.mInView)
            ASSERT_EQ(d->SetViewport(&r.mView), D3D_OK);
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, r.mBlend != 0);
        d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRENDERSTATE_DESTBLEND, r.mBlend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, r.mLinear ? D3DTFG_LINEAR : D3DTFG_POINT);
        d->SetTexture(0, r.mTexture == 3 ? nullptr : s.mTextures[static_cast<size_t>(r.mTexture)]);
        D3DTLVertex quad[4];
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            quad[i].mX = corners[i][0] == 0 ? r.mLeft : r.mRight;
            quad[i].mY = corners[i][1] == 0 ? r.mTop : r.mBottom;
            quad[i].mU = corners[i][0];
            quad[i].mV = corners[i][1];
            quad[i].mColor = r.mColors[i];
        }
        ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
        if (r.mInView) {
            const D3DViewport7 whole{0, 0, SW, SH};
            ASSERT_EQ(d->SetViewport(&whole), D3D_OK);
        }
    };
    for (int scene = 0; scene < 60; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        std::vector<Rectangle> backdrops(static_cast<size_t>(1 + pick(3)));
        for (Rectangle& r : backdrops) {
            r.mLeft = place(-20, SW - 8);
            r.mTop = place(-20, SH - 8);
            r.mRight = std::max(r.mLeft + 1, place(r.mLeft + 8, SW + 20));
            r.mBottom = std::max(r.mTop + 1, place(r.mTop + 8, SH + 20));
            r.mTexture = pick(4);
            r.mLinear = pick(4) == 0;
            r.mBlend = pick(3);
            const int colours = pick(4);
            const uint32_t colour = colours == 0   ? 0xFFFFFFFFu
                                    : colours == 1 ? 0xFF000000u | (rng() & 0xFFFFFF)
                                                   : static_cast<uint32_t>(rng());
            for (uint32_t& c : r.mColors)
                c = colour;
            if (colours == 3)
                r.mColors[3] = 0xFF000000u | (rng() & 0xFFFFFF);
            r.mInView = pick(4) == 0;
            r.mView.mX = static_cast<uint32_t>(pick(SW / 2));
            r.mView.mY = static_cast<uint32_t>(pick(SH / 2));
            r.mView.mWidth = static_cast<uint32_t>(1 + pick(SW - static_cast<int>(r.mView.mX)));
            r.mView.mHeight = static_cast<uint32_t>(1 + pick(SH - static_cast<int>(r.mView.mY)));
        }
        // A new scene moves all over: the frames after it are drawn at once, and then kept again.
        for (int f = 0; f < 24; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            std::vector<Rectangle> sprites(static_cast<size_t>(pick(5)));
            for (Rectangle& r : sprites) {
                // Over the backdrops' edges as often as not.
                const Rectangle& near =
                    backdrops[static_cast<size_t>(pick(static_cast<int>(backdrops.size())))];
                r.mLeft = pick(2) ? real(-4, SW) : (pick(2) ? near.mLeft : near.mRight) - real(0, 6);
                r.mTop = pick(2) ? real(-4, SH) : (pick(2) ? near.mTop : near.mBottom) - real(0, 6);
                r.mRight = r.mLeft + real(1, 12);
                r.mBottom = r.mTop + real(1, 12);
                r.mTexture = 1;
                r.mLinear = true;
                r.mBlend = 1 + pick(2);
                std::fill(std::begin(r.mColors), std::end(r.mColors), 0xC0FFFFFFu);
                r.mInView = false;
            }
            for (Screen* s : {&screens[0], &screens[1]}) {
                GetDirect3DFaults().mDrawAtOnce = s == &screens[1];
                ASSERT_EQ(s->mDevice->BeginScene(), D3D_OK);
                for (const Rectangle& r : backdrops)
                    draw(s->mDevice, *s, r);
                for (const Rectangle& r : sprites)
                    draw(s->mDevice, *s, r);
                s->mDevice->EndScene();
            }
            GetDirect3DFaults().mDrawAtOnce = false;
            ASSERT_TRUE(SamePixels(Pixels(screens[0], SW, SH), Pixels(screens[1], SW, SH), SW));
        }
    }
    for (Screen& s : screens)
        DropScreen(s);
}

// The menu's frames shown in a window, while what a kept base rests on changes: the backdrop's texture is
// repainted, a still strip comes in among the backdrop's and goes again, a 2D fill, a locked write and texts
// (one written among the strips, one underlined, which goes in at once) land over the kept part, the device
// draws on another target of another size for a while and comes back. Every frame's pixels, in the target
// and in the window, must be those drawing at once gives.
TEST_F(Direct3DFrameTest, KeptBasesFollowWhatTheyRestOnIntoTheWindow)
{
    constexpr int SW = 160, SH = 128;
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(shown, SW, SH));
    DDSurfaceDesc desc;
    Screen screens[2];
    DirectDrawSurface* others[2] = {};
    for (int road = 0; road < 2; ++road) {
        MakeScreen(screens[road], SW, SH, 3);
        desc = DDSurfaceDesc{};
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.mWidth = 100;
        desc.mHeight = 140;
        ASSERT_EQ(mDD->CreateSurface(&desc, &others[road]), DD_OK);
    }
    FontRequest request;
    request.mFamily = "Arial";
    request.mHeight = -12;
    const std::unique_ptr<FontFace> font = FontFace::Open(request);
    request.mUnderline = true;
    const std::unique_ptr<FontFace> underlined = FontFace::Open(request);
    auto write = [&](DirectDrawSurface* target, FontFace* face, int x, int y, const std::string& text) {
        if (!face)
            return;
        SurfaceDC* dc = nullptr;
        ASSERT_EQ(target->GetDC(&dc), DD_OK);
        dc->SelectFont(face);
        dc->SetTextColor(0x40FFC0);
        EXPECT_TRUE(dc->TextOut(x, y, text));
        target->ReleaseDC(dc);
    };
    std::mt19937 rng(23);
    auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    for (int f = 0; f < 200; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // Spells of 50 frames, the events at other times in each. A repainted backdrop moves all over: the
        // frames after it are drawn at once, until one kept finds the screen at rest again.
        const int spell = f / 50, at = f % 50;
        const bool repaint = at == 2 + spell, extra = at >= 28 && at < 32 + spell,
                   away = spell == 2 && at >= 40 && at < 44;
        std::vector<std::array<float, 3>> swirl;
        for (int i = 0; i < 6; ++i)
            swirl.push_back({60 + real(-20, 20), 60 + real(-16, 16), real(0, 6.3f)});
        for (int road = 0; road < 2; ++road) {
            Screen& s = screens[road];
            GetDirect3DFaults().mDrawAtOnce = road == 1;
            Direct3DDevice* d = s.mDevice;
            if (repaint)
                PaintTexture(s.mTextures[0], 0, f);
            if (away) {
                // Another target, of another size, for a while: what is kept there is not this one's.
                ASSERT_EQ(d->SetRenderTarget(others[road], 0), D3D_OK);
                ASSERT_EQ(d->BeginScene(), D3D_OK);
                Blend(d, false, false);
                d->SetTexture(0, s.mTextures[0]);
                Quad(d, 50, 70, 102, 142, 0, 0xFFFFFFFF);
                Blend(d, true, true);
                d->SetTexture(0, s.mTextures[1]);
                Quad(d, swirl[0][0], swirl[0][1], 12, 12, swirl[0][2], 0xC0FFFFFF);
                d->EndScene();
                continue;
            }
            if (at == 44 && spell == 2)
                ASSERT_EQ(d->SetRenderTarget(s.mTarget, 0), D3D_OK);
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            // The backdrop and the still pieces over it, one of them only now and then.
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[0]);
            Quad(d, SW / 2.0f - 0.5f, SH / 2.0f - 0.5f, SW, SH, 0, 0xFFFFFFFF);
            if (extra) {
                d->SetTexture(0, nullptr);
                Quad(d, 52, 50, 24, 16, 0, 0xFF8040A0);
            }
            d->SetTexture(0, s.mTextures[2]);
            Quad(d, 40, 40, 48, 32, 0, 0xFFFFFFFF);
            d->SetTexture(0, s.mTextures[1]);
            Quad(d, 100, 60, 40, 40, 0, 0xFFFFFFFF);
            // The swirl.
            Blend(d, true, true);
            for (const auto& [x, y, angle] : swirl)
                Quad(d, x, y, 14, 14, angle, 0x90FFFFFF);
            d->EndScene();
            // Others over the kept part.
            if (at % 7 == 3) {
                DDBltFX fx;
                fx.mFillColor = 0x00203040u + static_cast<uint32_t>(f);
                DDRect rect{36 + spell * 8, 30, 70 + spell * 8, 46};
                ASSERT_EQ(s.mTarget->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            }
            if (at % 11 == 5) {
                DDRect rect{50, 50 + spell, 90, 58 + spell};
                DDSurfaceDesc lock;
                lock.mSize = DDSURFACEDESC2_SIZE;
                ASSERT_EQ(s.mTarget->Lock(&rect, &lock, DDLOCK_WAIT, nullptr), DD_OK);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 40; x += 3)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) +
                                                    y * lock.mPitch)[x] = 0x00F0F000u;
                s.mTarget->Unlock(nullptr);
            }
            if (at % 5 == 1)
                write(s.mTarget, font.get(), 30 + at % 3, 50, "Welcome " + std::to_string(f / 5));
            if (at % 13 == 2)
                write(s.mTarget, underlined.get(), 44, 64 + spell, "Bench");
            // A last piece over it all, in 3D again.
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[2]);
            Quad(d, 140, 110, 24, 24, 0, 0xFFFFFFFF);
            d->EndScene();
        }
        GetDirect3DFaults().mDrawAtOnce = false;
        if (away) {
            Screen kept{others[0], nullptr, {}}, atOnce{others[1], nullptr, {}};
            ASSERT_TRUE(SamePixels(Pixels(kept, 100, 140), Pixels(atOnce, 100, 140), 100))
                << "on the other target";
            continue;
        }
        ASSERT_TRUE(ShownAsDrawnAtOnce(shown, screens[0], screens[1], SW, SH));
    }
    for (int road = 0; road < 2; ++road) {
        ReleaseRef(others[road]);
        DropScreen(screens[road]);
    }
    CloseWindow(shown);
}

// Bands of moving sprites over a backdrop and a grid of still ones, under a still veil, on a target whose last
// column and row of tiles are cut: the tiles under the bands start from their bases over the rows the bands
// touch, written back along runs of neighbours that reach either edge, are one tile long, are broken by a
// tile a fill touched in the middle of the frame, or lie over a run of other rows across the same tiles.
// Every frame's pixels, in the target and in the window, must be those drawing at once gives.
TEST_F(Direct3DFrameTest, BasesWrittenBackAlongRunsOfTilesReachTheWindowUpToTheCutEdges)
{
    constexpr int SW = 150, SH = 100;
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(shown, SW, SH));
    Screen screens[2];
    for (Screen& s : screens)
        MakeScreen(s, SW, SH, 4);
    std::mt19937 rng(29);
    auto real = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    for (int f = 0; f < 120; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // A band for each row of tiles now and then, from either edge, across one tile, or in between.
        std::vector<std::array<float, 3>> bands;
        for (int row = 0; row < (SH + 15) / 16; ++row) {
            if (rng() % 4 != 0)
                continue;
            const int kind = static_cast<int>(rng() % 5);
            float left = kind == 0 ? -2.0f : kind == 3 ? real(0, SW - 16) : real(0, SW - 30);
            float right = kind == 1 ? SW + 2.0f : kind == 3 ? left + real(2, 8) : real(left + 8, SW + 4);
            // Under the band above, across the same tiles, in other rows of its own.
            if (kind == 4 && !bands.empty()) {
                left = bands.back()[0];
                right = bands.back()[1];
                row = static_cast<int>(bands.back()[2]) / 16 + 1;
            }
            bands.push_back({left, right, static_cast<float>(row * 16) + real(rng() % 4 ? 4 : -3, 12)});
        }
        const int filled = static_cast<int>(rng() % 60);
        const float glowX = real(0, SW), glowY = real(0, SH);
        for (int road = 0; road < 2; ++road) {
            Screen& s = screens[road];
            GetDirect3DFaults().mDrawAtOnce = road == 1;
            Direct3DDevice* d = s.mDevice;
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[0]);
            Quad(d, SW / 2.0f - 0.5f, SH / 2.0f - 0.5f, SW, SH, 0, 0xFFFFFFFF);
            d->SetTexture(0, s.mTextures[1]);
            for (int y = 3; y < SH; y += 11)
                for (int x = 2; x < SW + 4; x += 13)
                    Quad(d, static_cast<float>(x), static_cast<float>(y), 7, 6, 0, 0xFFFFFFFF);
            Blend(d, true, true);
            d->SetTexture(0, s.mTextures[2]);
            for (const auto& [left, right, y] : bands)
                Quad(d, (left + right) / 2, y, right - left, 4, 0, 0xC0FFFFFF);
            // A still veil over the bands, drawn again wherever they are.
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[1]);
            Quad(d, SW / 2.0f, SH / 2.0f, SW - 20.0f, SH - 24.0f, 0, 0x70FFFFFF);
            d->EndScene();
            // A fill on one tile now and then, so a run of tiles to write back is broken there.
            if (filled < 40) {
                DDBltFX fx;
                fx.mFillColor = 0x00305070u + static_cast<uint32_t>(f);
                const int x = filled % 10 * 16, y = filled / 10 % 7 * 16 + 2;
                DDRect rect{x + 3, y, std::min(x + 12, SW), std::min(y + 6, SH)};
                ASSERT_EQ(s.mTarget->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
            }
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, true, true);
            d->SetTexture(0, s.mTextures[1]);
            Quad(d, glowX, glowY, 10, 10, 0, 0x90FFFFFF);
            d->EndScene();
        }
        GetDirect3DFaults().mDrawAtOnce = false;
        ASSERT_TRUE(ShownAsDrawnAtOnce(shown, screens[0], screens[1], SW, SH));
    }
    for (Screen& s : screens)
        DropScreen(s);
    CloseWindow(shown);
}

// Frames like a board in play: a backdrop, rows of pegs (translucent, so a peg drawn twice differs from one
// drawn once), a lit peg drawn again over itself, an additive glow drawn twice in a row, a 2D blit of a
// picture and a changing score written over the 3D draws between scenes, and texts through a device
// context: a still label, the score with its shadow, and a peg's value over the peg while it vanishes, cut
// by a clip. Three shots: a ball flies, the pegs it hits light up, and once it is gone they vanish one after
// another from the middle of their rows, where runs of equal strips stand. Every frame's pixels must be those
// drawing at once (and writing each text at once) gives.
TEST_F(Direct3DFrameTest, KeptFramesOfABoardInPlayDrawWhatDrawingAtOnceDraws)
{
    constexpr int BW = 160, BH = 128;
    Screen screens[2];
    DirectDrawSurface* panels[2] = {};
    for (int road = 0; road < 2; ++road) {
        MakeScreen(screens[road], BW, BH, 2);
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.mWidth = 40;
        desc.mHeight = 12;
        ASSERT_EQ(mDD->CreateSurface(&desc, &panels[road]), DD_OK);
        DDBltFX fx;
        fx.mFillColor = 0x00607080;
        ASSERT_EQ(panels[road]->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }
    enum class Peg
    {
        Unlit,
        Lit,
        Gone,
    };
    FontRequest request;
    request.mFamily = "Arial";
    request.mHeight = -11;
    const std::unique_ptr<FontFace> font = FontFace::Open(request);
    auto write = [&](DirectDrawSurface* target, int x, int y, uint32_t rgb, const std::string& text, const DDRect* clip) {
        if (!font)
            return;
        SurfaceDC* dc = nullptr;
        ASSERT_EQ(target->GetDC(&dc), DD_OK);
        dc->SelectFont(font.get());
        dc->SetTextColor(rgb);
        if (clip)
            dc->IntersectClipRect(clip->mLeft, clip->mTop, clip->mRight, clip->mBottom);
        EXPECT_TRUE(dc->TextOut(x, y, text));
        target->ReleaseDC(dc);
    };
    std::vector<Peg> pegs(24, Peg::Unlit);
    std::vector<int> vanishing;
    int score = 0;
    for (int f = 0; f < 150; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const int shot = f / 50, flight = f % 50;
        const bool flying = shot < 3 && flight >= 5 && flight < 25;
        const float ballX = 20.0f + static_cast<float>(flight) * 5.5f, ballY = 10.0f + static_cast<float>(flight * flight) * 0.2f;
        if (flying)
            for (size_t p = 0; p < pegs.size(); ++p) {
                const float px = 12.0f + static_cast<float>(p % 8) * 18.0f, py = 30.0f + static_cast<float>(p / 8) * 30.0f;
                if (pegs[p] == Peg::Unlit && std::abs(px - ballX) < 8 && std::abs(py - ballY) < 8) {
                    pegs[p] = Peg::Lit;
                    vanishing.push_back(static_cast<int>(p));
                    score += 10;
                }
            }
        // After the flight, one lit peg goes every other frame.
        if (!flying && flight >= 25 && flight % 2 == 0 && !vanishing.empty()) {
            pegs[static_cast<size_t>(vanishing.front())] = Peg::Gone;
            vanishing.erase(vanishing.begin());
            score += 100;
        }
        for (int road = 0; road < 2; ++road) {
            Screen& s = screens[road];
            GetDirect3DFaults().mDrawAtOnce = road == 1;
            Direct3DDevice* d = s.mDevice;
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[0]);
            Quad(d, BW / 2.0f, BH / 2.0f, BW + 2.0f, BH + 2.0f, 0, 0xFFFFFFFF);
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[1]);
            for (size_t p = 0; p < pegs.size(); ++p) {
                if (pegs[p] == Peg::Gone)
                    continue;
                const float px = 12.0f + static_cast<float>(p % 8) * 18.0f, py = 30.0f + static_cast<float>(p / 8) * 30.0f;
                // Every peg of a row is the same strip but for its place; a lit one is drawn twice.
                for (int k = 0; k < (pegs[p] == Peg::Lit ? 2 : 1); ++k)
                    Quad(d, px, py, 10, 10, 0, 0xC0FFFFFF);
            }
            Blend(d, true, true);
            d->SetTexture(0, s.mTextures[2]);
            for (int k = 0; k < (shot % 2 == 0 ? 2 : 1); ++k)
                Quad(d, 80, 110, 30, 12, 0, 0x80FFE0C0);
            if (flying) {
                Blend(d, false, true);
                d->SetTexture(0, s.mTextures[1]);
                Quad(d, ballX, ballY, 8, 8, 0.2f * static_cast<float>(flight), 0xFFFFFFFF);
            }
            // The frame's plate, the last strip under the panel before it is blitted.
            Blend(d, false, false);
            d->SetTexture(0, s.mTextures[0]);
            Quad(d, 24, 9.5f, 44, 15, 0, 0xFFFFFFFF);
            d->EndScene();
            // The frame's panel and its score, drawn in 2D over the scene; the panel blinks.
            DDRect panel{4, 2, 44, 14};
            if (f % 6 != 5)
                ASSERT_EQ(s.mTarget->Blt(&panel, panels[road], nullptr, DDBLT_WAIT, nullptr), DD_OK);
            DDRect digits{8, 4, 8 + 4 * 6, 12};
            DDSurfaceDesc lock;
            lock.mSize = DDSURFACEDESC2_SIZE;
            ASSERT_EQ(s.mTarget->Lock(&digits, &lock, DDLOCK_WAIT, nullptr), DD_OK);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 24; ++x)
                    if ((score >> (x / 4 + y % 3)) & 1)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch)[x] = 0x00FFFF40;
            s.mTarget->Unlock(nullptr);
            write(s.mTarget, 3, BH - 14, 0xE0E0FF, "Stage 1-1", nullptr);
            const std::string points = std::to_string(score);
            write(s.mTarget, 51, 3, 0x000000, points, nullptr);
            write(s.mTarget, 50, 2, 0xFFFF40, points, nullptr);
            if (!vanishing.empty() && !flying) {
                const size_t p = static_cast<size_t>(vanishing.front());
                const int px = 12 + static_cast<int>(p % 8) * 18, py = 30 + static_cast<int>(p / 8) * 30;
                const DDRect clip{px - 12, py - 8, px + 9, py + 4};
                write(s.mTarget, px - 10, py - 10 + flight % 3, 0xFFFFFF, "100", &clip);
            }
            // A last glow over the panel, in 3D again.
            ASSERT_EQ(d->BeginScene(), D3D_OK);
            Blend(d, true, true);
            d->SetTexture(0, s.mTextures[2]);
            Quad(d, 24, 8, 20, 10, 0, 0x60FFFFFF);
            d->EndScene();
        }
        GetDirect3DFaults().mDrawAtOnce = false;
        ASSERT_TRUE(SamePixels(Pixels(screens[0], BW, BH), Pixels(screens[1], BW, BH), BW));
    }
    EXPECT_GT(score, 300) << "the ball hit too few pegs to light and clear them";
    for (int road = 0; road < 2; ++road) {
        ReleaseRef(panels[road]);
        DropScreen(screens[road]);
    }
}

} // namespace
