/*
 * Looks up powers and their turn counts, words the texts shown for them, and works out which pegs
 * an electric bolt reaches. The functions work from their arguments and one constant table, so no
 * call depends on an earlier one and the caller supplies the random value. For the bolt, one pass
 * measures the pegs against two lines fanning out from the start. The preview and the strike both
 * begin from that pass and then apply their own limits.
 */
#include "game/board/Powers.h"
#include "foundation/StringHelpers.h"
#include "game/physics/Brick.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <climits>
#include <cmath>

namespace Lumo {

namespace {

// Indexed directly by PowerIndex, so the rows must keep the order of that enum. A missing row
// would still compile and leave null names at the end, which the name search would then read.
const PowerInfo POWERS[POWER_COUNT] = {
    {"None", "", 2},
    {"Guide", "SuperGuide!", 3},
    {"Flippers", "Flippers!", 2},
    {"Multiball", "Multiball!", 0},
    {"Pyramid", "Pyramid!", 2},
    {"SpaceBlast", "SpaceBlast!", 0},
    {"SpookyBall", "SpookyBall!", 2},
    {"ZenBall", "ZenShot!", 2},
    {"ShotExtender", "ShotExtender!", 0},
    {"FlowerPower", "FlowerPower!", 0},
    {"Nudge", "Nudge!", 1},
    {"TimeBomb", "TimeBomb!", 1},
    {"Fireball", "Fireball!", 2},
    {"LuckySpin", "", 0},
    {"ChainLightning", "Electrobolt!", 2},
};

} // namespace

const PowerInfo* GetPowerInfo(int power)
{
    return power >= 0 && power < POWER_COUNT ? &POWERS[power] : nullptr;
}

int FindPowerByName(const std::string& name)
{
    // "None" is a row like the others, so it is found as 0, which is distinct from the -1 of an
    // unknown name.
    for (int i = 0; i < POWER_COUNT; ++i)
        if (StrEqualsNoCase(name, POWERS[i].mName))
            return i;
    return -1;
}

int PowerTurnsAdded(int power, bool noneLeft)
{
    const PowerInfo* info = GetPowerInfo(power);
    if (info == nullptr)
        return 0;
    // The guide adds 3 turns to a running count but 4 when it starts from none.
    return power == POWER_GUIDE && noneLeft ? info->mTurnsAdded + 1 : info->mTurnsAdded;
}

std::string TurnsText(int count, const std::string& name, bool next)
{
    // The name is joined, never used as a format: a player may type "%" into it.
    if (count <= 0)
        return {};
    // A count of 1000 or more reads "Next Turn" even when next is false, so its number is never
    // shown.
    if (count == 1 || count >= 1000)
        return name + "\nNext Turn";
    return name + (next ? "\nNext " : "\n") + std::to_string(count) + " Turns";
}

int RandomPower(const std::vector<int>& characterPowers, int adventureStage, int randomValue)
{
    std::vector<int> choices;
    // Stage 2 opens the first three entries. A stage below 0 gives a count of zero or less, so the
    // loop is skipped and the guide returned.
    const int count = std::min({adventureStage + 1, 11, static_cast<int>(characterPowers.size())});
    for (int i = 0; i < count; ++i)
        if (characterPowers[i] != POWER_LUCKYSPIN)
            choices.push_back(characterPowers[i]);
    if (choices.empty())
        return POWER_GUIDE;
    // The remainder keeps the sign of randomValue, so a negative one is shifted up: with 3
    // choices, -7 gives -1 and then index 2. The empty check above also prevents a division by
    // zero.
    int pick = randomValue % static_cast<int>(choices.size());
    return choices[pick < 0 ? pick + choices.size() : pick];
}

std::string SlotPrizeName(int kind)
{
    switch (kind) {
    case 1:
    case 3:
        return "Magic Hat!";
    case 2:
        return "Score Tripler";
    default:
        return "Random Powerup";
    }
}

std::string PowerLabel(const PowerLabelInput& in)
{
    // The order of the tests is the priority: with Electrobolt and Fireball turns both left, the
    // label is "Electrobolt".
    if (in.mFastForward)
        return "Fast Forward";
    if (in.mTripleScoreTurn)
        return "Triple Score";
    if (in.mUltraShotTurn)
        return "Ultra shot";
    if (in.mSuperShotTurn)
        return "Super shot";
    if (in.mElectroboltTurns > 0)
        return "Electrobolt";
    if (in.mZenBallTurns > 0)
        return "ZenBall";
    if (in.mFireballTurns > 0)
        return "Fireball";
    if (in.mMagicHatTurn)
        return "Magic Hat";
    if (in.mQuickPlayClearMode)
        return "Clear Mode";
    return "";
}

std::vector<BoltCandidate> FindBoltCandidates(const Vector2& from, const Vector2& target,
                                              const std::vector<PhysObj*>& pegs)
{
    std::vector<BoltCandidate> out;
    const float dx = target.x - from.x, dy = target.y - from.y;
    const float dd = dx * dx + dy * dy;
    // A target on the start gives no direction, and dd is a divisor below.
    if (dd <= 0)
        return out;
    // Signed distance of c from the line from the start through (ex, ey).
    auto edgeDistance = [&from](const Vector2& c, float ex, float ey) {
        // The cross product divided by the line's length. Its sign tells the side, so opposite
        // signs for the two edges place a peg between them.
        float lx = ex - from.x, ly = ey - from.y;
        float length = std::sqrt(lx * lx + ly * ly);
        return length > 0 ? (lx * (c.y - from.y) - ly * (c.x - from.x)) / length : 0.0f;
    };
    for (PhysObj* peg : pegs) {
        PegInfo* info = peg->GetPeg();
        if (info == nullptr || info->mHit || !peg->mVisible)
            continue;
        const Vector2 centre = peg->GetCenter();
        Vector2 tested = centre;
        const bool blue = info->mType == 1;
        float reach = blue ? 10.0f : 12.0f;
        auto* brick = dynamic_cast<Brick*>(peg);
        if (brick != nullptr && !brick->mShape.empty()) {
            // A brick is tested at its first outline point, its reach from the distance to that corner.
            tested = brick->mPos + brick->mShape.front();
            float cx = tested.x - centre.x, cy = tested.y - centre.y;
            // With the corner 20 from the centre, the reach is 11 for type 1 and 14 for the
            // others.
            reach = 0.55f * std::sqrt(cx * cx + cy * cy) + (blue ? 0.0f : 3.0f);
        }
        // Position along the aim as a fraction of its length: 0 at the start, 1 at the target, and
        // pegs beyond it count up to 10. A brick uses its corner here, while the edge distances
        // below use its centre.
        const float along = ((tested.x - from.x) * dx + (tested.y - from.y) * dy) / dd;
        if (along < 0 || along > 10)
            continue;
        out.push_back({peg, reach, edgeDistance(centre, target.x - 7, target.y),
                       edgeDistance(centre, target.x + 7, target.y)});
    }
    return out;
}

std::vector<BoltPeg> FindBoltPegs(const Vector2& from, const Vector2& target,
                                  const std::vector<PhysObj*>& pegs)
{
    std::vector<BoltPeg> out;
    for (const BoltCandidate& c : FindBoltCandidates(from, target, pegs)) {
        // With a reach of 10 and the nearer edge 5 away, the strength is 1 - 5 / 25 = 0.8. It
        // falls to 0 at the limit, so it cannot go negative.
        float nearest = std::min(std::fabs(c.mDistance1), std::fabs(c.mDistance2));
        if (nearest <= c.mReach + 15)
            out.push_back({c.mPeg, 1 - nearest / (c.mReach + 15)});
    }
    return out;
}

std::vector<PhysObj*> BoltStrikePegs(const Vector2& from, const Vector2& target, const std::vector<PhysObj*>& pegs)
{
    // 60 is also the widest t gets below.
    std::vector<BoltCandidate> candidates;
    for (const BoltCandidate& c : FindBoltCandidates(from, target, pegs))
        if (std::fabs(c.mDistance1) <= c.mReach + 60 || std::fabs(c.mDistance2) <= c.mReach + 60)
            candidates.push_back(c);
    std::vector<PhysObj*> struck;
    int hits = 0;
    for (float t = 0; t <= 60;) {
        // The first pass, at t = 0, has no cap. After it the cap falls with the width: 17 at t =
        // 0.25, 5 at t = 30 and 2 at t = 60.
        const int limit = t > 0 ? static_cast<int>(std::ceil(15 * std::pow(1 - t / 60, 2.5) + 2)) : INT_MAX;
        if (hits >= limit)
            break;
        for (auto it = candidates.begin(); it != candidates.end() && hits <= limit;) {
            const float d1 = it->mDistance1, d2 = it->mDistance2;
            bool between = (d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0);
            if (between || std::min(std::fabs(d1), std::fabs(d2)) <= t + it->mReach) {
                struck.push_back(it->mPeg);
                // Erasing returns the next candidate, so the iterator advances only in the other
                // branch, and a struck peg cannot be taken again by a wider pass.
                it = candidates.erase(it);
                ++hits;
            } else {
                ++it;
            }
        }
        if (hits > limit)
            break;
        // Finer steps near the edges order close pegs more exactly: 0.25 up to 15, 0.5 up to 30,
        // then 1. Floats hold these steps exactly, so t lands on 60 and that pass still runs.
        t += t / 60 < 0.25f ? 0.25f : t / 60 < 0.5f ? 0.5f : 1.0f;
    }
    return struck;
}

} // namespace Lumo
