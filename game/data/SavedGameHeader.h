#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Lumo {

class LevelInfo;
class TrophyInfo;

// The first fields of a saved game, which the continue offer reads before the board sees the file.
struct SavedGameHeader
{
    static constexpr uint32_t NEWEST_VERSION = 82;

    uint32_t mVersion = 0;
    bool mValid = false;
    int mChallengeLevel = 0;
    int mShotsTaken = 0;
    int mScore = 0;
    int mBallsLeft = 0;
    int mChallengeId = 0;
    std::string mLevelName;
    bool mTwoPlayers = false;
    int mScore2 = 0;
    std::string mName1;
    std::string mName2;
};

// False when the data ends early, the version is newer than the game's or the game is marked invalid.
bool ReadSavedGameHeader(const uint8_t* data, size_t size, SavedGameHeader& out);

// The continue offer's text for the game mode: the question, then the facts in their colour. The
// challenge (mode 4) and the level (modes 2 and 3) are the ones the header names; empty when the mode
// has nothing to offer or what it needs is missing. Adventure (mode 1) needs neither.
std::string BuildContinueText(int gameMode, const SavedGameHeader& header, const TrophyInfo* challenge,
                              const LevelInfo* level);

} // namespace Lumo
