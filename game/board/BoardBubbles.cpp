#include "game/app/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/fx/InfoBubble.h"
#include "game/fx/SoundMgr.h"

namespace Lumo {

void Board::ShowBubble(const std::string& text, int tailPosition, int justification)
{
    if (mBubble && mBubble->mText == text)
        return;
    HideBubbles(false);
    mSoundMgr->PlaySound(SOUND_SPEECH_BUBBLE_POPUP, 0);
    auto bubble = std::make_unique<InfoBubble>();
    bubble->SetSmallMargin();
    bubble->mMinHeight = 20;
    bubble->SetWidth(220);
    bubble->mJustification = justification;
    bubble->SetText(text, Color(255, 210, 85, 255), FONT_PLAIN);
    bubble->PlaceAt(tailPosition, 0, tailPosition == 3 ? 370.0f : 430.0f, 100.0f);
    bubble->mAppearAlpha.SetCurve("b+0,1,0.01,0.2,####         ~~###");
    bubble->mAppearScale.SetCurve("b+0,1.05,0.01,0.2,k###      }~###   $z###");
    bubble->mAppearY.SetCurve("b+0,1,0.01,0.2,####         ~####");
    bubble->mDisappearAlpha.SetCurve("b+0,1,0.01,0.2,~###         ~####");
    bubble->mDisappearScale.SetCurve("b+0,1,0.01,0.2,~###         ~.###");
    bubble->mDisappearY.SetCurve("b+0,50,0.01,0.2,####         ~~###");
    bubble->Show();
    mBubble = std::move(bubble);
}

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

void Board::UpdateBubbles()
{
    if (mBubble)
        mBubble->Update();
    for (auto it = mFadingBubbles.begin(); it != mFadingBubbles.end();) {
        (*it)->Hide();
        (*it)->Update();
        if ((*it)->mState == InfoBubble::STATE_HIDDEN)
            it = mFadingBubbles.erase(it);
        else
            ++it;
    }
}

} // namespace Lumo
