#pragma once
#include "game/physics/GameHelpers.h"
#include <string>
#include <vector>

namespace Lumo {

// The characters' powers by index, as a character's power, the rules' current power and their turn
// counters store them.
enum PowerIndex : int
{
    POWER_NONE = 0,
    POWER_GUIDE = 1,
    POWER_FLIPPERS = 2,
    POWER_MULTIBALL = 3,
    POWER_PYRAMID = 4,
    POWER_SPACEBLAST = 5,
    POWER_SPOOKYBALL = 6,
    POWER_ZENBALL = 7,
    POWER_SHOTEXTENDER = 8,
    POWER_FLOWERPOWER = 9,
    POWER_NUDGE = 10,
    POWER_TIMEBOMB = 11,
    POWER_FIREBALL = 12,
    POWER_LUCKYSPIN = 13,
    POWER_CHAINLIGHTNING = 14,
    POWER_COUNT = 15
};

struct PowerInfo
{
    const char* mName;  // as the character definitions name it
    const char* mShout; // shown when a prize grants it; empty for none
    int mTurnsAdded;    // turns one activation adds; 0 when the power acts at once
};

// The entry of a power index; null outside 0 to 14.
const PowerInfo* GetPowerInfo(int power);
// The index of a power name compared ignoring case; -1 when there is none.
int FindPowerByName(const std::string& name);
// Turns one activation adds, given whether none were left (the guide gives one more then).
int PowerTurnsAdded(int power, bool noneLeft);
// "name\nNext Turn", "name\nNext n Turns" or "name\nn Turns"; empty for a count of 0 or less. A count of
// 1000 or more stands for a permanent power.
std::string TurnsText(int count, const std::string& name, bool next);

// A random power of a prize: among the powers of the characters with record index 0 up to
// min(adventureStage + 1, 11) - 1, in record order and without the lucky spin (the guide when none is
// left), the entry randomValue modulo their number.
int RandomPower(const std::vector<int>& characterPowers, int adventureStage, int randomValue);

// The slot machine's prize names by kind: 0 a random power, 1 and 3 the Magic Hat, 2 the Score Tripler.
std::string SlotPrizeName(int kind);

// The label of the power or mode in force, the first that applies.
struct PowerLabelInput
{
    bool mFastForward = false; // the right button held off the replay button, outside a shot
    bool mTripleScoreTurn = false;
    bool mUltraShotTurn = false;
    bool mSuperShotTurn = false;
    int mElectroboltTurns = 0;
    int mZenBallTurns = 0;
    int mFireballTurns = 0;
    bool mMagicHatTurn = false;
    bool mQuickPlayClearMode = false;
};
std::string PowerLabel(const PowerLabelInput& in);

class PhysObj;

// A peg in the electric bolt's path: the standing pegs ahead of the start towards the target, with their
// reach and their signed distances to the two edges of the corridor (from the start through the target's
// point 7 to either side).
struct BoltCandidate
{
    PhysObj* mPeg;
    float mReach;
    float mDistance1;
    float mDistance2;
};
std::vector<BoltCandidate> FindBoltCandidates(const Vector2& from, const Vector2& target,
                                              const std::vector<PhysObj*>& pegs);

// The bolt's preview: the candidates within reach + 15 of an edge, each with its strength 0 to 1.
struct BoltPeg
{
    PhysObj* mPeg;
    float mStrength;
};
std::vector<BoltPeg> FindBoltPegs(const Vector2& from, const Vector2& target,
                                  const std::vector<PhysObj*>& pegs);

// The pegs the bolt strikes, in the order it reaches them: the corridor widens from the edges outwards,
// and the farther out it has got the fewer pegs it still takes. The preview's pegs lie nearest, so they
// are struck first.
std::vector<PhysObj*> BoltStrikePegs(const Vector2& from, const Vector2& target, const std::vector<PhysObj*>& pegs);

} // namespace Lumo
