#pragma once
#include "foundation/RefCount.h"

#include <string>
#include <utility>
#include <vector>

namespace Lumo {

// One challenge: a short run of levels under its own rules.
class TrophyInfo : public RefCount
{
public:
    static constexpr int STYLE_SHOT_COUNT = 24;
    static constexpr int POWERUP_COUNT = 15;
    // Values of the character lists besides character slots.
    static constexpr int NO_CHARACTER = -2;
    static constexpr int RANDOM_SLOT = 11;

    // A computer opponent: an unlock-order character slot and a difficulty.
    struct Opponent
    {
        int mSlot = 0;
        int mDifficulty = 0;
    };

    TrophyInfo();

    const Opponent* GetOpponent(int index) const;
    int GetRequirementTotal() const;

    // The index of a style-shot or powerup name (without regard to case), -1 when none.
    static int FindStyleShot(const std::string& name);
    static int FindPowerup(const std::string& name);
    static const char* GetStyleShotKey(int index);
    static const char* GetPowerupKey(int index);
    // The unlock-order slot that shows a character number, -1 for a number outside the cast.
    static int SlotOfCharacter(int character);

    int mId = 0;
    std::string mName;
    std::string mDesc;
    std::string mSmallDesc;
    std::string mInGameDesc;
    std::string mThumbnailOverride;
    std::string mBackgroundOverride;
    int mJustPassed = 0;
    int mBalls = 0;
    int mNumOrange = 0;
    int mLives = 0;
    int mScoreReq = 0;
    int mScoreCeil = 0;
    bool mScoreReset = true;
    bool mClearLevel = false;
    int mStyleScoreReq = 0;
    int mUniqueStyleShotsReq = 0;
    bool mFromLevelPack = false;
    bool mNoFreeballs = false;
    bool mNoGreens = false;
    bool mNoForceWin = false;
    bool mNoEndOnWin = false;
    bool mFreeballCovered = false;
    int mScorePenaltyForNoOrange = 0;
    int mStyleShotReqs[STYLE_SHOT_COUNT] = {};
    int mPowerupCounts[POWERUP_COUNT] = {};
    int mMagicHatCount = 0;
    float mGravityMod = 1.0f;
    float mProjSpeedMod = 1.0f;
    int mTripleScoreCount = 0;
    std::vector<std::string> mLevels;
    std::vector<Opponent> mOpponents;
    std::vector<int> mCharacters; // unlock-order slots
};

} // namespace Lumo
