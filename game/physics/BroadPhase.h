#pragma once
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/RefPtr.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

class Ball;

// Sort and sweep over the box edges of a board's objects: keeps the (moving ball, object) pairs whose
// boxes overlap, runs each ball's tests once per step and collects the step's contacts.
class BroadPhase
{
public:
    // A ball's query box reaches this far beyond its own box.
    static constexpr float QUERY_MARGIN = 75.0f;

    // One box edge of an object: it reads the box's current value; the sort works on a copy taken as
    // it starts (values do not change while it runs), so that it compares within one array.
    struct Edge
    {
        PhysObj* object;
        const float* value;
        float sortValue;
        uint32_t seq;
        bool start;
    };

    // Ordered by the first member's add sequence, the second member's shape kind, then its sequence:
    // the order of a board never depends on where its objects happen to lie in memory.
    struct Pair
    {
        uint32_t firstSeq;
        int32_t secondKind;
        uint32_t secondSeq;
        PhysObj* first;
        PhysObj* second;

        bool operator<(const Pair& o) const
        {
            if (firstSeq != o.firstSeq)
                return firstSeq < o.firstSeq;
            if (secondKind != o.secondKind)
                return secondKind < o.secondKind;
            return secondSeq < o.secondSeq;
        }
    };

    using Contact = std::pair<RefPtr<PhysObj>, RefPtr<PhysObj>>;

    BroadPhase();
    ~BroadPhase();
    BroadPhase(const BroadPhase&) = delete;
    BroadPhase& operator=(const BroadPhase&) = delete;

    void Clear();
    // Holds a counted reference to the object until it is removed or the broad phase cleared.
    void Add(PhysObj* object);
    void Remove(PhysObj* object);
    bool Contains(const PhysObj* object) const { return mMembers.count(object) != 0; }
    void SortAxis(std::vector<Edge>& edges);
    void SortAxes();
    void Update();
    static void OnContact(Ball* ball, PhysObj* object);
    // The part of a push d that the ball can take before it meets an object it collides with, among the
    // objects of the broad phase being updated; all of d when none is.
    static Vector2 LimitPush(Ball* ball, const Vector2& d);
    // A ball touched another during the update: its speed and place may have changed since its pairs
    // were found, so its sweep also takes the objects near where it now heads.
    static void NoteBallContact(Ball* ball);
    void Query(Ball* ball);
    bool QueryBall(Ball* ball, Vector2* out);
    // A place in the add order for an object kept outside the edge lists (a search ball's own copy of a
    // level object), so that pairs with it sort where they would had it been added here.
    uint32_t ReserveSeq() { return mNextSeq++; }
    // Pairs kept by hand between a member ball and such an outside object of a reserved place.
    void InsertOutsidePair(PhysObj* ball, PhysObj* object, uint32_t objectSeq);
    void EraseOutsidePair(PhysObj* ball, PhysObj* object, uint32_t objectSeq);

    const std::set<Pair>& GetPairs() const { return mPairs; }
    const std::vector<Contact>& GetContacts() const { return mContacts; }
    // The rules empty the list once they have handled it, so a held step does not hand it over again.
    void ClearContacts() { mContacts.clear(); }
    std::vector<Edge>& GetXEdges() { return mXEdges; }
    std::vector<Edge>& GetYEdges() { return mYEdges; }
    const std::vector<PhysObj*>& GetQueryResults() const { return mQueryResults; }
    // Edge swaps of the sorts since the counter was last cleared (a measure of sorting work).
    uint64_t mSwapCount = 0;

    bool mWarpedThroughHole = false;
    bool mQueryIgnoresPegs = false;
    int32_t mGuideBounceMode = 0;

private:
    struct Member
    {
        RefPtr<PhysObj> object;
        uint32_t seq;
    };

    uint32_t SeqOf(const PhysObj* object) const;
    static bool IsMovingBall(const PhysObj* object);
    static bool IsRealBall(const PhysObj* object);
    // The pair of two objects by the pairing rules, or false when they never pair.
    bool MakePair(PhysObj* a, PhysObj* b, Pair& pair) const;
    void InsertEdges(std::vector<Edge>& edges, PhysObj* object, const float* low, const float* high,
                     uint32_t seq);
    void FinishBall();
    void AddNearbyCandidates(Ball* ball);

    std::vector<Edge> mXEdges;
    std::vector<Edge> mYEdges;
    std::set<Pair> mPairs;
    std::set<Pair>::iterator mCursor;
    RefPtr<Ball> mCurrentBall;
    std::vector<PhysObj*> mCandidates;
    std::vector<RefPtr<Ball>> mTouchedBalls;
    std::vector<Contact> mContacts;
    float mQueryLeft = 0.0f;
    float mQueryRight = -1.0f;
    float mQueryTop = 0.0f;
    float mQueryBottom = -1.0f;
    std::vector<PhysObj*> mQueryResults;
    std::vector<Pair> mLocalPairs;
    std::unordered_map<const PhysObj*, Member> mMembers;
    uint32_t mNextSeq = 1;
};

} // namespace Lumo
