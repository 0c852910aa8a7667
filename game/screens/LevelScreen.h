#pragma once
#include <array>

#include "game/data/HighScoreMgr.h"
#include "game/screens/SlotPageScreen.h"

namespace Lumo {

class LevelInfo;
class PlayerInfo;
class StageInfo;
class StageMgr;
class TrophyInfo;

// Picks a level for quick play, a duel or a challenge: one stage a page, five level slots with their
// thumbnails and locks, the slot's panel (name, ace score, top five, or why it is locked), the profile's
// cleared and aced counts, and a random pick among the unlocked levels.
class LevelScreen : public SlotPageScreen
{
public:
    static constexpr int RANDOM_ID = 103;

    explicit LevelScreen(ScreenHost& app);
    ~LevelScreen() override;

    using SlotPageScreen::ButtonPressed;

    void Draw(Graphics* g) override;
    void ButtonPressed(int id, int clickCount) override;
    void ButtonReleased(int id) override;

    void UpdateSelection();
    bool IsSlotUnlocked(int slot) const;
    void StartLevel(int slot);
    void StoreQuickPlayPage();
    void DrawInfoPanel(Graphics* g, int slot);
    // The description of a locked level.
    static std::string LockedText(int unlockStage);

    struct Slot
    {
        LevelInfo* mLevel = nullptr;
        HighScoreMgr::ScoreList* mScores = nullptr; // fetched on the first panel after a page change
        bool mCleared = false;
        bool mAced = false;
        bool mScoresNotFetched = true;
    };

    HighScoreMgr* mHighScores;
    StageMgr* mStages;
    PlayerInfo* mProfile;
    StageInfo* mStage = nullptr;
    TrophyInfo* mChallenge = nullptr;
    std::array<Slot, SLOT_COUNT> mSlots;
    VexilButton* mRandomButton = nullptr;

private:
    int Mode() const;
};

} // namespace Lumo
