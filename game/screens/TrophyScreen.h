#pragma once
#include <array>

#include "game/screens/SlotPageScreen.h"

namespace Lumo {

class PlayerInfo;
class TrophyInfo;
class TrophyMgr;
struct TrophyPage;

// The challenge chooser: one trophy page at a time, five challenge slots with pictures and passed badges,
// the slot's panel and the passed counter; a challenge passed just before is celebrated once with a badge
// dropping onto its slot, a sound and a shake.
class TrophyScreen : public SlotPageScreen
{
public:
    static constexpr int AWARD_UPDATES = 100;
    static constexpr int LOCKED_DIALOG_ID = 42;

    explicit TrophyScreen(ScreenHost& app);
    ~TrophyScreen() override;

    using SlotPageScreen::ButtonPressed;
    using Widget::DrawOverlay;

    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;
    void ButtonPressed(int id, int clickCount) override;
    void ButtonReleased(int id) override;

    void BuildPage();
    void StorePage();
    void StartSelectedTrophy();
    void DrawInfoPanel(Graphics* g, int slot);
    void DrawTrophyBadge(Graphics* g, int slot);
    // The badge's scale for a slot (1 at rest, 0 while hidden) and its alpha while it fades in (255 when not).
    float BadgeScale(int slot) const;
    int BadgeAlpha(int slot) const;
    static void DrawFramedImage(Graphics* g, Image* image, int x, int y, int w, int h);
    // The locked notice's text for the number of built-in challenges.
    static std::string LockedText(int builtInChallenges);

    struct Slot
    {
        TrophyInfo* mChallenge = nullptr;
        bool mPassed = false;
        bool mJustPassed = false;
        int mBest = 0;
    };

    TrophyMgr* mTrophies;
    const TrophyPage* mCurrentPage = nullptr;
    PlayerInfo* mProfile;
    int mAwardCountdown = 0;
    int mShakeCountdown = 0;
    int mShakeX = 0;
    int mShakeY = 0;
    std::array<Slot, SLOT_COUNT> mSlots;

private:
    MemoryImage* PictureFor(const TrophyInfo& challenge);
    MemoryImage* MakeThreeLevelPicture(const TrophyInfo& challenge);
};

} // namespace Lumo
