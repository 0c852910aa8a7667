/*
 * Runs the rewards and the slower moments of a level: style shots, fever, free balls, the coin
 * toss, turn messages and hints, the zen shot and the end of the level. The State methods compare
 * mStateTicks with fixed ticks and sometimes hold or rewind it to wait. Peg hits are logged in
 * mMainBallHits, which long shots and free-ball skill both read, and their awards meet in
 * AwardStyleShot, which does the counting, scoring and titles. Messages that must be replaceable
 * leave their id in mMessageTextId or mFreeBallTextId. The end banner and the level-over state
 * work together through mEndBannerShown and the hundredth tick.
 */
#include "foundation/NumberHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/board/AIMgr.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/Gun.h"
#include "game/physics/Hole.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "graphics/Font.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Lumo {

namespace {

// Style titles placed close together stack upward; the memory is shared by every board of the run.
float gLastStyleX = 0.0f, gLastStyleY = 0.0f;
// Titles stacked on the one at gLastStyleX and gLastStyleY, not counting that first one.
int gStyleStack = 0;

// A ribbon has grown in by this age and takes this many steps to fly off.
constexpr int32_t RIBBON_SHOWN_AGE = 30;
constexpr int32_t RIBBON_FLIGHT = 20;

// Index 10 takes its title from the current power instead of the table. The index is not checked
// here, so the caller must keep it below STYLE_COUNT. An empty result means that no title line is
// drawn.
const char* StyleTitle(int index, int power)
{
    static const char* const TITLES[LogicMgr::STYLE_COUNT] = {
        "Long Shot!", "Flipper Maniac!", "Extreme Slide!", "Orange Attack!", "Cool Clear!",
        "Multiball Madness!", "Hat Trick!", "Hot Stuff!", "Free Ball Frenzy!", "Free Ball Skills!", "",
        "Kick the Bucket!", "Lucky Bounce!", "Mad Skillz!", "Crazy Mad Skillz!", "Super Long Shot!",
        "Pyramid Pickup!", "Bucket Bonus!", "", "Mega Shot Bonus!", "Eye of the Pyramid!", "Double Long Shot!",
        "Off the Wall!", "Shock It to Me!"};
    if (index != 10)
        return TITLES[index];
    switch (power) {
    case 1: return "Double Guide!";
    case 2: return "Flip Out!";
    case 3: return "Triple Play!";
    case 4: return "Pyramid Pileup!";
    case 5: return "Big Bang!";
    case 6: return "Spooktacular!";
    case 7: return "Zen Maniac!";
    case 9: return "Petal to the Metal!";
    case 12: return "Great Balls of Fire!";
    case 13: return "Spin Again!";
    case 14: return "Power Surge!";
    default: return "";
    }
}

// Big styles stay up longer, spin and throw stars, and they grow only when 3D acceleration is on.
bool IsBigStyle(int index)
{
    switch (index) {
    case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 21:
        return true;
    default: return false;
    }
}

} // namespace

// The placement memory is global and outlives a board, so without this reset a new board's first
// title could be pushed aside by a title from the board before.
void LogicMgr::ResetStylePlacement()
{
    gLastStyleX = gLastStyleY = 0.0f;
    gStyleStack = 0;
}

void LogicMgr::AwardStyleShot(int index, float x, float y)
{
    // The index picks table rows: it is checked before anything is counted.
    if (index < 0 || index >= STYLE_COUNT)
        return;
    const auto i = static_cast<size_t>(index);
    // The count may go below zero. Once styles 15 and 21 have met their own requirement, a further
    // one pays toward style 0: with 0 left of style 15 and 2 of style 0, an award leaves -1 and 1.
    if (--mStyleShotsRequired[i] < 0 && (index == 15 || index == 21) && mStyleShotsRequired[0] > 0)
        --mStyleShotsRequired[0];
    mLevelStyleCounts.resize(STYLE_COUNT, 0);
    ++mLevelStyleCounts[i];
    // Only the first title of a stack sets the anchor, while every award renews the 20-tick
    // window. Two more titles at the anchor therefore sit 50 and then 100 units higher, shifted
    // sideways by the same amount, to the left when the anchor is right of 325.
    if (mStateTicks - mLastStyleTick < 20 && std::abs(x - gLastStyleX) <= 20.0f && std::abs(y - gLastStyleY) <= 20.0f) {
        const float o = static_cast<float>(++gStyleStack * 50);
        y -= o;
        x += gLastStyleX > 325.0f ? -o : o;
    } else {
        gLastStyleX = x;
        gLastStyleY = y;
        gStyleStack = 0;
    }
    mLastStyleTick = mStateTicks;
    int points = StyleShotPoints(index, mTwoPlayers);
    GameStats& stats = mStats[Cur()];
    // In a duel each bucket bonus is worth more than the last. With the counter at 2, this award
    // adds the points of two style 18 shots, records both in the stats and leaves the counter at
    // 3.
    if (mTwoPlayers && index == 17) {
        points += mDuelBucketBonusCount * StyleShotPoints(18, true);
        stats.StyleShot(18) += mDuelBucketBonusCount;
        ++mDuelBucketBonusCount;
    }
    const bool big = IsBigStyle(index);
    const int r = mShotRandomA % 100;
    if ((index == 2 && r <= 19) || (index == 10 && r < 10) ||
        ((index == 3 || index == 8 || index == 13 || index == 14 || index == 15 || index == 21) && r <= 19))
        ShowCheer();
    std::string pointsLine;
    if (points > 0) {
        pointsLine.assign(1, '+').append(points < 10000 ? std::to_string(points) : FormatThousands(points));
        mStylePoints += points;
    }
    ++stats.StyleShot(index);
    float lineY = y;
    // The title comes first and the points second. An empty line is skipped without moving lineY,
    // so the points take the title's place when there is no title.
    for (int line = 0; line < 2; ++line) {
        const std::string text = line == 0 ? StyleTitle(index, CurrentPower()) : pointsLine;
        if (text.empty())
            continue;
        FloatingText& t = mBoard.Texts().AddText();
        t.mFontId = line == 0 ? 15 : 66;
        t.mX = x;
        t.mY = lineY;
        t.mVy = 0.0f;
        t.mLayer = 2;
        t.mEndTick = big ? 250 : 200;
        // The points start 15 steps behind the title.
        t.mAge = line == 0 ? 0 : -15;
        t.mFadeOut = 150;
        t.mColor = 0x80FF80;
        if (big) {
            t.mSpin = 0.3f;
            t.mSpinTicks = 10;
            mBoard.Effects().AddStyleStars(x, y);
        }
        // A big title grown to twice its size is too heavy for the plain 2D path.
        if (!big || GetGameHost().Is3DAccelerated()) {
            t.AddScaleKey(0, 0.5f);
            t.AddScaleKey(10, 2.0f);
            t.AddScaleKey(30, 1.0f);
        }
        t.SetText(text);
        mBoard.Sounds().PlaySound(SOUND_AWARD, 1);
        // The height is read after SetText, because it belongs to the text just set. The next line
        // goes half that height plus 5 units lower.
        lineY += static_cast<float>(t.mTextHeight) / 2.0f + 5.0f;
    }
}

void LogicMgr::CheckLongShots(Ball* ball, PhysObj* peg)
{
    // The hit is logged before any test, so the vector's size is the number of this hit. Only the
    // first three hits can earn an award here. The free-ball skill test reads the same log.
    mMainBallHits.push_back({mStateTicks, peg->GetPeg()->mType, ball->mPos.x, ball->mPos.y});
    mLongShotFlag = false;
    if (mFever && peg->GetPeg()->mType == 4 && CurrentPower() == 3)
        return;
    const auto& h = mMainBallHits;
    auto blue = [&](size_t k) { return h[k].mPegType == 1; };
    // Distances stay squared to spare a root: 40000 stands for 200 units and 202500 for 450.
    auto dist = [&](size_t a, size_t b) {
        const float dx = h[a].mX - h[b].mX, dy = h[a].mY - h[b].mY;
        return dx * dx + dy * dy;
    };
    // Measures from the first hit to the second. A gap of 300 units gives style 0 and one of 500
    // gives style 15, while exactly 200 gives nothing and lowers the flag again.
    auto pairTest = [&] {
        mLongShotFlag = true;
        const float d = dist(0, 1);
        if (d > 202500.0f)
            AwardStyleShot(15, ball->mPos.x, ball->mPos.y - 10.0f);
        else if (d > 40000.0f)
            AwardStyleShot(0, ball->mPos.x, ball->mPos.y - 10.0f);
        else
            mLongShotFlag = false;
    };
    switch (h.size()) {
    // A first hit on a peg of a type other than 1 earns style 22 if the tick in mRuleInt3 is set
    // and lies more than 40 ticks back.
    case 1:
        if (!blue(0) && ball->mRuleInt3 > 0 && mStateTicks - ball->mRuleInt3 > 40)
            AwardStyleShot(22, ball->mPos.x, ball->mPos.y - 10.0f);
        break;
    case 2:
        if (!blue(0) && !blue(1))
            pairTest();
        break;
    case 3:
        if (blue(0))
            break;
        // A type 1 peg as second hit is forgiven when a peg of another type follows in under 10
        // ticks. The distance is still taken to that second hit.
        if (blue(1) && !blue(2) && h[2].mTick - h[1].mTick < 10) {
            pairTest();
        } else if (!blue(1) && !blue(2) && dist(0, 1) > 40000.0f && dist(1, 2) > 40000.0f) {
            // Both legs must exceed 200 units, and all three pegs must be of a type other than 1.
            AwardStyleShot(21, ball->mPos.x, ball->mPos.y - 10.0f);
            mLongShotFlag = true;
        }
        break;
    default: break;
    }
}

void LogicMgr::ShowCheer()
{
    // The empty-list test also protects the search for the extremes below, which would otherwise
    // keep its starting values.
    if (PowerTurns(2) > 0 || mFever || mCheerShown || mBoard.mZoom > 0.0f || mBoard.Balls().empty())
        return;
    float low = 1e9f, high = -1e9f;
    for (auto& ball : mBoard.Balls()) {
        low = std::min(low, ball->mPos.x);
        high = std::max(high, ball->mPos.x);
    }
    // Balls at 150 and 500 leave no free side, so no character appears. A single ball can't fail
    // this test, since low and high are then equal.
    if ((low < 200.0f && high > 400.0f) || mBoard.Effects().FindEffect(33) != nullptr)
        return;
    mBoard.Effects().AddCheerCharacter(mShotRandomB, low >= Board::FIELD_WIDTH / 2);
    mCheerShown = true;
}

int LogicMgr::CountUniqueStyleShots() const
{
    // Counts styles, not awards: three awards of one style count once. The vector may still be
    // empty before the first award, which gives zero.
    return static_cast<int>(std::count_if(mLevelStyleCounts.begin(), mLevelStyleCounts.end(),
                                          [](int32_t n) { return n > 0; }));
}

int LogicMgr::GetStyleShotTotal() const
{
    // Surplus awards make an entry negative. Clamping each at zero keeps a surplus of one style
    // from hiding what another still needs: -2 and 3 give 3, not 1.
    int total = 0;
    for (int32_t n : mStyleShotsRequired)
        total += std::max(n, 0);
    return total;
}

// ---- Fever, free balls, the coin toss ----

void LogicMgr::StartFever()
{
    // A second call while fever runs must not restart the music, the banner or the sliding
    // objects.
    if (mFever)
        return;
    StopSlowMotionSounds();
    if (!mReplaying && mTwoPlayers)
        mBoard.Services().CountFever(static_cast<int>(Cur()));
    mShownShotScore = mCountUpStep = 0;
    mCountUpAux = mStateTicks;
    mBoard.Hud().ResetFeverLights();
    mFever = true;
    ShowFeverBanner(10);
    if (mReadyFlag) {
        mBoard.SetSlowMotion(true, 100);
        mBoard.mZoomRequest = true;
        mBoard.mTargetScale = 500;
        mBoard.mScaleStep = 1;
        mBoard.mRampDelay = 10000;
    }
    mBoard.Sounds().ResetMusicDuck();
    mBoard.Services().PlaySong(false, 0);
    for (auto& object : mBoard.Objects()) {
        const std::string& id = object->mId;
        if (id == "fever") {
            object->SetCollidableAndVisible(true);
            object->AdvanceMover(0.5f, false);
        } else if (id == "freeball" || id == "bumperhole" || id == "freeballcover") {
            // Collision goes first, so the ball can't touch an object that is still sliding away.
            // Objects without a mover, or with mForeground2 set, disappear at once instead.
            object->mCollidable = false;
            Mover* mover = object->GetMover();
            if (mover == nullptr || object->mForeground2) {
                object->mVisible = false;
                continue;
            }
            // A straight slide downward from where the object stands now.
            mover->mType = -11;
            mover->mPhase = 0.0f;
            mover->mRadius = 100;
            mover->mTime = 20;
            mover->mOrigin = mover->mCurrent;
            object->mMoverStep = 1;
            object->AdvanceMover(0.5f, false);
        }
    }
}

void LogicMgr::ShowFeverBanner(int delay)
{
    EffectMgr& effects = mBoard.Effects();
    // Old letters and effect 41 are removed first, so a repeated call replaces the banner rather
    // than doubling it. The ultra form needs both remaining-peg lists to be empty.
    effects.RemoveEffects(Effect::FEVER_LETTER);
    effects.RemoveEffects(41);
    const bool ultra = mOrangeLeft.empty() && mOthersLeft.empty();
    // The zoomed finale keeps the banner clear of the buckets it flies over.
    const bool high = GetGameHost().Is3DAccelerated() && mBoard.mZoomEnabled;
    effects.AddFeverBanner(325.0f, high ? 50.0f : 100.0f, ultra, delay);
}

void LogicMgr::AwardFreeBall(Hole* hole, Ball* ball)
{
    const float x = hole->GetX(), y = hole->GetY();
    // Ticks that must have passed since mRuleInt1 for style 12. The base of 150 or 50 shrinks to
    // 60 or 20 when mRuleInt5 lies more than 125 above the field's bottom.
    int window = ball->mRuleInt2 < 1 ? 150 : 50;
    if (Board::FIELD_HEIGHT - ball->mRuleInt5 > 125)
        window = static_cast<int>(window * 0.4);
    const bool noFree = mBoard.mChallenge != nullptr && mBoard.mChallenge->mNoFreeballs;
    FloatingText* text = nullptr;
    bool follow = true;
    // In a duel a catch without any peg hit gives neither ball nor style. A challenge without free
    // balls skips this message and can still award styles below.
    if (!noFree && mShotPegHits == 0 && mTwoPlayers) {
        text = &ShowMessage(66, "Total Miss\nNo Free Ball", x, y - 20.0f);
        follow = false;
    } else {
        const bool hadGlow = mBoard.Effects().RemoveEffects(28) > 0;
        if (hadGlow)
            follow = false;
        mBoard.Effects().AddCatcherGlow(hadGlow ? 0 : 10, ball->mRuleFlag6 || PowerTurns(4) > 0);
        // An earlier "Free Ball!" text is taken down first, so quick catches don't pile their
        // texts up.
        if (mFreeBallTextId != 0) {
            mBoard.Texts().RemoveText(mFreeBallTextId);
            mFreeBallTextId = 0;
        }
        bool show = true;
        // Skill means ball number 0 caught after one peg hit, or after two in quick succession.
        // Hits at ticks 300 and 315 with a catch at 350 qualify, but a catch at 365 comes too
        // late.
        bool skilful = mShotPegHits == 1 && ball->mBallNumber == 0;
        if (!skilful && ball->mBallNumber == 0 && mMainBallHits.size() == 2)
            skilful = mMainBallHits[1].mTick - mMainBallHits[0].mTick < 20 && mStateTicks - mMainBallHits[1].mTick < 50;
        int style = -1;
        bool counted = false;
        if (skilful || (ball->mBallNumber == 0 && mShotPegHits > 0)) {
            // The absolute value lets a negative streak carry on: -4 becomes 5. Every tenth catch
            // gives style 14 and bypasses the whole choice below.
            mFreeBallStreak = std::abs(mFreeBallStreak) + 1;
            if (mFreeBallStreak % 10 == 0)
                style = 14;
            else
                counted = true;
        }
        if (style < 0) {
            // The first match wins, so the order is the ranking. Style 13 for the fifth catch in a
            // row and style 9 for skill appear only when nothing above them applies.
            if (ball->mCompanion && mShotPegHits > 0)
                style = 6;
            else if (ball->mRuleFlag3 && PowerTurns(12) > 0)
                style = 7;
            else if (mBucketCatchFlag)
                style = 8;
            else if (ball->mRuleInt1 > 0 && mShotPegHits > 0 && mStateTicks - ball->mRuleInt1 > window)
                style = 12;
            else if (counted && mFreeBallStreak == 5)
                style = 13;
            else if (skilful)
                style = 9;
        }
        if (style >= 0) {
            AwardStyleShot(style, x, y - 60.0f);
            show = false;
        }
        // The duel bonus comes on top of the style chosen above, at the same spot, so
        // AwardStyleShot stacks the two titles.
        if (mTwoPlayers) {
            AwardStyleShot(17, x, y - 60.0f);
            show = false;
        }
        if (ball->mRuleFlag6)
            AwardStyleShot(16, x, y - 60.0f);
        else if (PowerTurns(4) > 0 && mShotPegHits > 0)
            AwardStyleShot(20, x, y - 60.0f);
        // Leaves after the styles but before the catch flag, the statistics and the ball.
        if (noFree)
            return;
        if (show) {
            if (!skilful)
                mBoard.Sounds().PlaySound(SOUND_FREEBALL, 1);
            text = &ShowMessage(15, "Free Ball!", x, y);
            mFreeBallTextId = text->mId;
        }
        // Set only after the style choice has read it, so style 8 needs a catch made before this
        // one.
        mBucketCatchFlag = true;
        ++mStats[Cur()][GameStats::FREE_BALLS];
        // A duel records the free ball in the statistics but adds no ball here.
        if (!mTwoPlayers)
            AddBalls(1);
    }
    if (text != nullptr) {
        text->mVy = -1.0f;
        text->mLayer = -1;
        text->mFadeOut = 10;
        text->AddScaleKey(0, 0.2f);
        text->AddScaleKey(10, 1.0f);
        text->mEndTick = 100;
        if (follow)
            text->Follow(hole);
    }
    mLastBallX = x;
    mLastBallY = y - 40.0f;
}

bool LogicMgr::CoinTossWon() const
{
    // A lone human player with a profile always wins until IsHintTwoShown reports true.
    PlayerInfo* profile = mBoard.Services().GetProfile();
    if (!mTwoPlayers && !mComputerPlayer[0] && profile != nullptr && !profile->IsHintTwoShown())
        return true;
    // The cast keeps the remainder within 0 to 99 even for a negative random value. That makes 81
    // winning values of 100 with no balls left and 61 otherwise. The stored number is only read,
    // so asking again under the same conditions gives the same answer.
    const int r = static_cast<int>(static_cast<uint32_t>(mShotRandomB) % 100u);
    return mBalls[Cur()] <= 0 ? r <= 80 : r <= 60;
}

void LogicMgr::StateCoinToss()
{
    Effect* coin = mBoard.Effects().FindEffect(Effect::COIN_TOSS);
    // Waits while the coin's mIParam1 is zero or more. A coin effect that no longer exists counts
    // as landed, so the state can't hang on it.
    if (coin != nullptr && coin->mIParam1 >= 0)
        return;
    if (CoinTossWon()) {
        mBoard.Sounds().PlaySound(SOUND_FREEBALL, 1);
        AddBalls(1);
        SetState(STATE_AFTER_SHOT);
    } else {
        mBoard.Sounds().PlaySound(SOUND_COINSPIN_NO, 1);
        NextTurn(true);
    }
}

// ---- Turn start ----

void LogicMgr::ShowTurnMessage()
{
    // A single player hears of the count only from three balls down, and both one and zero read as
    // the last ball. A duel announces every turn.
    const int balls = mBalls[Cur()];
    if (!mTwoPlayers && balls >= 4)
        return;
    std::string text;
    if (mTwoPlayers)
        text = mPlayerName[Cur()] + (balls == 1 ? "'s Last Ball!" : "'s Turn");
    else
        text = balls == 3 ? "3 Balls Left" : balls == 2 ? "2 Balls Left" : "Last Ball!";
    Gun& gun = mBoard.GetGun();
    float x = gun.GetX();
    if (mTwoPlayers)
        x += Cur() == 0 ? -190.0f : 190.0f;
    FloatingText& t = ShowMessage(69, text, x, gun.GetY() + 90.0f);
    // After the first shot of the level the message starts 80 steps late.
    if (!mTwoPlayers && mStats[0][GameStats::SHOTS] > 0)
        t.mAge = -80;
    t.AddScaleKey(0, 5.0f);
    t.mEndTick = 360;
    t.mColor = 0xFFFF00;
    t.mVAlign = -1;
    if (mTwoPlayers) {
        t.AddPathPause(15);
        t.AddPathPoint(static_cast<int>(x), 10, 20);
        t.mVy = 0.0f;
        t.AddScaleKey(5, 4.0f);
        t.AddScaleKey(12, 3.0f);
        t.AddScaleKey(21, 2.0f);
        t.AddScaleKey(35, 1.0f);
    } else {
        t.AddScaleKey(50, 1.0f);
        t.mVy = -0.1f;
    }
    t.mFadeOut = 30;
    // Kept so that ShowHint can remove this message before showing its own.
    mMessageTextId = t.mId;
}

void LogicMgr::ShowAimingHints()
{
    const int shots = mStats[0][GameStats::SHOTS];
    // Pegs glow once, at tick 50 before the first shot and at tick 140 on later turns.
    if ((mStateTicks == 50 && shots == 0) || (mStateTicks == 140 && shots > 0)) {
        const int p = mBoard.Services().GetAdventureProgress();
        int type = 2, pulses = 2;
        const bool many = OrangeLeftCount() > 10;
        // At the frontier, progress 2 and the multiples of five from 5 to 25 point at type 4, and
        // progress 3 at type 3. Type 0 needs more than 10 orange pegs left and none of those
        // cases.
        if (mBoard.Services().IsAtAdventureFrontier() && shots == 0) {
            if (p == 0 || p == 1) {
                pulses = 5;
            } else if (p == 2 || (p % 5 == 0 && p >= 5 && p <= 25)) {
                type = 4;
                pulses = 5;
            } else if (p == 3) {
                type = 3;
                pulses = 5;
            } else if (many) {
                type = 0;
            }
        } else {
            if (p == 0 || p == 1)
                pulses = 5;
            if (many && (p >= 2 || shots > 0))
                type = 0;
        }
        for (auto& peg : mAllPegs)
            if (peg->mVisible && peg->GetPeg()->mType == type)
                peg->GetPeg()->StartCountdownGlow(pulses);
    }
    // With six or fewer orange pegs left, the ones not yet hit glow as well, whatever was chosen
    // above.
    if (mStateTicks == 75 && OrangeLeftCount() <= 6)
        for (auto& peg : mOrangeLeft)
            if (!peg->GetPeg()->mHit)
                peg->GetPeg()->StartGlow(1);
}

// ---- Zen and the level's end ----

namespace {

// How much the divined shot beats the player's own aim: the search's ball at that aim against its best.
std::string ZenVerdict(const AIMgr& search, bool clearMode, const std::string& plain)
{
    // Without a ball at the player's own aim there is nothing to compare, so the plain text
    // stands. Outside clear mode, a best shot that takes the last orange pegs counts as better
    // even without a higher score.
    const AIBall* own = search.mCentreBall.Get();
    const AIBall* best = search.mChosenBall.Get();
    if (own == nullptr)
        return plain;
    if (best == nullptr || own->mOrangeLeft == 0 ||
        !(best->mScore > own->mScore || (best->mOrangeLeft == 0 && !clearMode)))
        return "No Improvement!";
    const int a = best->mValueSum, c = own->mValueSum;
    if (a <= c || c == 0)
        return plain;
    // The gain is rounded up to the next ten: 173 against 100 is 73 and shows as 80%. A gain of
    // 491 becomes 500 and so earns the maximum text. The 64-bit product can't overflow, and the
    // test above keeps zero out of the division.
    int e = static_cast<int>(static_cast<int64_t>(a) * 100 / c - 100);
    if (e % 10 != 0)
        e += 10 - e % 10;
    return e >= 500 ? "MAXIMUM ZEN ACHIEVED!!" : std::to_string(e) + "% More Zen!";
}

} // namespace

void LogicMgr::StateZenSearch()
{
    Gun& gun = mBoard.GetGun();
    if (mStateTicks == 1) {
        mBoard.Sounds().AddSound(0, 5, SOUND_GONG, 5.0f, -1.0f);
        FloatingText& t = ShowMessage(15, "Divining Best Shot...", gun.GetX(), gun.GetY() + 110.0f);
        t.mFadeIn = t.mFadeOut = 10;
        t.mEndTick = 120;
        t.mLayer = 3;
    } else if (mStateTicks == 130) {
        std::string verdict = "Zen Achieved!";
        // A replay skips the search, shows the plain text and uses mAssistAngle as it stands.
        if (!mReplaying) {
            RunAssistSearch(false);
            verdict = ZenVerdict(mBoard.Opponent(), mClearMode, verdict);
        }
        FloatingText& t = ShowMessage(15, verdict, gun.GetX(), gun.GetY() + 110.0f);
        t.mFadeIn = t.mFadeOut = 10;
        t.mLayer = 3;
        mBoard.Sounds().PlaySound(SOUND_GONG, 1);
        // An angle of zero means no assistance, and the gun then keeps its aim.
        if (mAssistAngle != 0.0f) {
            gun.SetAngle(mAssistAngle, true);
            gun.ComputeGuide();
        }
        if (gun.HasBall()) {
            const Vector2 at = gun.mLoadedBall->mPos;
            // The quarter turn converts the gun angle to a direction, so angle 0 puts the ring at
            // an offset of (0, 24) from the ball.
            const float a = mAssistAngle + 3.14159265f / 2.0f;
            mBoard.Effects().AddCurveRing(at.x + 24.0f * std::cos(a), at.y + 24.0f * std::sin(a));
        }
    } else if (mStateTicks == 180) {
        mBoard.Characters().SetGlowingEyes(false);
        RefPtr<Ball> ball = gun.Fire();
        mBoard.Sounds().PlaySound(SOUND_CANNONSHOT, 1);
        // The requests are cleared even when the gun yields no ball, so a stale one can't fire
        // later.
        mFiring = mFireRequested = false;
        if (!ball)
            return;
        mBoard.Effects().AddDebrisSpray(ball->mPos.x, ball->mPos.y, gun.mAngle);
        mBoard.Broad().SortAxes();
        mBoard.AddPhysObj(ball.Get());
        OnShotFired();
    }
}

void LogicMgr::StateLevelOver()
{
    InterfaceMgr& hud = mBoard.Hud();
    if (mReplaying) {
        if (mStateTicks == 140 && !mBoard.mReplayFileMode) {
            FloatingText& t = ShowMessage(15,
                                          "Instant Replay Finished!\nHit ^FF44FF^Done Button^oldclr^ to Return to "
                                          "Game.\nHit ^00FF00^Instant Replay Button^oldclr^ to Watch Again.",
                                          325.0f, 160.0f);
            t.mVx = t.mVy = 0.0f;
            t.mColor = 0xFFFFFF;
            t.mBox = true;
            t.mFadeIn = 20;
            t.mEndTick = 0;
            t.mLayer = 2;
            mBoard.ReplayControls().FlashDone();
        }
        // Stepping the counter back makes tick 100 come round again until the scores are up and
        // the ribbon, if any, has reached age 100.
        if (mStateTicks == 100 && mBoard.mReplayFileMode && mBoard.SnapshotCount() < 2 && !mBoard.mReplayFromFile) {
            const Effect* ribbon = mBoard.Effects().FindEffect(Effect::RIBBON);
            // The browser waits for the count-up and the ribbon's entrance; the test repeats each step.
            if (hud.ScoresShown() && (ribbon == nullptr || ribbon->mAge >= 100))
                mBoard.OpenReplayFileDialog(false, -1, false);
            else
                --mStateTicks;
        }
        return;
    }
    if (mBoard.mMode == 6) {
        // Holding the counter at zero starts the wait of 100 ticks only once the scores are shown.
        if (!hud.ScoresShown())
            mStateTicks = 0;
        else if (mStateTicks > 100)
            mBoard.StartLevel(false);
        return;
    }
    // The counter can't climb to 100 by itself while the banner is up. Other code has to raise it,
    // which is also what BannerDismissed tests.
    if (mEndBannerShown && mStateTicks < 100) {
        mStateTicks = 0;
        return;
    }
    // The dialog test keeps this from opening a second dialog on the following ticks.
    if (mStateTicks > 100 && !mBoard.EndLevelDialogInManager() && hud.ScoresShown()) {
        mBoard.ShowEndLevelDialog();
        int sound = SOUND_LEVELDONE;
        if (!mTwoPlayers)
            sound = IsLevelCleared(false) ? SOUND_LEVELWON : IsLevelWon() ? SOUND_LEVELDONE : SOUND_LEVELLOST;
        mBoard.Sounds().PlaySound(sound, 1);
    }
}

} // namespace Lumo

namespace Lumo {

void LogicMgr::ShowHint()
{
    PlayerInfo* profile = mBoard.Services().GetProfile();
    if (profile == nullptr || mTwoPlayers || mComputerPlayer[0])
        return;
    const int progress = mBoard.Services().GetAdventureProgress();
    const int orange = OrangeLeftCount();
    struct Hint
    {
        int bit;
        bool due;
        std::string text;
        bool corner;
        int marker;
    };
    const std::string pegs = std::to_string(orange) + (orange == 1 ? " ORANGE PEG" : " ORANGE PEGS");
    const Hint hints[] = {
        {0, mBucketCatchFlag,
         "You got the ^00FF00^ball in the bucket!^oldclr^\nThis ^00FF00^returns the ball^oldclr^ to the Ball Tube!",
         true, 2},
        {1, mScoreFreeBallFlag,
         "You got over ^FF00FF^25,000 points^oldclr^ on your last shot!\nThat earns you a ^00FF00^free ball!^oldclr^",
         false, 0},
        {2, mCoinTossFlag,
         "If you ^00FF00^don't hit any pegs on a shot^oldclr^ then you can\nget your ball back by ^00FF00^winning a "
         "coin flip!^oldclr^",
         false, 0},
        {3, mBalls[0] == 4, "You have ^00FF00^4 balls left!^oldclr^", true, 1},
        {4, mBoard.mMode == 1 && progress == 0 && orange <= 10,
         "You have ^FF8800^" + pegs + "^oldclr^ to go!\nClear all of the ^FF8800^orange pegs^oldclr^ to win!", false, 0},
        {5, mPowerTurns[0][1] > 1,
         "Super Guide Tip: ^00FF00^Fine-tune^oldclr^ your shot with the ^00FF00^mouse wheel.^oldclr^", false, 0},
    };
    const Hint* chosen = nullptr;
    // The list order is the priority. FlagHintShown is asked only for a hint that is due, so the
    // others stay available for later.
    for (const Hint& hint : hints)
        if (hint.due && profile->FlagHintShown(hint.bit)) {
            chosen = &hint;
            break;
        }
    Hint aimHint{7, false,
                 "Use the ^00ff00^mouse cursor^oldclr^ to help aim!\nThe ball heads to ^00FF00^exactly^oldclr^ where "
                 "you click.",
                 false, 3};
    // Bits 7 and 8 lead to the same text. The hint keeps bit 7 in both cases, which gives it the
    // longer end tick of 1500.
    if (chosen == nullptr && progress < 10 &&
        ((mCoinTossFlag && profile->FlagHintShown(7)) || (mMissedAimPoint && profile->FlagHintShown(8))))
        chosen = &aimHint;
    if (chosen == nullptr)
        return;
    if (mMessageTextId != 0)
        mBoard.Texts().RemoveText(mMessageTextId);
    Gun& gun = mBoard.GetGun();
    FloatingText& t = chosen->corner ? ShowMessage(15, chosen->text, 20.0f, 110.0f)
                                     : ShowMessage(15, chosen->text, gun.GetX(), gun.GetY() + 110.0f);
    // Moves the text by half its measured size: one of 200 by 40 goes from (20, 110) to (120,
    // 130).
    if (chosen->corner) {
        t.mX += static_cast<float>(t.mTextWidth) / 2.0f;
        t.mY += static_cast<float>(t.mTextHeight) / 2.0f;
    }
    t.mVy = 0.0f;
    t.mEndTick = chosen->bit == 7 ? 1500 : 800;
    t.mMarker = chosen->marker;
    if (chosen->marker == 3) {
        // The hand swings under the words between the first two colour tags.
        const size_t open = chosen->text.find('^');
        // In the aiming hint the first tag opens at 8, so the marked words run from 16 to 28. The
        // text must hold at least three carets for this to work.
        const size_t from = chosen->text.find('^', open + 1) + 1;
        const size_t to = chosen->text.find('^', from);
        t.mMarkerFromX = FloatingText::gMeasure(15, chosen->text.substr(0, open), false);
        t.mMarkerToX = t.mMarkerFromX + FloatingText::gMeasure(15, chosen->text.substr(from, to - from), false);
        Font* font = FloatingText::gFont(15);
        t.mMarkerY = (font != nullptr ? font->GetAscent() : 0) - 6;
    }
    t.mColor = 0xFFFFFF;
    t.mFadeIn = 10;
    t.mFadeOut = 30;
    t.mBox = false;
    t.mAge = -70;
    mMessageTextId = t.mId;
}

bool LogicMgr::BannerDismissed() const
{
    // Uses the same limit of 100 ticks as StateLevelOver, so the two must change together.
    return mState == STATE_LEVEL_OVER && mEndBannerShown && mStateTicks >= 100;
}

void LogicMgr::FinishBannerEffects()
{
    std::vector<Effect*> ribbons;
    mBoard.Effects().GetRibbons(ribbons);
    // Each ribbon flies off to its marker at the top of the window; one still waiting shows first.
    for (Effect* ribbon : ribbons)
        if (ribbon->mEndTick == 0) {
            // A ribbon of age 12 jumps to 30 and ends at 50, and one of age 80 ends at 100.
            // Ribbons with an end tick already set are left alone, so a second call doesn't
            // prolong their flight.
            ribbon->mAge = std::max(ribbon->mAge, RIBBON_SHOWN_AGE);
            ribbon->mEndTick = ribbon->mAge + RIBBON_FLIGHT;
        }
    // The badge skips its wait and stands at its pop.
    if (Effect* badge = mBoard.Effects().FindEffect(Effect::MASTER_BADGE))
        badge->mAge = std::max(badge->mAge, badge->mEndTick + 20);
}

void LogicMgr::ShowEndBanner(int kind, bool immediate)
{
    EffectMgr& effects = mBoard.Effects();
    if (kind == 0) {
        effects.AddMasterBadge(325.0f, 275.0f);
    } else {
        // Only kind 2 can appear at once, and then it stands to the right of the usual spot.
        const bool atOnce = kind == 2 && immediate;
        effects.AddRibbon(atOnce ? 0 : 130, atOnce ? 465.0f : 325.0f, atOnce ? 280.0f : 320.0f,
                          kind == 1 ? 1 : kind == 2 ? 0 : 2);
    }
    // The blue ribbon that an aced ribbon brings after the player clicked on leaves with it, unasked.
    if (BannerDismissed()) {
        FinishBannerEffects();
        return;
    }
    // The blue ribbon that follows an aced one keeps the prompt the banner already made.
    const bool prompted = mEndBannerShown;
    mEndBannerShown = true;
    // A replay keeps the banner but gets neither the prompt nor the sounds.
    if (mReplaying)
        return;
    if (!prompted) {
        FloatingText& t = ShowMessage(15, "Click to Continue", 325.0f, 440.0f);
        t.mVx = t.mVy = 0.0f;
        t.mLayer = 2;
        t.mFadeIn = 30;
        t.mAge = -300;
        t.mEndTick = 0;
        mMessageTextId = t.mId;
    }
    // The wait of 130 matches the ribbon's own delay, and the applause follows 30 later.
    mBoard.Sounds().PlaySoundDelayed(SOUND_AWARD, immediate ? 1 : 130);
    mBoard.Sounds().PlaySoundDelayed(SOUND_APPLAUSE, immediate ? 1 : 160);
}

} // namespace Lumo
