/*
 * Carries out the powers that green pegs release, and the slot machine's prizes. TriggerPower
 * performs immediate effects itself and adds turns for lasting ones, which ApplyPowerSwitch then
 * turns on. Blasts, the bomb and the bolt gather pegs and pass them to PegHit as secondary hits,
 * and a green peg among them can lead back into TriggerPower. For that reason pegs are held by
 * reference and checked with Standing just before each hit.
 */
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LightningRod.h"
#include "game/board/LogicMgr.h"
#include "game/board/Powers.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

// Space blasts nest when one blast's pegs include another green peg.
int gSpaceBlastDepth = 0;

// The destructor lowers the depth on every way out of SpaceBlast, so the count stays balanced
// through nested blasts.
struct BlastDepthScope
{
    BlastDepthScope() { ++gSpaceBlastDepth; }
    ~BlastDepthScope() { --gSpaceBlastDepth; }
};

// The standing pegs within reach of a point, in the rules' list order; a copy, since hitting them may
// set off more blasts that walk the same list.
std::vector<RefPtr<PhysObj>> PegsNear(const std::list<RefPtr<PhysObj>>& pegs, float x, float y, float reach)
{
    std::vector<RefPtr<PhysObj>> out;
    // Lit and hidden pegs are not filtered out here; callers test Standing at the moment of the
    // hit, as an earlier hit from the same list may have lit a peg meanwhile.
    for (const RefPtr<PhysObj>& peg : pegs) {
        const Vector2 c = peg->GetCenter();
        const float dx = c.x - x, dy = c.y - y;
        if (dx * dx + dy * dy <= reach * reach)
            out.push_back(peg);
    }
    return out;
}

bool Standing(const PhysObj& peg)
{
    return peg.GetPeg() != nullptr && !peg.GetPeg()->mHit && peg.mVisible;
}

} // namespace

// Returns 0 outside a blast, 1 within a single one, and more while one blast has set off another.
int LogicMgr::SpaceBlastDepth()
{
    return gSpaceBlastDepth;
}

// A power of 0 stands for the current one. With show set, the power's shout is displayed even
// during fever; without it, fever suppresses the text.
void LogicMgr::TriggerPower(Ball* ball, PhysObj* peg, int power, bool show)
{
    if (power == 0)
        power = CurrentPower();
    const PowerInfo* info = GetPowerInfo(power);
    if (info == nullptr || peg == nullptr)
        return;
    const float x = peg->GetX();
    float y = peg->GetY();
    std::string text = show ? info->mShout : "";
    // Read before any turns are added, because both the text and PowerTurnsAdded depend on whether
    // the power had already run out.
    const int turns = PowerTurns(power);
    const bool noneLeft = turns == 0;
    mBoard.Characters().SetPowerFlash(power == 3 || power == 6 ? 4 : 2);
    int sound = -1;
    switch (power) {
    // This text is set whether or not show is given. With no turns left the number is 0 + 1 + 2 =
    // 3, and with 2 left it is 2 + 0 + 2 = 4.
    case 1:
        // The turns show from the next turn on, which takes one of them.
        text = TurnsText(turns + (noneLeft ? 1 : 0) + 2, "Super Guide", true);
        sound = SOUND_POWERUP_GUIDE;
        break;
    case 3: SpawnMultiball(ball, peg); break;
    case 5: SpaceBlast(peg, ball); break;
    case 8:
        sound = SOUND_POWERUP;
        mShotExtenderPending = true;
        break;
    case 13: mBoard.OpenSlotMachine(ball, peg); break;
    default: break;
    }
    // The second green peg of a shot earns a style shot, and the power's own text moves up 40
    // units. Powers triggered with show set are excluded, so a slot machine result does not claim
    // the award.
    if (mGreensHitThisShot == 2 && !show && ball != nullptr) {
        AwardStyleShot(10, ball->mPos.x, ball->mPos.y - 10.0f);
        y -= 40.0f;
    }
    if (!text.empty() && (!mFever || show)) {
        FloatingText& t = ShowMessage(-1, text, x, y);
        t.mVy = -0.5f;
        t.mColor = 0x890088;
        // A negative age acts as a delay: the text waits 35 ticks before its age reaches 0.
        t.mAge = -35;
        t.mFadeOut = 10;
        t.mEndTick = 150;
    }
    if (sound >= 0)
        mBoard.Sounds().PlaySound(sound, 1);
    const int added = PowerTurnsAdded(power, noneLeft);
    if (added > 0) {
        // The turns go in before the switch, since ApplyPowerSwitch reads PowerTurns for powers 2
        // and 4.
        mPowerTurns[Cur()][static_cast<size_t>(power)] += added;
        ApplyPowerSwitch(power, true);
    }
}

// The new ball starts at the peg and flies upwards, away from the ball that hit it. If both share
// the same x, the parity of mShotRandomA picks the side, without a fresh draw.
void LogicMgr::SpawnMultiball(Ball* ball, PhysObj* peg)
{
    if (ball == nullptr)
        return;
    const float px = peg->GetX();
    float vx = 0.75f;
    if (px < ball->mPos.x || (px == ball->mPos.x && mShotRandomA % 2 == 0))
        vx = -0.75f;
    RefPtr<Ball> split(new Ball(false));
    split->PlaceAt(px, peg->GetY());
    split->SetVelocity(vx, -3.5f);
    mBoard.Broad().SortAxes();
    mBoard.AddPhysObj(split.Get());
    if (ball->mCompanion || ball->mIsCompanion)
        split->AddCompanion(true);
    // The new ball starts at the peg's own position, so the peg must stop colliding.
    peg->SetCollidableAndVisible(false);
    if (mFever && mBoard.Balls().size() == 2)
        AwardStyleShot(5, ball->mPos.x, ball->mPos.y - 10.0f);
    else
        mBoard.Sounds().PlaySound(SOUND_POWERUP_MULTIBALL, 1);
}

// Hits each standing peg within 100 units. PegHit marks a peg as hit before triggering its power,
// so no peg sets off a second blast and the recursion ends.
void LogicMgr::SpaceBlast(PhysObj* peg, Ball* ball)
{
    BlastDepthScope depth;
    const bool nested = gSpaceBlastDepth >= 2;
    if (PegInfo* info = peg->GetPeg())
        info->mPulseCounter = 0;
    const Vector2 c = peg->GetCenter();
    const float x = c.x, y = c.y;
    // The argument grows with nesting: 0 for the first blast, 30 for the second, then capped at
    // 50.
    mBoard.Effects().AddSpaceBlast(x, y, std::min(30 * (gSpaceBlastDepth - 1), 50));
    for (const RefPtr<PhysObj>& other : PegsNear(mAllPegs, x, y, 100.0f))
        if (Standing(*other))
            PegHit(ball, other.Get(), true);
    // Taking the maximum keeps this blast from shortening a longer shake set by one nested inside
    // it.
    mBoard.mShakeTicks = std::max(mBoard.mShakeTicks, nested ? 50 : 20);
    if (nested)
        mBoard.Sounds().AddSound(0, 1, SOUND_EXPLODE, -24.0f, -1.0f);
    else
        mBoard.Sounds().PlaySound(SOUND_POWERUP_SPACEBLAST, 1);
}

// Hits the standing pegs within 80 units of the first ball, then removes that ball. The counted
// reference keeps it alive throughout, as PegHit reads it for every peg.
void LogicMgr::DetonateBomb()
{
    if (mBoard.Balls().empty())
        return;
    RefPtr<Ball> ball = mBoard.Balls().front();
    const float x = ball->mPos.x, y = ball->mPos.y;
    Effect& ring = mBoard.Effects().AddEffect(EFFECT_BLAST_RING, x, y, 2, false);
    ring.mIParam1 = 80;
    for (const RefPtr<PhysObj>& peg : PegsNear(mAllPegs, x, y, 80.0f))
        if (Standing(*peg)) {
            // PegHit plays no contact sound for secondary hits, so it is queued here.
            mBoard.Sounds().AddSound(2, 1, SOUND_PEGHIT, static_cast<float>(mShotPegHits - 12), -1.0f);
            PegHit(ball.Get(), peg.Get(), true);
        }
    mBoard.RemovePhysObj(ball.Get());
    mBoard.Sounds().PlaySound(SOUND_EXPLODE, 1);
}

// Fills two parallel lists, where strengths[i] belongs to pegs[i]. Both are emptied first, so a
// missing peg or bucket yields empty lists.
void LogicMgr::FindBoltPegs(PhysObj* from, std::vector<PhysObj*>& pegs, std::vector<float>& strengths)
{
    pegs.clear();
    strengths.clear();
    if (from == nullptr || FindFreeBallBucket(mBoard) == nullptr)
        return;
    std::vector<PhysObj*> all;
    for (const RefPtr<PhysObj>& peg : mAllPegs)
        all.push_back(peg.Get());
    const Vector2 target{GetBucketAimX(mBoard), GetBucketAimY(mBoard)};
    // The Lumo:: prefix is required, since this method's own name would otherwise hide the free
    // function.
    for (const BoltPeg& hit : Lumo::FindBoltPegs(from->GetCenter(), target, all)) {
        pegs.push_back(hit.mPeg);
        strengths.push_back(hit.mStrength);
    }
}

void LogicMgr::StrikeBolt(Ball* ball, PhysObj* from)
{
    if (ball == nullptr || from == nullptr || FindFreeBallBucket(mBoard) == nullptr)
        return;
    std::vector<PhysObj*> all;
    for (const RefPtr<PhysObj>& peg : mAllPegs)
        all.push_back(peg.Get());
    const Vector2 start = from->GetCenter();
    const Vector2 rod{GetBucketAimX(mBoard), GetBucketAimY(mBoard)};
    // Held: a hit may take a peg off the board.
    std::vector<RefPtr<PhysObj>> struck;
    for (PhysObj* peg : BoltStrikePegs(start, rod, all))
        struck.emplace_back(peg);
    // The bolt shows as a line of sparks from the peg to the rod, without drawing on the shared generator.
    EffectMgr& effects = mBoard.Effects();
    const float dx = rod.x - start.x, dy = rod.y - start.y;
    // One spark step per 24 units, from 1 to 40: a bolt 300 units long gives 12 steps and 13
    // sparks. The lower limit also prevents a division by zero below.
    const int sparks = std::clamp(static_cast<int>(std::sqrt(dx * dx + dy * dy) / 24.0f), 1, 40);
    for (int i = 0; i <= sparks; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(sparks);
        Effect& spark = effects.AddEffect(EFFECT_TRAIL_STAR, start.x + dx * f, start.y + dy * f, 2, false);
        spark.mVx = (i % 2 == 0 ? 0.4f : -0.4f);
        spark.mVy = -0.3f;
        spark.mIParam2 = 0x80C0FF;
        spark.mEndTick = 25 + i;
    }
    mBoard.Sounds().PlaySound(SOUND_POWERUP, 1);
    // Sounds follow each other two ticks apart, and pegs passed over leave no gap.
    int delay = 2;
    for (const RefPtr<PhysObj>& peg : struck) {
        // A peg the ball's own hit lit meanwhile (a green peg's power) is passed over.
        if (!Standing(*peg))
            continue;
        mBoard.Sounds().AddSound(delay, 1, SOUND_PEGHIT, static_cast<float>(mShotPegHits - 12), -1.0f);
        PegHit(ball, peg.Get(), true);
        delay += 2;
    }
}

// A fresh prize covers this shot and adds one later turn; if the effect is already running, two
// later turns are added instead. The outcome is stored separately for the first and later green
// pegs of the shot, with kind 3 stored as 1.
void LogicMgr::ApplySlotPrize(int kind)
{
    const size_t p = Cur();
    if (kind == 1 || kind == 3) {
        mMagicHatCount[p] += mMagicHatTurn ? 2 : 1;
        mMagicHatTurn = true;
        RefreshStatusLabel();
        mBoard.Sounds().PlaySound(SOUND_FREEBALL, 1);
    } else if (kind == 2) {
        mTripleScoreCount[p] += mTripleScoreTurn ? 2 : 1;
        mTripleScoreTurn = true;
        RefreshStatusLabel();
        mBoard.Sounds().PlaySound(SOUND_AAH, 1);
    } else if (kind == 0 && !mReplaying) {
        mBoard.Sounds().PlaySound(SOUND_TING, 1);
    }
    (mGreensHitThisShot == 1 ? mPowerTimeA : mPowerTimeB) = kind == 3 ? 1 : kind;
}

int LogicMgr::GetSlotPrize() const
{
    return mGreensHitThisShot == 1 ? mPowerTimeA : mPowerTimeB;
}

void LogicMgr::ActivatePowerup(PhysObj* peg, Ball* ball)
{
    if (peg == nullptr)
        return;
    const int kind = GetSlotPrize();
    const size_t p = Cur();
    if ((kind == 1 || kind == 3) && ball != nullptr && !ball->mCompanion)
        ball->AddCompanion(true);
    if (kind >= 1 && kind <= 3) {
        // The stored count excludes the running shot, so the text adds one: a fresh prize with a
        // count of 1 is announced as 2.
        const int n = kind == 2 ? mTripleScoreCount[p] : mMagicHatCount[p];
        ShowMessage(-1, TurnsText(n + 1, SlotPrizeName(kind), false), peg->GetX(), peg->GetY());
        return;
    }
    // Any other prize becomes a random power, shown with its shout.
    TriggerPower(ball, peg, RandomPower(), true);
}

// The first green peg of a shot passes mShotRandomB and later ones mShotRandomA, so two slot
// results in one shot rest on separate numbers.
int LogicMgr::RandomPower()
{
    std::vector<int> powers;
    CharacterMgr& cast = mBoard.Characters();
    for (int i = 0; i < cast.GetCount(); ++i)
        powers.push_back(cast.GetCharacter(i)->mPowerup);
    return Lumo::RandomPower(powers, mAdventureStage, mGreensHitThisShot == 1 ? mShotRandomB : mShotRandomA);
}

void LogicMgr::RefreshStatusLabel()
{
    PowerLabelInput in;
    // Fast forward is shown only before or after the flight, and not while the right button is
    // pressed over the replay button.
    in.mFastForward = mBoard.IsRightButtonDown() && !mBoard.IsMouseOverReplayButton() && mState != STATE_BALL_IN_PLAY;
    in.mTripleScoreTurn = mTripleScoreTurn;
    in.mUltraShotTurn = mUltraShotTurn;
    in.mSuperShotTurn = mSuperShotTurn;
    in.mElectroboltTurns = PowerTurns(14);
    in.mZenBallTurns = PowerTurns(7);
    in.mFireballTurns = PowerTurns(12);
    in.mMagicHatTurn = mMagicHatTurn;
    in.mQuickPlayClearMode = mBoard.mMode == 2 && mClearMode;
    mStatusLabel = PowerLabel(in);
}

} // namespace Lumo
