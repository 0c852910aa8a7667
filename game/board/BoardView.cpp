/*
 * Passes questions about score, turn and level state from the Board on to its LogicMgr. Nothing is
 * cached, so each call gives the rules' value at that moment. Most methods only read;
 * ShowEndBanner and SetReloadTicks act on the rules.
 */
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"

namespace Lumo {

// The effects and the heads-up display read the rules through the Board that owns them.

void Board::ShowEndBanner(int kind, bool immediate)
{
    mLogicMgr->ShowEndBanner(kind, immediate);
}

// The value is one of the LogicMgr::STATE_ constants, returned as a plain int.
int Board::GetRulesState() const
{
    return mLogicMgr->mState;
}

int Board::GetRulesStateTimer() const
{
    return mLogicMgr->mStateTicks;
}

bool Board::IsTwoPlayers() const
{
    return mLogicMgr->mTwoPlayers;
}

int Board::GetCurrentPlayer() const
{
    return mLogicMgr->mCurrentPlayer;
}

bool Board::IsFeverOn() const
{
    return mLogicMgr->mFever;
}

// The index goes straight into the per-player array without a range check, so the caller must pass
// an existing player. The same holds for the other methods that take one.
int32_t Board::GetPlayerScore(int player) const
{
    return mLogicMgr->mScore[static_cast<size_t>(player)];
}

int32_t Board::GetPlayerBalls(int player) const
{
    return mLogicMgr->mBalls[static_cast<size_t>(player)];
}

int Board::GetPlayerCharacter(int player) const
{
    return mLogicMgr->mCharacter[static_cast<size_t>(player)];
}

const std::string& Board::GetPlayerName(int player) const
{
    return mLogicMgr->mPlayerName[static_cast<size_t>(player)];
}

// Statistics are indexed by player first, then by the GameStats entry.
int Board::GetPlayerShots(int player) const
{
    return mLogicMgr->mStats[static_cast<size_t>(player)][GameStats::SHOTS];
}

int32_t Board::GetShotScore() const
{
    return mLogicMgr->mShotScore;
}

int32_t Board::GetStyleTotal() const
{
    return mLogicMgr->mStyleTotal;
}

int Board::GetStyleShotTotal() const
{
    return mLogicMgr->GetStyleShotTotal();
}

int Board::CountUniqueStyleShots() const
{
    return mLogicMgr->CountUniqueStyleShots();
}

int Board::OrangeLeftCount() const
{
    return mLogicMgr->OrangeLeftCount();
}

int Board::OthersLeftCount() const
{
    return mLogicMgr->OthersLeftCount();
}

void Board::SetReloadTicks(int ticks)
{
    mLogicMgr->mReloadTicks = ticks;
}

} // namespace Lumo
