#pragma once
#include "foundation/RefCount.h"

#include <string>

namespace Lumo {

// One level of a stage: its file name (the key everywhere), how it is shown and picked.
class LevelInfo : public RefCount
{
public:
    static constexpr int DEFAULT_ACE_SCORE = 999999;
    static constexpr int UNPICKED = -1000;

    int mPickStamp = UNPICKED;
    int mLevelIndex = 0;
    int mStageIndex = 0;
    int mAceScore = DEFAULT_ACE_SCORE;
    int mSpeakerStage = -1; // for a level-pack level: the stage whose character presents its dialog
    std::string mFileName;  // without folder and extension
    std::string mDisplayName;
    std::string mDialogText;
    std::string mDialogTitle;
    bool mExcludedFromRandom = false;
    bool mFromLevelPack = false;
    int mUnlockStage = -1; // for a level-pack level: the adventure stage to pass first
};

} // namespace Lumo
