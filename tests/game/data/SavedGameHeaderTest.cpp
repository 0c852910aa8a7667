/*
 * Checks how the header of a saved game is read and how the question about continuing that game is
 * worded from it. A chained builder writes the header bytes, Read parses them and states whether
 * that should succeed, and the second test passes the parsed headers on to BuildContinueText. The
 * layout depends on the version: from 52 on, a byte tells whether a second player's score and both
 * names follow.
 */
#include "game/data/LevelInfo.h"
#include "game/data/SavedGameHeader.h"
#include "game/data/TrophyInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lumo;

namespace {

struct Bytes
{
    std::vector<uint8_t> b;
    // Returns itself so that the calls can be chained in file order; the low byte goes first.
    Bytes& Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& Byte(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // A two-byte length comes before the characters, with no terminator after them.
    Bytes& Str(const std::string& s)
    {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.push_back(static_cast<uint8_t>(s.size() >> 8));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// version, valid, challenge level 1, shots 7, score 123456, balls 4, challenge id 9, level "ribbon".
Bytes Header(uint32_t version, uint8_t valid = 1)
{
    Bytes h;
    h.Int(version).Byte(valid).Int(1).Int(7).Int(123456).Int(4).Int(9).Str("ribbon");
    return h;
}

// Also returns the header after a refused read, where the callers here ignore it.
SavedGameHeader Read(const Bytes& bytes, bool expectOk = true)
{
    SavedGameHeader h;
    EXPECT_EQ(ReadSavedGameHeader(bytes.b.data(), bytes.b.size(), h), expectOk);
    return h;
}

} // namespace

TEST(SavedGameHeaderTest, TheHeaderIsReadFieldByFieldAndRefusedWhenNewerInvalidOrShort)
{
    SavedGameHeader h = Read(Header(51).Int(0xEEEEEEEE)); // no two-player bit before 52; the rest is state
    EXPECT_EQ(h.mChallengeLevel, 1);
    EXPECT_EQ(h.mShotsTaken, 7);
    EXPECT_EQ(h.mScore, 123456);
    EXPECT_EQ(h.mBallsLeft, 4);
    EXPECT_EQ(h.mChallengeId, 9);
    EXPECT_EQ(h.mLevelName, "ribbon");
    // The byte after the level name is 0xEE. Were it taken as the two-player flag, it would be
    // nonzero and this would be true.
    EXPECT_FALSE(h.mTwoPlayers);

    h = Read(Header(82).Byte(1).Int(98765).Str("Ada").Str("Bo"));
    EXPECT_TRUE(h.mTwoPlayers);
    EXPECT_EQ(h.mScore2, 98765);
    EXPECT_EQ(h.mName1, "Ada");
    EXPECT_EQ(h.mName2, "Bo");
    EXPECT_FALSE(Read(Header(82).Byte(0)).mTwoPlayers);

    Read(Header(83).Byte(0), false);
    Read(Header(0xFFFFFFFF).Byte(0), false); // compared unsigned
    // The second argument clears the valid byte, so the version is fine and the header is still
    // refused.
    Read(Header(82, 0).Byte(0), false);
    Read(Header(82).Byte(1).Int(5), false); // the names are missing
    Bytes cut = Header(40);
    // Cuts into the level name: its length still says six while three characters remain.
    cut.b.resize(cut.b.size() - 3);
    Read(cut, false);
}

TEST(SavedGameHeaderTest, TheContinueTextFollowsTheModeAndTheHeader)
{
    SavedGameHeader one = Read(Header(82).Byte(0));
    SavedGameHeader two = Read(Header(82).Byte(1).Int(98765).Str("Ada").Str("Bo"));
    TrophyInfo challenge;
    challenge.mName = "Triple Threat";
    challenge.mLevels = {"a", "b", "c"};
    challenge.mBalls = 15;
    TrophyInfo shortChallenge = challenge;
    shortChallenge.mLevels = {"a"};
    // With one level and ten balls, both the "Level" and the "Balls Left" lines drop out of the
    // text.
    shortChallenge.mBalls = 10;
    LevelInfo level;
    level.mDisplayName = "Ribbon Road";

    const std::string game =
        "Do you want to ^00FF00^continue^oldclr^ the game in progress or start a ^00FF00^new game^oldclr^?\n\n^44DAFB^";
    struct Case
    {
        const char* what;
        int mode;
        // Holds a reference, so the two headers above must outlive the table.
        const SavedGameHeader& header;
        const TrophyInfo* challenge;
        const LevelInfo* level;
        // The stored challenge level counts from 0, so 1 of three levels reads "2/3". An empty
        // text is expected where the mode lacks something it needs, such as the challenge, the
        // level or a second player, and for the replay mode.
        std::string text;
    } cases[] = {
        {"challenge on its second of three levels", 4, one, &challenge, nullptr,
         game + "Challenge: Triple Threat\nLevel: 2/3\nBalls Left: 4\nScore: 123,456\n"},
        {"one-level challenge of ten balls", 4, one, &shortChallenge, nullptr,
         game + "Challenge: Triple Threat\nScore: 123,456\n"},
        {"challenge gone", 4, one, nullptr, nullptr, ""},
        {"quick play", 2, one, nullptr, &level, game + "Level: Ribbon Road\nScore: 123,456\n"},
        {"duel", 3, two, nullptr, &level, game + "Ada - 123,456 points\nBo - 98,765 points\n"},
        {"duel saved by one player", 3, one, nullptr, &level, ""},
        {"level gone", 2, one, nullptr, nullptr, ""},
        {"adventure", 1, one, nullptr, nullptr,
         "Do you want to ^00FF00^continue^oldclr^ the level in progress or ^00FF00^restart^oldclr^ the "
         "level?\n\n^44DAFB^Score: 123,456\nBalls Left: 4\n"},
        {"replay", 5, one, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildContinueText(c.mode, c.header, c.challenge, c.level), c.text) << c.what;
}
