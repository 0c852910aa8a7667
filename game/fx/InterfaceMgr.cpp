/*
 * Runs the per-tick state of the heads-up display: balls falling and bouncing in a tube, shown
 * scores chasing the real ones, the free-ball and fever meters, and the fade of the replay
 * button's cover. Game events call small starters that set a counter or target, and Update then
 * advances these once per tick until they come to rest, with 0 or -1 mostly meaning idle. Rules
 * and scores are read from the BoardView, which is also told when a released ball has been
 * delivered. Sync carries most of this state through a versioned record, then brings the counters
 * read back into range before Update uses them.
 */
#include "game/fx/InterfaceMgr.h"
#include "foundation/DataSync.h"
#include "game/physics/GameHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/SoundMgr.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

InterfaceMgr::InterfaceMgr(BoardView& board) : mBoard(board)
{
    // Width and height in the order of the FrameImage enum, so a new frame image needs its row at
    // the same index.
    static const int SIZES[FRAME_COUNT][2] = {{88, 600}, {88, 600}, {624, 74}, {110, 70}, {624, 14}};
    for (int i = 0; i < FRAME_COUNT; ++i) {
        mFrame[static_cast<size_t>(i)] = std::make_unique<MemoryImage>();
        mFrame[static_cast<size_t>(i)]->Allocate(SIZES[i][0], SIZES[i][1]);
    }
    for (auto& cut : mCutouts) {
        cut = std::make_unique<MemoryImage>();
        cut->ForceAlphaFlags(true, true);
    }
    // Without a loaded picture the spacing stays at DEFAULT_BALL_HEIGHT.
    if (IMAGE_INT_BALL)
        SetBallHeight(IMAGE_INT_BALL->GetHeight());
    Reset();
}

InterfaceMgr::~InterfaceMgr()
{
    mSlots.clear();
}

Image* InterfaceMgr::GetBallImage() const
{
    return IMAGE_INT_BALL;
}

// Leaves mLights, mButtonCover, mStageNumber and mLevelNumber as they are; ResetFeverLights clears
// the lights separately.
void InterfaceMgr::Reset()
{
    mGlowFrom = -1;
    mFillBlink = 0;
    mFlashSegment = -1;
    mFlashStep = 0;
    mLevelBeforeShot = -1;
    mMeterShown = mMeterTarget = mMeterPeak = 0;
    mIndicatorTimer = 0;
    mMeterLit = false;
    mReleaseCounter = mPlungerOffset = mPendingDrop = 0;
    mTopScore = 0;
    mTopScoreName.clear();
    mSettled = true;
    mShownScore = {0, 0};
    mCountUpDelay = 0;
    mMessageText = {};
    mMessageTimer = {0, 0};
    mLandedCount = mShownCount = 0;
    mLightsCounter = 0;
    mAdventureTotal = 0;
    mTopBarBlink = 0;
    mScoreBlink = {0, 0};
    mSlots.clear();
}

// Slots past the first 25 are stored and counted, but UpdateBallTube does not move them.
int InterfaceMgr::VisibleBallCount() const
{
    return std::min(static_cast<int>(mSlots.size()), MAX_TUBE_BALLS);
}

// The height at which the lowest ball rests; y grows downward. The floor sinks 3 pixels per shown
// ball, and a release presses it down by up to 40 more before it springs back. With 10 balls shown
// and no plunger offset it is 440 at rest, 480 at release count 20, 458 at 21 and 440 again from
// 30.
int InterfaceMgr::GetTubeBottomY() const
{
    int y = 410 + 3 * mShownCount + mPlungerOffset;
    int n = mReleaseCounter;
    if (n >= 1 && n <= 20)
        y += 2 * n;
    else if (n >= 21 && n <= 29)
        y += 2 * (30 - n);
    return y;
}

int InterfaceMgr::GetTopBallY() const
{
    int n = static_cast<int>(mSlots.size());
    if (n < 1 || n > MAX_TUBE_BALLS)
        return -1;
    return static_cast<int>(mSlots.back().y);
}

// Puts the balls at rest without any fall, slot 0 at the bottom.
void InterfaceMgr::SetBalls(int n)
{
    n = std::max(n, 0);
    mSlots.resize(static_cast<size_t>(n));
    // Both counts and the plunger offset must be set before GetTubeBottomY, which computes the
    // floor from them. Ten balls of height 16 with no release running give a floor of 440 and a
    // top ball at 440 - 9 * 16 = 296.
    mLandedCount = mShownCount = std::min(n, MAX_STACK);
    mPlungerOffset = 0;
    float bottom = static_cast<float>(GetTubeBottomY());
    for (size_t i = 0; i < mSlots.size(); ++i)
        mSlots[i] = {bottom - static_cast<float>(i) * static_cast<float>(mBallHeight), 0.0f};
    mSettled = true;
}

void InterfaceMgr::AddBalls(int n)
{
    mSettled = false;
    // The fuller the tube, the shorter the fall, so the sound comes sooner: one ball added to 10
    // waits 56 + 4 * (1 - 10) = 20. From 16 balls on, one more gives a negative delay and no
    // sound.
    int delay = 56 + 4 * (n - static_cast<int>(mSlots.size()));
    if (n <= 2 && delay >= 0)
        mBoard.Sounds().AddSound(delay, 1, SOUND_ADD_BALL, 0.0f, -1.0f);
    // New balls start stacked upward from y 100, so they fall in one after another and keep their
    // order in the slots.
    for (int i = 0; i < n; ++i)
        mSlots.push_back({100.0f - static_cast<float>(i * mBallHeight), 0.0f});
}

// Takes the bottom ball out; the plunger then lifts the rest back up over the next ticks.
void InterfaceMgr::DropBall(int)
{
    mSettled = false;
    // A drop still waiting is carried out first, so that none is lost. The counter is cleared
    // before the call, which keeps the inner call from recursing again.
    if (mPendingDrop != 0) {
        mPendingDrop = 0;
        DropBall();
    }
    if (mSlots.empty())
        return;
    mSlots.erase(mSlots.begin());
    // The offset must grow before the new bottom ball is placed, because GetTubeBottomY includes
    // it. UpdateBallTube takes it back by 3 a tick, so 16 pixels last six ticks.
    mPlungerOffset += mBallHeight;
    if (!mSlots.empty())
        mSlots.front() = {static_cast<float>(GetTubeBottomY()), 0.0f};
    for (int i = 0; i < VisibleBallCount(); ++i)
        mSlots[static_cast<size_t>(i)].speed = -1.0f;
}

void InterfaceMgr::BallDelivered()
{
    mBoard.SetReloadTicks(2);
}

// Starts the release that UpdateBallTube plays out. An empty tube has nothing to animate, so
// delivery is reported at once.
void InterfaceMgr::ReleaseBall()
{
    if (mSlots.empty()) {
        BallDelivered();
        return;
    }
    // Must be cleared along with starting the counter: UpdateBallTube treats a release in a
    // settled tube as finished and would skip the throw.
    mSettled = false;
    mReleaseCounter = 1;
}

// One tick of the tube physics. Slot 0 is the bottom ball and negative speed means upward. Balls
// are moved from the bottom up, so each one meets the new position of the ball below it.
void InterfaceMgr::UpdateBallTube()
{
    if (mSlots.empty() || mSettled) {
        if (mReleaseCounter != 0) {
            BallDelivered();
            mReleaseCounter = 0;
        }
        return;
    }
    if (mPlungerOffset != 0)
        mPlungerOffset = std::max(mPlungerOffset - 3, 0);
    int v = VisibleBallCount();
    if (mReleaseCounter != 0) {
        ++mReleaseCounter;
        // The plunger is at its lowest here, so the top visible ball is thrown up hard while the
        // others get a small hop.
        if (mReleaseCounter == 20) {
            mSlots[static_cast<size_t>(v - 1)].speed = -15.0f;
            for (int i = 0; i < v - 1; ++i)
                mSlots[static_cast<size_t>(i)].speed = -1.5f;
        }
    }
    float bottom = static_cast<float>(GetTubeBottomY());
    float h = static_cast<float>(mBallHeight);
    // The number of balls the stack should count as landed, at most MAX_STACK and one fewer once
    // the throw has begun.
    int m = std::min(static_cast<int>(mSlots.size()), MAX_STACK);
    if (mReleaseCounter >= 20 && m > 0)
        --m;
    if (m == 0)
        mLandedCount = 0;
    bool moving = false;

    Slot& first = mSlots[0];
    first.y += first.speed;
    // A ball passing the floor is put back on it and rebounds with 35% of its speed, so 4 becomes
    // -1.4; below 1 it stops. A ball exactly on the floor gets no gravity and stays at rest.
    if (first.y > bottom) {
        first.y = bottom;
        first.speed = std::fabs(first.speed) >= 1.0f ? -0.35f * first.speed : 0.0f;
        mLandedCount = std::max(mLandedCount, 1);
    } else if (first.y < bottom) {
        moving = true;
        first.speed += 0.15f;
    }
    for (int k = 1; k < v; ++k) {
        Slot& s = mSlots[static_cast<size_t>(k)];
        Slot& below = mSlots[static_cast<size_t>(k - 1)];
        // The space that would remain to the ball below after this step; negative means they would
        // overlap.
        float gap = below.y - (s.y + s.speed) - h;
        if (gap < 0.0f) {
            s.y = below.y - h;
            // A collision pushes the two apart in proportion to their combined speed. A ball
            // falling at 4 onto a resting one gives 1.5: the upper leaves at -1.5 and the lower at
            // 1.5. A push below 1 is dropped, so small bounces die out.
            float r = 0.375f * (std::fabs(s.speed) + std::fabs(below.speed));
            if (r < 1.0f)
                r = 0.0f;
            if (s.speed > 0.0f)
                s.speed = 0.0f;
            if (below.speed < 0.0f)
                below.speed = 0.0f;
            s.speed -= r;
            below.speed += r;
            // A ball counts as landed only if nothing beneath it is still in motion, which keeps
            // the count an unbroken run from the bottom.
            if (!moving)
                mLandedCount = std::max(mLandedCount, k + 1);
        } else {
            if (!moving && gap > 5.0f)
                moving = true;
            s.speed += 0.15f;
            s.y += s.speed;
        }
    }
    // A count that is too high, or more than 3 behind, jumps straight to the goal: with m at 15,
    // 11 landed becomes 15 but 12 waits for real landings.
    if (mLandedCount > m || (mLandedCount > 0 && m - mLandedCount > 3))
        mLandedCount = m;
    // The release ends when the last slot is above y 130, or after 60 counts if it never gets
    // there.
    if (mReleaseCounter > 20 && (mSlots.back().y < 130.0f || mReleaseCounter > 60)) {
        mReleaseCounter = 0;
        mSlots.pop_back();
        // With more than 25 balls the thrown one was slot 24, while the slot removed is the last.
        // Slot 24 therefore starts over at y 130 as the next ball to fall in.
        if (mSlots.size() >= MAX_TUBE_BALLS)
            mSlots[MAX_TUBE_BALLS - 1] = {130.0f, 0.0f};
        BallDelivered();
    }
    if (mPlungerOffset == 0 && mReleaseCounter == 0 && mPendingDrop == 0) {
        mSettled = true;
        // The visible count is asked for again because the release may have removed a slot since v
        // was taken.
        for (int i = 0; i < VisibleBallCount(); ++i)
            if (mSlots[static_cast<size_t>(i)].speed != 0.0f)
                mSettled = false;
    }
    // The shown count follows by one a tick, so the floor moves in steps of 3 pixels. Since a
    // moved floor sets the balls moving again, the tube cannot stay settled on this tick.
    if (mShownCount != mLandedCount) {
        if (mShownCount < mLandedCount) {
            ++mShownCount;
            if (mShownCount == mLandedCount && mShownCount > m)
                mLandedCount = m;
        } else {
            --mShownCount;
        }
        mSettled = false;
    }
}

void InterfaceMgr::CountScoresUp()
{
    // The end-of-level page counts the shown score itself; two counts toward two scores would make it
    // jump between them every frame.
    if (mBoard.EndLevelDialogShown())
        return;
    // One delay holds back both players' scores.
    if (mCountUpDelay != 0) {
        --mCountUpDelay;
        return;
    }
    for (int p = 0; p < 2; ++p) {
        int32_t& shown = mShownScore[static_cast<size_t>(p)];
        int32_t real = mBoard.GetPlayerScore(p);
        if (shown < real) {
            // Taken in 64 bits because the difference of two 32-bit scores may not fit in 32. The
            // step shrinks with the gap: 12345 closes by 1000 for three ticks, then by 200 from
            // 9345. The clamp to the real score stops the last step from overshooting.
            int64_t g = static_cast<int64_t>(real) - shown;
            int step = 10;
            if (mBoard.GetRulesState() == BoardView::STATE_LEVEL_OVER || g > 100000)
                step = 5000;
            else if (g > 10000)
                step = 1000;
            else if (g > 1000)
                step = 200;
            else if (g > 100)
                step = 100;
            shown = static_cast<int32_t>(std::min<int64_t>(shown + static_cast<int64_t>(step), real));
        } else if (shown > real) {
            int64_t g = static_cast<int64_t>(shown) - real;
            // Above 100000 the two parts add up, so a gap of 120000 falls by 6000 a tick.
            int step = g > 100000 ? 5000 : 0;
            step += g > 10000 ? 1000 : (g > 1000 ? 200 : (g > 100 ? 100 : 10));
            shown = static_cast<int32_t>(std::max<int64_t>(shown - static_cast<int64_t>(step), real));
        }
        if (p == 0)
            UpdateTopScore();
    }
}

void InterfaceMgr::UpdateTopScore()
{
    // Compares the shown score, so the top score climbs along with the count. A top score of 0 is
    // never raised, and an empty profile name leaves the old name standing.
    if (mTopScore > 0 && mShownScore[0] > mTopScore && mBoard.GetMode() != 6) {
        mTopScore = mShownScore[0];
        std::string name = mBoard.GetProfileName();
        if (!name.empty())
            mTopScoreName = name;
    }
}

bool InterfaceMgr::ScoresShown() const
{
    return mShownScore[0] == mBoard.GetPlayerScore(0) && mShownScore[1] == mBoard.GetPlayerScore(1);
}

void InterfaceMgr::ShowScoresNow()
{
    mShownScore = {mBoard.GetPlayerScore(0), mBoard.GetPlayerScore(1)};
    UpdateTopScore();
}

// Takes the present fill as the base above which newly lit segments glow: 10 orange pegs left
// gives 15.
void InterfaceMgr::ResetFeverMeter()
{
    // With more than 25 orange pegs every segment lit during the shot glows: 0, never the "none" of -1.
    mGlowFrom = std::max(FEVER_SEGMENTS - mBoard.OrangeLeftCount(), 0);
    mFlashSegment = -1;
    mIndicatorTimer = 0;
    mMeterLit = false;
}

void InterfaceMgr::InitMeterState()
{
    mGlowFrom = -1;
    mFlashSegment = -1;
    mMeterTarget = 0;
}

void InterfaceMgr::FlashFeverMeter()
{
    if (mGlowFrom != -1) {
        mFillBlink = 1;
        mLevelBeforeShot = mGlowFrom;
    }
}

// A count of 1 starts the running lights; 0 keeps UpdateFeverLights idle.
void InterfaceMgr::ResetFeverLights()
{
    mLightsCounter = 1;
    mLights.fill(0);
}

void InterfaceMgr::UpdateFreeBallMeter()
{
    if (mBoard.GetRulesState() == BoardView::STATE_BALL_IN_PLAY && !mBoard.IsFeverOn()) {
        int32_t s = mBoard.GetShotScore();
        bool hit = false;
        // Highest first, so a score that passes several marks at once lands on the top one. At
        // 80000 with 20000 shown the meter jumps to 75000; the next tick finds no new mark and it
        // climbs to 80000 in steps of 200.
        for (int32_t threshold : {125000, 75000, 25000}) {
            if (s >= threshold && mMeterShown < threshold) {
                mMeterShown = mMeterTarget = threshold;
                mMeterLit = true;
                hit = true;
                break;
            }
        }
        if (!hit)
            mMeterTarget = s;
        mMeterPeak = std::max(mMeterPeak, s);
    }
    // While this timer runs, the peak is kept even if the meter has emptied.
    if (mIndicatorTimer != 0 && ++mIndicatorTimer >= 400) {
        mIndicatorTimer = 0;
        if (mMeterShown == 0)
            mMeterPeak = 0;
    }
    if (mMeterShown < mMeterTarget) {
        int64_t g = static_cast<int64_t>(mMeterTarget) - mMeterShown;
        int step = g > 100000 ? 5000 : (g > 25000 ? 1000 : (g > 1000 ? 200 : (g > 100 ? 100 : 10)));
        mMeterShown =
            static_cast<int32_t>(std::min<int64_t>(mMeterShown + static_cast<int64_t>(step), mMeterTarget));
    } else if (mMeterShown > mMeterTarget) {
        int64_t g = static_cast<int64_t>(mMeterShown) - mMeterTarget;
        int step = g > 100000 ? 6000 : (g > 25000 ? 1000 : 200);
        mMeterShown =
            static_cast<int32_t>(std::max<int64_t>(mMeterShown - static_cast<int64_t>(step), mMeterTarget));
    }
    // Between 1 and 24999 the lit flag is left alone, so a meter that was lit stays lit while
    // draining until it reaches 0.
    if (mMeterShown == 0) {
        if (mIndicatorTimer == 0)
            mMeterPeak = 0;
        mMeterLit = false;
    } else if (mMeterShown >= 25000) {
        mMeterLit = true;
    }
}

// Every ten ticks the flash moves one segment up through those lit since mGlowFrom. From 10 with
// 13 lit it visits 10, 11 and 12, then returns to 10, where a step of -30 makes it wait 40 ticks.
void InterfaceMgr::UpdateFeverFlash()
{
    if (mGlowFrom == -1)
        return;
    if (++mFlashStep != 10)
        return;
    mFlashStep = 0;
    int lit = FEVER_SEGMENTS - mBoard.OrangeLeftCount();
    if (lit > mGlowFrom) {
        mFlashSegment = mFlashSegment == -1 ? mGlowFrom : mFlashSegment + 1;
        if (mFlashSegment >= lit) {
            mFlashStep = -30;
            mFlashSegment = mGlowFrom;
        }
    } else {
        mFlashSegment = -1;
    }
}

// The cover closes and opens by one a tick between 0 and 10. The pulses start on the tick it
// becomes fully open, so they are set once per opening.
void InterfaceMgr::UpdateButtonCover()
{
    if (mBoard.IsReplayButtonDisabled()) {
        mButtonCover = std::min(mButtonCover + 1, 10);
    } else if (mButtonCover > 0) {
        if (--mButtonCover == 0)
            mBoard.SetReplayButtonPulses(mBoard.IsFeverOn() ? 8 : 1);
    }
}

void InterfaceMgr::UpdateFeverLights()
{
    if (mLightsCounter == 0 || mBoard.EndLevelDialogInManager())
        return;
    ++mLightsCounter;
    // Every sixth segment lights together and the group moves on each ten ticks: count 25 is phase
    // 2, segments 2, 8, 14 and 20. A light fades over 20 ticks, so earlier groups trail behind.
    int phase = (mLightsCounter / 10) % 6;
    for (int i = 0; i < FEVER_SEGMENTS; ++i) {
        int32_t& light = mLights[static_cast<size_t>(i)];
        if (i % 6 == phase)
            light = 20;
        else if (light > 0)
            --light;
    }
}

// For the timers here 0 means stopped and a starter sets 1; they count up and fall back to 0 at
// their limit.
void InterfaceMgr::Update()
{
    for (int p = 0; p < 2; ++p) {
        int32_t& blink = mScoreBlink[static_cast<size_t>(p)];
        if (blink != 0 && ++blink > 119)
            blink = 0;
        int32_t& timer = mMessageTimer[static_cast<size_t>(p)];
        if (timer != 0 && ++timer > 300)
            timer = 0;
    }
    CountScoresUp();
    // Runs before UpdateBallTube, so the plunger starts moving on the same tick as the drop.
    if (mPendingDrop != 0 && --mPendingDrop == 0)
        DropBall();
    UpdateFreeBallMeter();
    UpdateBallTube();
    if (mFillBlink != 0 && ++mFillBlink > 179)
        mFillBlink = 0;
    if (mTopBarBlink != 0 && ++mTopBarBlink > 120)
        mTopBarBlink = 0;
    UpdateFeverFlash();
    UpdateButtonCover();
    UpdateFeverLights();
}

// The same calls read and write, so their order is the record format. A new field needs a version
// check of its own, or older records would be read out of step.
void InterfaceMgr::Sync(DataSync& sync)
{
    int version = sync.GetVersion();
    // The lights are not part of the record, so loading starts them dark.
    if (sync.IsReading())
        mLights.fill(0);
    if (version < 5)
        return;
    sync.SyncBool(mSettled);
    sync.SyncBool(mMeterLit);
    sync.ResetBits();
    sync.SyncLong(mGlowFrom);
    sync.SyncLong(mFillBlink);
    sync.SyncLong(mTopScore);
    sync.SyncLong(mMeterShown);
    sync.SyncLong(mMeterTarget);
    sync.SyncLong(mIndicatorTimer);
    sync.SyncLong(mReleaseCounter);
    sync.SyncLong(mPlungerOffset);
    sync.SyncLong(mPendingDrop);
    int count = static_cast<int>(mSlots.size());
    sync.SyncLong(count);
    if (sync.IsReading()) {
        // Each slot is 8 bytes; a count the stream cannot hold is refused before anything is made.
        if (count < 0 || count > MAX_STORED_SLOTS ||
            !sync.GetReader()->HasBytes(static_cast<size_t>(count) * 8))
            throw DataReaderException();
        mSlots.assign(static_cast<size_t>(count), Slot{});
    }
    for (Slot& s : mSlots) {
        sync.SyncFloat(s.y);
        sync.SyncFloat(s.speed);
        if (sync.IsReading()) {
            // Drawn at whole pixels: a height that is no number, or far off the screen, is refused.
            RequireCoordinate(s.y);
            RequireCoordinate(s.speed);
        }
    }
    if (version >= 7) {
        sync.SyncLong(mFlashSegment);
        sync.SyncLong(mFlashStep);
        sync.SyncLong(mLevelBeforeShot);
    }
    if (version >= 8) {
        sync.SyncString(mTopScoreName);
        sync.SyncLong(mStageNumber);
        sync.SyncLong(mLevelNumber);
    }
    if (version >= 9) {
        sync.SyncLong(mShownScore[0]);
        sync.SyncLong(mShownScore[1]);
        sync.SyncLong(mCountUpDelay);
    }
    if (version >= 27) {
        for (int p = 0; p < 2; ++p) {
            sync.SyncLong(mMessageTimer[static_cast<size_t>(p)]);
            sync.SyncString(mMessageText[static_cast<size_t>(p)]);
        }
        sync.SyncLong(mLandedCount);
        sync.SyncLong(mShownCount);
    }
    if (version >= 34)
        sync.SyncLong(mLightsCounter);
    else if (sync.IsReading())
        mLightsCounter = 0;
    if (version >= 41) {
        sync.SyncShort(mScoreBlink[0]);
        sync.SyncShort(mScoreBlink[1]);
    } else if (sync.IsReading()) {
        mScoreBlink = {0, 0};
    }
    if (version >= 42)
        sync.SyncLong(mAdventureTotal);
    else if (sync.IsReading())
        mAdventureTotal = 0;
    // Older records hold no peak; the shown value is the least it can have been.
    if (version >= 54)
        sync.SyncLong(mMeterPeak);
    else if (sync.IsReading())
        mMeterPeak = mMeterShown;
    if (sync.IsReading())
        BoundCounters();
}

void InterfaceMgr::BoundCounters()
{
    // A record may hold any value; each counter is brought back to the range play keeps it in, so the
    // steps of Update stay inside the arithmetic.
    auto bound = [](int32_t& v, int32_t lo, int32_t hi) { v = std::clamp(v, lo, hi); };
    for (int p = 0; p < 2; ++p) {
        bound(mScoreBlink[static_cast<size_t>(p)], 0, 119);
        bound(mMessageTimer[static_cast<size_t>(p)], 0, 300);
    }
    bound(mFillBlink, 0, 179);
    bound(mTopBarBlink, 0, 120);
    bound(mIndicatorTimer, 0, 400);
    // UpdateBallTube ends a release once the count passes 60, so 61 is the highest it reaches.
    bound(mReleaseCounter, 0, 61);
    bound(mPlungerOffset, 0, RECORD_TICK_LIMIT);
    bound(mPendingDrop, 0, RECORD_TICK_LIMIT);
    bound(mCountUpDelay, 0, RECORD_TICK_LIMIT);
    bound(mShownCount, 0, MAX_TUBE_BALLS);
    bound(mLandedCount, 0, MAX_TUBE_BALLS);
    bound(mFlashStep, -30, 10);
    // -1 has to stay allowed here and for the flash segment, as it means none.
    bound(mGlowFrom, -1, FEVER_SEGMENTS);
    bound(mFlashSegment, -1, FEVER_SEGMENTS);
    bound(mLightsCounter, 0, RECORD_TICK_LIMIT);
}

} // namespace Lumo
