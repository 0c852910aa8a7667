/*
 * Lets dialogs work with a running Board through the BoardDialogHost interface. Questions are
 * answered from the Board's current state at the moment of the call, and requests are passed to
 * the Board, its rules, characters, sounds or services. The bridge keeps a plain reference and no
 * state of its own, so the Board must outlive every call made through it.
 */
#include "game/screens/BoardDialogBridge.h"

#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/GameServices.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/PhysObj.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

Widget* BoardDialogBridge::GetBoardWidget() { return &mBoard; }

void BoardDialogBridge::FocusBoard()
{
    // A Board outside any widget manager cannot take the focus, and the request is dropped.
    if (mBoard.mManager != nullptr)
        mBoard.mManager->SetFocus(&mBoard);
}

int BoardDialogBridge::GetMode() { return mBoard.mMode; }

bool BoardDialogBridge::IsDuel() { return mBoard.Rules().mTwoPlayers; }

TrophyInfo* BoardDialogBridge::GetChallenge() { return mBoard.mChallenge; }

int BoardDialogBridge::GetLevelIndex() { return mBoard.mChallengeLevel; }

bool BoardDialogBridge::IsPreGameWaiting() { return mBoard.Rules().mState == LogicMgr::STATE_INTRO_WAIT; }

int BoardDialogBridge::GetDrawnCharacter(int player)
{
    // Every number but 1 reads the first player's character, which keeps the index within the two
    // entries used here.
    return mBoard.Rules().mCharacter[player == 1 ? 1 : 0];
}

void BoardDialogBridge::SetupPlayers(bool drawRandom) { mBoard.SetupPlayers(drawRandom); }

void BoardDialogBridge::ClearDialogPause() { mBoard.mDialogOpen = false; }

void BoardDialogBridge::SetOverlayCountdown(int updates) { mBoard.mStageDialogTicks = updates; }

void BoardDialogBridge::OpenCharacterDialog(bool slideIn) { mBoard.OpenCharacterDialog(slideIn); }

std::string BoardDialogBridge::GetDuelName(int player)
{
    return player == 1 ? mBoard.Services().GetSecondPlayerName() : mBoard.Services().GetFirstDuelPlayerName();
}

void BoardDialogBridge::SetDuelName(int player, const std::string& name)
{
    // Kept on the profile for the session; the Board's services read them back for the next duel.
    if (PlayerInfo* profile = mBoard.Services().GetProfile(); profile != nullptr && (player == 0 || player == 1))
        profile->mDuelNames[static_cast<size_t>(player)] = name;
}

void BoardDialogBridge::SelectCharacter(int character) { mBoard.Characters().SelectCharacter(character); }

std::string BoardDialogBridge::GetCharacterName(int character) { return mBoard.Characters().GetCharacterName(character); }

std::string BoardDialogBridge::GetCharacterDescription(int character)
{
    return mBoard.Characters().GetCharacterDesc(character);
}

bool BoardDialogBridge::IsPaused() { return mBoard.IsPaused(); }

void BoardDialogBridge::Unpause() { mBoard.Pause(false); }

void BoardDialogBridge::CloseModalDialog() { mBoard.CloseModalDialog(); }

void BoardDialogBridge::ApplySlotPrize(int kind) { mBoard.Rules().ApplySlotPrize(kind); }

void BoardDialogBridge::ActivatePowerup(EditValObj* prize, Ball* ball)
{
    // The cast gives null for a null prize or one that is no PhysObj, and no powerup is then
    // activated.
    if (auto* peg = dynamic_cast<PhysObj*>(prize))
        mBoard.Rules().ActivatePowerup(peg, ball);
}

void BoardDialogBridge::PlayDing() { mBoard.Sounds().AddSound(0, 1, SOUND_DING, 0.0f, -1.0f); }

} // namespace Lumo
