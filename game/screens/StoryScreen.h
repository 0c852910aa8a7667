#pragma once
#include <memory>

#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class HyperlinkWidget;
class ScreenHost;
class StageInfo;
class VexilButton;

// The page before an adventure stage (and once after the last): the stage's title, a portrait and two of
// its story texts typed out character by character, then a pulsing "Continue".
class StoryScreen : public Widget, public ButtonListener
{
public:
    static constexpr int ENDING_STAGE = 12;
    static constexpr int ALL_REVEALED = 1000000;

    explicit StoryScreen(ScreenHost& app);
    ~StoryScreen() override;

    using Widget::MouseDown;

    void LoadStage();
    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int clickCount) override;
    void ButtonReleased(int id) override;

    void AdvanceText();
    static Color GetSpeakerColor(int slot);
    // The stage's title: "Stage One" to "Stage Twelve", "Stage 13" beyond.
    std::string GetTitle() const;

    ScreenHost& mApp;
    std::unique_ptr<VexilButton> mContinueButton;
    std::unique_ptr<HyperlinkWidget> mEndLink;
    StageInfo* mStage = nullptr;
    int mStageIndex = 0;
    int mButtonX = 0;
    int mButtonY = 542;
    bool mIsEnding = false;
    int mSlotOffset = 0;
    bool mDone = false;
    int mRevealed = 0;
    int mCharsDrawn = 0;
    int mPause = 0;
    int mPanelWait = 0;
    int mFlash = 0;
    int mPanelsShown = 0;

private:
    void DrawPortrait(Graphics* g, int slot);
    void DrawTextBlock(Graphics* g, int slotNumber, int x, int y, int width);
};

} // namespace Lumo
