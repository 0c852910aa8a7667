#pragma once
#include "foundation/Rect.h"
#include "foundation/StringHelpers.h"
#include <string>
#include <vector>

namespace Lumo {

class MemoryImage;

// One animation frame of a character: where it lies in the loaded picture, its content packed into the
// character's packed image, the overlay that limits the pupils, and its eye centres.
struct CharacterFrame
{
    MemoryImage* mSourceImage = nullptr;
    MemoryImage* mPackedImage = nullptr;
    MemoryImage* mOverlayImage = nullptr;
    Rect mSourceRect;
    Rect mDrawRect;
    Rect mOverlayRect;
    Rect mTrimRect;
    int mTrimOffsetX = 0;
    int mTrimOffsetY = 0;
    int mOverlayOffsetX = 0;
    int mOverlayOffsetY = 0;
    float mEye1X = 0;
    float mEye1Y = 0;
    float mEye2X = 0;
    float mEye2Y = 0;
    int mOffsetX = 0;
    int mOffsetY = 0;
};

// One member of the cast, as the definition file gives it. The images belong to the character manager.
struct Character
{
    bool NameIs(const std::string& text) const { return StrEqualsNoCase(mName, text); }
    int FrameCount() const { return static_cast<int>(mFrames.size()); }
    // The current frame, or null for a character without frames.
    const CharacterFrame* CurrentFrame() const
    {
        return mCurrentFrame >= 0 && mCurrentFrame < FrameCount() ? &mFrames[mCurrentFrame] : nullptr;
    }

    std::vector<CharacterFrame> mFrames;
    std::vector<std::string> mTips;
    int mCurrentFrame = 0;
    MemoryImage* mEyeImage = nullptr;
    MemoryImage* mEyeImage2 = nullptr;
    std::string mName = "Name";
    std::string mDesc;
    std::string mTrophyWin;
    std::string mTrophyWinAdventure;
    std::string mTrophyWinAce;
    std::string mTrophyWinAllClear;
    std::string mTrophyWinChallenge;
    std::vector<std::string> mTrophyIdle;
    float mPosX = 0;
    float mPosY = 0;
    int mPowerup = 1;
    int mTweenSpeed = 6;
    int mTurnLine = 50;
    bool mTurnedToFirst = true;
};

} // namespace Lumo
