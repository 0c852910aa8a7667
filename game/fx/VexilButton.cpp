/*
 * Draws a dialog button with extra blink, pulse, glow and flash passes, and adds hover and click
 * sounds and a per-pixel hit test. StartBlink loads a counter that Update runs down and Draw turns
 * into a phase, while hovering can clear it. The extra passes reuse the base class's drawing by
 * changing its hover state for a moment, so each must put back what it changed.
 */
#include "game/fx/VexilButton.h"

#include <utility>

#include "app/LumoAppBase.h"
#include "game/fx/ButtonStyles.h"
#include "game/fx/WidgetMover.h"
#include "graphics/DrawMode.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "widgets/ButtonListener.h"

namespace Lumo {

namespace {

constexpr int kHoverSoundGap = 30;
// A pulse holds its full level this long between rising and falling.
constexpr int kPulseHold = 30;

} // namespace

VexilButton::VexilButton(Image* componentImage, int id, ButtonListener* listener)
    : DialogButton(componentImage, id, listener)
{
    mOverAlphaFadeOutSpeed = 0.08;
    mOverAlphaFadeInSpeed = 0.2;
    mTranslateX = 0;
    mTranslateY = 0;
}

VexilButton::~VexilButton() = default;

void VexilButton::StartBlink(int count, bool startLit)
{
    // Odd half periods are the lit ones. With a period of 60 and a count of 3 the counter starts
    // at 179, and 179 / 30 = 5 is lit; the extra half period gives 209, and 6 is unlit.
    mBlinkCounter = count * mBlinkPeriod - 1;
    if (!startLit)
        mBlinkCounter += mBlinkPeriod / 2;
}

void VexilButton::Update()
{
    DialogButton::Update();
    // The count stands still while the application lacks focus, so a blink resumes where it
    // stopped.
    if (mBlinkCounter != 0 && gLumoAppBase != nullptr && gLumoAppBase->mHasFocus) {
        --mBlinkCounter;
        MarkDirty();
    }
}

void VexilButton::Draw(Graphics* g)
{
    if (!mDrawEnabled)
        return;
    if (mTextStyle != BUTTON_STYLE_NONE) {
        int style = mTextStyle;
        // A style needs its hover and pressed variants at the next two numbers.
        if (mIsDown && mIsOver)
            style += 2;
        else if (mIsOver || mIsDown)
            style += 1;
        BuildPalette(style, mStyleAlphaFactor);
    }

    const int halfPeriod = mBlinkPeriod / 2;
    const bool blinkPhase = halfPeriod > 0 && (mBlinkCounter / halfPeriod) % 2 != 0;
    if (mBlinkCounter != 0 && !mIsDown && !mIsOver && (mPulse || blinkPhase)) {
        const double savedAlpha = mOverAlpha;
        if (mPulse) {
            const int cycle = mBlinkPeriod + kPulseHold;
            // The counter falls, so r runs from high to low: with a period of 60 the cycle is 90,
            // the level rises from r = 89 to 60, holds to 30 and then fades to 0.
            const int r = mBlinkCounter % cycle;
            float level = 1.0f;
            if (halfPeriod > 0 && r < halfPeriod)
                level = static_cast<float>(r) / halfPeriod;
            else if (halfPeriod > 0 && r >= halfPeriod + kPulseHold)
                level = static_cast<float>(cycle - r) / halfPeriod;
            // Squaring softens the low end: half level gives 0.175, full level 0.7.
            mOverAlpha = 0.7 * level * level;
            SwapOverAndDown();
            DialogButton::Draw(g);
            SwapOverAndDown();
        } else {
            mOverAlpha = 0.0;
            mIsOver = true;
            DialogButton::Draw(g);
            // Plain false is the right value to restore, since this branch runs only when the
            // button is not hovered.
            mIsOver = false;
        }
        mOverAlpha = savedAlpha;
    } else {
        DialogButton::Draw(g);
        // A second, additive pass in dark grey adds about a quarter of the button's own
        // brightness.
        if (mPressedGlow && mIsDown && mIsOver) {
            g->SetDrawMode(DrawMode::Additive);
            g->SetTintImages(true);
            g->SetColor(Color(64, 64, 64));
            DialogButton::Draw(g);
            g->SetDrawMode(DrawMode::Normal);
            g->SetTintImages(false);
        }
    }

    if (mFlash > 0.0f) {
        const bool savedOver = mIsOver;
        mIsOver = true;
        g->SetTintImages(true);
        g->SetDrawMode(DrawMode::Additive);
        // Expects a flash from 0 to 1; 0.5 gives an alpha of 127.
        g->SetColor(Color(255, 255, 255, static_cast<int>(mFlash * 255)));
        SwapOverAndDown();
        DialogButton::Draw(g);
        SwapOverAndDown();
        g->SetColor(Color(255, 255, 255));
        g->SetDrawMode(DrawMode::Normal);
        g->SetTintImages(false);
        mIsOver = savedOver;
    }
}

void VexilButton::MouseEnter()
{
    DialogButton::MouseEnter();
    if (mStopBlinkOnHover)
        mBlinkCounter = 0;
    LumoAppBase* app = gLumoAppBase;
    if (mHoverSound == -1 || app == nullptr)
        return;
    // After a sound at update 100, entering at 130 is silent and at 131 sounds. Only a hover that
    // gets through to playing moves the stored tick.
    if (app->mUpdateCount - mLastHoverTick <= kHoverSoundGap)
        return;
    const WidgetMover* mover = GetScreenMover();
    if (mover != nullptr && mover->IsMoving())
        return;
    // An instance is preferred because it can take the hover pitch; the plain sample below plays
    // without it.
    SoundInstance* sound =
        app->mSoundManager != nullptr ? app->mSoundManager->GetSoundInstance(mHoverSound) : nullptr;
    if (sound != nullptr) {
        sound->AdjustPitch(mHoverPitch);
        sound->Play(false, true);
    } else {
        app->PlaySample(mHoverSound);
    }
    mLastHoverTick = app->mUpdateCount;
}

void VexilButton::MouseDown(int, int, int clickCount)
{
    if (mClickSound != -1 && gLumoAppBase != nullptr)
        gLumoAppBase->PlaySample(mClickSound);
    // The listener gets the signed count, so that owners can tell a right click (negative) apart.
    if (mListener != nullptr)
        mListener->ButtonPressed(mId, clickCount);
    MarkDirty();
}

void VexilButton::MouseUp(int x, int y, int clickCount)
{
    // Set before the base handler runs, so whatever that calls already sees which button was
    // released.
    mReleasedWithRight = clickCount < 0;
    DialogButton::MouseUp(x, y, clickCount);
}

bool VexilButton::IsPointVisible(int x, int y)
{
    auto* image = dynamic_cast<MemoryImage*>(mButtonImage);
    // Without a positive threshold or a memory image the whole button area counts as hit.
    if (mHitAlphaThreshold <= 0 || image == nullptr)
        return true;
    if (x < 0 || y < 0 || x >= image->mWidth || y >= image->mHeight)
        return false;
    const uint32_t* pixels = image->GetPixels();
    if (pixels == nullptr)
        return true;
    const uint32_t pixel = pixels[static_cast<size_t>(y) * image->mWidth + x];
    // Compares alpha in place in the top byte: with a threshold of 128, alpha 128 misses and 129
    // hits. The threshold must stay at or below 255, or the product wraps in 32 bits.
    return (pixel & 0xFF000000u) > static_cast<uint32_t>(mHitAlphaThreshold) * 0x1000000u;
}

} // namespace Lumo
