/*
 * Turns the mouse's place into the challenge panels' bubbles, their hover levels and the aim
 * area's flag. UpdateGoalPanels steps the bubbles, then lets the rules' state and the mouse decide
 * what to open or close through ShowBubble and HideBubbles. These share one live bubble in mBubble
 * and a list, mFadingBubbles, of those playing their way out. UpdateAimAreaHover stores a flag
 * that Board::Draw reads before it draws the player's aiming guide.
 */
#include "foundation/NumberHelpers.h"
#include "foundation/Rect.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InfoBubble.h"
#include "game/fx/InterfaceMgr.h"
#include "foundation/Color.h"
#include "graphics/Image.h"
#include <algorithm>

// The challenge panels' hover bubbles and the aim area: what the mouse over the Board's top and bottom edges
// shows or holds back.

namespace Lumo {

namespace {

// The challenge panels at the top of the window.
const Rect GOAL_RECT(115, 5, 195, 35);
const Rect INFO_RECT(495, 5, 190, 35);
constexpr int GOAL_TAIL = 3;
constexpr int INFO_TAIL = 1;
constexpr float PANEL_HOVER_STEP = 0.03f;

// A button's pointer zone reaches this far above its top.
constexpr int BUTTON_MARGIN = 10;

int ButtonWidth(Image* image)
{
    return image != nullptr ? image->GetCellWidth() : 0;
}

// The result stays within 0 and 1: from 0.98 a step up gives 1, and a full rise from 0 takes 34
// calls.
float Toward(float value, bool up)
{
    return up ? std::min(value + PANEL_HOVER_STEP, 1.0f) : std::max(value - PANEL_HOVER_STEP, 0.0f);
}

} // namespace

void Board::ShowBubble(const std::string& text, int tailPosition, int justification)
{
    // The same text again leaves the live bubble alone, so its appearing curves do not start over.
    if (mBubble && mBubble->mText == text)
        return;
    HideBubbles(false);
    auto bubble = std::make_unique<InfoBubble>();
    bubble->mAppearSound = SOUND_SPEECH_BUBBLE_POPUP;
    bubble->SetSmallMargin();
    bubble->mMinHeight = 20;
    bubble->SetWidth(220);
    bubble->mJustification = justification;
    bubble->SetText(text, Color(255, 210, 85, 255), FONT_PLAIN);
    bubble->PlaceAt(tailPosition, 0, tailPosition == GOAL_TAIL ? 370.0f : 430.0f, 100.0f);
    bubble->mAppearAlpha.SetCurve("b+0,1,0.01,0.2,####         ~~###");
    bubble->mAppearScale.SetCurve("b+0,1.05,0.01,0.2,k###      }~###   $z###");
    bubble->mAppearY.SetCurve("b+0,1,0.01,0.2,####         ~####");
    bubble->mDisappearAlpha.SetCurve("b+0,1,0.01,0.2,~###         ~####");
    bubble->mDisappearScale.SetCurve("b+0,1,0.01,0.2,~###         ~.###");
    bubble->mDisappearY.SetCurve("b+0,50,0.01,0.2,####         ~~###");
    bubble->Show();
    mBubble = std::move(bubble);
}

// With all set, the bubbles vanish at once. Otherwise the live one moves to the fading list, and
// the move leaves mBubble null, so a new bubble can open while the old one fades.
void Board::HideBubbles(bool all)
{
    if (all) {
        mFadingBubbles.clear();
        mBubble.reset();
        return;
    }
    if (!mBubble)
        return;
    mBubble->Hide();
    mFadingBubbles.push_back(std::move(mBubble));
}

void Board::UpdateGoalPanels()
{
    if (mBubble)
        mBubble->Update();
    for (auto it = mFadingBubbles.begin(); it != mFadingBubbles.end();) {
        (*it)->Hide();
        (*it)->Update();
        // erase returns the element after the removed one, so the loop must not step on again.
        it = (*it)->mState == InfoBubble::STATE_HIDDEN ? mFadingBubbles.erase(it) : std::next(it);
    }
    const LogicMgr& rules = *mLogicMgr;
    bool overGoal = false, overInfo = false;
    if (rules.mFever || rules.mReplaying || rules.mState == LogicMgr::STATE_LEVEL_INTRO ||
        rules.mState == LogicMgr::STATE_INTRO_WAIT) {
        HideBubbles(false);
    } else {
        const int x = mServices->GetMouseX(), y = mServices->GetMouseY();
        // Crossing straight from one panel to the other empties mBubble here, so the new panel's
        // bubble can open in the same pass.
        const auto hideOther = [&](int tail) {
            if (mBubble && mBubble->mTailPosition != tail)
                HideBubbles(false);
        };
        if (GOAL_RECT.Contains(x, y)) {
            overGoal = true;
            hideOther(GOAL_TAIL);
            // The text is built while no bubble is live, so a resting mouse keeps the text from
            // when the bubble opened.
            if (!mBubble && mChallenge != nullptr) {
                const std::string text = BuildGoalText();
                if (!text.empty())
                    ShowBubble(text, GOAL_TAIL, 2);
            }
        } else if (INFO_RECT.Contains(x, y)) {
            overInfo = true;
            hideOther(INFO_TAIL);
            if (!mBubble && mChallenge != nullptr) {
                PlayerInfo* profile = mServices->GetProfile();
                const int best = profile != nullptr ? profile->GetBestValue(mChallenge->mId) : 0;
                std::string text = mChallenge->mInGameDesc.empty() ? mChallenge->mDesc : mChallenge->mInGameDesc;
                text.append("\n\nYour Best: ").append(FormatThousands(best));
                ShowBubble(text, INFO_TAIL, 0);
            }
        } else if (mBubble) {
            HideBubbles(false);
        }
    }
    if (mChallenge != nullptr) {
        auto& hover = mInterfaceMgr->mHover;
        hover[0] = Toward(hover[0], overGoal);
        hover[1] = Toward(hover[1], overInfo);
    }
}

void Board::UpdateAimAreaHover()
{
    const int x = mServices->GetMouseX(), y = mServices->GetMouseY();
    // The zone has no right or lower bound: it runs on from the button's left edge and from 10
    // above its top.
    const bool overReplayButton =
        !mReplayButtonDisabled && x >= Board::REPLAY_BUTTON_X && y >= Board::REPLAY_BUTTON_Y - BUTTON_MARGIN;
    // While the image is null its width counts as 0, and the zone ends at the button's left edge.
    const bool overMenuButton =
        x <= Board::MENU_BUTTON_X + ButtonWidth(IMAGE_DLG_MENU) && y >= Board::MENU_BUTTON_Y - BUTTON_MARGIN;
    mAimAreaHover = mIsOver && !IsPaused() && !mSlotMachineDialog->IsInManager() && !overReplayButton &&
                    !overMenuButton;
}

} // namespace Lumo
