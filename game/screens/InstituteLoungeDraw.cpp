/*
 * Paints the lounge from back to front: portal, background and torch first, then decorations and
 * magic ring, the characters with their flames and marks, and the bubbles and easter egg rider
 * near the end. DrawLounge fixes this order and calls the helpers. mTick drives the looping
 * motions, mEasterEggTick the walker and rider, and mSceneAlpha the fade between the two portals.
 * The helpers share one Graphics, so tint, colour and draw mode carry over from step to step
 * unless reset.
 */
#include "foundation/Matrix3.h"
#include "foundation/Transform2D.h"
#include "game/physics/CurvedVal.h"
#include "game/data/ResourceBindings.h"
#include "game/data/PlayerInfo.h"
#include "game/screens/InstituteLounge.h"
#include "game/screens/LoungeHost.h"
#include "graphics/DrawMode.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

// Ends with tinting off and the colour white instead of restoring the caller's values, so call it
// only where drawing is untinted.
void DrawWithAlpha(Graphics* g, Image* image, float x, float y, int alpha)
{
    if(!image)
        return;
    g->SetColor(Color(255, 255, 255, alpha));
    g->SetTintImages(true);
    g->DrawImageF(image, x, y);
    g->SetTintImages(false);
    g->SetColor(Color(255, 255, 255));
}

// Uses whatever tint and colour are already set, which is how DrawQuestMark fades its marks.
void DrawAt(Graphics* g, Image* image, int x, int y)
{
    if(image)
        g->DrawImage(image, x, y);
}

} // namespace

void InstituteLounge::Draw(Graphics* g) { DrawLounge(g, 0, 0); }

void InstituteLounge::DrawOverlay(Graphics*) {}

void InstituteLounge::DrawLounge(Graphics* g, int dx, int dy)
{
    const bool is3D = g->mIs3D;
    g->Translate(dx, dy);
    if(mShowRoom)
    {
        // At scene alpha 1 only the normal portal is drawn, at 0 only the easter egg's. In
        // between, the egg's portal is laid over the full normal art: a scene alpha of 0.25 gives
        // it alpha 191.
        if(mSceneAlpha != 0)
        {
            DrawAt(g, IMAGE_MM_PORTAL_ART, 295, 219);
            if(IMAGE_MM_SMALL_SUN_GLOW)
            {
                // The glow swings between 0.65 and 0.85 of its size every 200 ticks, peaking at
                // tick 50, and turns once in 800. Both periods end on a full circle, so the modulo
                // causes no jump.
                const float k = 0.75f + 0.1f * static_cast<float>(std::sin(2 * M_PI * (mTick % 200) / 200.0));
                Transform2D transform;
                transform.Translate(1, 4);
                transform.RotateRad(static_cast<float>(-2 * M_PI * (mTick % 800) / 800.0));
                transform.Scale(k, k);
                g->DrawImageWithTransform(IMAGE_MM_SMALL_SUN_GLOW, transform, 388, 300);
            }
            DrawAt(g, IMAGE_MM_SMALL_SUN_HEAD, 368, 280);
        }
        if(mSceneAlpha < 1)
            DrawWithAlpha(g, IMAGE_MM_EASTER_EGG_PORTAL, 295, 220, static_cast<int>((1 - mSceneAlpha) * 255));
        DrawAt(g, IMAGE_MM_BACKGROUND, 8, 5);
        if(mEasterEggTick >= 270)
            DrawWalker(g);
        if(is3D)
            mMainMenuEffect.Draw(*g);
        DrawTorchFlames(g);
        DrawAt(g, IMAGE_MM_TORCH_POT, 18, 424);
    }
    if(mShowHill)
        DrawAt(g, IMAGE_LOAD_HILL2BRIGHT, -300, 420);
    DrawDecors(g);
    if(is3D)
        mBannerFlames.Draw(*g, 0, 0);
    DrawMagicRing(g);

    // Brightens a character by adding its picture again in the given colour. The quest mark is
    // repeated because the glow may cover it. Tint and colour stay set on return, so the mark is
    // tinted too.
    auto glowPass = [&](Image* image, int x, int y, uint32_t colour) {
        if(mCharacterGlow <= 0 || !image)
            return;
        g->SetTintImages(true);
        g->SetColor(Color(colour, static_cast<int>(mCharacterGlow * 255)));
        g->SetDrawMode(DrawMode::Additive);
        g->DrawImage(image, x, y);
        g->SetDrawMode(DrawMode::Normal);
        DrawQuestMark(g);
    };
    if(ShowsGlimmix())
    {
        if(is3D && mShowEffects)
        {
            mGlimmixLightning.Draw(*g, mGlimmixX + 107, 176);
            mGlimmixFlames.Draw(*g, mGlimmixX + 107, 176);
        }
        DrawAt(g, IMAGE_MM_GLIMMIX, static_cast<int>(mGlimmixX), 70);
        DrawQuestMark(g);
        glowPass(IMAGE_MM_GLIMMIX, static_cast<int>(mGlimmixX), 70, 0xffaaff);
    }
    if(ShowsTamble())
    {
        if(mShowEffects)
        {
            // Set at each draw because the outline's path is relative to this point and must
            // follow Tamble.
            mTambleOutline.SetPosition(mTambleX + 4, mTambleY + 314);
            mTambleOutline.Draw(*g, 0, 0);
        }
        DrawAt(g, IMAGE_MM_TAMBLE, static_cast<int>(mTambleX), static_cast<int>(mTambleY));
        DrawQuestMark(g);
        glowPass(IMAGE_MM_TAMBLE, static_cast<int>(mTambleX), static_cast<int>(mTambleY), 0xaaaaff);
        if(is3D && mShowEffects)
            for(auto& hair : mHairFlames)
                hair->Draw(*g, 0, 0);
        if(is3D)
            DrawAt(g, IMAGE_MM_TAMBLE_HAIR, static_cast<int>(mTambleX + 178), static_cast<int>(mTambleY + 106));
    }
    // Clears the tint and colour that glowPass leaves behind, before the bubbles are drawn.
    g->SetTintImages(false);
    g->SetColor(Color(255, 255, 255));
    for(const auto& bubble : mBubbles)
        bubble->Draw(*g);
    DeferOverlay(0);
    if(is3D)
        for(auto& decor : mDecors)
            if(decor->mSparkle)
            {
                decor->mSparkle->ClampCounter();
                decor->mSparkle->Draw(*g);
            }
    g->Translate(-dx, -dy);
    // The rider sweeps across the owner's whole screen, whatever the lounge's offset.
    if(mEasterEggTick >= 40)
        DrawRider(g);
    if(mShowRoom)
        DrawAt(g, IMAGE_MM_TREE_MASK, 8, 440);
}

// Adds up the finished legs and interpolates within the current one. At t = 210 the first four
// legs have used 185 ticks and ended at x -60; 25 of the next 50 ticks add half of 80, giving x
// -20, facing right. The last leg also fades: t = 310 gives x -15 and fade 0.5.
WalkerPlace GetWalkerPlace(int t)
{
    static const int SEGMENTS[7][2] = {{0, 50}, {0, 50}, {20, 50}, {-80, 35}, {80, 50}, {-50, 50}, {30, 50}};
    WalkerPlace place{0, true, 1.0f};
    int remaining = t;
    for(int i = 0; i < 7; ++i)
    {
        const int distance = SEGMENTS[i][0];
        const int duration = SEGMENTS[i][1];
        if(remaining >= duration)
        {
            place.x += distance;
            remaining -= duration;
            continue;
        }
        const float part = static_cast<float>(remaining) / duration;
        place.x = static_cast<int>(place.x + part * distance);
        place.facingLeft = distance < 0;
        if(i == 6)
            place.fade = 1 - part;
        break;
    }
    return place;
}

void InstituteLounge::DrawWalker(Graphics* g)
{
    static CurvedVal heightCurve;
    static CurvedVal sizeCurve;
    heightCurve.SetCurve("b+0,1,0,3,#2Dv         ~~P##");
    sizeCurve.SetCurve("b+0,1,0,3,~sAD         ~#E[S");
    const int t = mEasterEggTick - 270;
    g->SetClipRect(320, 250, 135, 215);
    const WalkerPlace place = GetWalkerPlace(t);
    const float k = static_cast<float>(sizeCurve.Evaluate(t / 100.0)) * 0.9f + 0.1f;
    Transform2D transform;
    // A negative horizontal scale mirrors the picture on legs that lead left.
    transform.Scale(place.facingLeft ? -k : k, k);
    if(place.fade != 1)
    {
        g->SetColor(Color(255, 255, 255, static_cast<int>(place.fade * 255)));
        g->SetTintImages(true);
    }
    if(IMAGE_MM_KALDRIN_EASTER_EGG_SMALL)
        g->DrawImageWithTransformF(IMAGE_MM_KALDRIN_EASTER_EGG_SMALL, transform, 410.0f + place.x,
                                   565 - 175 * static_cast<float>(heightCurve.Evaluate((t % 10000) / 100.0)));
    g->SetColor(Color(255, 255, 255));
    g->SetTintImages(false);
    g->ClearClipRect();
}

// Tamble is drawn between two pictures that share one position, so the front one overlaps Tamble
// and the other lies behind. Sweep and bob move all three, with Tamble 90 pixels further left,
// while the rise lifts only the two pictures.
void InstituteLounge::DrawRider(Graphics* g)
{
    static CurvedVal sweep;
    static CurvedVal bob;
    static CurvedVal rise;
    sweep.SetCurve("b+0,1,0,3,#5B#  tG### kG###     @~a0F");
    bob.SetCurve("b+0,1,0,3,=### [~### ;#### k####u~### (####v~###}####n~###^P:eo");
    rise.SetCurve("b+0,1,0,3,~###  t~P## Y####,####C$###H####    ^####");
    const int t = mEasterEggTick - 40;
    const float a = static_cast<float>(sweep.Evaluate(t / 100.0));
    const float b = static_cast<float>(bob.Evaluate((t % 1000) / 100.0));
    const float c = static_cast<float>(rise.Evaluate(t / 100.0));
    const float riderX = 950 * a - 310, riderY = 200 - 600 * c + 15 * b;
    if(IMAGE_MM_KALDRIN_EASTER_EGG)
        g->DrawImageF(IMAGE_MM_KALDRIN_EASTER_EGG, riderX, riderY);
    if(IMAGE_MM_TAMBLE)
        g->DrawImageF(IMAGE_MM_TAMBLE, 950 * a - 400, 250 + 15 * b);
    if(IMAGE_MM_KALDRIN_EASTER_EGG_FRONT)
        g->DrawImageF(IMAGE_MM_KALDRIN_EASTER_EGG_FRONT, riderX, riderY);
}

void InstituteLounge::DrawTorchFlames(Graphics* g)
{
    Image* const pictures[4] = {IMAGE_MM_FLAME_01, IMAGE_MM_FLAME_02, IMAGE_MM_FLAME_03, IMAGE_MM_FLAME_04};
    g->SetDrawMode(DrawMode::Additive);
    g->SetTintImages(true);
    for(int k = 0; k < 7; ++k)
    {
        const TorchFlame flame = GetTorchFlame(mTick, k, mTorchBrightness);
        // Picture numbers start at 1, so only 1 to 4 fit the table.
        Image* image = pictures[flame.picture - 1];
        if(!image || flame.scaleX <= 0 || flame.scaleY <= 0)
            continue;
        g->SetColor(Color(255, 255, 255, std::clamp(flame.alpha, 0, 255)));
        const int W = image->GetWidth();
        const int H = image->GetHeight();
        // Centres the flame horizontally and puts 80 percent of its height above the base: a
        // picture 100 high at scale 0.5 with no offset spans y 360 to 410.
        g->DrawImage(image, static_cast<int>(36 + flame.offsetX - W * flame.scaleX / 2),
                     static_cast<int>(400 + flame.offsetY - 0.8f * H * flame.scaleY), static_cast<int>(W * flame.scaleX),
                     static_cast<int>(H * flame.scaleY));
    }
    g->SetDrawMode(DrawMode::Normal);
    g->SetTintImages(false);
    g->SetColor(Color(255, 255, 255));
}

void InstituteLounge::DrawQuestMark(Graphics* g)
{
    if(!mShowQuestMark || mQuestMarkAlpha <= 0)
        return;
    // Saved because glowPass calls this with the glow's tint and colour still in use.
    const bool savedTint = g->GetTintImages();
    const Color savedColor = g->GetColor();
    // The mark's alpha, the scene's and the current colour's are multiplied: 0.5, 0.5 and 255 give
    // 63.
    if(mSceneAlpha != 1 || mQuestMarkAlpha < 1)
    {
        g->SetColor(Color(savedColor.mRed, savedColor.mGreen, savedColor.mBlue,
                          static_cast<int>(mQuestMarkAlpha * mSceneAlpha * savedColor.mAlpha)));
        g->SetTintImages(true);
    }
    const PlayerInfo* profile = mHost.GetProfile();
    // A completed adventure takes precedence over the stage. Without a profile, Tamble gets no
    // mark.
    if(ShowsTamble() && profile)
    {
        if(profile->mAdventureCompletions > 0)
            DrawAt(g, IMAGE_MM_QUEST_QMARK_YELLOW, 195, 50);
        else if(profile->mAdventureStage == -1)
            DrawAt(g, IMAGE_MM_QUEST_EMARK_YELLOW, 210, 50);
        else
            DrawAt(g, IMAGE_MM_QUEST_QMARK_GRAY, 200, 50);
    }
    else if(ShowsGlimmix())
        DrawAt(g, IMAGE_MM_QUEST_EMARK_BLUE, 156, 80);
    g->SetColor(savedColor);
    g->SetTintImages(savedTint);
}

void InstituteLounge::DrawMagicRing(Graphics* g)
{
    const bool tamble = ShowsTamble();
    if(!(tamble || ShowsGlimmix()) || !mShowEffects || !g->mIs3D || mRingAlpha <= 0 || !IMAGE_MM_TAMBLE_MAGIC_RING)
        return;
    const int a = mTick % 360;
    Matrix3 matrix;
    matrix.LoadIdentity();
    matrix.Translate(0, 0.5f);
    // Pulse and turn both take 360 ticks. Tamble's ring scales between 4.3 and 4.7, Glimmix's
    // between 3.3 and 3.7.
    const float k = 0.2f * static_cast<float>(std::sin(a * M_PI / 180)) + (tamble ? 4.5f : 3.5f);
    matrix.Scale(k, k);
    matrix.RotateDeg(static_cast<float>(a));
    // Flattening after the rotation keeps the squash vertical on screen, so the ring seems to lie
    // on the floor while it turns. Flattened before it, the squashed shape itself would spin.
    matrix.m[1][0] *= 0.3f;
    matrix.m[1][1] *= 0.3f;
    g->SetTintImages(true);
    g->SetDrawMode(DrawMode::Additive);
    g->SetColor(Color(static_cast<uint32_t>(mRingColor), static_cast<int>(mSceneAlpha * mRingAlpha * 128)));
    g->DrawImageWithMatrix(IMAGE_MM_TAMBLE_MAGIC_RING, matrix, tamble ? 170.0f : 175.0f, tamble ? 510.0f : 490.0f);
    g->SetColor(Color(255, 255, 255));
    g->SetDrawMode(DrawMode::Normal);
    g->SetTintImages(false);
}

} // namespace Lumo
