/*
 * Settles a finished level: it turns the rules' final state into a result code, writes scores and
 * progress to the player's profile and hands the result to the end-of-level dialog. OnLevelEnd
 * drives the sequence and guards it with mLevelResultCounted; the code from ComputeResultCode
 * steers both the challenge bookkeeping and the dialog. The recording steps mark the profile dirty
 * when something new goes in, and a single save follows them. BuildGoalText stands apart and only
 * reads the same challenge and rules state to word the goals.
 */
#include "foundation/NumberHelpers.h"
#include "foundation/PathHelpers.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include <cstdarg>
#include <cstdio>

namespace Lumo {

namespace {

// The goal texts take only numbers and our own names: names never become the format itself.
std::string Format(const char* format, ...)
{
    // Text is cut at 255 characters plus the terminator, since vsnprintf stays within the size it
    // is given. Arguments must be plain C types, which is why callers pass c_str().
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

int LevelCount(const TrophyInfo& challenge)
{
    // The signed result matters to callers that subtract 1: an empty list gives -1, so a challenge
    // without levels counts as being on its last one, where an unsigned size would wrap to a huge
    // number.
    return static_cast<int>(challenge.mLevels.size());
}

} // namespace

// mStyleShotsRequired holds what is still owed per shot kind, so a kind is done at zero or below.
// Goals the challenge leaves at 0 pass by themselves, but without a challenge the answer is false.
bool Board::StyleGoalsMet() const
{
    if (mChallenge == nullptr)
        return false;
    bool asks = false, remaining = false;
    for (size_t i = 0; i < GameStats::STYLE_SHOT_COUNT; ++i) {
        asks = asks || mChallenge->mStyleShotReqs[i] > 0;
        remaining = remaining || mLogicMgr->mStyleShotsRequired[i] > 0;
    }
    if (asks && remaining)
        return false;
    return mLogicMgr->CountUniqueStyleShots() >= mChallenge->mUniqueStyleShotsReq &&
           mLogicMgr->mStyleTotal >= mChallenge->mStyleScoreReq;
}

// A won level passes the first test. With mNoForceWin an unwon one can pass too, if the caller
// asks for the final verdict or the challenge lacks mNoEndOnWin.
bool Board::ChallengeGoalsMet(bool final) const
{
    if (mChallenge == nullptr)
        return false;
    const TrophyInfo& c = *mChallenge;
    bool ok = mLogicMgr->IsLevelWon() || (c.mNoForceWin && (final || !c.mNoEndOnWin));
    // Score limits wait for the last level. Both comparisons are strict: with mScoreCeil 5000 a
    // score of 4999 passes and 5000 does not.
    if (mChallengeLevel >= LevelCount(c) - 1) {
        const int score = mLogicMgr->mScore[0];
        if (c.mScoreCeil > 0)
            ok = ok && score < c.mScoreCeil;
        if (c.mScoreReq > 0)
            ok = ok && score > c.mScoreReq;
    }
    return ok && StyleGoalsMet();
}

// Call this once per finished level: a failed challenge attempt uses up one of mChallengeTries
// here, so a second call would cost another try.
int Board::ComputeResultCode()
{
    bool won = mLogicMgr->IsLevelWon();
    if (mChallenge != nullptr && (won || mChallenge->mNoForceWin))
        won = ChallengeGoalsMet(true);
    if (mMode == 1)
        return won ? 0 : 2;
    if (mMode == 4 && mChallenge != nullptr) {
        const bool last = mChallengeLevel >= LevelCount(*mChallenge) - 1;
        // Without mScoreReset the levels form one run, so an earlier level gives 4 whether or not
        // it was won, and no try is spent on it.
        if (!mChallenge->mScoreReset && !last)
            return 4;
        if (won)
            return last ? 6 : 5;
        // The decrement comes before the test: with 2 tries left the first failure leaves 1 and
        // gives 3, the next leaves 0 and gives 2.
        return --mChallengeTries > 0 ? 3 : 2;
    }
    return 1;
}

void Board::SubmitHighScores()
{
    const LogicMgr& rules = *mLogicMgr;
    const std::string key = GetFileName(mLevelPath, true);
    if (IsLevelAltered() || rules.mTwoPlayers || rules.mClearMode ||
        (rules.mOrangeRequired != 25 && rules.mOrangeRequired != 0) || rules.mPermanentPower[0] != 0 || mMode == 6 ||
        key.empty())
        return;
    // A score carried through several levels belongs to no single level, so it stays out of the
    // lists.
    if (mChallenge != nullptr && mChallenge->mLevels.size() >= 2 && !mChallenge->mScoreReset)
        return;
    if (mMode == 4) {
        PlayerInfo* profile = mServices->GetProfile();
        if (mChallenge == nullptr || profile == nullptr || !(mChallenge->mNoForceWin || rules.IsLevelCleared(false)))
            return;
        const TrophyInfo& c = *mChallenge;
        const bool scoreGoal = c.mScoreReq != 0 || c.mScoreCeil != 0, styleGoal = c.mStyleScoreReq > 0;
        const bool uniqueGoal = c.mUniqueStyleShotsReq > 0;
        int required = 0, achieved = 0;
        for (size_t i = 0; i < GameStats::STYLE_SHOT_COUNT; ++i)
            if (c.mStyleShotReqs[i] > 0) {
                required += c.mStyleShotReqs[i];
                // Progress is the asked number less what is still owed: 3 asked with 1 owed adds
                // 2.
                achieved += c.mStyleShotReqs[i] - rules.mStyleShotsRequired[i];
            }
        // A challenge keeps one best value, so mixed goals are not recorded. Without a unique-shot
        // goal one other kind is allowed: score plus shot counts gives 1 + 1 - 1 = 1 and returns.
        // With a unique-shot goal nothing is subtracted, so any other kind returns.
        if (int(scoreGoal) + int(styleGoal) + int(required > 0) - int(!uniqueGoal) > 0)
            return;
        // The value recorded follows the single goal that is left; a challenge with no such goal
        // falls through to the plain score.
        if (scoreGoal)
            profile->RecordBestValue(c.mId, rules.mScore[0], c.mScoreCeil > 0);
        else if (!styleGoal)
            profile->RecordBestValue(c.mId, uniqueGoal ? rules.CountUniqueStyleShots() : required > 0 ? achieved : rules.mScore[0],
                                     false);
        else
            profile->RecordBestValue(c.mId, rules.mStyleTotal, false);
        return;
    }
    LevelInfo* level = mServices->GetCurrentLevelInfo();
    const int target = level != nullptr ? level->mAceScore : -1;
    bool first = true;
    for (size_t p = 0; p < 2; ++p) {
        if (p == 1 && !rules.mTwoPlayers)
            break;
        if (rules.mComputerPlayer[p])
            continue;
        // The flag stays true until a submission succeeds, so a refused score does not use it up.
        if (mServices->SubmitHighScore(key, rules.mPlayerName[p], rules.mScore[p], first, target))
            first = false;
    }
}

void Board::CountPendingResult()
{
    // The dialog's code is read at this point rather than when the level ended, and clearing the
    // flag keeps a repeated call from counting it twice.
    if (!mResultPending)
        return;
    mServices->CountGameResult(mEndLevelDialog->GetResultCode());
    mResultPending = false;
}

void Board::OnLevelEnd()
{
    auto profile = [this] { return mServices->GetProfile(); };
    LogicMgr& rules = *mLogicMgr;
    // Each level's result is counted once, whatever calls reach here afterwards.
    if (mLevelResultCounted)
        return;
    mLevelResultCounted = true;
    if (rules.mTwoPlayers)
        mServices->TallyDuel(rules.mScore[0], rules.mScore[1], rules.mStats[0], rules.mStats[1]);
    // Computed once and kept, because the call may spend a try; everything below must use this
    // value.
    const int result = ComputeResultCode();
    if (mMode == 4 && mChallenge != nullptr && (result == 6 || result == 2))
        mServices->CountChallengeResult(mChallenge->mId, result == 6);
    SubmitHighScores();
    RecordLevelCompletion();
    // Code 6 means the last level of the challenge was won, so passing an earlier level adds
    // nothing to the profile.
    if (mMode == 4 && mChallenge != nullptr && profile() != nullptr && StyleGoalsMet() && result == 6) {
        profile()->AddPassedChallenge(mChallenge->mId, mChallenge->mFromLevelPack);
        // The trophy screen celebrates it once, the next time it shows the challenge's page.
        mChallenge->mJustPassed = 1;
    }
    RecordScoreTarget();
    if (PlayerInfo* player = profile()) {
        RecordPlayerStats();
        if (mMode == 1 && rules.IsLevelWon()) {
            player->mAdventureScore += rules.mScore[0] + rules.GetTryBonus();
            player->mDirty = true;
            // The level is advanced before ShouldResetAdventure is asked, and this level's score
            // is already in the total, so the bonus and the list entry cover the whole run.
            mServices->AdvanceAdventureLevel();
            // The last level of the adventure won: the run's bonus, and the run into the adventure's lists.
            if (player->ShouldResetAdventure()) {
                player->mAdventureScore += player->GetEfficiencyBonus();
                player->mDirty = true;
                mServices->SubmitHighScore(HighScoreMgr::ADVENTURE_KEY, player->mName, player->mAdventureScore, true,
                                           -1);
                player->AddTopScore(player->mAdventureScore);
            }
        }
        // Saving comes after the recording steps above so that one write covers whatever they
        // marked dirty.
        player->SaveIfDirty();
    }
    // The page is built once the level's score and progress are in the profile it reads.
    mEndLevelDialog->ShowResults(result);
    mResultPending = mEndLevelDialog->HasPendingResult();
}

bool Board::RecordsProgress() const
{
    return !(IsLevelAltered() || mLogicMgr->mTwoPlayers || mMode == 4 || mMode == 6);
}

void Board::RecordLevelCompletion()
{
    PlayerInfo* profile = mServices->GetProfile();
    const std::string key = GetFileName(mLevelPath, true);
    if (!RecordsProgress() || !mLogicMgr->mAllPegsCleared || key.empty() || profile == nullptr)
        return;
    LevelInfo* level = mServices->GetCurrentLevelInfo();
    // insert().second is true only for a new key, so clearing a level again does not cause a save.
    // Levels from a pack skip this set but still enter mClearedLevels below.
    if (level != nullptr && !level->mFromLevelPack && profile->mClearedBuiltInLevels.insert(key).second)
        profile->mDirty = true;
    if (profile->mClearedLevels.insert(key).second)
        profile->mDirty = true;
}

void Board::RecordScoreTarget()
{
    const LogicMgr& rules = *mLogicMgr;
    if (!RecordsProgress() || rules.mClearMode || (rules.mOrangeRequired != 25 && rules.mOrangeRequired != 0) ||
        rules.mPermanentPower[0] != 0 || !rules.IsLevelWon() || mChallenge != nullptr)
        return;
    PlayerInfo* profile = mServices->GetProfile();
    LevelInfo* level = mServices->GetCurrentLevelInfo();
    const std::string key = GetFileName(mLevelPath, true);
    // Reaching the target exactly is enough: a score of 50000 against an mAceScore of 50000 is
    // recorded.
    if (profile == nullptr || level == nullptr || level->mAceScore > rules.mScore[0] || key.empty())
        return;
    if (!level->mFromLevelPack && profile->mAcedBuiltInLevels.insert(key).second)
        profile->mDirty = true;
    if (profile->mAcedLevels.insert(key).second)
        profile->mDirty = true;
}

void Board::ShowEndLevelDialog()
{
    PlayerInfo* profile = mServices->GetProfile();
    // The flag is dropped once a duel's end dialog shows. This only marks the profile dirty; no
    // save is made here.
    if (mLogicMgr->mTwoPlayers && profile != nullptr && profile->mDuelRulesPending) {
        profile->mDuelRulesPending = false;
        profile->mDirty = true;
    }
    mEndLevelDialog->SetVisible(true);
    mEndLevelDialog->AddToManager();
}

std::string Board::BuildGoalText() const
{
    if (mChallenge == nullptr)
        return {};
    const TrophyInfo& c = *mChallenge;
    const LogicMgr& rules = *mLogicMgr;
    const int score = rules.mScore[0];
    std::string text;
    // The break goes before each line but the first, so the text never begins or ends with an
    // empty line.
    auto add = [&](const std::string& line) {
        if (!text.empty())
            text += "\n";
        text += line;
    };
    if (!c.mNoForceWin) {
        if (!c.mOpponents.empty())
            add("^ff3333^You must defeat your opponent!^oldclr^");
        else if (rules.IsLevelWon())
            add("^33ff33^Congrats! You cleared the level!^oldclr^");
        else if (c.mClearLevel)
            add("^ff3333^You must clear this level.^oldclr^");
        else
            add("^ff3333^You must clear the orange pegs.^oldclr^");
    }
    if (c.mScoreReq != 0) {
        if (score < c.mScoreReq)
            add(Format("^ff3333^You still need %s points.^oldclr^", FormatThousands(c.mScoreReq - score).c_str()));
        else
            add(Format("^33ff33^You have at least %s points.^oldclr^", FormatThousands(c.mScoreReq).c_str()));
    }
    if (LevelCount(c) > 1) {
        // mChallengeLevel counts from 0: on index 1 of 5 levels, 5 - 2 leaves 3 to complete.
        const int k = LevelCount(c) - (mChallengeLevel + 1);
        if (k > 0)
            add(Format("^cc4400^You have %d more level%s to complete.^oldclr^", k, k == 1 ? "" : "s"));
        else
            add(Format("^33ff33^You made it to the last of %d levels!^oldclr^", LevelCount(c)));
    }
    if (c.mScoreCeil != 0) {
        const int ceil = c.mScoreCeil;
        // Three bands: over the limit, closer than 50000 below it, and further away. With a limit
        // of 300000, a score of 260000 gets the warning and 250000 the calm line.
        if (ceil < score)
            add(Format("^ff3333^You're %s points above the max.^oldclr^", FormatThousands(score - ceil).c_str()));
        else if (ceil < score + 50000)
            add(Format("^888800^Watch out! You're only %s points under the max!^oldclr^",
                       FormatThousands(ceil - score).c_str()));
        else
            add(Format("^33ff33^You're %s points under the max.^oldclr^", FormatThousands(ceil - score).c_str()));
    }
    if (c.mStyleScoreReq != 0) {
        const int q = c.mStyleScoreReq;
        if (rules.mStyleTotal < q)
            add(Format("^ff3333^You still need %s style shot points.", FormatThousands(q - rules.mStyleTotal).c_str()));
        else
            add(Format("^ff3333^You have at least %s style shot points.", FormatThousands(q).c_str()));
    }
    if (c.mUniqueStyleShotsReq != 0) {
        const int u = c.mUniqueStyleShotsReq, have = rules.CountUniqueStyleShots();
        if (have < u)
            add(Format("^ff3333^You still need %s unique style shots.", FormatThousands(u - have).c_str()));
        else
            add(Format("^ff3333^You have at least %s unique style shots.", FormatThousands(u).c_str()));
    }
    for (int i = 0; i < GameStats::STYLE_SHOT_COUNT; ++i) {
        const int wanted = c.mStyleShotReqs[i];
        if (wanted <= 0)
            continue;
        const std::string name = GetStyleShotName(i, rules.CurrentPower());
        const int r = rules.mStyleShotsRequired[static_cast<size_t>(i)];
        // While shots are owed the line counts those; once none are, it names the full number
        // asked for.
        const int n = r > 0 ? r : wanted;
        // A name that already ends in s takes no second one. The empty check must come first, as
        // back() on an empty string is undefined.
        const char* plural = n >= 2 && (name.empty() || name.back() != 's') ? "s" : "";
        add(Format(r > 0 ? "^ff3333^You still need %s %s%s." : "^ff3333^You have at least %s %s%s.",
                   FormatThousands(n).c_str(), name.c_str(), plural));
    }
    return text;
}

} // namespace Lumo
