/*
 * Flies an imagined ball through the level and adds up what the shot would be worth to the player
 * or computer weighing it. SetAISearch installs the context that supplies the step, power, skill
 * and peg list, and it has to be in place before balls are updated. Update moves the ball,
 * CanCollideWith decides what it may touch, and OnBallHit turns each contact into score. Pegs
 * taken are remembered per ball in mHitPegs rather than marked in the level by this code. Power
 * effects feed further pegs back into OnBallHit, so one contact can set off a chain.
 */
#include "game/board/AIBall.h"
#include "foundation/DataReaderException.h"
#include "foundation/DataSync.h"
#include "game/board/Powers.h"
#include "game/physics/BroadPhase.h"
#include "game/physics/Hole.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysObjFactory.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace Lumo {

namespace {

[[maybe_unused]] constexpr int PEG_BLUE = 1; // scored as the plain case below
constexpr int PEG_ORANGE = 2;
constexpr int PEG_PURPLE = 3;
constexpr int PEG_GREEN = 4;

// Shared by all simulated balls, so one search runs at a time. It is not owned: whoever installs a
// context must clear it before destroying it.
AISearchContext* gSearch = nullptr;

// Answers as an empty search when none runs, so a stray ball scores nothing odd.
class NoSearch : public AISearchContext
{
public:
    int GetStep() const override { return 0; }
    int GetPower() const override { return 0; }
    bool PowerHasTurns() const override { return false; }
    int GetSkill() const override { return 0; }
    bool IsComputer() const override { return false; }
    bool IsDuel() const override { return false; }
    int GetMultiplier(int) const override { return 1; }
    const std::vector<PhysObj*>& GetAllPegs() const override { return mNone; }
    int GetOrangeLeftCount() const override { return 0; }
    int GetShotRandomA() const override { return 0; }
    // Taking a reference and dropping it at once frees a ball that nobody else holds. The caller
    // must therefore not touch the ball after this call.
    void AddSplitBall(AIBall* ball) override { RefPtr<AIBall> drop(ball); }
    bool GetBoltTarget(float&, float&) const override { return false; }

private:
    std::vector<PhysObj*> mNone;
};

AISearchContext& Search()
{
    // Static, so the returned reference stays valid, and callers can use the result without a null
    // test.
    static NoSearch none;
    return gSearch != nullptr ? *gSearch : none;
}

// Looks at the level's own state and not at mHitPegs, so a peg this ball has already taken still
// counts as standing.
bool Standing(PhysObj* peg)
{
    return peg->GetPeg() != nullptr && !peg->GetPeg()->mHit && peg->mVisible;
}

// Left squared to spare the root; callers compare it with a squared radius, such as 10000 for a
// reach of 100.
float DistanceSquared(const Vector2& a, const Vector2& b)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

AISearchContext* GetAISearch()
{
    return gSearch;
}

void SetAISearch(AISearchContext* context)
{
    gSearch = context;
}

AIBall::AIBall() : Ball(false)
{
    // Simulated balls pass through each other; only a split pair meets.
    mIsRealBall = false;
}

AIBall::~AIBall()
{
    // Clears the link back so the surviving ball does not keep a pointer to this one. A partner
    // that has since paired with another ball keeps its newer link.
    if (mPartner != nullptr && mPartner->mPartner == this)
        mPartner->mPartner = nullptr;
}

// Rebuilds this ball's private copies of level objects from saved bytes, so it can move them
// without disturbing those of other shots.
void AIBall::LoadOwnObjects(const std::vector<uint8_t>& buffer, const std::vector<Mover*>& chain, int moverLead)
{
    mOwnObjects.clear();
    try {
        DataSync in;
        in.SetVersion(82);
        in.ReadFromMemory(buffer.data(), buffer.size(), false);
        for (Mover* mover : chain)
            in.GetIdForPointer(mover);
        in.SyncRefPtrList<PhysObjMaker>(mOwnObjects);
    } catch (const DataReaderException&) {
        // A buffer that fails part way may have yielded some objects already; they are dropped, so
        // the ball has the full set or none.
        mOwnObjects.clear();
    }
    // Brings moving copies forward to where the level will be: a mover step of 40 with a lead of
    // 15 becomes 55. A lead of zero or less changes nothing.
    for (RefPtr<PhysObj>& object : mOwnObjects)
        if (object->mMoving && moverLead > 0)
            object->SetMoverStep(object->mMoverStep + moverLead);
    // Starting from no overlap makes the first UpdateOwnObjects report the objects the ball
    // already touches.
    mOwnOverlap.assign(mOwnObjects.size(), false);
}

void AIBall::UpdateOwnObjects()
{
    // A split ball shares these objects with the ball it came from, which already moves them;
    // moving them here too would advance them twice in a step.
    if (!mIsSplitBall)
        for (RefPtr<PhysObj>& object : mOwnObjects)
            object->Update();
    BroadPhase* broad = Search().GetBroadPhase();
    if (broad == nullptr)
        return;
    const std::vector<uint32_t>& seqs = Search().GetOwnObjectSeqs();
    mOwnOverlap.resize(mOwnObjects.size(), false);
    size_t i = 0;
    for (RefPtr<PhysObj>& object : mOwnObjects) {
        const bool now = PhysObj::BoundsOverlap(*this, *object) && CanCollideWith(object.Get());
        // Just changes are reported. A pair goes in when the bounds begin to overlap and comes out
        // when they part, so it is never entered twice in a row.
        if (now != mOwnOverlap[i]) {
            const uint32_t seq = i < seqs.size() ? seqs[i] : 0;
            if (now)
                broad->InsertOutsidePair(this, object.Get(), seq);
            else
                broad->EraseOutsidePair(this, object.Get(), seq);
            mOwnOverlap[i] = now;
        }
        ++i;
    }
}

void AIBall::Update()
{
    if (mState != FLYING)
        return;
    // With a delay of 3 and a count starting at 0, three calls wait here and the fourth launches
    // the ball.
    if (mStepsAlive < mLaunchDelay) {
        mCollidable = false;
        ++mStepsAlive;
        // The level goes on moving while the ball waits, so its own copies keep pace with the shared ones.
        UpdateOwnObjects();
        return;
    }
    // A ball without a delay skips this and keeps the velocity it was given when it was set up.
    if (mStepsAlive == mLaunchDelay && mLaunchDelay != 0) {
        mCollidable = true;
        SetVelocity(mLaunchVX, mLaunchVY);
    }
    ++mStepsAlive;
    const int step = Search().GetStep();
    // Sampling is switched on by a green peg under power 11, which raises mSampleTick to 0; from
    // then on a sample is taken at steps divisible by 20.
    if (mSampleTick >= 0 && step % 20 == 0)
        SampleBombScore();
    // The stuck test never acts on a simulated ball.
    mStuckSteps = 0;
    Ball::Update();
    // The limit follows the search's step: a ball delayed by 30 is finished once step 531 comes. A
    // ball that is taking samples is exempt.
    if (step > mLaunchDelay + 500 && mSampleTick < 0)
        mState = FINISHED;
    // Runs after the ball has moved, so overlaps are measured from its new position.
    UpdateOwnObjects();
}

bool AIBall::CanCollideWith(PhysObj* object)
{
    if (object == nullptr)
        return false;
    // Settled before the base class is asked: a ball with a partner meets that partner and no
    // other moving ball.
    if (mPartner != nullptr && object->GetShapeKind() == SHAPE_BALL &&
        static_cast<Ball*>(object)->IsMovingBall())
        return object == mPartner;
    if (!Ball::CanCollideWith(object))
        return false;
    PegInfo* peg = object->GetPeg();
    if (peg == nullptr)
        return true;
    const bool hitOnce = peg->mType == PEG_GREEN && Search().GetPower() == 3;
    // Other pegs stay solid however often they are struck; OnBallHit sees to it that they score
    // once.
    if (!hitOnce && !peg->mCrumble && !mPassThrough)
        return true;
    auto found = mHitPegs.find(peg);
    if (found == mHitPegs.end())
        return true;
    if (hitOnce || mPassThrough)
        return false;
    // A crumbling peg keeps colliding through its hits and a while after the third.
    if (found->second <= 0)
        return true;
    // The entry now holds the step of the third hit. A third hit at step 200 leaves the peg solid
    // through step 296.
    return Search().GetStep() - found->second <= 96;
}

// Also called by the simulated powers for pegs the ball never touched, so it must not assume
// contact.
void AIBall::OnBallHit(PhysObj* object)
{
    AISearchContext& search = Search();
    const int step = search.GetStep();
    const int skill = search.GetSkill();
    const int power = search.GetPower();
    if (mObjectHitCount < 2) {
        // Tested before the count goes up below, so it concerns the very first object alone.
        if (mObjectHitCount == 0 && object->GetMover() != nullptr && object->mMoving)
            mFirstHitMoving = true;
        mObjectHitTick[mObjectHitCount++] = step;
    }
    if (!object->mLogic.empty())
        object->OnBallHit(this);

    if (object->GetShapeKind() == SHAPE_POLY) {
        const std::string& id = object->mId;
        if (id == "freeball") {
            // Below skill 10 the free ball ends the shot, unless the ball passes through, which
            // earns 5000. From skill 10 on it costs 15000 when one orange is left.
            if (skill < 10) {
                if (!mPassThrough)
                    mState = FINISHED;
                else
                    mScore += 5000;
            } else if (mOrangeLeft == 1) {
                mScore -= 15000;
            }
            if (mGreenTurnsOff)
                mState = FINISHED;
        } else if (id == "flipper") {
            mState = FINISHED;
        } else if (id == "freeballcover") {
            // The first touch of the cover is let through; the second ends the shot.
            if (!mPassedCover) {
                mPassedCover = true;
                if (mPassThrough)
                    mScore += 5000;
            } else {
                mState = FINISHED;
            }
        } else if (id == "bumperhole") {
            // A negative skill ends the shot here. A computer above skill 9 in a duel with fewer
            // than three oranges left keeps a tenth of its score, so 8000 becomes 800.
            if (skill < 0)
                mState = FINISHED;
            else if (skill > 9 && mOrangeLeft < 3 && search.IsDuel() && search.IsComputer())
                mScore = static_cast<int>(mScore * 0.1);
        }
    }
    if (object->GetShapeKind() == SHAPE_HOLE) {
        // A hole with no delay swallows the ball for good; another holds it for the delay, and
        // mHoleTick keeps the step of the first such entry.
        int delay = static_cast<Hole*>(object)->mOutDelay;
        if (delay == 0) {
            mState = FINISHED;
        } else {
            if (mHoleTick < 0)
                mHoleTick = step;
            HoldIn(object, delay);
        }
        if (object->mId == "freeball" && skill >= 10 && !search.IsDuel() && mScore > 0 && !mGreenTurnsOff)
            mScore += 2500;
        return;
    }

    PegInfo* peg = object->GetPeg();
    if (peg == nullptr || peg->mHit)
        return;
    if (mPegHitCount < 3)
        mPegHitTick[mPegHitCount++] = step;
    bool scores;
    if (peg->mCrumble) {
        int& counter = mHitPegs.try_emplace(peg, 0).first->second;
        // Hits are counted downwards so that they cannot be confused with a step. Hits at steps
        // 50, 60 and 70 store -1, -2 and then 70, and later hits leave the 70 alone. Just the
        // first, at -1, scores.
        if (counter <= 0) {
            --counter;
            if (counter == -3)
                counter = step;
        }
        scores = counter == -1;
    } else {
        // The insertion succeeds once per peg, which is what keeps a second touch from scoring.
        scores = mHitPegs.emplace(peg, step).second;
    }
    if (!scores)
        return;

    const int type = peg->mType;
    if (type == PEG_ORANGE && mOrangeHitCount < 2)
        mOrangeHitTick[mOrangeHitCount++] = step;
    if (type == PEG_GREEN && mGreenHitTick < 0)
        mGreenHitTick = step;

    const bool computer = search.IsComputer();
    bool multiply = true;
    int v = type == PEG_ORANGE ? 100 : type == PEG_PURPLE ? 500 : 10;
    if (type == PEG_GREEN) {
        if (!computer) {
            v = 50;
        } else {
            switch (power) {
            case 1:
            case 6:
            case 8:
            case 12:
            case 14:
                v = 300;
                break;
            case 2:
            case 4:
                v = 300;
                if (!search.PowerHasTurns())
                    mGreenTurnsOff = true;
                break;
            case 7:
                v = skill > 10 ? 10 : 300;
                break;
            case 13:
                v = 5000;
                multiply = false;
                break;
            default:
                v = 100;
                break;
            }
        }
    }
    // The peg being scored is already in the map, so n is 1 for the first.
    const int n = static_cast<int>(mHitPegs.size());
    if (computer) {
        // Skill 10 looks six pegs ahead, other positive skills five, skill 0 three and lower
        // skills two. Later pegs get a value of 0, though Credit still adds the running value sum
        // for them.
        int cap = skill == 10 ? 6 : skill >= 1 ? 5 : skill == 0 ? 3 : 2;
        if (n > cap) {
            v = 0;
        } else {
            if (n == 1 && mOrangeLeft == 1 && type == PEG_ORANGE)
                v = static_cast<int>(v * 1.5);
            // Each further peg is worth less. A first orange with two left gives 1000 / 3 = 333,
            // then 3330 / 5 = 666, and in a duel 2664. With one left it starts from 150 and goes
            // to 500, then 1250.
            v = 10 * v / (n + 2);
            if (mOrangeLeft < 3)
                v = 10 * v / (n + mOrangeLeft + 2);
            if (n == 1 && type == PEG_ORANGE && search.IsDuel())
                v *= 4;
        }
    }
    // Uses the orange count from before this peg is taken off it.
    if (multiply)
        v *= search.GetMultiplier(mOrangeLeft);
    if (type == PEG_PURPLE)
        v = std::min(v, 10000);
    if (mSparkState) {
        SimulateLightning(object);
        SetSparkState(false);
    }
    if (type == PEG_GREEN) {
        if (power == 3)
            SpawnSplitBall(object);
        else if (power == 5)
            SimulateSpaceBlast(object);
        else if (power == 9)
            SimulateFlowerPower(object);
        else if (power == 11)
            mSampleTick = 0;
    }
    if (type == PEG_PURPLE)
        mLastPurpleValue = v;
    // Pegs struck by a power above are credited by now, while v and n still hold what was worked
    // out for this peg before them.
    Credit(v, n);
    if (type == PEG_ORANGE) {
        ++mOrangeHits;
        --mOrangeLeft;
        // A split ball passes its gains to its partner, so the ball that was launched carries the
        // worth of the whole shot.
        if (mIsSplitBall && mPartner != nullptr) {
            ++mPartner->mOrangeHits;
            --mPartner->mOrangeLeft;
        }
    }
}

void AIBall::Credit(int v, int n)
{
    mValueSum += v;
    // Keeps the score at value sum times peg count. Two pegs of 10 add 10, then 20 + 10 = 30,
    // making 40, which is 20 times 2.
    int added = mValueSum + (n - 1) * v;
    mScore += added;
    if (mIsSplitBall && mPartner != nullptr) {
        mPartner->mValueSum += v;
        mPartner->mScore += added;
    }
}

void AIBall::SpawnSplitBall(PhysObj* peg)
{
    auto* split = new AIBall();
    split->mAngle = mAngle;
    split->mScore = mScore;
    split->mValueSum = mValueSum;
    split->mOrangeHits = mOrangeHits;
    split->mOrangeLeft = mOrangeLeft;
    // Copied so that pegs taken before the split do not score again for the new ball.
    split->mHitPegs = mHitPegs;
    split->mOwnObjects = mOwnObjects;
    // The objects are shared but the flags are not, since the broad phase has no pairs for the new
    // ball yet.
    split->mOwnOverlap.assign(mOwnObjects.size(), false);
    split->mRadius = mRadius;
    const Vector2 at = peg->GetCenter();
    float vx = 0.75f;
    // The new ball leaves on the side away from the old one: a peg left of the ball sends it left.
    // When both share the same x, an even random number sends it left.
    if (at.x < mPos.x || (at.x == mPos.x && Search().GetShotRandomA() % 2 == 0))
        vx = -0.75f;
    split->PlaceAt(at.x, at.y);
    split->SetVelocity(vx, -3.5f);
    split->mPartner = this;
    split->mIsSplitBall = true;
    mPartner = split;
    // Real balls meet in the broad phase; CanCollideWith keeps every ball but the partner out.
    mIsRealBall = split->mIsRealBall = true;
    Search().AddSplitBall(split);
}

void AIBall::SimulateSpaceBlast(PhysObj* peg)
{
    const Vector2 centre = peg->GetCenter();
    // A copy: the hits may start further blasts that read the same list.
    std::vector<PhysObj*> pegs = Search().GetAllPegs();
    // Reaches pegs whose centres lie within 100, the edge included. The peg that set it off is in
    // range too, but its entry in mHitPegs stops it from scoring twice.
    for (PhysObj* other : pegs)
        if (Standing(other) && DistanceSquared(other->GetCenter(), centre) <= 10000)
            OnBallHit(other);
}

void AIBall::SimulateFlowerPower(PhysObj* peg)
{
    const Vector2 centre = peg->GetCenter();
    std::vector<PhysObj*> oranges;
    for (PhysObj* other : Search().GetAllPegs())
        if (Standing(other) && other->GetPeg()->mType == PEG_ORANGE && mHitPegs.count(other->GetPeg()) == 0)
            oranges.push_back(other);
    // Stable, so oranges at equal distance keep their list order and the same shot always gets the
    // same result.
    std::stable_sort(oranges.begin(), oranges.end(), [&centre](PhysObj* a, PhysObj* b) {
        return DistanceSquared(a->GetCenter(), centre) < DistanceSquared(b->GetCenter(), centre);
    });
    const int left = Search().GetOrangeLeftCount();
    // Takes a fifth of the level's remaining oranges, rounded up, and at least two when more than
    // one is left: 11 give 3, 3 give 2 and 1 gives 1. The resize below caps this at the oranges
    // found.
    size_t k = static_cast<size_t>(std::ceil(0.2 * left));
    if (left > 1)
        k = std::max<size_t>(k, 2);
    oranges.resize(std::min(k, oranges.size()));
    for (PhysObj* orange : oranges)
        OnBallHit(orange);
}

void AIBall::SimulateLightning(PhysObj* peg)
{
    float tx, ty;
    // Without a target there is no bolt, and the hit scores as a plain one.
    if (!Search().GetBoltTarget(tx, ty))
        return;
    for (PhysObj* struck : BoltStrikePegs(peg->GetCenter(), {tx, ty}, Search().GetAllPegs()))
        OnBallHit(struck);
}

void AIBall::SampleBombScore()
{
    AISearchContext& search = Search();
    // Works on local copies, as if a blast went off at the ball's present place; the real totals
    // stay as they are while later positions are tried.
    int score = mScore, valueSum = mValueSum, orangeHits = mOrangeHits, orangeLeft = mOrangeLeft;
    int n = static_cast<int>(mHitPegs.size());
    for (PhysObj* peg : search.GetAllPegs()) {
        // The reach is 80, compared squared, and pegs this ball has already taken are passed over.
        if (!Standing(peg) || DistanceSquared(peg->GetCenter(), mPos) > 6400 ||
            mHitPegs.count(peg->GetPeg()) != 0)
            continue;
        int type = peg->GetPeg()->mType;
        int v = (type == PEG_PURPLE ? 500 : type == PEG_ORANGE ? 100 : 10) * search.GetMultiplier(orangeLeft);
        ++n;
        valueSum += v;
        // The same sum as in Credit, but without the computer's reductions for later pegs.
        score += valueSum + (n - 1) * v;
        if (type == PEG_ORANGE) {
            ++orangeHits;
            --orangeLeft;
        }
    }
    // A sample counts just when the shot has an orange, one hit earlier included. On equal scores
    // the later step wins.
    if (orangeHits > 0 && score >= mSampledScore) {
        mSampledScore = score;
        mSampleTick = search.GetStep();
        mSampledOrangeLeft = orangeLeft;
    }
}

} // namespace Lumo
