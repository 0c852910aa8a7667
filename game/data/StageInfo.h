#pragma once
#include "foundation/RefCount.h"
#include "foundation/RefPtr.h"
#include "game/data/LevelInfo.h"

#include <string>
#include <vector>

namespace Lumo {

// One text of a story slot and who says it (an unlock-order character slot, -1 for none).
struct StoryLine
{
    std::string mText;
    int mSpeaker = -1;
};

// A story slot: its lines in definition order; the slot's speaker is that of its first line.
struct StorySlot
{
    std::vector<StoryLine> mLines;

    bool IsEmpty() const { return mLines.empty(); }
    int GetSpeaker() const { return mLines.empty() ? -1 : mLines.front().mSpeaker; }
};

// A lounge decoration of a stage.
struct StageDecal
{
    static constexpr int CURVE_COUNT = 3;

    std::string mImage;
    int mLayer = 0;
    float mEmitRateMod = 1.0f;
    int mX = 0;
    int mY = 0;
    int mHoverX = 0;
    int mHoverY = 0;
    int mHoverWidth = 0;
    int mHoverHeight = 0;
    std::string mText;
    std::string mCurves[CURVE_COUNT]; // curve texts, empty for none
};

// One adventure stage: name, story, lounge decorations and levels.
class StageInfo : public RefCount
{
public:
    static constexpr int STORY_SLOT_COUNT = 5;

    LevelInfo* GetLevel(int index) const;
    int GetLevelCount() const { return static_cast<int>(mLevels.size()); }

    StorySlot mStory[STORY_SLOT_COUNT]; // slots 1 to 5 of the definitions
    std::string mName;
    std::string mDesc;
    bool mFromLevelPack = false;
    std::vector<StageDecal> mDecals;
    std::vector<RefPtr<LevelInfo>> mLevels;
};

// A level name from a definition file is joined to the levels folder: only a relative name of plain
// components (no "." or "..", no drive, no control character) keeps the game inside its own folders.
bool IsPlainLevelName(const std::string& name);

} // namespace Lumo
