/*
 * Settles the computer's shot once its simulated balls have run. Decide weighs each score by how
 * soon the ball reached an orange peg, applies the mode and skill rules, keeps the best ball and
 * may add a small random aiming error. In assist mode AgreesWithGuide strikes out balls that
 * depart from the launcher's guide, and FallbackAim takes over when no ball scores above zero.
 * Scores are rewritten in place, so a second run over the same balls would weigh them twice.
 */
#include "foundation/Random.h"
#include "game/board/AIMgr.h"
#include "game/board/Board.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/PegInfo.h"
#include <cstdlib>

namespace Lumo {

void AIMgr::Decide()
{
    const int skill = mSkill;
    const int player = mRules != nullptr ? mRules->GetCurrentPlayer() : 0;
    const bool orangeHitFlag = mRules != nullptr && mRules->GetOrangeHitFlag();
    const bool clearMode = mRules != nullptr && mRules->IsClearMode();
    AIBall* best = nullptr;
    int bestScore = 0;
    bool bestA = false, bestB = false, bestE = false;
    std::vector<AIBall*> lucky;
    for (const RefPtr<AIBall>& held : mBalls) {
        AIBall& ball = *held;
        if (ball.mIsSplitBall)
            continue;
        AIDebug("Original Score %d\n", ball.mScore);
        const int K = ball.mOrangeHitTick[0], L = ball.mPegHitTick[0], Y = ball.mPegHitTick[1],
                  W = ball.mPegHitTick[2], Z = ball.mObjectHitTick[0], G = ball.mGreenHitTick;
        // A means the first peg hit was orange, F that the first object touched was not that first
        // peg. With L = 40, K = Y = 60 and no third peg, A fails, B holds since 60 < 65, and E
        // holds since 20 < 150.
        bool F = L != Z;
        bool A = L == K;
        bool B = K <= Y && K < L + 25;
        const bool C = G >= 0 && G <= Y && G < L + 20;
        const bool E = (W == -1 || K <= W + 25) && K - L < 150;
        if (mFireballActive && K < Z + 200 && K >= 0) {
            A = B = true;
            ball.mOrangeHits = 1;
        }
        if (orangeHitFlag || (mPower == 8 && C)) {
            A = B = true;
            ball.mOrangeHits = 1;
        }
        if (mGuideActive) {
            F = false;
            if (!A)
                A = Y >= K && K < L + 50;
        }
        // A sampled score that beats the plain one replaces it and keeps its tick, which becomes
        // the detonation step below; otherwise the tick is cleared so that no detonation is
        // requested.
        if (ball.mSampledScore > ball.mScore) {
            ball.mScore = ball.mSampledScore;
            ball.mOrangeLeft = ball.mSampledOrangeLeft;
            ball.mOrangeHits = std::max(1, ball.mOrangeHits);
        } else {
            ball.mSampleTick = -1;
        }
        if (ball.mOrangeLeft == 0 && ball.mOrangeHits > 0 && !clearMode) {
            int bonus = 25000;
            if (mDuel && mRules != nullptr && mRules->GetScore(1 - player) < mRules->GetScore(player) + 10000)
                bonus = 100000;
            if (skill < 10 && !A && !B && (skill == 0 || !E))
                bonus /= 20;
            ball.mScore += bonus;
        } else if (!mDuel && best != nullptr && skill == 10) {
            // A ball with fewer orange hits than the best so far needs 25000 points, or at least
            // 8000 and one and a half times the best score: against 6000 it must reach 9000.
            if (ball.mOrangeHits < best->mOrangeHits &&
                (ball.mScore < 8000 || best->mScore * 1.5 > ball.mScore) && ball.mScore < 25000)
                ball.mScore = 0;
        }
        if (skill < 10) {
            // A score of 500 with A set and F clear becomes 500 * 20 * 2 = 20000, and below skill
            // 0 ten times that.
            int multiplier = A ? 20 : B ? 10 : E ? 3 : 0;
            bool doubled = false;
            if (multiplier != 0) {
                ball.mScore *= multiplier;
                if (!F) {
                    ball.mScore *= 2;
                    doubled = true;
                }
            }
            if (!doubled && skill < 0)
                ball.mScore /= 5;
            if (skill < 0 && A)
                ball.mScore *= 10;
        }
        if (mDuel && ball.mOrangeHits == 0)
            ball.mScore = 0;
        if (mMode == MODE_ASSIST && ball.mScore > 0 && !AgreesWithGuide(ball))
            ball.mScore = 0;
        if (skill < 0 && A && !F && ball.mScore > 500)
            lucky.push_back(&ball);
        AIDebug("checking Angle = %f Score %d\n", static_cast<double>(ball.mAngle), ball.mScore);
        // A tie keeps the earlier ball.
        if (ball.mScore > bestScore) {
            best = &ball;
            bestScore = ball.mScore;
            bestA = A;
            bestB = B;
            bestE = E;
        }
    }
    if (best != nullptr)
        AIDebug("=== Using Score %d, delay %d\n", best->mScore, best->mLaunchDelay);
    else
        AIDebug("=== No max ball found");
    if (skill < 0 && !lucky.empty()) {
        // The first draw is discarded but still advances the random sequence. The pick replaces
        // only best; bestA, bestB and bestE still describe the top scorer.
        NextRandom();
        best = lucky[NextRandom() % static_cast<int>(lucky.size())];
    }
    mDetonationStep = -1;
    if (best != nullptr) {
        mChosenAngle = best->mAngle;
        mChosenBall = best;
        mChosenPartner = best->mPartner;
        mChosenDelay = best->mLaunchDelay;
        if (best->mSampleTick > 0)
            mDetonationStep = best->mSampleTick;
    } else {
        mChosenBall = nullptr;
        mChosenPartner = nullptr;
        mChosenDelay = 0;
        FallbackAim();
    }

    const bool x = skill >= 10 || bestA || bestB || bestE;
    const bool y = skill <= 0 && mDetonationStep < 0;
    bool apply = true;
    // A well-graded shot usually keeps its exact angle: below skill 10 and without the guide it
    // gets the error one time in four. The draw happens only when the first two tests pass, so
    // reordering them would shift later random numbers.
    if (x && !y)
        apply = !mGuideActive && skill < 10 && NextRandom() % 100 < 25;
    if (apply) {
        float error = skill < 0 ? 0.001f : 0.0001f;
        if (NextRandom() % 2 != 0)
            error = -error;
        if (mGuideActive && NextRandom() % 100 < 70)
            error = 0;
        mChosenAngle += error;
    }

    if (mRules != nullptr) {
        mGazeX = mRules->GetGazeX();
        mGazeY = mRules->GetGazeY();
    }
    const Gun& gun = mBoard.GetGun();
    mGazeTargetX = gun.mPos.x + PCos(mChosenAngle) * 200;
    mGazeTargetY = gun.mPos.y - PSin(mChosenAngle) * 200;
    if (mDetonationStep >= 0 && mRules != nullptr)
        mRules->SetComputerClickTick(mDetonationStep);
}

bool AIMgr::AgreesWithGuide(const AIBall& ball) const
{
    // The assist only nudges the aim: a ball whose first contact or capture differs from what the
    // launcher's guide shows is not the shot the player is lining up.
    const Gun& gun = mBoard.GetGun();
    const int R = gun.GetGuideLength();
    // No predicted hit counts as one step past the guide's end, which leads into the R < S branch.
    const int S = gun.mFirstHitStep == -1 ? R + 1 : gun.mFirstHitStep;
    const bool M = gun.mHitIsMoving;
    const int H = gun.mCaptureStep;
    const int Z = ball.mObjectHitTick[0];
    if (R < S) {
        if (Z <= R && !ball.mFirstHitMoving)
            return false;
    } else if (std::abs(Z - S) > 5) {
        // With S = 60 on a still object, Z = 70 is refused, while Z = 50 passes if the ball met a
        // moving object.
        if (!M ? (!ball.mFirstHitMoving || S < Z) : (!ball.mFirstHitMoving && Z < S))
            return false;
    }
    // Captures may differ by up to 5 steps; a larger difference matters only when the ball's
    // capture step is not after the first hit.
    return !(std::abs(ball.mHoleTick - H) > 5 && ball.mHoleTick <= S);
}

void AIMgr::FallbackAim()
{
    if (mMode != MODE_TURN) {
        if (mRules != nullptr)
            mChosenAngle = mRules->GetAimAngle();
        return;
    }
    // The orange peg with the most orange pegs within 100 of it; the first of a tie.
    PhysObj* densest = nullptr;
    int most = 0;
    for (PhysObj* peg : mSimOrangeLeft) {
        int count = 0;
        for (PhysObj* other : mSimOrangeLeft) {
            float dx = other->GetCenter().x - peg->GetCenter().x,
                  dy = other->GetCenter().y - peg->GetCenter().y;
            // Squared distances avoid a root; an offset of 60 and 80 gives exactly 10000 and is
            // not counted. Each peg counts itself, so a lone orange peg still wins with 1, and
            // with none left the angle stays as it was.
            count += dx * dx + dy * dy < 10000;
        }
        if (count > most) {
            most = count;
            densest = peg;
        }
    }
    if (densest != nullptr)
        mChosenAngle = AimAngleAt(densest);
}

} // namespace Lumo
