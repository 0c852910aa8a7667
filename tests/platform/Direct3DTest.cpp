#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Direct3D.h"

using namespace Platform;

namespace {

// A 32-bit 3D target of 8 x 8 and a device on it, on SDL's software renderer.
class Direct3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDirectDrawFaults();
        ResetDirect3DFaults();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(DirectDrawCreateEx(&mDD), DD_OK);
        mTarget = MakeTarget();
        ASSERT_NE(mTarget, nullptr);
        ASSERT_EQ(mDD->QueryInterface(DDInterfaceId::Direct3D7, reinterpret_cast<void**>(&mD3D)), DD_OK);
        ASSERT_EQ(mD3D->CreateDevice(D3DDeviceId::HAL, mTarget, &mDevice), D3D_OK);
    }
    void TearDown() override
    {
        ReleaseRef(mTexture);
        ReleaseRef(mDevice);
        ReleaseRef(mD3D);
        ReleaseRef(mTarget);
        ReleaseRef(mDD);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ResetDirectDrawFaults();
        ResetDirect3DFaults();
    }
    // An 8 x 8 32-bit surface a device can draw into.
    DirectDrawSurface* MakeTarget()
    {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.mWidth = desc.mHeight = 8;
        desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.mPixelFormat = DDPixelFormat{32, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
        DirectDrawSurface* target = nullptr;
        EXPECT_EQ(mDD->CreateSurface(&desc, &target), DD_OK);
        return target;
    }
    // A 2 x 2 texture in the format, every texel the given value.
    void MakeTexture(const DDPixelFormat& format, uint32_t texel)
    {
        ReleaseRef(mTexture);
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.mWidth = desc.mHeight = 2;
        desc.mCaps.mCaps = DDSCAPS_TEXTURE;
        desc.mPixelFormat = format;
        ASSERT_EQ(mDD->CreateSurface(&desc, &mTexture), DD_OK);
        Fill(texel);
    }
    void Fill(uint32_t texel)
    {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(mTexture->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
        int bytes = static_cast<int>(lock.mPixelFormat.mRGBBitCount / 8);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2 * bytes; ++x)
                static_cast<uint8_t*>(lock.mSurface)[y * lock.mPitch + x] =
                    static_cast<uint8_t>(texel >> (8 * (x % bytes)));
        mTexture->Unlock(nullptr);
    }
    // A textured quad over pixels (1, 1) to (4, 4) in Direct3D's pixel-centre coordinates.
    void DrawQuad(uint32_t color = 0xFFFFFFFF)
    {
        const float corners[4][4] = {
            {0.5f, 0.5f, 0, 0}, {0.5f, 4.5f, 0, 1}, {4.5f, 0.5f, 1, 0}, {4.5f, 4.5f, 1, 1}};
        D3DTLVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i].mX = corners[i][0];
            quad[i].mY = corners[i][1];
            quad[i].mU = corners[i][2];
            quad[i].mV = corners[i][3];
            quad[i].mColor = color;
        }
        ASSERT_EQ(mDevice->SetTexture(0, mTexture), D3D_OK);
        ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    }
    void Begin(uint32_t clear, uint32_t destBlend)
    {
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1, 0);
        mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend);
    }
    uint32_t Pixel(int x, int y) { return Raw(x, y) & 0xFFFFFF; }
    uint32_t Raw(int x, int y)
    {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC2_SIZE;
        EXPECT_EQ(mTarget->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        uint32_t value =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch)[x];
        mTarget->Unlock(nullptr);
        return value;
    }

    DirectDraw* mDD = nullptr;
    DirectDrawSurface* mTarget = nullptr;
    DirectDrawSurface* mTexture = nullptr;
    Direct3D* mD3D = nullptr;
    Direct3DDevice* mDevice = nullptr;
};

TEST_F(Direct3DTest, TextureFormatsAreConvertedOnUpload)
{
    struct Case
    {
        DDPixelFormat mFormat;
        uint32_t mTexel;
        uint32_t mExpected;
    };
    const Case cases[] = {
        {{32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0xFF336699, 0x336699},
        {{32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}, 0xF8A5, 0x88AA55},
        {{32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}, 0xF800, 0xFF0000},
        {{32, DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0}, 1, 0x102030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFormat.mRGBBitCount);
        MakeTexture(c.mFormat, c.mTexel);
        if (c.mFormat.mFlags & DDPF_PALETTEINDEXED8) {
            uint32_t entries[256] = {0, 0xFF302010}; // red, green, blue and flags bytes
            DirectDrawPalette* palette = nullptr;
            ASSERT_EQ(mDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, &palette),
                      DD_OK);
            mTexture->SetPalette(palette);
            palette->Release();
        }
        Begin(0xFF000000, D3DBLEND_INVSRCALPHA);
        DrawQuad();
        mDevice->EndScene();
        EXPECT_EQ(Pixel(1, 1), c.mExpected);
        EXPECT_EQ(Pixel(4, 4), c.mExpected);
        EXPECT_EQ(Pixel(0, 0), 0u);
        EXPECT_EQ(Pixel(5, 5), 0u);
    }
}

// Each channel within one step of the expected one: the rasterizer scales by 256ths.
::testing::AssertionResult ChannelsNear(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>(actual >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > 1)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    return ::testing::AssertionSuccess();
}

TEST_F(Direct3DTest, BlendsModulationAndChangedTexels)
{
    const DDPixelFormat argb{32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    MakeTexture(argb, 0x80FF0000);
    Begin(0xFF000040, D3DBLEND_ONE); // (source alpha, one) adds
    DrawQuad();
    mDevice->EndScene();
    EXPECT_TRUE(ChannelsNear(Pixel(2, 2), 0x800040u));

    // Each channel of the sum saturates, on both sides of where the layer's rows are added four pixels
    // at a time, and the target's fourth byte stays as the clear left it.
    MakeTexture(argb, 0x80FF4020);
    Begin(0xFF80C0F0, D3DBLEND_ONE);
    const uint32_t fourth = Raw(1, 1) & 0xFF000000u;
    DrawQuad();
    mDevice->EndScene();
    for (int at : {1, 3, 4}) {
        EXPECT_TRUE(ChannelsNear(Pixel(at, at), 0xFFE0FFu)) << at;
        EXPECT_EQ(Raw(at, at) & 0xFF000000u, fourth) << at;
    }
    EXPECT_EQ(Pixel(5, 5), 0x80C0F0u);

    // A texel written after a draw is seen by the next draw; the vertex colour modulates it.
    Fill(0xFFFFFFFF);
    Begin(0xFF000000, D3DBLEND_INVSRCALPHA);
    DrawQuad(0xFF00FF00);
    mDevice->EndScene();
    EXPECT_TRUE(ChannelsNear(Pixel(2, 2), 0x00FF00u));
}

// States read back as set, by any number; an unset one reads 0, and the blend states left unset take their
// defaults: a source of one and a destination of zero replace. A draw takes the texture set for it, as
// textures change from draw to draw.
TEST_F(Direct3DTest, StatesReadBackAndTexturesChangeFromDrawToDraw)
{
    uint32_t value = 7;
    EXPECT_EQ(mDevice->GetRenderState(D3DRENDERSTATE_SRCBLEND, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    for (uint32_t state : {D3DRENDERSTATE_CULLMODE, 255u, 256u, 4000u}) {
        EXPECT_EQ(mDevice->SetRenderState(state, state + 3), D3D_OK);
        EXPECT_EQ(mDevice->GetRenderState(state, &value), D3D_OK);
        EXPECT_EQ(value, state + 3) << state;
        EXPECT_EQ(mDevice->SetTextureStageState(0, state, state + 5), D3D_OK);
        EXPECT_EQ(mDevice->GetTextureStageState(0, state, &value), D3D_OK);
        EXPECT_EQ(value, state + 5) << state;
    }
    EXPECT_EQ(mDevice->GetTextureStageState(0, 300, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(mDevice->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTFG_LINEAR), D3DERR_INVALIDCALL);

    const DDPixelFormat argb{32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    MakeTexture(argb, 0x80FF0000);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
    mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    DrawQuad();
    mDevice->EndScene();
    EXPECT_EQ(Pixel(2, 2), 0xFF0000u);

    // Red, then green, then red again with its texels changed in between.
    DirectDrawSurface* red = mTexture;
    mTexture = nullptr;
    MakeTexture(argb, 0xFF00FF00);
    DirectDrawSurface* green = mTexture;
    Begin(0xFF000000, D3DBLEND_INVSRCALPHA);
    mTexture = red;
    DrawQuad();
    mDevice->EndScene();
    EXPECT_TRUE(ChannelsNear(Pixel(2, 2), 0x800000u));
    Begin(0xFF000000, D3DBLEND_INVSRCALPHA);
    mTexture = green;
    DrawQuad();
    mDevice->EndScene();
    EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
    mTexture = red;
    Fill(0xFFFFFF00);
    Begin(0xFF000000, D3DBLEND_INVSRCALPHA);
    DrawQuad();
    mDevice->EndScene();
    EXPECT_EQ(Pixel(2, 2), 0xFFFF00u);
    ReleaseRef(green); // the fixture releases red
}

// A device finds its copy of a texture from the surface itself. The copy follows the texels whichever device
// drew the surface last, and one that a device let go of with its old target is never found again.
TEST_F(Direct3DTest, TextureCopiesFollowTheirSurfaceAcrossDevicesAndTargets)
{
    const DDPixelFormat argb{32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    MakeTexture(argb, 0xFFFF0000);
    DirectDrawSurface* firstTarget = mTarget;
    DirectDrawSurface* secondTarget = MakeTarget();
    DirectDrawSurface* thirdTarget = MakeTarget();
    ASSERT_TRUE(secondTarget && thirdTarget);
    Direct3DDevice* first = mDevice;
    Direct3DDevice* second = nullptr;
    ASSERT_EQ(mD3D->CreateDevice(D3DDeviceId::HAL, secondTarget, &second), D3D_OK);
    // The texel the device shows in the middle of its quad, drawn onto its target.
    auto shown = [&](Direct3DDevice* device, DirectDrawSurface* target) {
        mDevice = device;
        mTarget = target;
        Begin(0xFF000000, D3DBLEND_INVSRCALPHA);
        DrawQuad();
        mDevice->EndScene();
        uint32_t pixel = Pixel(2, 2);
        mDevice = first;
        mTarget = firstTarget;
        return pixel;
    };
    EXPECT_EQ(shown(first, firstTarget), 0xFF0000u);
    EXPECT_EQ(shown(second, secondTarget), 0xFF0000u);
    Fill(0xFF00FF00);
    EXPECT_EQ(shown(first, firstTarget), 0x00FF00u);
    EXPECT_EQ(shown(second, secondTarget), 0x00FF00u);
    Fill(0xFF0000FF);
    EXPECT_EQ(shown(second, secondTarget), 0x0000FFu);
    EXPECT_EQ(shown(first, firstTarget), 0x0000FFu);
    // A new target lets every copy go; the texture is converted again, for either device.
    ASSERT_EQ(first->SetRenderTarget(thirdTarget, 0), D3D_OK);
    Fill(0xFFFFFF00);
    EXPECT_EQ(shown(first, thirdTarget), 0xFFFF00u);
    ASSERT_EQ(first->SetRenderTarget(firstTarget, 0), D3D_OK);
    EXPECT_EQ(shown(first, firstTarget), 0xFFFF00u);
    EXPECT_EQ(shown(second, secondTarget), 0xFFFF00u);
    ReleaseRef(second);
    Fill(0xFF00FFFF);
    EXPECT_EQ(shown(first, firstTarget), 0x00FFFFu);
    ReleaseRef(secondTarget);
    ReleaseRef(thirdTarget);
}

TEST_F(Direct3DTest, SceneRulesAndLostTargets)
{
    D3DTLVertex none[3];
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, none, 3, 0),
              D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(mDevice->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(mDevice->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0x104, none, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(mDevice->DrawPrimitive(99, D3DFVF_TLVERTEX, none, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
    mDevice->EndScene();
    GetDirectDrawFaults().mSurfacesLost = true;
    EXPECT_EQ(mDevice->SetRenderTarget(mTarget, 0), DDERR_SURFACELOST);
}

TEST_F(Direct3DTest, CapsAndFormatsFollowTheKnobs)
{
    D3DDeviceDesc7 caps;
    ASSERT_EQ(mDevice->GetCaps(&caps), D3D_OK);
    EXPECT_GE(caps.mMaxTextureWidth, 1024u);
    EXPECT_EQ(caps.mMaxTextureAspectRatio, 0u);
    EXPECT_NE(caps.mTriTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE, 0u);
    GetDirect3DFaults().mTextureFormats = 0x5;
    int count = 0;
    mDevice->EnumTextureFormats(
        [](DDPixelFormat*, void* context) {
            ++*static_cast<int*>(context);
            return D3DENUMRET_OK;
        },
        &count);
    EXPECT_EQ(count, 2);
}

} // namespace
