/*
 * Moves a ball through one step by finding its earliest contact, bouncing there and repeating with
 * the time that is left. CheckCollisions drives this: the shape tests give the time and place of a
 * hit, then BounceSurface or BounceCircle sets the new velocity and reports the contact through
 * gContactCallback. Two moving balls are not swept; TestBallOverlap handles them once they
 * overlap. Times are fractions of a step, so a velocity is also the distance covered in one step.
 */
#include <algorithm>
#include <cmath>

#include "game/physics/Ball.h"
#include "game/physics/BroadPhase.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"

namespace Lumo {

ContactCallback gContactCallback = nullptr;
bool gParallelTouchArmed = false;

namespace {

// These apply when an object's own value is 0. The bouncy values scale the rebound; the roll
// values are the limit up to which a contact counts as soft.
constexpr float SURFACE_BOUNCY = 0.82f;
constexpr float SURFACE_ROLL = 1.4f;
constexpr float ROUND_BOUNCY = 0.9f;
constexpr float ROUND_ROLL = 1.0f;

void Report(Ball* ball, PhysObj* object)
{
    if (gContactCallback)
        gContactCallback(ball, object);
}

bool HasPeg(const PhysObj* object)
{
    return object->GetPeg() != nullptr;
}

} // namespace

// Moves the factor towards 1, so less speed is lost: 0.82 becomes 0.91 in mode 1 and 0.955 in mode
// 2.
float Ball::SuperBounce(float bouncy) const
{
    if (mBounceMode == 1)
        return (bouncy + 1.0f) / 2.0f;
    if (mBounceMode == 2)
        return (bouncy + 3.0f) / 4.0f;
    return bouncy;
}

// Returns without moving a round object or a ball that cannot collide, unless it is a companion.
// Pegs a fireball passes are removed from the caller's list.
bool Ball::CheckCollisions(Ball* ball, std::vector<PhysObj*>& candidates, Vector2* firstContact)
{
    if (ball->mIsRound || (!ball->mCollidable && !ball->mIsCompanion))
        return false;
    float remaining = 1.0f;
    // Goes into the tests as the latest time allowed and comes out as the time of the hit. A hit
    // at 0.4 leaves 0.6 for the next round; another at 0.25 leaves 0.35.
    float limit = 1.0f;
    ball->mMovedThisStep = true;
    gParallelTouchArmed = true;
    bool result = false;
    int32_t iteration = 0;
    for (;;) {
        if (candidates.empty())
            break;
        const Vector2 p = ball->mPos;
        const Vector2 v = ball->mVel;
        ContactInfo contact;
        PhysObj* hit = nullptr;
        for (PhysObj* candidate : candidates) {
            ContactInfo found;
            bool isHit = false;
            switch (candidate->GetShapeKind()) {
            case SHAPE_LINE:
                isHit =
                    Line::TestBall(static_cast<Line*>(candidate), p, v, ball->mRadius, limit, found, true);
                // Lines give no push, so BounceSurface works with their surface velocity alone.
                found.push = {};
                break;
            case SHAPE_POLY:
                isHit = candidate->TestBallShape(p, v, ball->mRadius, limit, found);
                break;
            case SHAPE_ROUND:
                isHit = TestCircle(static_cast<Ball*>(candidate), p, v, ball->mRadius, limit, found.pos);
                break;
            default:
                break;
            }
            if (isHit) {
                // Each hit lowers the limit, so a later circle replaces it only by being met
                // sooner or by already overlapping the ball.
                hit = candidate;
                contact = found;
            }
        }
        if (!hit)
            break;
        if (ball->mPassThrough && HasPeg(hit)) {
            // Pegs do not stop a fireball; the limit keeps the peg's time, so only earlier impacts follow.
            Report(ball, hit);
            candidates.erase(std::find(candidates.begin(), candidates.end(), hit));
        } else {
            ball->mBouncedThisStep = true;
            ball->mHasBounced = true;
            result = true;
            // Left untouched when the step has no bounce, so the caller needs its own starting
            // value.
            if (iteration == 0 && firstContact)
                *firstContact = contact.pos;
            // BounceCircle takes its normal from the two centres, so the ball must stand at the
            // contact first. BounceSurface moves it there itself.
            if (hit->GetShapeKind() == SHAPE_ROUND) {
                ball->SetPosition(contact.pos.x, contact.pos.y);
                BounceCircle(static_cast<Ball*>(hit), ball);
            } else {
                BounceSurface(contact.pos, ball, contact.normal, hit, contact.surfaceVel, contact.push);
            }
            ball->mDrawPos = ball->mPos;
            remaining -= limit;
            limit = remaining;
        }
        // A ball wedged between objects could bounce without end; at the cap the rest of its step
        // is dropped.
        if (++iteration >= MAX_ITERATIONS)
            return result;
    }
    ball->Translate(remaining * ball->mVel.x, remaining * ball->mVel.y);
    return result;
}

// Treats the ball as a point moving towards a circle of both radii and solves for the time they
// meet. With radii 10 and 6, a centre 30 away closing at 20 meets at about 0.70. The contact is
// the ball's centre at that time, not the touching point; on a miss both outputs stay as they
// were.
bool Ball::TestCircle(const Ball* round, const Vector2& p, const Vector2& v, float r, float& t,
                      Vector2& contact)
{
    const Vector2 c = round->mPos;
    // The 0.01 taken off keeps a ball resting exactly at the edge from counting as an overlap.
    const float bigR = (round->mRadius - 0.01f) + r;
    const float bigR2 = bigR * bigR;
    const Vector2 d = p - c;
    if (bigR2 > d.Dot(d)) {
        contact = p;
        t = 0.0f;
        return true;
    }
    const float a = v.Dot(v);
    // A ball at rest meets nothing it does not already overlap.
    if (a <= 0.0f)
        return false;
    const float b = 2.0f * d.Dot(v);
    // The expanded form of |p - c|^2, kept as the reference results were computed.
    const float cc = p.Dot(p) + c.Dot(c) - 2.0f * c.Dot(p) - bigR2;
    const float disc = b * b - 4.0f * a * cc;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    float s1 = (-b - root) / (2.0f * a);
    // From outside, both roots have the same sign, so this one helps only when rounding has put
    // the first just below zero.
    if (s1 < 0.0f)
        s1 = (root - b) / (2.0f * a);
    // Written as a negation so that NaN is refused as well.
    if (!(s1 >= 0.0f && s1 < t))
        return false;
    t = s1;
    contact = p + v * s1;
    return true;
}

// The normal n points from the surface to the ball's side, u is the surface's velocity and e an
// extra push from the object.
void Ball::BounceSurface(const Vector2& contact, Ball* ball, const Vector2& n, PhysObj* object,
                         const Vector2& u, const Vector2& e)
{
    ball->mLastNormal = n;
    if (ball->mPassThrough && HasPeg(object)) {
        Report(ball, object);
        return;
    }
    ball->SetPosition(contact.x, contact.y);
    const Vector2 v = ball->mVel;
    float a = -n.Dot((v - u) - e);
    // The ball is already leaving the surface: it keeps its velocity, and no contact is counted or
    // reported.
    if (a < 0.0f) {
        ball->mLastImpactSpeed = 0.0f;
        return;
    }
    ball->mLastImpactSpeed = a;
    float b = object->mBouncy != 0.0f ? object->mBouncy : SURFACE_BOUNCY;
    const float roll = object->mRolly != 0.0f ? object->mRolly : SURFACE_ROLL;
    b = ball->SuperBounce(b);
    // Walls count a slow approach five times, so that a ball dropping along one bounces off sooner.
    if (std::fabs(n.x) > 0.99f)
        a = 5.0f * a;
    ball->mStepsSinceContact = 0;
    // With the default limit of 1.4, an approach of 1.2 to a floor rolls, while 0.4 to a wall
    // counts as 2.0 and bounces.
    if (a <= roll) {
        ball->mStepsSinceSoftContact = 0;
        // Rolling drops the part of the velocity along the normal: (3, 1) on a floor with normal
        // (0, -1) becomes (3, 0). The push is added only when it points away from the surface.
        const float d = v.Dot(n);
        const float k = n.Dot(e);
        const Vector2 carry = k > 0.0f ? n * k : Vector2{};
        ball->mVel = u + (v - n * d) + carry;
    } else {
        Vector2 out = v;
        // Mirrors the velocity and scales all of it, so speed along the surface is lost too: (3,
        // 4) on that floor becomes (2.46, -3.28) at 0.82.
        const float vn = v.Dot(n);
        if (vn < 0.0f)
            out = (v - n * (2.0f * vn)) * b;
        const Vector2 w = (u + e) * (b + 1.0f);
        // A surface moving towards the ball would run into it again, so the ball is first carried
        // ahead of it.
        if (w.Dot(n) > 0.0f)
            ball->Translate(w.x, w.y);
        ball->mVel = w + out;
        const float m = object->mMaxBounceVel;
        if (m > 0.0f && ball->mVel.LengthSquared() > m * m)
            ball->mVel = Normalize(ball->mVel) * m;
    }
    if (object->mBallStopReset)
        ball->mStuckSteps = 0;
    // Reported last, so the callback sees the ball with its new place and velocity.
    Report(ball, object);
}

void Ball::BounceCircle(Ball* round, Ball* ball)
{
    const Vector2 n = Normalize(round->mPos - ball->mPos);
    ball->mLastNormal = -n;
    float b = round->mBouncy != 0.0f ? round->mBouncy : ROUND_BOUNCY;
    const float thr = round->mRolly != 0.0f ? round->mRolly : ROUND_ROLL;
    b = ball->SuperBounce(b);
    float j = b * (ball->mVel - round->mVel).Dot(n);
    // A soft hit only takes away most of the approach: at 0.9, an approach of 1 leaves 0.1. A
    // harder one is doubled to rebound: 5 gives 9, so the ball leaves at 4.
    if (std::fabs(j) <= thr)
        ball->mStepsSinceSoftContact = 0;
    else
        j = 2.0f * j;
    ball->mStepsSinceContact = 0;
    ball->mLastImpactSpeed = std::fabs(j);
    if (!(ball->mPassThrough && HasPeg(round))) {
        // The object weighs 10^12 against the ball's 1; that impulse rounds to exactly -j in float.
        const float k = -j;
        ball->mVel = ball->mVel + n * k;
        const Vector2 apart = ball->mPos - round->mPos;
        // Sets the centres exactly the sum of the radii apart; a negative value closes a gap
        // instead of ending an overlap.
        const float o = (round->mRadius + ball->mRadius) - std::sqrt(apart.Dot(apart));
        ball->Translate(-o * n.x, -o * n.y);
        if (round->mBallStopReset)
            ball->mStuckSteps = 0;
    }
    Report(ball, round);
}

// Looks only at where the balls are now. True means they overlap, even for two round objects,
// which are then left alone.
bool Ball::TestBallOverlap(Ball* a, Ball* b)
{
    const float r = a->mRadius + b->mRadius - 0.01f;
    const Vector2 d = b->mPos - a->mPos;
    if (r * r >= d.Dot(d)) {
        ResolveBallContact(b, a);
        return true;
    }
    return false;
}

void Ball::ResolveBallContact(Ball* x, Ball* y)
{
    if (x->mIsRound && y->mIsRound)
        return;
    // BounceCircle moves only its second argument, so the round object has to come first.
    if (x->mIsRound)
        BounceCircle(x, y);
    else if (y->mIsRound)
        BounceCircle(y, x);
    else
        BounceBall(x, y);
}

void Ball::BounceBall(Ball* a, Ball* b)
{
    const Vector2 n = Normalize(b->mPos - a->mPos);
    const float rel = (a->mVel - b->mVel).Dot(n);
    // Each ball takes half, which is 0.95 of the closing speed: 4 against a ball at rest leaves
    // 0.2 and 3.8, with the sum unchanged.
    const float j = rel * 0.95f * 2.0f;
    a->mLastImpactSpeed = b->mLastImpactSpeed = std::fabs(j);
    const float half = j / 2.0f;
    a->mVel = a->mVel - n * half;
    b->mVel = b->mVel + n * half;
    const double dx = static_cast<double>(a->mPos.x) - static_cast<double>(b->mPos.x);
    const double dy = static_cast<double>(a->mPos.y) - static_cast<double>(b->mPos.y);
    const double o =
        (static_cast<double>(a->mRadius) + static_cast<double>(b->mRadius)) - std::sqrt(dx * dx + dy * dy);
    if (o > 0.0) {
        // Each half of the push stops where its ball meets a wall or an object: two balls pressed
        // together against a wall would otherwise squeeze one of them through it.
        const double h = o / 2.0;
        // An overlap of 2 asks each ball to move 1. What one ball cannot move is not passed on to
        // the other.
        const Vector2 pushB = BroadPhase::LimitPush(b, {static_cast<float>(h * n.x), static_cast<float>(h * n.y)});
        b->Translate(pushB.x, pushB.y);
        const Vector2 pushA = BroadPhase::LimitPush(a, {static_cast<float>(-h * n.x), static_cast<float>(-h * n.y)});
        a->Translate(pushA.x, pushA.y);
    }
    BroadPhase::NoteBallContact(a);
    BroadPhase::NoteBallContact(b);
    Report(a, b);
}

bool Ball::CanCollideWith(PhysObj* other)
{
    if (!other)
        return false;
    // A companion meets only pegs not yet hit, and only after its first 10 updates; its own
    // mCollidable is not asked.
    if (mIsCompanion) {
        if (mMoverStep <= 10)
            return false;
        const PegInfo* peg = other->GetPeg();
        return peg && !peg->mHit && other->mCollidable;
    }
    if (mIsRound && other->GetShapeKind() != SHAPE_BALL)
        return false;
    if (!mCollidable)
        return false;
    return other->mCollidable;
}

// Works on a copy of the limit and changes neither object, so it can be used to look ahead. Lines
// and moving balls always give false.
bool Ball::WillHit(Ball* ball, PhysObj* object, float limit, float extraRadius)
{
    const float r = ball->mRadius + extraRadius;
    float t = limit;
    if (object->GetShapeKind() == SHAPE_POLY) {
        ContactInfo contact;
        return object->TestBallShape(ball->mPos, ball->mVel, r, t, contact);
    }
    if (object->GetShapeKind() == SHAPE_ROUND) {
        Vector2 contact;
        return TestCircle(static_cast<Ball*>(object), ball->mPos, ball->mVel, r, t, contact);
    }
    return false;
}

} // namespace Lumo
