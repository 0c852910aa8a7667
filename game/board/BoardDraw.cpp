/*
 * Paints the Board's frame in layers, from back to front. DrawAll moves the origin to the window's
 * corner, Draw sorts the objects into lists and paints them with the balls, effects and panels,
 * and DrawOverlay adds what lies above. Both passes share the shake offsets that Draw picks, and
 * each zoom that ApplyZoomTransform pushes needs its own pop. The level's title is rendered to an
 * image once by BuildLevelBanner, then moved by the intro curves until they finish and the image
 * is dropped.
 */
#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "game/board/BoardCharacterDraw.h"
#include "foundation/Matrix3.h"
#include "foundation/PathHelpers.h"
#include "game/data/LevelInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InfoBubble.h"
#include "game/fx/InterfaceMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"
#include "graphics/DrawMode.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

const Rect FIELD_RECT(Board::FIELD_X, Board::FIELD_Y, Board::FIELD_WIDTH, Board::FIELD_HEIGHT);

// The clip is set before the origin moves, because FIELD_RECT is given in g's coordinates, not the
// field's.
std::unique_ptr<Graphics> FieldContext(Graphics* g, bool clipped)
{
    std::unique_ptr<Graphics> field(g->Create());
    if (clipped)
        field->ClipRect(FIELD_RECT);
    field->Translate(Board::FIELD_X, Board::FIELD_Y);
    return field;
}

bool InPegOverlay(const PhysObj& object)
{
    const PegInfo* peg = object.GetPeg();
    return peg != nullptr && (peg->mHitAge != 0 || peg->mPulseCounter != 0 || peg->mType == 3 || peg->mType == 4);
}

void DrawEach(const std::vector<PhysObj*>& list, Graphics& g)
{
    for (PhysObj* object : list)
        object->Draw(g);
}

} // namespace

// Refills the lists from mObjects. An object can stand in several: a visible plain one goes to
// LIST_BACK for its DrawBack pass and to LIST_MAIN for its Draw, while a background object skips
// both.
void Board::BuildDrawLayers()
{
    for (auto& list : mDrawLists)
        list.clear();
    std::vector<PhysObj*> sorted;
    for (const auto& ref : mObjects) {
        PhysObj* object = ref.Get();
        // Tested before visibility, so an object that is not visible still gets its peg
        // information drawn.
        if (InPegOverlay(*object))
            mDrawLists[LIST_PEG_OVERLAY].push_back(object);
        if (!object->mVisible)
            continue;
        if (object->mBackground) {
            mDrawLists[LIST_BACKGROUND].push_back(object);
            continue;
        }
        mDrawLists[LIST_BACK].push_back(object);
        if (object->mForeground) {
            mDrawLists[object->mForeground2 ? LIST_FOREGROUND2 : LIST_FOREGROUND].push_back(object);
            continue;
        }
        // Balls stay out of LIST_MAIN because Draw paints them itself from mBalls, above the
        // effects; listing them here would paint them twice.
        if (object->GetShapeKind() == SHAPE_BALL)
            continue;
        (object->mDrawSort ? sorted : mDrawLists[LIST_MAIN]).push_back(object);
    }
    // Sorted objects go after the unsorted ones, smaller y first, so one at y 300 covers one at y
    // 200. The stable sort keeps equal heights in object order, so they do not swap places between
    // frames.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PhysObj* a, const PhysObj* b) { return a->GetY() < b->GetY(); });
    mDrawLists[LIST_MAIN].insert(mDrawLists[LIST_MAIN].end(), sorted.begin(), sorted.end());
}

// True means a transform was pushed and the caller must pop it; on false nothing was pushed.
bool Board::ApplyZoomTransform(Graphics* g)
{
    if (mZoom <= 0 || !mZoomEnabled)
        return false;
    D3DInterface* renderer = RendererOf(g);
    if (renderer == nullptr)
        return false;
    Matrix3 zoom;
    // The centre moves to the origin, the scale applies there, and the centre moves back, so it
    // stays fixed. With mZoom 0.5 and a centre at x 300, a point at 400 lands on 450.
    zoom.Translate(-mZoomCenterX, -mZoomCenterY);
    zoom.Scale(1 + mZoom, 1 + mZoom);
    zoom.Translate(mZoomCenterX, mZoomCenterY);
    renderer->PushTransform(zoom);
    return true;
}

void Board::DrawAll(ModalFlags* ctx, Graphics* g)
{
    // The widget sits on the field, so the widget manager hands over graphics at the field's corner; the
    // drawing is laid out from the window's corner. Overlays take the same turn in DrawOverlay.
    Graphics window(static_cast<const GraphicsState&>(*g));
    window.Translate(-mX, -mY);
    // Tells DrawOverlay that it has to take off the Board's place itself.
    mWindowOrigin = true;
    Widget::DrawAll(ctx, &window);
}

void Board::Draw(Graphics* g)
{
    if (IsEditorShown())
        return;
    // For non-negative random numbers, range 5 gives offsets from -2 to 2 and the small shake's
    // range 3 gives -1 to 1.
    if (mShakeTicks != 0) {
        const int range = mSmallShake ? 3 : 5, half = range / 2;
        mShakeX = DrawRandom() % range - half;
        mShakeY = DrawRandom() % range - half;
    } else {
        // The small size lasts for one shake; cleared here, it does not carry over to the next.
        mSmallShake = false;
        mShakeX = mShakeY = 0;
    }
    g->Translate(mShakeX, mShakeY);
    std::unique_ptr<Graphics> field = FieldContext(g, true);
    std::unique_ptr<Graphics> free = FieldContext(g, false);
    Graphics& F = *field;
    Graphics& U = *free;
    BuildDrawLayers();
    const bool zoomed = ApplyZoomTransform(g);
    // A clip does not follow the renderer's transform, so the field's clip is opened wide while
    // the zoom is on.
    if (zoomed)
        F.SetClipRect(-100000, -100000, 200000, 200000);
    if (!mBackdropShown || gEditorViewMode == EDITOR_VIEW_PLAIN) {
        g->SetColor(Color(0, 0, 0));
        g->FillRect(FIELD_RECT);
    }
    DrawEach(mDrawLists[LIST_BACKGROUND], F);
    mLogicMgr->Draw(g);
    mEffectMgr->Draw(-1, U);
    for (PhysObj* object : mDrawLists[LIST_BACK])
        object->DrawBack(F);
    DrawEach(mDrawLists[LIST_MAIN], F);
    // The field is black up to update 10 and clears over the next 60: at update 40 the fade is 30
    // and the cover's alpha 128.
    const int fade = std::max(mUpdateCounter - 10, 0);
    if (fade < 60) {
        g->SetColor(Color(0, 0, 0, 255 - fade * 255 / 60));
        g->FillRect(FIELD_RECT);
    }
    mEffectMgr->Draw(0, U);
    mFloatingTextMgr->Draw(U, -1);
    for (const auto& ball : mBalls)
        if (ball->mVisible)
            ball->Draw(F);
    const int state = mLogicMgr->mState;
    const bool showAim = state == LogicMgr::STATE_AIMING || state == LogicMgr::STATE_ZEN_SEARCH;
    const bool computer = mLogicMgr->IsComputerTurn();
    // The computer's guide lies under the foreground; the player's is drawn further down, over the
    // frame, and needs the mouse in the aim area.
    if (computer)
        mGun->DrawGuide(U, showAim);
    mLogicMgr->DrawFieldOverlay(&F);
    DrawEach(mDrawLists[LIST_FOREGROUND], F);
    for (PhysObj* object : mDrawLists[LIST_PEG_OVERLAY])
        object->DrawPegInfo(F);
    mEffectMgr->Draw(1, U);
    DrawLevelBanner(g, &F);
    // The camera zooms in on the field only: the window's frame, its panels and what is set in them
    // stay in place around it.
    if (zoomed)
        RendererOf(g)->PopTransform();
    DrawFrame(g, 76, 49, false);
    DrawLauncherHead(*mCharacters, &U, g, *this);
    // With the stage dialog's ticks running, a portrait that is flying in is left to DrawOverlay,
    // so it passes above this whole pass.
    if (mStageDialogTicks != 0 && mCharacters->IsFlyingIn())
        DeferOverlay(2);
    else
        DrawPortrait(*mCharacters, g, *this);
    mInterfaceMgr->Draw(*g);
    mInterfaceMgr->DrawOverlay(*g);
    DrawPowerCounter(*mCharacters, g, *this);
    // The zoom comes back for the guide, the front objects and the texts. The conditions that made
    // zoomed true still hold, so this push matches the pop near the end.
    if (zoomed)
        ApplyZoomTransform(g);
    if (!computer && mAimAreaHover)
        mGun->DrawGuide(U, showAim);
    DrawEach(mDrawLists[LIST_FOREGROUND2], F);
    mFloatingTextMgr->Draw(U, 0);
    mFloatingTextMgr->Draw(U, 1);
    mLogicMgr->DrawTopOverlay(g);
    // A ball in the launcher stands above the field's top edge; drawn again unclipped so it is not cut.
    for (const auto& ball : mBalls) {
        // In field coordinates, balls that touch the box from 225 to 425 across and -73 to 127
        // down pass. One at x 210 with radius 10 reaches 220 and is skipped.
        const Vector2 p = ball->mPos;
        const float r = ball->mRadius;
        if (p.x + r < 225 || p.x - r > 425 || p.y + r < -73 || p.y - r > 127)
            continue;
        ball->Draw(U);
        if (mLogicMgr->mZenTurnFlag && IMAGE_YINYANG != nullptr) {
            Image* sign = IMAGE_YINYANG;
            U.SetDrawMode(DrawMode::Additive);
            const float x = ball->mDrawPos.x - sign->GetWidth() / 2, y = ball->mDrawPos.y - sign->GetHeight() / 2;
            // The angle grows by 0.0628 a count and starts over at 100, close to one full turn, so
            // the sign spins without a visible jump.
            if (g->mIs3D)
                U.DrawImageRotatedF(sign, x, y, (mServices->GetUpdateCount() % 100) * 0.0628);
            else
                U.DrawImageF(sign, x, y);
            U.SetDrawMode(DrawMode::Normal);
        }
    }
    if (mMode != 4) {
        if (mRibbonMarker && IMAGE_TINYBLUERIBBON != nullptr)
            g->DrawImage(IMAGE_TINYBLUERIBBON, 740, 4);
        if (mAcedMarker && IMAGE_TINYACED != nullptr)
            g->DrawImage(IMAGE_TINYACED, 22, 4);
    }
    if (zoomed)
        RendererOf(g)->PopTransform();
    // The shake is taken off before the bubbles are drawn, so they stand still while the field
    // shakes.
    g->Translate(-mShakeX, -mShakeY);
    DeferOverlay(0);
    if (mBubble)
        mBubble->Draw(*g);
    for (auto& bubble : mFadingBubbles)
        bubble->Draw(*g);
}

void Board::DrawOverlay(Graphics* g, int /*priority*/)
{
    if (mWindowOrigin)
        g->Translate(-mX, -mY);
    g->Translate(mShakeX, mShakeY);
    std::unique_ptr<Graphics> layers = FieldContext(g, false);
    const bool zoomed = ApplyZoomTransform(g);
    mEffectMgr->Draw(2, *layers);
    mFloatingTextMgr->Draw(*layers, 2);
    if (mCharacters->IsFlyingIn())
        DrawPortrait(*mCharacters, g, *this);
    if (zoomed)
        RendererOf(g)->PopTransform();
    // Effects and texts of layer 3 come after the pop, so unlike layer 2 they keep their size
    // under the zoom.
    mEffectMgr->Draw(3, *layers);
    mFloatingTextMgr->Draw(*layers, 3);
    D3DInterface* renderer = RendererOf(g);
    if (mZoomOverlay > 0 && renderer != nullptr) {
        // The frame grows about the Board's middle as mZoomOverlay falls: 20 gives scale 1, 10
        // gives 1.05 and 1 gives 1.095. At 1 or below nothing is pushed, hence the same test
        // before the pop.
        const float s = (20 - mZoomOverlay) * 0.1f / 20 + 1;
        if (s > 1) {
            Matrix3 grow;
            const float cx = mWidth / 2.0f, cy = mHeight / 2.0f;
            grow.Translate(-cx, -cy);
            grow.Scale(s, s);
            grow.Translate(cx, cy);
            renderer->PushTransform(grow);
        }
        g->SetTintImages(true);
        g->SetColor(Color(255, 255, 255));
        DrawFrame(g, 76, 49, false);
        if (IMAGE_FEVERCAM != nullptr)
            g->DrawImage(IMAGE_FEVERCAM, 0, 0);
        g->SetTintImages(false);
        if (s > 1)
            renderer->PopTransform();
    }
    // The slot machine draws itself over the pause shade as the screens' dialog; the stand-in has no look.
    if (mPauseFade != 0 && !mServices->IsDialogShown() &&
        !(mEndLevelDialog->IsInManager() && mEndLevelDialog->IsVisible())) {
        // g stands at the window's corner here, so the shade and its sign take the Board's own place.
        g->SetColor(Color(0, 0, 0, mPauseFade * 100 / 10));
        // Shade and sign fade together: mPauseFade 5 gives them alpha 50 and 127, and 10 gives 100
        // and 255.
        g->FillRect(mX, mY, mWidth, mHeight);
        if (Image* paused = IMAGE_PAUSED) {
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, mPauseFade * 255 / 10));
            g->DrawImage(paused, mX + (mWidth - paused->GetWidth()) / 2, mY + (mHeight - paused->GetHeight()) / 2);
            g->SetTintImages(false);
        }
    }
    g->Translate(-mShakeX, -mShakeY);
}

void Board::DrawFrame(Graphics* g, int dx, int dy, bool bottomOnly)
{
    Image* shadow = IMAGE_INT_BACKSHADOW;
    if (shadow == nullptr)
        return;
    const int w = shadow->GetWidth(), h = shadow->GetHeight();
    g->Translate(dx, dy);
    // Each piece is cut from the same place in the image as it is drawn to, so the pieces join up
    // as in the whole picture.
    auto piece = [&](int x, int y, int pw, int ph) { g->DrawImage(shadow, x, y, Rect(x, y, pw, ph)); };
    if (bottomOnly) {
        piece(0, h - 26, w, 26);
    } else {
        // The columns meet at x 30, 235, 408 and 615 without overlap, which would darken a
        // translucent image twice. The lowest strip is left to a bottomOnly call.
        piece(0, 0, 30, h - 25);
        piece(30, 0, 205, 25);
        piece(235, 0, 173, 108);
        piece(408, 0, 207, 25);
        piece(615, 0, w - 615, h - 25);
    }
    g->Translate(-dx, -dy);
}

bool Board::IsDuelIntroActive() const
{
    return mDuelIntro && mLogicMgr->mIntroCountdown == 0;
}

void Board::BuildLevelBanner()
{
    // Dropped first, so each early return below leaves the level without a banner instead of with
    // the last level's.
    mBannerImage.reset();
    std::string name;
    LevelInfo* entry = mServices->GetCurrentLevelInfo();
    if (mMode == 4) {
        if (mChallenge != nullptr)
            name = mChallenge->mName;
    } else if (mMode == 1) {
        if (entry == nullptr)
            return;
        name = entry->mDisplayName;
    } else {
        // The application's current entry stands for the level list's entry of this file.
        if (entry == nullptr || entry->mFileName != GetFileName(mLevelPath, true))
            return;
        name = entry->mDisplayName;
    }
    Font* font = FONT_LEVEL_TITLE;
    if (font == nullptr)
        return;
    auto image = std::make_unique<DDImage>();
    image->ForceAlphaFlags(true, true);
    // The extra 20 leaves a margin of 10 on both sides of the text, which starts at x 10.
    image->Allocate(font->MeasureString(name) + 20, font->GetHeight() + 6);
    image->ClearPixels();
    Graphics bg(image.get());
    bg.SetFont(font);
    bg.SetColor(Color(255, 255, 255));
    bg.DrawString(name, 10, font->GetHeight() - 16);
    mBannerImage = std::move(image);
}

// Draws the title with a trail of its own earlier poses. The field context takes the drawing,
// while g just tells whether 3D is on.
void Board::DrawLevelBanner(Graphics* g, Graphics* field)
{
    if (!mBannerImage)
        return;
    if (mIntroCurves[5].HasFinished()) {
        mBannerImage.reset();
        return;
    }
    const bool duel = IsDuelIntroActive();
    // Curves 0 to 4 drive the usual entrance and 5 to 9 the duel's, both in the order x, y, scale,
    // copies, opacity.
    const size_t first = duel ? 5 : 0;
    CurvedVal& X = mIntroCurves[first];
    CurvedVal& Y = mIntroCurves[first + 1];
    CurvedVal& S = mIntroCurves[first + 2];
    CurvedVal& N = mIntroCurves[first + 3];
    CurvedVal& A = mIntroCurves[first + 4];
    int n = static_cast<int>(N.GetValue());
    if (!g->mIs3D || mServices->IsDialogShown())
        n = 1;
    if (!mServices->IsDialogShown())
        mBannerAlpha = 1.0f;
    const int w = mBannerImage->GetWidth(), h = mBannerImage->GetHeight();
    // Copy k shows the pose 0.01 * k earlier on the curves. Counting down paints the oldest first
    // and the present pose, k 0, on top.
    for (int k = n - 1; k >= 0; --k) {
        const double d = 0.01 * k;
        if (X.GetTime() - d < 0)
            continue;
        const int xo = static_cast<int>(X.Evaluate(X.GetTime() - d) * 1000);
        const int yo = static_cast<int>(Y.Evaluate(Y.GetTime() - d) * 120);
        const double s = S.Evaluate(S.GetTime() - d);
        // Outside a duel the trail shows just while the size changes. The scale is probed around
        // now: copy 5 looks at this moment, copy 8 at 0.03 before and copy 1 at 0.04 ahead.
        if (k > 0 && !duel) {
            const double t = S.GetTime() - 0.01 * (k - 5);
            const double at = S.Evaluate(t);
            if (t > S.mTimeEnd || (at >= 0.999 && at <= 1.001))
                continue;
        }
        if (s == 0)
            continue;
        // Older copies are fainter: with n 4, copy 2 has half the opacity of copy 0. The loop does
        // not run for n 0, so the division is by at least 1.
        const double opacity = A.Evaluate(A.GetTime() - d) * (1 - static_cast<double>(k) / n) * mBannerAlpha;
        const bool tinted = opacity < 1;
        if (tinted) {
            field->SetTintImages(true);
            field->SetColor(Color(255, 255, 255, static_cast<int>(opacity * 255)));
        }
        if (s >= 0.999 && s <= 1.001) {
            field->DrawImage(mBannerImage.get(), 325 - w / 2 + xo, 140 + h / 2 + yo);
        } else {
            const int sw = static_cast<int>(w * s), sh = static_cast<int>(h * s);
            field->DrawImage(mBannerImage.get(), 325 - sw / 2 + xo, 140 + sh / 2 + yo, sw, sh);
        }
        if (tinted)
            field->SetTintImages(false);
        // The return has to follow the reset, since the next copy would draw from the image just
        // released.
        if (mDuelIntro && X.HasFinished()) {
            mBannerImage.reset();
            return;
        }
    }
}

} // namespace Lumo
