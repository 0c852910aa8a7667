/*
 * Reads the leading fields of a saved game from memory and turns them into the text that offers to
 * continue it. ReadSavedGameHeader reads in the order in which the fields are stored, so its sync
 * calls must not be reordered. BuildContinueText works from such a header plus the challenge or
 * level that the caller supplies, and an empty result means there is no offer.
 */
#include "game/data/SavedGameHeader.h"
#include "foundation/DataReaderException.h"
#include "foundation/DataSync.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "game/data/LevelInfo.h"
#include "game/data/TrophyInfo.h"

namespace Lumo {

namespace {

constexpr const char* FACT_COLOR = "^44DAFB^";
constexpr const char* GAME_QUESTION =
    "Do you want to ^00FF00^continue^oldclr^ the game in progress or start a ^00FF00^new game^oldclr^?\n\n";
constexpr const char* LEVEL_QUESTION =
    "Do you want to ^00FF00^continue^oldclr^ the level in progress or ^00FF00^restart^oldclr^ the level?\n\n";

// With two players mScore goes with mName1 and mScore2 with mName2, a line for each; otherwise the
// names are left out.
std::string ScoreLines(const SavedGameHeader& h)
{
    if (h.mTwoPlayers)
        return std::string(h.mName1).append(" - ").append(FormatThousands(h.mScore)).append(" points\n")
            .append(h.mName2).append(" - ").append(FormatThousands(h.mScore2)).append(" points\n");
    return std::string("Score: ").append(FormatThousands(h.mScore)).append("\n");
}

} // namespace

bool ReadSavedGameHeader(const uint8_t* data, size_t size, SavedGameHeader& out)
{
    // Filled locally, so a failure at any step leaves the caller's header untouched.
    SavedGameHeader h;
    try {
        DataSync sync;
        sync.ReadFromMemory(data, size, false);
        int version = 0;
        sync.SyncLong(version);
        h.mVersion = static_cast<uint32_t>(version);
        // Compared unsigned, so a negative version is as new as it gets.
        if (h.mVersion > SavedGameHeader::NEWEST_VERSION)
            return false;
        sync.SyncBoolByte(h.mValid);
        if (!h.mValid)
            return false;
        // The order of this list is the order of the values in the data.
        for (int* value : {&h.mChallengeLevel, &h.mShotsTaken, &h.mScore, &h.mBallsLeft, &h.mChallengeId})
            sync.SyncLong(*value);
        sync.SyncString(h.mLevelName);
        // Older data has no such flag: at version 51 mTwoPlayers keeps its default of false, so
        // the second player's fields below are not read either.
        if (h.mVersion >= 52) {
            sync.SyncBool(h.mTwoPlayers);
            sync.ResetBits();
        }
        if (h.mTwoPlayers) {
            sync.SyncLong(h.mScore2);
            sync.SyncString(h.mName1);
            sync.SyncString(h.mName2);
        }
    } catch (const DataReaderException&) {
        return false;
    }
    out = std::move(h);
    return true;
}

std::string BuildContinueText(int gameMode, const SavedGameHeader& h, const TrophyInfo* challenge,
                              const LevelInfo* level)
{
    std::string text;
    switch (gameMode) {
    case 4: {
        if (challenge == nullptr)
            return {};
        text.append(GAME_QUESTION).append(FACT_COLOR);
        text.append("Challenge: ").append(challenge->mName).append("\n");
        // The stored level counts from zero: value 0 in a challenge of five levels reads "Level:
        // 1/5". A challenge with a single level gets no such line.
        if (challenge->mLevels.size() > 1)
            text += FormatString("Level: %d/%d\n", h.mChallengeLevel + 1, static_cast<int>(challenge->mLevels.size()));
        // A challenge with mBalls of 10 or less leaves this line out.
        if (challenge->mBalls > 10)
            text += FormatString("Balls Left: %d\n", h.mBallsLeft);
        text += ScoreLines(h);
        return text;
    }
    case 2:
    case 3:
        // Mode 3 needs a two-player game, while mode 2 takes either sort. A missing level refuses
        // both, even though a two-player text does not name the level.
        if (level == nullptr || (gameMode == 3 && !h.mTwoPlayers))
            return {};
        text.append(GAME_QUESTION).append(FACT_COLOR);
        if (!h.mTwoPlayers)
            text.append("Level: ").append(level->mDisplayName).append("\n");
        text += ScoreLines(h);
        return text;
    // This mode writes the score itself rather than through ScoreLines, so the two-player fields
    // play no part.
    case 1:
        text.append(LEVEL_QUESTION).append(FACT_COLOR);
        text.append("Score: ").append(FormatThousands(h.mScore)).append("\n");
        text += FormatString("Balls Left: %d\n", h.mBallsLeft);
        return text;
    default:
        return {};
    }
}

} // namespace Lumo
