#pragma once
#include "game/board/GameStats.h"
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Lumo {

class Board;

// The rules of a running game: turns, scores, pegs and the level's end. Only the members that the
// presentation managers read so far; the turn machine grows around them.
class LogicMgr
{
public:
    enum State : int32_t
    {
        STATE_IDLE = 0,
        STATE_AIMING = 1,
        STATE_BALL_IN_PLAY = 2,
        STATE_SHOT_END = 3,
        STATE_COIN_TOSS = 4,
        STATE_LEVEL_OVER = 5,
        STATE_AFTER_SHOT = 6,
        STATE_RELOAD_WAIT = 7,
        STATE_LEVEL_INTRO = 8,
        STATE_INTRO_WAIT = 9,
        STATE_ZEN_SEARCH = 10,
    };

    explicit LogicMgr(Board& board) : mBoard(board) {}
    virtual ~LogicMgr() = default;

    Board& GetBoard() { return mBoard; }
    int OrangeLeftCount() const { return static_cast<int>(mOrangeLeft.size()); }

    int32_t mState = STATE_IDLE;
    int32_t mStateTicks = 0;
    // 1 while the next ball is in the tube; the heads-up display sets 2 when it reaches the launcher.
    int32_t mReloadTicks = 0;
    int32_t mCurrentPlayer = 0;
    bool mTwoPlayers = false;
    bool mFever = false;
    // The current turn's Magic Hat: the next ball brings a companion.
    bool mMagicHatTurn = false;
    int32_t mShotScore = 0;
    std::array<int32_t, 2> mScore{};
    std::array<int32_t, 2> mBalls{};
    std::array<GameStats, 2> mStats;
    // Order keys of the required pegs still standing.
    std::set<int32_t> mOrangeLeft;

    // What the heads-up display's panels read.
    std::array<int32_t, 2> mCharacter{};
    std::array<std::string, 2> mPlayerName;
    int32_t mStyleTotal = 0;
    std::array<int32_t, GameStats::STYLE_SHOT_COUNT> mStyleShotsRequired{};
    std::vector<int32_t> mLevelStyleCounts;
    // The sum of the positive open style-shot requirements.
    int GetStyleShotTotal() const
    {
        int total = 0;
        for (int32_t n : mStyleShotsRequired)
            total += n > 0 ? n : 0;
        return total;
    }
    // The number of distinct style shots made this level.
    int CountUniqueStyleShots() const
    {
        int n = 0;
        for (int32_t count : mLevelStyleCounts)
            n += count > 0 ? 1 : 0;
        return n;
    }

private:
    Board& mBoard;
};

} // namespace Lumo
