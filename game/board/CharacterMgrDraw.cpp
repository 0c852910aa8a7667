#include "foundation/Color.h"
#include "game/data/ResourceBindings.h"
#include "game/board/CharacterMgr.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

// A clip would not follow a transform in force, so there the clip is lifted instead.
void SetPortraitClip(Graphics* g, const Rect& clip, bool transformActive)
{
    if (g->mIs3D && transformActive)
        g->SetClipRect(-100000, -100000, 200000, 200000);
    else
        g->SetClipRect(clip);
}

void DrawCentred(Graphics* g, Image* image, float x, float y)
{
    if (image != nullptr)
        g->DrawImage(image, static_cast<int>(x) - image->GetWidth() / 2,
                     static_cast<int>(y) - image->GetHeight() / 2);
}

} // namespace

void CharacterMgr::DrawCharacter(Graphics* g, bool visible, int stepCounter, bool transformActive)
{
    mShown = false;
    if (!visible)
        return;
    mShown = true;
    Character* character = GetCurrent();
    const CharacterFrame* frame = character ? character->CurrentFrame() : nullptr;
    if (frame == nullptr || frame->mSourceImage == nullptr)
        return;
    int x0, y0;
    FrameOrigin(*character, *frame, x0, y0);
    if (mFlyCountdown != 0 && mFlyDuration > 0) {
        const float f = static_cast<float>(mFlyCountdown) / mFlyDuration;
        const float fromX = mFlyX - frame->mSourceRect.mWidth / 2, fromY = mFlyY - frame->mSourceRect.mHeight / 2;
        x0 = static_cast<int>(x0 + (fromX - x0) * f);
        y0 = static_cast<int>(y0 + (fromY - y0) * f);
    }
    g->PushState();
    if (mFlyCountdown == 0)
        SetPortraitClip(g, Rect(352, 24, 91, 88), transformActive);
    g->DrawImage(frame->mSourceImage, x0, y0, frame->mSourceRect);
    const int cx = x0 + frame->mTrimOffsetX, cy = y0 + frame->mTrimOffsetY;
    SetPortraitClip(g, Rect(cx, cy, frame->mDrawRect.mWidth, frame->mDrawRect.mHeight), transformActive);
    if (!(mGlowingEyes && mGlowAlpha >= 1)) {
        if (frame->mEye1X >= 0)
            DrawCentred(g, character->mEyeImage, mPupil1X, mPupil1Y);
        if (frame->mEye2X >= 0)
            DrawCentred(g, character->mEyeImage2, mPupil2X, mPupil2Y);
    }
    if ((mGlowingEyes || mGlowAlpha > 0) && IMAGE_CHR_YINYANGEYE != nullptr) {
        if (mGlowAlpha < 1) {
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mGlowAlpha * 255)));
        }
        Image* glow = IMAGE_CHR_YINYANGEYE;
        const double angle = -(stepCounter * 0.05);
        const float pupils[2][3] = {{frame->mEye1X, mPupil1X, mPupil1Y}, {frame->mEye2X, mPupil2X, mPupil2Y}};
        for (const auto& pupil : pupils)
            if (pupil[0] >= 0)
                g->DrawImageRotatedF(glow, pupil[1] - glow->GetWidth() / 2, pupil[2] - glow->GetHeight() / 2,
                                     angle);
        g->SetTintImages(false);
    }
    if (frame->mPackedImage != nullptr)
        g->DrawImage(frame->mPackedImage, cx, cy, frame->mDrawRect);
    g->PopState();
}

void CharacterMgr::DrawPowerCounter(Graphics* g, int power, int player)
{
    if (!mShown || mFlyCountdown != 0)
        return;
    if (IMAGE_IP_POWERUPBANNER != nullptr) {
        bool dark = power == 7 || power == 12 ? (mTicks / 30) % 2 == 0
                                              : mPowerFlash > 0 && (mPowerFlash / 20) % 2 == 0;
        int column = mPowerActive && !dark ? 1 : 0;
        g->DrawImageCell(IMAGE_IP_POWERUPBANNER, 343, 1, column, std::clamp(mCurrent, 0, 10));
    }
    int shown = mShownTurns[std::clamp(player, 0, 1)];
    if (shown < 0 || shown > 99)
        return;
    if (IMAGE_INT_COUNTER != nullptr)
        g->DrawImage(IMAGE_INT_COUNTER, 382, 17);
    bool dark = mCounterBlink > 0 && (mCounterBlink / 30) % 2 == 0;
    if (dark || FONT_OVERLOAD10OUTLINE == nullptr)
        return;
    std::string text = std::to_string(shown);
    g->SetFont(FONT_OVERLOAD10OUTLINE);
    g->SetColor(Color(255, 255, 255));
    g->DrawString(text, 400 - FONT_OVERLOAD10OUTLINE->MeasureString(text) / 2, 32);
}

void CharacterMgr::StartFlyIn(float x, float y, int duration)
{
    mFlyX = x;
    mFlyY = y;
    mFlyDuration = std::max(duration, 0);
    mFlyCountdown = mFlyDuration;
}

void CharacterMgr::Draw(Graphics* g, const LauncherDrawInput& in,
                        const std::function<void(float, float)>& drawBall)
{
    if (GetCurrent() == nullptr || in.mHudCell < 0)
        return;
    const int cel = CharacterByUnlockOrder(std::clamp(in.mHudCell, 0, 9));
    if (Image* back = IMAGE_IP_SHOOTERBACK) {
        Rect cell = back->GetCellRect(cel);
        cell.mHeight -= 1;
        g->DrawImage(back, 333, 25, cell);
    }
    if (mPowerActive && IMAGE_IP_ORBGLOW != nullptr)
        g->DrawImage(IMAGE_IP_ORBGLOW, 359, 31, IMAGE_IP_ORBGLOW->GetCellRect(cel));
    if (mLauncherImage) {
        const int w = mLauncherImage->GetWidth(), rowHeight = mLauncherImage->GetHeight() / 3;
        const Rect row(0, std::clamp(in.mRow, 0, 2) * rowHeight, w, rowHeight);
        // The head turns about the launcher's pivot, which lies 72 pixels below the row's top.
        const float x = in.mPivotX + in.mFieldX, y = in.mPivotY + in.mFieldY;
        g->DrawImageRotatedF(mLauncherImage.get(), x - w / 2.0f, y - 72.0f, in.mAngle + 1.5707964, w / 2.0f, 72.0f,
                             &row);
    }
    if (in.mRow == 1 || !drawBall || (in.mReloadTicks >= 1 && in.mReloadTicks <= 25))
        return;
    if (in.mReloadTicks == 0) {
        drawBall(0, 0);
        return;
    }
    // Sliding out to the muzzle: the distance along the barrel shrinks as the reload count runs down.
    const float back = 2.0f * in.mReloadTicks - 50 - 10;
    drawBall(std::cos(in.mAngle) * back, std::sin(in.mAngle) * back);
}

void CharacterMgr::BuildCharacterImage(int orderIndex, Image* seams, Image* shooter)
{
    if (!mLauncherImage)
        mLauncherImage.reset(mHost->NewImage(82, 192));
    else
        mLauncherImage->ClearPixels();
    Graphics g(mLauncherImage.get());
    for (int row = 0; row < 3; ++row) {
        if (seams != nullptr)
            g.DrawImageCell(seams, 0, 1 + 64 * row, orderIndex);
        if (shooter != nullptr)
            g.DrawImageCell(shooter, 10, 3 + 64 * row, row);
    }
}

} // namespace Lumo
