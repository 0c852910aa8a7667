/*
 * Sorts a level's pegs into the working lists, deals out their colours and works the flippers,
 * bucket bumpers and bucket cover that the turn powers switch. AssignOrangePegs or
 * TakePegsAsPlaced fills mAllPegs, mOrangeLeft and mOthersLeft first; ChoosePurplePeg and
 * PlaceGreenPegs then recolour pegs found in mOthersLeft. UpdateTurnPowers counts down the current
 * player's power turns and hands each result to ApplyPowerSwitch, which acts on the matching board
 * objects. Random choices draw on the shared NextRandom generator, so the number and order of
 * draws affect everything drawn afterwards.
 */
#include "foundation/Random.h"
#include "game/data/ResourceBindings.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Gun.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/Poly.h"
#include <algorithm>

namespace Lumo {

// Mixes by 1000 random swaps, so a list of two or more items takes exactly 2000 draws from the
// generator whatever its size, while a shorter one takes none.
template <class T> void ShuffleInts(std::vector<T>& items)
{
    if (items.size() < 2)
        return;
    const auto n = static_cast<uint32_t>(items.size());
    for (int i = 0; i < 1000; ++i) {
        // The cast to unsigned comes before the modulo, so the index lands in 0 to n - 1 even for
        // a negative draw.
        const uint32_t a = static_cast<uint32_t>(NextRandom()) % n;
        const uint32_t b = static_cast<uint32_t>(NextRandom()) % n;
        std::swap(items[a], items[b]);
    }
}
// The template's body is in this source file, so a further element type needs its own
// instantiation line here before other files can link to it.
template void ShuffleInts<int>(std::vector<int>&);
template void ShuffleInts<RefPtr<PhysObj>>(std::vector<RefPtr<PhysObj>>&);

namespace {

// The object must be a peg, since GetPeg() is used without a null test.
int PegType(const PhysObj* object)
{
    return object->GetPeg()->mType;
}

// The two corners under the flippers, built once.
Poly& CornerPoly(bool left)
{
    static const float LEFT[5][2] = {{0, 448}, {50, 460}, {92, 470}, {95, 523}, {0, 530}};
    static const float RIGHT[5][2] = {{644, 450}, {600, 455}, {558, 460}, {555, 523}, {644, 530}};
    // Static, so each polygon is made on the first request for its side and then shared by later
    // calls.
    static RefPtr<Poly> corners[2];
    RefPtr<Poly>& corner = corners[left ? 0 : 1];
    if (!corner) {
        corner = new Poly();
        for (const auto& p : left ? LEFT : RIGHT)
            corner->AddVertex(p[0], p[1]);
        const auto& first = (left ? LEFT : RIGHT)[0];
        corner->AddVertex(first[0], first[1]); // closes the outline
        corner->RebuildEdges();
    }
    return *corner;
}

} // namespace

// Appends to mAllPegs without emptying it, so pegs already listed would appear twice. Every peg
// comes back unhit, solid and visible.
void LogicMgr::ListPegsForNewLevel()
{
    for (auto& object : mBoard.Objects())
        if (PegInfo* peg = object->GetPeg()) {
            peg->mHitCount = 0;
            peg->SetHit(false);
            object->SetCollidableAndVisible(true);
            mAllPegs.push_back(object);
        }
}

// Fixed pegs of type 2 count towards the orange total first, and randomly drawn variable pegs fill
// the rest. With 25 wanted and 5 fixed ones, 20 candidates turn orange and the others join
// mOthersLeft.
void LogicMgr::AssignOrangePegs()
{
    ListPegsForNewLevel();
    std::vector<RefPtr<PhysObj>> candidates;
    for (auto& object : mAllPegs) {
        PegInfo* peg = object->GetPeg();
        // A variable peg loses its placed type here, so colours left from an earlier deal do not
        // influence the new one.
        if (peg->mVariable) {
            object->SetPegType(1);
            candidates.push_back(object);
        } else if (peg->mType == 2) {
            mOrangeLeft.insert(object);
        } else {
            mOthersLeft.insert(object);
        }
    }
    ShuffleInts(candidates);
    const size_t wanted = static_cast<size_t>(mOrangeRequired > 0 ? mOrangeRequired : DEFAULT_ORANGE);
    // Taking from the back of the shuffled list is a random pick. If candidates run out the level
    // has fewer orange pegs than wanted, and if the fixed ones already suffice none is drawn.
    while (mOrangeLeft.size() < wanted && !candidates.empty()) {
        mOrangeLeft.insert(candidates.back());
        candidates.pop_back();
    }
    mOthersLeft.insert(candidates.begin(), candidates.end());
    // Away from the adventure frontier, pegs placed with a type such as 3 or 4 are turned back to
    // 1, which leaves the special colours to the later choosing steps.
    if (!mBoard.Services().IsAtAdventureFrontier())
        for (auto& peg : mOthersLeft)
            if (PegType(peg.Get()) != 1)
                peg->SetPegType(1);
    for (auto& peg : mOrangeLeft)
        peg->SetPegType(2);
}

// With newLevel the pegs are also reset to unhit and visible; without it their state in play is
// kept and decides which of them still count.
void LogicMgr::TakePegsAsPlaced(bool newLevel)
{
    // The editor adds, removes and recolours pegs behind the rules' back, so the lists are made again from
    // the Board rather than patched.
    mAllPegs.clear();
    mOrangeLeft.clear();
    mOthersLeft.clear();
    if (newLevel) {
        ListPegsForNewLevel();
    } else {
        for (auto& object : mBoard.Objects())
            if (object->GetPeg() != nullptr)
                mAllPegs.push_back(object);
    }
    const auto listed = [this](const RefPtr<PhysObj>& peg) {
        return std::find(mAllPegs.begin(), mAllPegs.end(), peg) != mAllPegs.end();
    };
    // A peg lit or cleared in play before the edit stays out of play.
    for (auto& object : mAllPegs)
        if (!object->GetPeg()->mHit && object->mVisible)
            (PegType(object.Get()) == 2 ? mOrangeLeft : mOthersLeft).insert(object);
    // Lit pegs that are no longer on the Board must leave this list, or ClearNextLitPeg would
    // later pop and count them.
    mLitPegs.remove_if([&](const RefPtr<PhysObj>& peg) { return !listed(peg); });
    if (mPurplePeg && !listed(mPurplePeg))
        mPurplePeg = nullptr;
    UpdateMultiplier();
}

// Moves the purple role to a random type 1 peg among those left, and turns the previous holder
// back to type 1. It does nothing while adventure progress is 1 or lower.
void LogicMgr::ChoosePurplePeg()
{
    if (mBoard.Services().GetAdventureProgress() <= 1)
        return;
    std::vector<RefPtr<PhysObj>> candidates;
    for (auto& peg : mOthersLeft) {
        const int type = PegType(peg.Get());
        // A type 3 peg other than the current holder was placed that way, so it is adopted as it
        // is, without a random draw.
        if (type == 3 && peg.Get() != mPurplePeg.Get()) {
            mPurplePeg = peg;
            return;
        }
        if (type == 1)
            candidates.push_back(peg);
    }
    // With no ordinary peg to move to, the present purple peg keeps its role.
    if (candidates.empty())
        return;
    if (mPurplePeg) {
        // A holder that has since become orange, as ClearFlipperCorners may cause, or that was
        // already hit keeps its type; resetting an orange one would make its colour disagree with
        // mOrangeLeft.
        if (PegType(mPurplePeg.Get()) != 2 && !mPurplePeg->GetPeg()->mHit)
            mPurplePeg->SetPegType(1);
        mPurplePeg = nullptr;
    }
    const auto pick = static_cast<uint32_t>(NextRandom()) % static_cast<uint32_t>(candidates.size());
    mPurplePeg = candidates[pick];
    mPurplePeg->SetPegType(3);
    if (mState != STATE_IDLE)
        mPurplePeg->GetPeg()->StartGlow(2);
}

// Tops the green pegs up to two, or one with two players, counting those already present. A single
// player with one green peg therefore gets one more.
void LogicMgr::PlaceGreenPegs()
{
    if (mBoard.Services().GetAdventureProgress() <= 0)
        return;
    const int wanted = mTwoPlayers ? 1 : 2;
    // Far outside the field, so that with no green peg present the first candidate passes the
    // distance test below.
    float lastX = -1000.0f, lastY = -1000.0f;
    int present = 0;
    std::vector<RefPtr<PhysObj>> candidates;
    for (auto& peg : mOthersLeft) {
        const int type = PegType(peg.Get());
        if (type == 4) {
            ++present;
            lastX = peg->GetX();
            lastY = peg->GetY();
        } else if (type == 1 && peg->GetY() < 350.0f) {
            candidates.push_back(peg);
        }
    }
    int need = wanted - present;
    if (need <= 0)
        return;
    // When no ordinary peg lies above y = 350, variable ones at any height are accepted.
    if (candidates.empty())
        for (auto& peg : mOthersLeft)
            if (PegType(peg.Get()) == 1 && peg->GetPeg()->mVariable)
                candidates.push_back(peg);
    ShuffleInts(candidates);
    // The first pass keeps a new green peg at least 150 units (22500 is 150 squared) from the last
    // one; the second drops that rule, so crowded candidates can still meet the need.
    for (int pass = 0; pass < 2 && need > 0; ++pass)
        for (auto& peg : candidates) {
            if (need <= 0)
                break;
            // Pegs turned green in the first pass are still in the candidate list and must not be
            // counted again.
            if (PegType(peg.Get()) == 4)
                continue;
            if (pass == 0) {
                const float dx = peg->GetX() - lastX, dy = peg->GetY() - lastY;
                if (dx * dx + dy * dy < 22500.0f)
                    continue;
                lastX = peg->GetX();
                lastY = peg->GetY();
            }
            peg->SetPegType(4);
            if (mState != STATE_IDLE)
                peg->GetPeg()->StartGlow(2);
            --need;
        }
}

// A peg's own flag overrides the geometry: 1 puts it in the corner, 2 keeps it out. Otherwise its
// centre is tested, with cheap coordinate limits ahead of the polygon test.
bool LogicMgr::IsInFlipperCorner(PhysObj* object) const
{
    if (object->mFlipperFlags == 1)
        return true;
    if (object->mFlipperFlags == 2)
        return false;
    const Vector2 c = object->GetCenter();
    if (c.y < 400.0f)
        return false;
    return (c.x < 150.0f && CornerPoly(true).IsPointInside(c.x, c.y)) ||
           (c.x > 500.0f && CornerPoly(false).IsPointInside(c.x, c.y));
}

// Takes the pegs out of the flippers' way while keeping the number of orange pegs: for each orange
// peg removed, another peg is recoloured if one is available.
void LogicMgr::ClearFlipperCorners()
{
    if (mFlipperCornersCleared)
        return;
    // A call during the level intro leaves the flag unset, so the corners are cleared again by the
    // next call.
    if (mState != STATE_LEVEL_INTRO)
        mFlipperCornersCleared = true;
    size_t removedOrange = 0;
    for (auto& peg : mAllPegs)
        if (peg->mVisible && IsInFlipperCorner(peg.Get())) {
            peg->SetCollidableAndVisible(false);
            mOthersLeft.erase(peg);
            removedOrange += mOrangeLeft.erase(peg);
        }
    // One walk: with too few pegs outside the corners as many as exist come back.
    for (auto it = mAllPegs.begin(); it != mAllPegs.end() && mOthersLeft.size() < removedOrange; ++it) {
        PhysObj* peg = it->Get();
        // Hidden variable pegs come back as unhit type 1 pegs until there are enough to recolour.
        // With 3 orange pegs removed and 1 other left, up to 2 return.
        if (!peg->mVisible && peg->GetPeg()->mVariable && !IsInFlipperCorner(peg)) {
            peg->SetPegType(1);
            peg->GetPeg()->SetHit(false);
            peg->SetCollidableAndVisible(true);
            mOthersLeft.insert(*it);
        }
    }
    // Works on a copy, because the loop below erases from mOthersLeft.
    std::vector<RefPtr<PhysObj>> others(mOthersLeft.begin(), mOthersLeft.end());
    ShuffleInts(others);
    for (size_t i = 0; i < std::min(removedOrange, others.size()); ++i) {
        others[i]->SetPegType(2);
        mOthersLeft.erase(others[i]);
        mOrangeLeft.insert(others[i]);
    }
    mBoard.Services().ClearUpdateBacklog();
}

// Switching on is refused during fever, but switching off still goes through.
void LogicMgr::SetBucketBumpers(bool on)
{
    if (mFever && on)
        return;
    const bool p = on && PowerTurns(4) > 0;
    for (auto& object : mBoard.Objects()) {
        if (object->mId == "freeball") {
            object->SetCollidableAndVisible(on);
            // A hole keeps both flags. Any other part is split by role: foreground pieces are seen
            // but not hit, the rest are hit but not seen.
            if (object->GetShapeKind() != SHAPE_HOLE) {
                if (object->mForeground)
                    object->mCollidable = false;
                else
                    object->mVisible = false;
            }
        } else if (object->mId == "bumperhole") {
            object->SetActive(p);
            if (object->GetShapeKind() == SHAPE_POLY) {
                if (object->mSubId == 1) {
                    if (mState == STATE_BALL_IN_PLAY)
                        static_cast<Poly*>(object.Get())->mFlashSteps = 300;
                    object->mCollidable = false;
                } else {
                    object->mVisible = false;
                }
            } else if (object->mSubId == 1) {
                object->mCollidable = false;
            } else {
                object->mVisible = false;
            }
        }
    }
}

void LogicMgr::SetBucketCover(bool on)
{
    if (mFever && on)
        return;
    for (auto& object : mBoard.Objects())
        if (object->mId == "freeballcover")
            object->SetActive(on);
}

// Reached for every power at each turn update, and again from TriggerPower when a power gains
// turns. Several cases test mState, since a change that suits the start of a turn may not suit a
// ball in flight.
void LogicMgr::ApplyPowerSwitch(int power, bool on)
{
    switch (power) {
    case 1:
        if (mState != STATE_BALL_IN_PLAY)
            mBoard.GetGun().SetSuperGuide(on);
        break;
    case 2: {
        if (!on) {
            // The flippers are lowered before they are deactivated below.
            FlipFlippers(false);
        } else {
            ClearFlipperCorners();
            PlayerInfo* profile = mBoard.Services().GetProfile();
            if (!IsComputerTurn() && !mReplaying && profile != nullptr && profile->mFirstShotPrompts < 2)
                mFlipHintFlag = true;
        }
        for (auto& object : mBoard.Objects())
            if (object->mId == "flipper") {
                object->SetActive(on);
                if (on && mState == STATE_BALL_IN_PLAY && object->GetShapeKind() == SHAPE_POLY)
                    static_cast<Poly*>(object.Get())->mFlashSteps = 180;
                if (object->GetMover() == nullptr)
                    object->mCollidable = false;
            }
        break;
    }
    case 4:
        if (on && mState == STATE_BALL_IN_PLAY)
            SetBucketBumpers(true);
        break;
    case 7:
        if (on && mState != STATE_BALL_IN_PLAY)
            mBoard.Characters().SetGlowingEyes(true);
        break;
    case 10: mFloatTicks = on ? 100 : 0; break;
    case 12:
        // A challenge that covers the bucket keeps its cover even when the power is switched off.
        if (mState != STATE_BALL_IN_PLAY)
            SetBucketCover((mBoard.mChallenge != nullptr && mBoard.mChallenge->mFreeballCovered) || on);
        break;
    default: break;
    }
    // Flippers take precedence over bumpers. In UpdateTurnPowers the pass for 4 follows the one
    // for 2, so the final target is computed after both counts have gone down.
    if (power == 2 || power == 4)
        mBucketMoverTarget = PowerTurns(2) > 0 ? 130 : PowerTurns(4) > 0 ? 200 : 260;
}

// A turn is taken before the switch is set: a count of 2 becomes 1 and stays on, a count of 1
// becomes 0 and turns off. A permanent power is refilled to 1000 first, so it does not run out.
void LogicMgr::UpdateTurnPowers()
{
    const size_t p = Cur();
    if (mPermanentPower[p] > 0 && mPermanentPower[p] < POWER_COUNT)
        mPowerTurns[p][static_cast<size_t>(mPermanentPower[p])] = 1000;
    for (int i = 0; i < POWER_COUNT; ++i) {
        int32_t& turns = mPowerTurns[p][static_cast<size_t>(i)];
        if (turns > 0)
            --turns;
        ApplyPowerSwitch(i, turns != 0);
    }
    if (mTripleScoreCount[p] != 0) {
        mTripleScoreTurn = true;
        --mTripleScoreCount[p];
    }
    // The whole charge is spent in one turn; a charge above 1 adds the ultra flag to the super
    // flag.
    if (mSuperShotCharge[p] > 0) {
        mSuperShotTurn = true;
        if (mSuperShotCharge[p] > 1)
            mUltraShotTurn = true;
        mSuperShotCharge[p] = 0;
    }
    if (mMagicHatCount[p] != 0) {
        mMagicHatTurn = true;
        --mMagicHatCount[p];
    }
}

// Moves the radii one unit on odd steps, so the bucket path changes gradually; going from 260 to
// 200 takes 60 changes spread over about 120 steps.
void LogicMgr::UpdateBucketMovers()
{
    if ((mBoard.mStepCounter & 1) == 0)
        return;
    bool changed = false;
    for (auto& object : mBoard.Objects()) {
        if (object->mId != "freeballcover" && object->mId != "freeball" && object->mId != "bumperhole")
            continue;
        Mover* mover = object->GetMover();
        if (mover == nullptr || mover->mTime <= 0 || mover->mRadius == mBucketMoverTarget)
            continue;
        mover->mRadius += mover->mRadius < mBucketMoverTarget ? 1 : -1;
        changed = true;
    }
    if (!changed)
        mBucketMoverTarget = 0;
}

void LogicMgr::FlipFlippers(bool up)
{
    bool moved = false;
    for (auto& object : mBoard.Objects()) {
        Mover* mover = object->GetMover();
        if (object->mId != "flipper" || mover == nullptr || mover->mTime <= 0)
            continue;
        const int32_t c = mover->mTime;
        // The double modulo brings the step into 0 to c - 1 even when mMoverStep is negative.
        const int32_t s = ((object->mMoverStep % c) + c) % c;
        if (up) {
            // In the returning half the step is mirrored, so the flipper rises from where it is
            // without a jump. With c = 20 and s = 14 it continues from 6.
            if (c / 2 < s)
                object->SetMoverStep(c - s);
            object->AdvanceMover(0.5f, false);
            moved = true;
        } else if (s > 0) {
            object->AdvanceMover(1.0f, false);
            moved = true;
        }
    }
    if (moved)
        mBoard.Sounds().PlaySound(up ? SOUND_FLIPPERUP : SOUND_FLIPPERDOWN, 1);
}

} // namespace Lumo
