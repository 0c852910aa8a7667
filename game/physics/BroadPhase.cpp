/*
 * Tracks which object boxes overlap and drives the collision tests of moving balls from that. Add
 * and SortAxis fill an ordered pair set; Update re-sorts the edges, then walks the set ball by
 * ball, testing holes and other balls at once and gathering round, line and polygon objects for
 * one joint sweep in FinishBall. The static methods reach the instance last updated through
 * gCurrentBroadPhase. Pairs can vanish in mid-walk, so each single erase first moves mCursor off
 * the doomed pair. QueryBall is a separate path that steps one ball against a cached box query and
 * leaves the pair set alone.
 */
#include "game/physics/BroadPhase.h"

#include <algorithm>
#include <cmath>

#include "game/physics/Ball.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/Line.h"

namespace Lumo {

namespace {

BroadPhase* gCurrentBroadPhase = nullptr;
// How far short of an object a push between two balls stops.
constexpr float PUSH_CLEARANCE = 0.05f;

// Edges sort by value; at equal values starts come before ends, so boxes that only touch stay paired
// and a run of equal edges is never reshuffled.
bool EdgeLess(const BroadPhase::Edge& m, const BroadPhase::Edge& p)
{
    if (m.sortValue != p.sortValue)
        return m.sortValue < p.sortValue;
    return m.start && !p.start;
}

} // namespace

// Outside a walk the cursor rests at end(), so no erase can match it. mPairs is declared ahead of
// mCursor and therefore already exists here.
BroadPhase::BroadPhase() : mCursor(mPairs.end()) {}

BroadPhase::~BroadPhase()
{
    // Update leaves the pointer set when it returns, so the static methods would otherwise reach a
    // destroyed instance.
    if (gCurrentBroadPhase == this)
        gCurrentBroadPhase = nullptr;
}

void BroadPhase::Clear()
{
    mPairs.clear();
    // Clearing the set invalidates a cursor that stood on a pair.
    mCursor = mPairs.end();
    mXEdges.clear();
    mYEdges.clear();
    mCandidates.clear();
    mTouchedBalls.clear();
    mQueryResults.clear();
    // Right below left marks the query box as empty: an ordinary box cannot lie inside it, so the
    // next QueryBall has to call Query.
    mQueryRight = mQueryBottom = -1.0f;
    mQueryLeft = mQueryTop = 0.0f;
    if (mCurrentBall)
        mCurrentBall.Release();
    // The references go after the raw pointers in the lists above, so no list is left naming an
    // object that has just been freed.
    mMembers.clear();
    // Numbering starts at 1 because 0 is what SeqOf returns for a non-member and what Update uses
    // for "no ball yet".
    mNextSeq = 1;
}

uint32_t BroadPhase::SeqOf(const PhysObj* object) const
{
    auto it = mMembers.find(object);
    return it == mMembers.end() ? 0 : it->second.seq;
}

bool BroadPhase::IsMovingBall(const PhysObj* object)
{
    return object->GetShapeKind() == SHAPE_BALL;
}

// The cast is unchecked: call this only once IsMovingBall has returned true.
bool BroadPhase::IsRealBall(const PhysObj* object)
{
    return static_cast<const Ball*>(object)->mIsRealBall;
}

// Puts the two objects into the one order the pair set uses, whichever way round they come in: a
// ball goes before a non-ball, and of two balls the one added earlier goes first. With sequences 7
// and 3, both calls give (3, 7), so insert and find agree on a single key.
bool BroadPhase::MakePair(PhysObj* a, PhysObj* b, Pair& pair) const
{
    const bool aBall = IsMovingBall(a);
    const bool bBall = IsMovingBall(b);
    if (aBall && bBall) {
        if (!IsRealBall(a) || !IsRealBall(b))
            return false;
        if (SeqOf(b) < SeqOf(a))
            std::swap(a, b);
    } else if (bBall) {
        std::swap(a, b);
    } else if (!aBall) {
        return false;
    }
    pair = {SeqOf(a), b->GetShapeKind(), SeqOf(b), a, b};
    return true;
}

void BroadPhase::InsertEdges(std::vector<Edge>& edges, PhysObj* object, const float* low, const float* high,
                             uint32_t seq)
{
    const Edge start{object, low, *low, seq, true};
    const Edge end{object, high, *high, seq, false};
    // Positions are searched by the stored sortValue, not the live box, because that is what the
    // list is ordered by. The end edge needs a search of its own, since this insert invalidates
    // iterators.
    edges.insert(std::lower_bound(edges.begin(), edges.end(), start, EdgeLess), start);
    edges.insert(std::lower_bound(edges.begin(), edges.end(), end, EdgeLess), end);
}

void BroadPhase::Add(PhysObj* object)
{
    if (!object || Contains(object))
        return;
    const uint32_t seq = mNextSeq++;
    // Membership has to come first: MakePair reads the new object's sequence through SeqOf.
    mMembers.emplace(object, Member{RefPtr<PhysObj>(object), seq});
    // SortAxis finds a pair only when edges swap places, so overlaps that exist from the outset
    // must be collected here. Skipping end edges visits each object once.
    for (const Edge& edge : mXEdges) {
        if (!edge.start || edge.object == object)
            continue;
        Pair pair;
        if (MakePair(object, edge.object, pair) && PhysObj::BoundsOverlap(*object, *edge.object))
            mPairs.insert(pair);
    }
    InsertEdges(mXEdges, object, &object->mLeft, &object->mRight, seq);
    InsertEdges(mYEdges, object, &object->mTop, &object->mBottom, seq);
}

void BroadPhase::Remove(PhysObj* object)
{
    auto member = mMembers.find(object);
    if (member == mMembers.end())
        return;
    // Alive to the end of this call even when the broad phase held the last reference.
    RefPtr<PhysObj> keep = member->second.object;
    mMembers.erase(member);
    auto ofObject = [object](const Edge& e) { return e.object == object; };
    std::erase_if(mXEdges, ofObject);
    std::erase_if(mYEdges, ofObject);
    for (auto it = mPairs.begin(); it != mPairs.end();) {
        if (it->first != object && it->second != object) {
            ++it;
            continue;
        }
        // Erasing the pair under the cursor would leave Update with a dead iterator; moving on
        // first lets the walk continue with the next pair.
        if (it == mCursor)
            ++mCursor;
        it = mPairs.erase(it);
    }
    std::erase(mCandidates, object);
    if (mCurrentBall.Get() == object) {
        mCurrentBall.Release();
        // The candidates belonged to the ball that is now gone. With mCurrentBall empty,
        // FinishBall runs no sweep for it.
        mCandidates.clear();
    }
    // The cached query may name the object; the next single-ball step queries afresh.
    mQueryResults.clear();
    mQueryRight = mQueryBottom = -1.0f;
    mQueryLeft = mQueryTop = 0.0f;
}

void BroadPhase::InsertOutsidePair(PhysObj* ball, PhysObj* object, uint32_t objectSeq)
{
    if (Contains(ball))
        mPairs.insert({SeqOf(ball), object->GetShapeKind(), objectSeq, ball, object});
}

void BroadPhase::EraseOutsidePair(PhysObj* ball, PhysObj* object, uint32_t objectSeq)
{
    auto it = mPairs.find({SeqOf(ball), object->GetShapeKind(), objectSeq, ball, object});
    // The set compares sequences and shape kind but not pointers, so a match may name a different
    // object; that pair is left in place.
    if (it == mPairs.end() || it->second != object)
        return;
    if (it == mCursor)
        ++mCursor;
    mPairs.erase(it);
}

// Insertion sort that updates the pair set as edges pass each other. A start moving below an end
// means two boxes now meet on this axis, and an end moving below a start means they have parted.
// With A spanning 0 to 10 and B's start going from 12 to 9, B's start passes A's end and the pair
// is added if the boxes overlap on both axes. Objects that keep their order cost one comparison
// per edge.
void BroadPhase::SortAxis(std::vector<Edge>& edges)
{
    // Values are refreshed for the whole list before the first comparison, so edges of this step
    // are never compared with those of the last.
    for (Edge& edge : edges)
        edge.sortValue = *edge.value;
    const size_t n = edges.size();
    for (size_t i = 1; i < n; i++) {
        for (size_t j = i; j > 0 && EdgeLess(edges[j], edges[j - 1]); j--) {
            Edge& m = edges[j];
            Edge& p = edges[j - 1];
            if (m.start != p.start) {
                Pair pair;
                if (MakePair(m.object, p.object, pair)) {
                    if (m.start) {
                        // Crossing on one axis is not enough, so the live boxes are tested in
                        // full. The second axis need not be sorted yet for that.
                        if (PhysObj::BoundsOverlap(*m.object, *p.object))
                            mPairs.insert(pair);
                    } else {
                        // Being apart on one axis already ends the overlap. The pair may be absent
                        // if the boxes never met on the other axis, or if the other axis removed
                        // it first.
                        auto it = mPairs.find(pair);
                        if (it != mPairs.end()) {
                            if (it == mCursor)
                                ++mCursor;
                            mPairs.erase(it);
                        }
                    }
                }
            }
            std::swap(m, p);
            mSwapCount++;
        }
    }
}

void BroadPhase::SortAxes()
{
    SortAxis(mXEdges);
    SortAxis(mYEdges);
}

// Closes the current ball's turn with a single sweep over everything gathered for it, so that its
// obstacles are considered together. Does nothing before the first ball or after the ball was
// removed.
void BroadPhase::FinishBall()
{
    if (mCurrentBall) {
        if (std::find(mTouchedBalls.begin(), mTouchedBalls.end(), mCurrentBall) != mTouchedBalls.end())
            AddNearbyCandidates(mCurrentBall.Get());
        Ball::CheckCollisions(mCurrentBall.Get(), mCandidates, nullptr);
    }
    mCurrentBall.Release();
    mCandidates.clear();
}

void BroadPhase::NoteBallContact(Ball* ball)
{
    // The list keeps one counted reference per ball, so an entry stays valid even if the ball is
    // removed later in the walk.
    BroadPhase* self = gCurrentBroadPhase;
    if (self && std::find(self->mTouchedBalls.begin(), self->mTouchedBalls.end(), ball) == self->mTouchedBalls.end())
        self->mTouchedBalls.emplace_back(ball);
}

void BroadPhase::AddNearbyCandidates(Ball* ball)
{
    const Vector2 p = ball->mPos;
    const Vector2 v = ball->mVel;
    const float r = ball->mRadius;
    // The box covers the whole move, stretched only towards the velocity: x 100, radius 10 and
    // velocity 30 give 90 to 140.
    const float left = p.x - r + std::min(v.x, 0.0f), right = p.x + r + std::max(v.x, 0.0f);
    const float top = p.y - r + std::min(v.y, 0.0f), bottom = p.y + r + std::max(v.y, 0.0f);
    bool added = false;
    for (const Edge& edge : mXEdges) {
        PhysObj* o = edge.object;
        const int kind = o->GetShapeKind();
        if (edge.start || (kind != SHAPE_ROUND && kind != SHAPE_LINE && kind != SHAPE_POLY))
            continue;
        if (o->mRight < left || o->mLeft > right || o->mBottom < top || o->mTop > bottom)
            continue;
        // Objects the pair walk already gathered are skipped, so none is swept twice.
        if (!ball->CanCollideWith(o) || std::find(mCandidates.begin(), mCandidates.end(), o) != mCandidates.end())
            continue;
        mCandidates.push_back(o);
        added = true;
    }
    // The walk's order: by shape kind, then by the order the objects were added.
    if (added)
        std::stable_sort(mCandidates.begin(), mCandidates.end(), [this](const PhysObj* a, const PhysObj* b) {
            const int ka = a->GetShapeKind(), kb = b->GetShapeKind();
            return ka != kb ? ka < kb : SeqOf(a) < SeqOf(b);
        });
}

void BroadPhase::Update()
{
    mCandidates.clear();
    gContactCallback = &BroadPhase::OnContact;
    gCurrentBroadPhase = this;
    mContacts.clear();
    mTouchedBalls.clear();
    // Sorting comes before the walk because it adds and erases pairs; the walk then sees this
    // step's overlaps.
    SortAxes();

    // Balls are told apart by their add sequence: a ball removed during the walk may be freed, and its
    // address reused.
    uint32_t previous = 0;
    mCursor = mPairs.begin();
    while (mCursor != mPairs.end()) {
        // Step past the pair before acting on it: a test may remove either object (a captured ball).
        const Pair pair = *mCursor;
        ++mCursor;
        // Pairs of one ball are adjacent, as the set orders by firstSeq, so a change of sequence
        // means the previous ball is complete and can be swept.
        if (pair.firstSeq != previous) {
            FinishBall();
            previous = pair.firstSeq;
            mCurrentBall = static_cast<Ball*>(pair.first);
        }
        Ball* ball = mCurrentBall.Get();
        // The ball is null here if a test removed it. CanCollideWith is asked for each pair anew
        // because an earlier test may have changed the answer.
        if (!ball || !ball->CanCollideWith(pair.second))
            continue;
        switch (pair.second->GetShapeKind()) {
        case SHAPE_HOLE:
            pair.second->ContainsBall(ball);
            break;
        case SHAPE_BALL:
            Ball::TestBallOverlap(static_cast<Ball*>(pair.second), ball);
            break;
        case SHAPE_ROUND:
        case SHAPE_LINE:
        case SHAPE_POLY:
            mCandidates.push_back(pair.second);
            break;
        default:
            break;
        }
    }
    FinishBall();
    mCursor = mPairs.end();
    // A ball pushed by another that has no pairs of its own would otherwise move unswept.
    for (RefPtr<Ball>& ball : mTouchedBalls) {
        // A touched ball may have left the broad phase since; the list's reference keeps it
        // readable for this check.
        if (ball->mMovedThisStep || !Contains(ball.Get()))
            continue;
        mCandidates.clear();
        AddNearbyCandidates(ball.Get());
        if (!mCandidates.empty())
            Ball::CheckCollisions(ball.Get(), mCandidates, nullptr);
    }
    mCandidates.clear();
    mTouchedBalls.clear();
    gContactCallback = nullptr;
}

void BroadPhase::OnContact(Ball* ball, PhysObj* object)
{
    BroadPhase* self = gCurrentBroadPhase;
    if (!self || !ball || !object)
        return;
    // The moving ball is stored first whichever argument it came in, and the counted references
    // keep both objects alive until the contacts are cleared.
    if (IsMovingBall(ball))
        self->mContacts.emplace_back(RefPtr<PhysObj>(ball), RefPtr<PhysObj>(object));
    else if (IsMovingBall(object))
        self->mContacts.emplace_back(RefPtr<PhysObj>(object), RefPtr<PhysObj>(ball));
}

// Looks ahead along the push and scales it by the smallest fraction any nearby object allows, so
// the direction never changes.
Vector2 BroadPhase::LimitPush(Ball* ball, const Vector2& d)
{
    BroadPhase* self = gCurrentBroadPhase;
    if (!self || (d.x == 0.0f && d.y == 0.0f))
        return d;
    const Vector2 p = ball->mPos;
    const float r = ball->mRadius;
    // |x| + |y| is at least the length of the push, so this square reach cannot miss an object on
    // its path.
    const float reach = r + std::fabs(d.x) + std::fabs(d.y) + 1.0f;
    // The line test disarms its one parallel touch per sweep; this look-ahead must not use it up.
    const bool armed = gParallelTouchArmed;
    float t = 1.0f;
    for (const Edge& edge : self->mXEdges) {
        PhysObj* o = edge.object;
        const int kind = o->GetShapeKind();
        if (edge.start || (kind != SHAPE_ROUND && kind != SHAPE_LINE && kind != SHAPE_POLY))
            continue;
        if (o->mRight < p.x - reach || o->mLeft > p.x + reach || o->mBottom < p.y - reach || o->mTop > p.y + reach)
            continue;
        // A ball that passes through pegs must not be held back by one.
        if (!ball->CanCollideWith(o) || (ball->mPassThrough && o->GetPeg() != nullptr))
            continue;
        float limit = 1.0f;
        ContactInfo contact;
        bool hit = false;
        if (kind == SHAPE_LINE) {
            hit = Line::TestBall(static_cast<Line*>(o), p, d, r, limit, contact, true);
        } else if (kind == SHAPE_POLY) {
            hit = o->TestBallShape(p, d, r, limit, contact);
        } else {
            hit = Ball::TestCircle(static_cast<Ball*>(o), p, d, r, limit, contact.pos);
            contact.normal = Normalize(contact.pos - static_cast<Ball*>(o)->mPos);
        }
        if (!hit)
            continue;
        // Already touching: only a push deeper in is held back. A push that meets the object stops a
        // little short of it: a ball left exactly at the touching distance can slip past both the
        // overlap and the sweep tests of its next move.
        const float approach = -d.Dot(contact.normal);
        if (limit <= 0.0f)
            t = approach > 0.0f ? 0.0f : t;
        else
            t = std::min(t, approach > 0.0f ? std::max(0.0f, limit - PUSH_CLEARANCE / approach) : limit);
    }
    gParallelTouchArmed = armed;
    return t < 1.0f ? d * t : d;
}

void BroadPhase::Query(Ball* ball)
{
    // The margin lets later steps reuse the results: a ball box from 100 to 120 gives a query from
    // 25 to 195, which serves until the box leaves it.
    mQueryLeft = ball->mLeft - QUERY_MARGIN;
    mQueryRight = ball->mRight + QUERY_MARGIN;
    mQueryTop = ball->mTop - QUERY_MARGIN;
    mQueryBottom = ball->mBottom + QUERY_MARGIN;
    mQueryResults.clear();
    for (const Edge& edge : mXEdges) {
        if (edge.start)
            continue;
        PhysObj* o = edge.object;
        if (o->mRight >= mQueryLeft && o->mLeft <= mQueryRight && o->mBottom >= mQueryTop &&
            o->mTop <= mQueryBottom && !(mQueryIgnoresPegs && o->GetPeg()))
            mQueryResults.push_back(o);
    }
}

// Steps one ball by itself and returns true when CheckCollisions reports a hit or the ball warps
// through a hole pair of which either is moving. The ball's velocity move is made here if nothing
// has moved it yet.
bool BroadPhase::QueryBall(Ball* ball, Vector2* out)
{
    mCandidates.clear();
    if (ball->mRight > mQueryRight || ball->mLeft < mQueryLeft || ball->mTop < mQueryTop ||
        ball->mBottom > mQueryBottom)
        Query(ball);
    bool result = false;
    std::vector<Pair>& local = mLocalPairs;
    local.clear();
    for (PhysObj* o : mQueryResults) {
        // The cached results cover the wide query box, so they are narrowed to the ball's present
        // box.
        if (!o->mCollidable || !PhysObj::BoundsOverlap(*o, *ball))
            continue;
        switch (o->GetShapeKind()) {
        case SHAPE_HOLE: {
            PhysObj* target = o->GetWarpTarget();
            if (!target || !o->ContainsBall(ball))
                break;
            mWarpedThroughHole = true;
            ball->HoldIn(target, 0);
            if ((o->GetMover() && o->mMoving) || (target->GetMover() && target->mMoving)) {
                result = true;
                if (out)
                    *out = ball->mPos;
            }
            break;
        }
        case SHAPE_ROUND:
        case SHAPE_LINE:
        case SHAPE_POLY:
            // All entries share the same ball, so its sequence can be 0; sorting then goes by
            // shape kind and add order, as in the pair walk.
            local.push_back({0, o->GetShapeKind(), SeqOf(o), ball, o});
            break;
        default:
            break;
        }
    }
    std::sort(local.begin(), local.end());
    for (const Pair& pair : local)
        mCandidates.push_back(pair.second);
    if (!mCandidates.empty() && Ball::CheckCollisions(ball, mCandidates, out))
        result = true;
    if (!ball->mMovedThisStep)
        ball->MoveByVelocity();
    mCandidates.clear();
    return result;
}

} // namespace Lumo
