/*
 * Paints the loading screen from its counters and curves, first the scene and then an overlay
 * above it. Draw fills the screen with black in phase 0 and otherwise has DrawScene paint from
 * back to front, so the order of the calls decides what hides what. DrawOverlay shows the maker's
 * picture in phase 0 and later the button glow, ball, fireflies, sparks and the fade from black.
 * Painting also changes state: it records mFancyEffects, raises mStarFade and shifts mLogoBaseY,
 * and the last two advance per drawn frame, not per update.
 */
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/look/DrawRandom.h"
#include "game/look/ImageUtils.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/LoadingScreenHost.h"
#include "graphics/DrawMode.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/ButtonWidget.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace Lumo {

namespace {

struct StarPoint
{
    int x, y;
};
// Centres of the star picture; DrawStars subtracts 5 from both coordinates to get its top left
// corner. The length 28 is repeated in the index computation there, so the two must change
// together.
constexpr StarPoint STAR_POINTS[28] = {
    {313, 55},  {475, 68},  {758, 129}, {724, 30},  {709, 149}, {678, 193}, {636, 127},
    {624, 23},  {616, 26},  {594, 99},  {583, 65},  {515, 47},  {512, 102}, {509, 82},
    {505, 37},  {505, 125}, {504, 30},  {475, 74},  {443, 58},  {438, 38},  {348, 36},
    {314, 92},  {312, 36},  {270, 126}, {249, 66},  {154, 104}, {0, 0},     {0, 0}};
// Length of one twinkle, in updates, for each of the three stars shown at a time. The lengths
// share no common factor, so the stars drift in and out of step.
constexpr int STAR_PERIODS[3] = {91, 173, 137};

// Sub-pixel placement only where the position has a fraction: whole positions take the plain blit.
void DrawAt(Graphics* g, Image* image, float x, float y)
{
    if(x == std::floor(x) && y == std::floor(y))
        g->DrawImage(image, static_cast<int>(x), static_cast<int>(y));
    else
        g->DrawImageF(image, x, y);
}

void DrawTinted(Graphics* g, Image* image, float x, float y, const Color& color)
{
    if(!image)
        return;
    g->SetColor(color);
    g->SetTintImages(true);
    DrawAt(g, image, x, y);
    // Tinting ends switched off and the colour opaque white, whatever the caller had set before.
    // Later plain draws rely on this; a caller that wants its own colour must set it again.
    g->SetTintImages(false);
    g->SetColor(Color(255, 255, 255));
}

// Draws the image centred on (x, y), scaled by s.
void DrawCentredScaled(Graphics* g, Image* image, float x, float y, float s)
{
    if(!image)
        return;
    if(s == 1.0f)
    {
        // Unscaled pictures skip the transform. A picture of odd width gets a left edge ending in
        // .5 when x is whole, and DrawAt then takes the sub-pixel path.
        DrawAt(g, image, x - image->GetWidth() / 2.0f, y - image->GetHeight() / 2.0f);
        return;
    }
    Transform2D transform;
    transform.Scale(s, s);
    g->DrawImageWithTransformF(image, transform, x, y);
}

// Rises to 1 over the first span, holds, and falls back to 0 over the second.
float LerpHoldLerp(int tick, int rise, int fall, float from, float peak, float to)
{
    if(tick <= rise)
        return from + (peak - from) * tick / rise;
    // The fall begins on the tick after the rise ends, and min keeps the result at its end value
    // afterwards. With rise 5, fall 25 and values 0, 1, 0, tick 5 gives 1, tick 15 gives 1 - 10/25
    // = 0.6, and tick 30 or later gives 0.
    return peak + (to - peak) * std::min(tick - rise, fall) / fall;
}

} // namespace

// Scales the logo about the centre of its full-size place, whose top left corner is (mLogoBaseX,
// logoY). A logo 400 wide at scale 0.5 is drawn 200 wide and starts 100 to the right of
// mLogoBaseX.
void LoadingScreen::DrawLogo(Graphics* g, int logoY, float scale)
{
    Image* logo = IMAGE_LOAD_LOGO;
    if(!logo)
        return;
    const int W = logo->GetWidth();
    const int H = logo->GetHeight();
    const int w = static_cast<int>(W * scale);
    const int h = static_cast<int>(H * scale);
    g->DrawImage(logo, static_cast<int>((W - w) / 2.0f + mLogoBaseX), (H - h) / 2 + logoY, w, h);
}

void LoadingScreen::Draw(Graphics* g)
{
    const bool is3D = g->mIs3D;
    mFancyEffects = is3D;
    if(mPhase == 0)
    {
        g->SetColor(Color(0, 0, 0));
        g->FillRect(0, 0, 800, 600);
        g->SetColor(Color(255, 255, 255));
    }
    else
        DrawScene(g, is3D);

    DeferOverlay(0);
    if(mUpdateCount > 1400 && IMAGE_LOAD_TM)
    {
        // Fades in over 50 updates: update 1425 gives alpha 127, and 1450 or later gives 255. The
        // position follows mLogoBaseX and mLogoBaseY, so the mark stays with the logo after its
        // base has been shifted.
        const int a = static_cast<int>(255 * std::min((mUpdateCount - 1400) / 50.0f, 1.0f));
        DrawTinted(g, IMAGE_LOAD_TM, static_cast<float>(static_cast<int>(mLogoBaseX + 406)),
                   static_cast<float>(static_cast<int>(mLogoBaseY + 172)), Color(255, 255, 255, a));
    }
}

void LoadingScreen::DrawScene(Graphics* g, bool is3D)
{
    // One unit of curve time is 100 updates. The logo's curves run on mLogoClock instead, so its
    // movement can start independently of the scene's.
    const double t = mUpdateCount / 100.0;
    const double logoT = mLogoClock / 100.0;
    auto c = [&](int k) { return CurveAt(k, t, is3D); };
    const float c2 = c(2);
    const float c8 = c(8);
    const float c9 = c(9);

    int logoY = static_cast<int>(mLogoBaseY);
    float logoScale = 0.5f;
    if((is3D && mLogoClock >= 1) || !is3D)
    {
        logoY = static_cast<int>(CurveAt(0, logoT, is3D) * 400 + mLogoBaseY);
        logoScale = CurveAt(1, logoT, is3D);
    }

    g->SetColor(Color(0, 0, 0));
    g->FillRect(0, 0, 800, 600);
    g->SetColor(Color(255, 255, 255));
    // The same curve value moves the layers by different amounts, which gives the scene depth. As
    // c2 goes from 0 to 1, the sky goes up from -57 to -97, the far hill down from 198 to 338, and
    // the centre of the near hill down from 652 to 774.
    if(IMAGE_LOAD_BACK)
        DrawAt(g, IMAGE_LOAD_BACK, 11, -57 - 40 * c2);
    if(c9 > 0)
    {
        // The bright sky darkens faster than the other layers and is black from a dusk of 0.85.
        // Beyond that the formula turns negative, for example -15 at 0.9, hence the lower bound.
        const int L = std::max(0, static_cast<int>(255 - 300 * mDusk));
        DrawTinted(g, IMAGE_LOAD_BACKBRIGHT, 0, 0, Color(L, L, L, static_cast<int>(c9)));
    }
    DrawStars(g);
    const int G = static_cast<int>(255 - 255 * mDusk);
    // The sun sinks and darkens with dusk: at 0.5 it is drawn at y 286 with grey 127. It is left
    // out from 0.6 on, before the stars come in above 0.75.
    if(is3D && mDusk < 0.6f)
        DrawTinted(g, IMAGE_SUNGLOW, -6, static_cast<float>(static_cast<int>(1000 * mDusk - 214)), Color(G, G, G));
    // Up to logo clock 117 the logo is painted here, so the hills and figures drawn next can cover
    // it. From 118 on, 3D drawing paints it further down instead, in front of them.
    if(!is3D || (mLogoClock >= 1 && mLogoClock <= 117))
        DrawLogo(g, logoY, logoScale);
    if(IMAGE_LOAD_HILL3)
        DrawAt(g, IMAGE_LOAD_HILL3, 0, 198 + 140 * c2);
    // The bright sky is skipped when c9 is not positive, but the bright hills are drawn
    // regardless, so a value outside 0 to 255 has to be brought into range for them.
    const int a = std::clamp(static_cast<int>(c9), 0, 255);
    DrawTinted(g, IMAGE_LOAD_HILL3BRIGHT, 0, static_cast<float>(static_cast<int>(197 + 140 * c2)), Color(G, G, G, a));
    if(mFlashCounter >= 1 && mFlashCounter <= 9)
    {
        // Jolts the logo: counts 1 to 9 give 6, 5, 3, 2, 0, -1, -2, -4 and -5. The steps add up in
        // mLogoBaseY once per drawn frame, so one frame for each count leaves the logo 4 pixels
        // lower. logoY gets the same step because it was computed from the base before the change.
        const int s = static_cast<int>(8 - 1.5 * mFlashCounter);
        logoY += s;
        mLogoBaseY += s;
    }
    const float s8 = 0.4f + 0.6f * c8;
    DrawCentredScaled(g, IMAGE_LOAD_HILL2, 400, 652 + 122 * c2, s8);
    if(IMAGE_LOAD_HILL2BRIGHT)
    {
        // DrawTinted cannot scale, so the tint is set and cleared by hand around the scaled draw.
        g->SetColor(Color(G, G, G, a));
        g->SetTintImages(true);
        DrawCentredScaled(g, IMAGE_LOAD_HILL2BRIGHT, 400, 652 + 122 * c2, s8);
        g->SetTintImages(false);
        g->SetColor(Color(255, 255, 255));
    }
    // The scorched figure stands where the character stood, at his size, so that the play-now plate hides
    // of it no more than of him.
    const float tambleX = 398, tambleY = 536 + 62 * c2, tambleScale = 0.5f + 0.65f * c8;
    // In 3D the unharmed figure disappears after update 930, and the scorched one fades in at the
    // same place and size over the next 20 updates.
    if(!(is3D && mUpdateCount > 930))
        DrawCentredScaled(g, IMAGE_LOAD_TAMBLE, tambleX, tambleY, tambleScale);

    // Software drawing shows the scene in its final arrangement, without the dragon and the scorching.
    if(is3D)
    {
        const float c4 = c(4);
        const float c3 = c(3);
        if(Image* dragon = IMAGE_LOAD_DRAGON)
        {
            const int x = static_cast<int>(c(6) + 397 - c4 * dragon->GetWidth() / 2);
            const int y = static_cast<int>(c(7) + 91 - c4 * dragon->GetHeight() / 2);
            // The corner above was worked out from the scaled size, so the dragon stays centred on
            // its curve position as it grows. The scale must go back to 1 afterwards, or
            // everything drawn later would be resized as well.
            g->SetScale(c4, c4, 1, 1);
            if(c3 != 1)
                DrawTinted(g, dragon, static_cast<float>(x), static_cast<float>(y),
                           Color(255, 255, 255, static_cast<int>(255 * c3)));
            else
                g->DrawImage(dragon, x, y);
            g->SetScale(1, 1, 0, 0);
        }
        if(t > mCurves[4].mTimeEnd && IMAGE_LOAD_DRAGON_HEAD)
            g->DrawImage(IMAGE_LOAD_DRAGON_HEAD, 398, 100);
        if(mUpdateCount > 930)
        {
            const int alpha = static_cast<int>(255 * std::min((mUpdateCount - 930) / 20.0f, 1.0f));
            g->SetColor(Color(255, 255, 255, alpha));
            g->SetTintImages(true);
            DrawCentredScaled(g, IMAGE_LOAD_TAMBLE_SCORCHED, tambleX, tambleY, tambleScale);
            g->SetTintImages(false);
            g->SetColor(Color(255, 255, 255));
            // Two blinks of 14 updates each, starting 50 updates apart.
            if((mUpdateCount >= 1101 && mUpdateCount <= 1114) || (mUpdateCount >= 1151 && mUpdateCount <= 1164))
                if(Image* eyes = IMAGE_LOAD_TAMBLE_EYES_CLOSED; eyes && IMAGE_LOAD_TAMBLE_SCORCHED)
                {
                    // The lids lie at (36, 11) of the scorched picture.
                    const float left = tambleX - IMAGE_LOAD_TAMBLE_SCORCHED->GetWidth() * tambleScale / 2;
                    const float top = tambleY - IMAGE_LOAD_TAMBLE_SCORCHED->GetHeight() * tambleScale / 2;
                    // The lids are placed by their centre, so half their own size is added to the
                    // corner before scaling. Lids 20 wide at scale 0.5 have their centre (36 + 10)
                    // * 0.5 = 23 to the right of the picture's left edge.
                    DrawCentredScaled(g, eyes, left + (36 + eyes->GetWidth() / 2.0f) * tambleScale,
                                      top + (11 + eyes->GetHeight() / 2.0f) * tambleScale, tambleScale);
                }
        }
    }

    if(!(is3D && mLogoClock < 118))
    {
        // In 3D the second logo's curve starts at update 820. Software drawing takes the curve's
        // end, so that logo stands at its resting place from the start.
        const double partnerT = is3D ? (mUpdateCount - 820) / 100.0 : mCurves[10].mTimeEnd;
        const float c10 = static_cast<float>(mCurves[10].Evaluate(partnerT));
        // From update 820 to 840 the second logo is painted before the main one and so emerges
        // from behind it; after 840 it is painted on top.
        if(is3D && mUpdateCount >= 820 && mUpdateCount <= 840 && IMAGE_LOAD_SKARNLOGO)
            g->DrawImage(IMAGE_LOAD_SKARNLOGO, 285, static_cast<int>(296 + c10));
        DrawLogo(g, logoY, logoScale);
        if(mFlashCounter != 0 && IMAGE_LOAD_LOGO)
        {
            // The brightening peaks at alpha 128 on count 5 and is gone by count 30; count 15
            // gives 76. The additive copy is drawn at full size, so it matches the logo below it
            // when logoScale is 1.
            const int alpha = static_cast<int>(128 * LerpHoldLerp(mFlashCounter, 5, 25, 0, 1, 0));
            g->SetDrawMode(DrawMode::Additive);
            DrawTinted(g, IMAGE_LOAD_LOGO, static_cast<float>(static_cast<int>(mLogoBaseX)),
                       static_cast<float>(logoY), Color(255, 255, 255, alpha));
            g->SetDrawMode(DrawMode::Normal);
        }
        if(mUpdateCount > 840)
        {
            if(IMAGE_LOAD_SKARNLOGO)
                g->DrawImage(IMAGE_LOAD_SKARNLOGO, 285, static_cast<int>(296 + c10));
            const float v = static_cast<float>(mCurves[11].Evaluate(t));
            if(v > 0 && IMAGE_LOAD_SKARN_EDITION_TEXT)
            {
                if(v < 1)
                    DrawTinted(g, IMAGE_LOAD_SKARN_EDITION_TEXT, 315, 382,
                               Color(255, 255, 255, static_cast<int>(255 * v)));
                else
                    g->DrawImage(IMAGE_LOAD_SKARN_EDITION_TEXT, 315, 382);
            }
        }
    }

    // The panel under the lights dims to 195 at full dusk, while the tinted hills go down to
    // black.
    const int overlayGrey = static_cast<int>(255 - 60 * mDusk);
    DrawTinted(g, IMAGE_LOAD_OVERLAY, 272, 493, Color(overlayGrey, overlayGrey, overlayGrey));
    if(mShownProgress < 1)
        for(int i = 0; i < mLights; ++i)
            DrawProgressLight(g, i);

    const char* status = nullptr;
    if(mHost.IsScreenSaverRun())
        status = "Starting Screensaver";
    else if(mHost.HasReplayPath())
        status = "Loading Replay...";
    else if(mShownProgress < 1)
        status = "Loading...";
    if(status && FONT_OVERLOAD16OUTLINE)
    {
        g->SetFont(FONT_OVERLOAD16OUTLINE);
        g->SetColor(Color(145, 236, 255));
        g->DrawString(status, (800 - g->MeasureString(status)) / 2 + 4, 583);
        g->SetColor(Color(255, 255, 255));
    }
}

void LoadingScreen::DrawStars(Graphics* g)
{
    // Stars need a dusk above 0.75. The common fade then gains 0.03 with each drawn frame and
    // reaches 1 after 34 of them.
    if(mDusk <= 0.75f)
        return;
    mStarFade = std::min(mStarFade + 0.03f, 1.0f);
    if(!IMAGE_LOAD_STAR)
        return;
    g->SetDrawMode(DrawMode::Additive);
    for(int p : STAR_PERIODS)
    {
        // Each star brightens and fades once per cycle and changes place at the start of the next,
        // when its brightness is 0, so the jump is not seen. With period 91, update 200 is cycle
        // 2, tick 18: f is 36/91, alpha 59 at full fade, and the index 2274 % 28 = 6. As 1137 and
        // 28 share no factor, 28 cycles visit the whole table.
        const int cycle = mUpdateCount / p;
        float f = 2.0f * (mUpdateCount % p) / p;
        if(f > 1)
            f = 2 - f;
        const int alpha = static_cast<int>(f * 150 * mStarFade);
        const StarPoint& point = STAR_POINTS[static_cast<size_t>((cycle * 1137) % 28)];
        DrawTinted(g, IMAGE_LOAD_STAR, static_cast<float>(point.x - 5), static_cast<float>(point.y - 5),
                   Color(255, 0, 0, alpha));
    }
    g->SetDrawMode(DrawMode::Normal);
}

void LoadingScreen::DrawProgressLight(Graphics* g, int light)
{
    Image* lights = IMAGE_LOAD_LIGHTS;
    if(!lights)
        return;
    // The two lights at either end of the row have cells of their own, numbered from right to
    // left; the lights between them share cell 2. The row is laid out for lights 0 to 24, 9 pixels
    // apart.
    int cell = 2;
    if(light == 0)
        cell = 4;
    else if(light == 1)
        cell = 3;
    else if(light == 23)
        cell = 1;
    else if(light == 24)
        cell = 0;
    Rect source = lights->GetCellRect(cell);
    source.mHeight -= 1;
    g->DrawImage(lights, 287 + 9 * light, 506, source);
}

void LoadingScreen::DrawSparks(Graphics* g)
{
    // The pushed state brings back the caller's colour and draw mode at the end. Colours and sizes
    // are picked anew in every frame, so the particles flicker even when they do not move.
    g->PushState();
    g->SetDrawMode(DrawMode::Additive);
    for(const Particle& p : mTrail)
    {
        g->SetColor(Color(DrawRandom() % 128, DrawRandom() % 128, DrawRandom() % 128, p.mLife));
        g->FillRect(static_cast<int>(p.mX - 1), static_cast<int>(p.mY - 1), 1 + DrawRandom() % 2, 1 + DrawRandom() % 2);
        // The chance of a halo falls with the particle's life: at 255 the test passes each time,
        // at 51 about one time in five. One halo is nearly invisible, but additive drawing lets
        // the overlapping ones of a dense trail build up a glow.
        if(DrawRandom() % 255 < p.mLife)
        {
            g->SetColor(Color(2, 2, 1));
            g->FillRect(static_cast<int>(p.mX - 4), static_cast<int>(p.mY - 4), 8, 8);
        }
    }
    for(const Particle& p : mSparks)
    {
        g->SetColor(Color(32 + DrawRandom() % 32, DrawRandom() % 32, DrawRandom() % 32, p.mLife));
        g->FillRect(static_cast<int>(p.mX - 1), static_cast<int>(p.mY - 1), 1 + DrawRandom() % 2, 1 + DrawRandom() % 2);
    }
    g->PopState();
}

void LoadingScreen::DrawOverlay(Graphics* g)
{
    if(mPhase == 0)
    {
        if(Image* maker = IMAGE_LOAD_HALVANE)
        {
            int alpha = 255;
            if(mUpdateCount < 50)
                alpha = mPhaseTick * 255 / 50;
            else if(mUpdateCount > 150)
                alpha = (200 - mPhaseTick) * 255 / 50;
            // The branches test mUpdateCount while the values come from mPhaseTick, so the clamp
            // covers a difference between the two. Tick 25 gives alpha 127 on the way in, and tick
            // 175 gives 127 on the way out.
            alpha = std::clamp(alpha, 0, 255);
            DrawTinted(g, maker, static_cast<float>((mWidth - maker->GetWidth()) / 2),
                       static_cast<float>((mHeight - maker->GetHeight()) / 2), Color(255, 255, 255, alpha));
        }
        return;
    }
    // mPlayNowButton is used here without a null test, so the button must exist before
    // mGlowCounter leaves 0.
    if(mGlowCounter >= 1 && mGlowCounter <= 49 && mPlayNowButton->mVisible)
    {
        const int n = mGlowCounter < 25 ? mGlowCounter : 50 - mGlowCounter;
        const int grey = 100 * n / 25;
        // The glow is the button drawn a second time, additively, with a grey that climbs to 100
        // at count 25 and falls back to 4 at count 49. The copy keeps the translation and draw
        // mode away from g, which the later draws still use.
        std::unique_ptr<Graphics> copy(g->Create());
        copy->SetDrawMode(DrawMode::Additive);
        copy->SetColor(Color(grey, grey, grey));
        copy->SetTintImages(true);
        copy->Translate(mPlayNowButton->mX, mPlayNowButton->mY);
        mPlayNowButton->Draw(copy.get());
    }
    if(mBallState > 0 && IMAGE_LOAD_BALL)
        DrawAt(g, IMAGE_LOAD_BALL, mBallX - IMAGE_LOAD_BALL->GetWidth() / 2.0f,
                      mBallY - IMAGE_LOAD_BALL->GetHeight() / 2.0f);
    for(const Firefly& fly : mFireflies)
    {
        Image* image = DrawRandom() % 2 ? IMAGE_LOAD_FLY1 : IMAGE_LOAD_FLY0;
        if(!image)
            continue;
        const float x = fly.mPathX + fly.mOffsetX;
        const float y = fly.mPathY + fly.mOffsetY;
        const int w = image->GetWidth();
        DrawTinted(g, image, static_cast<float>(static_cast<int>(x - w / 2.0f)),
                   static_cast<float>(static_cast<int>(y - w / 2.0f)), Color(255, 255, 255, static_cast<int>(255 * fly.mAlpha)));
    }
    DrawSparks(g);
    DrawFramePieces(g);
    if(mPhase == 1)
    {
        // This comes last so that the black covers everything else while it clears; with a length
        // of 200, tick 100 gives alpha 128. mPhaseTick must not exceed mPhaseLength in this phase,
        // or the alpha would turn negative.
        g->SetColor(Color(0, 0, 0, 255 - static_cast<int>(255.0f * mPhaseTick / mPhaseLength)));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(255, 255, 255));
    }
}

} // namespace Lumo
