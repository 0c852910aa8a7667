/*
 * Turns a wheel step by step until its speed is used up and makes a prize of the angle it stops
 * at. Update is the clock: while mResultCounter is 0 it calls StepWheel, which turns, lights and
 * brakes the wheel; after the stop the counter times the blinking, the slide off the screen and
 * the closing. MouseDown runs the same steps in one go. SyncState carries the spin through a save,
 * so a new field that steers the wheel has to be added there too.
 */
#include "game/screens/SlotMachineDialog.h"

#include <cmath>

#include "app/LumoAppBase.h"
#include "foundation/DataSync.h"
#include "game/look/ImageUtils.h"
#include "game/physics/Ball.h"
#include "game/physics/PhysObjFactory.h"
#include "game/screens/BoardDialogHost.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// Equals pi / 36, or 5/9 of a segment (a segment is pi / 20 wide), so angle 0 falls near the
// middle of segment 0 and not on its edge.
constexpr float kSegmentShift = 0.08726647f;
// The odd multiples of pi / 4. Quarter 0 straddles angle 0, which is why it lies partly below the
// first bound and partly above the last.
constexpr float kQuarterBounds[4] = {0.7853982f, 2.3561945f, 3.926991f, 5.4977875f};
constexpr int kPrizeByQuarter[4] = {2, 1, 0, 3};
// Speed is in radians per step, and this much is lost in a braking step. From 0.08, with no hold,
// that is about 100 braking steps.
constexpr float kBrake = 0.0008f;
constexpr float kDingBrake = 0.0016f;
// This and the next value are compared with mResultCounter, which grows by one per unpaused update
// after the stop.
constexpr int kSlideAwayAt = 120;
constexpr int kCloseAfter = 140;
constexpr int kScreenBottom = 600;
// A spin from a damaged state ends within this many steps whatever its speed.
constexpr int kMaxStopSteps = 1000000;

// The wheel's quarter colours, lit and unlit.
const Color kQuarterColors[4] = {Color(255, 80, 60), Color(80, 200, 255), Color(255, 220, 60),
                                 Color(120, 255, 120)};

// Accepts up to two turns either way. The bound matters because StepWheel corrects the angle by at
// most one turn per step.
bool IsFiniteAngle(float value)
{
    return std::isfinite(value) && value >= -kTwoPi * 2 && value <= kTwoPi * 2;
}

} // namespace

// The dialog has no buttons; it closes by itself when mResultCounter runs out.
SlotMachineDialog::SlotMachineDialog(BoardDialogHost* board)
    : VexilDialog(SLOT_MACHINE_DIALOG_ID, false, "Lucky Spin!", "", "", BUTTONS_NONE), mBoard(board)
{}

SlotMachineDialog::~SlotMachineDialog()
{
    RemoveAllWidgets(false, false);
    mBall = nullptr;
    mPrize = nullptr;
}

// Does nothing when the dialog already has a manager, so a repeated call does not add it twice.
void SlotMachineDialog::AddToManager()
{
    if (mManager == nullptr && gLumoAppBase != nullptr && gLumoAppBase->mWidgetManager != nullptr)
        gLumoAppBase->mWidgetManager->AddWidget(this);
}

void SlotMachineDialog::RemoveFromManager()
{
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
}

// Counts the bounds at or below the angle. 1.0 passes one bound and gives quarter 1; 6.0 passes
// all four, and 4 % 4 brings it back to quarter 0.
int SlotMachineDialog::QuarterOfAngle(float angle)
{
    int count = 0;
    while (count < 4 && !(kQuarterBounds[count] > angle))
        ++count;
    return count % 4;
}

int SlotMachineDialog::SegmentOfAngle(float angle)
{
    // Angle pi / 2 gives (1.5708 + 0.0873) * 20 / pi = 10.56, so segment 10. The double modulo on
    // the next line turns a negative raw value such as -1 into 39.
    const int raw = static_cast<int>((angle + kSegmentShift) * 20 / kPi);
    return ((raw % SEGMENT_COUNT) + SEGMENT_COUNT) % SEGMENT_COUNT;
}

int SlotMachineDialog::PrizeOfQuarter(int quarter)
{
    return kPrizeByQuarter[((quarter % 4) + 4) % 4];
}

// Leaves mAngle alone, so the wheel starts from where it stands; OpenSpin sets the angle first.
// Clearing mResultCounter is what lets Update turn the wheel again.
void SlotMachineDialog::StartSpin(Ball* ball, PhysObj* prize, float speed, int brakeHold, int warmUp)
{
    mBall = ball;
    mPrize = prize;
    mSpeed = speed;
    mBrakeHold = brakeHold;
    mWarmUp = warmUp;
    mResultCounter = 0;
    mLightTimers.fill(0);
}

// Needs mAngle to be up to date and sets mOutcome from it, which StepWheel then reads to choose
// the prize.
void SlotMachineDialog::UpdateLights()
{
    mOutcome = QuarterOfAngle(mAngle);
    if (mResultCounter > 0) {
        mLightTimers.fill(0);
        // Blinks in blocks of 20: dark for 1 to 19, lit for 20 to 39, dark for 40 to 59. The
        // eleven lights are centred on 10 * mOutcome; for outcome 0 they are 35 to 39 and 0 to 5.
        if ((mResultCounter / 20) % 2 != 0)
            for (int i = -5; i <= 5; ++i)
                mLightTimers[static_cast<size_t>((10 * mOutcome + i + SEGMENT_COUNT) % SEGMENT_COUNT)] = LIT;
        return;
    }
    mSegment = SegmentOfAngle(mAngle);
    mLightTimers[static_cast<size_t>(mSegment)] = LIT;
}

// One step of the spin, used both by Update and by the skip in MouseDown, so either way gives the
// same result. The old segment is kept to tell entering a segment from staying in it.
void SlotMachineDialog::StepWheel()
{
    const int previous = mSegment;
    const bool standing = mWarmUp > 0;
    if (standing)
        --mWarmUp;
    else
        mAngle -= mSpeed;
    UpdateLights();
    if (mAngle > kTwoPi)
        mAngle -= kTwoPi;
    else if (mAngle < 0.0f)
        mAngle += kTwoPi;
    // A standing wheel neither brakes nor stops.
    if (standing)
        return;
    // The count drops before it is tested, so a hold of 3 gives two steps without braking and the
    // third one brakes.
    if (mBrakeHold > 0)
        --mBrakeHold;
    // With no loss of speed here, a moving wheel cannot come to rest on segments 5, 15, 25 or 35,
    // where two quarters meet and the outcome would be hard to see.
    if (mSegment % 10 == 5) {
        // The quarters' boundary segments turn freely.
    } else if (mSegment % 10 == 6 && mSegment != previous) {
        if (mBoard != nullptr)
            mBoard->PlayDing();
        mDingCounter = (mDingCounter + 1) % 4;
        // Entering the segment costs twice the normal brake; further steps inside it fall to the
        // branch below and cost the normal amount.
        if (mBrakeHold == 0)
            mSpeed -= kDingBrake;
    } else if (mBrakeHold == 0) {
        mSpeed -= kBrake;
    }
    // The prize is applied once, at the stop: setting mResultCounter keeps Update and MouseDown
    // from stepping this spin again.
    if (mSpeed <= 0.0f) {
        if (mBoard != nullptr)
            mBoard->ApplySlotPrize(PrizeOfQuarter(mOutcome));
        mSpeed = 0.0f;
        mResultCounter = 1;
    }
}

void SlotMachineDialog::Update()
{
    if (mBoard != nullptr && mBoard->IsPaused())
        return;
    VexilDialog::Update();
    MarkDirty();
    // Timers fade before StepWheel relights the current segment, so the lights just passed leave a
    // trail that dies out over 30 updates.
    for (int& timer : mLightTimers)
        if (timer > 0)
            --timer;
    if (mResultCounter <= 0) {
        StepWheel();
        return;
    }
    ++mResultCounter;
    if (mResultCounter == kSlideAwayAt) {
        mSlideTarget = kScreenBottom;
        mSlideDirection = 1;
        UpdateLights();
    } else if (mResultCounter > kCloseAfter) {
        // Local references keep the ball and the prize alive across CloseModalDialog, since the
        // powerup is activated after it.
        RefPtr<Ball> ball = mBall;
        RefPtr<PhysObj> prize = mPrize;
        if (mBoard != nullptr) {
            mBoard->CloseModalDialog();
            if (ball != nullptr && prize != nullptr)
                mBoard->ActivatePowerup(prize.Get(), ball.Get());
        }
    } else {
        UpdateLights();
    }
}

void SlotMachineDialog::MouseDown(int, int, int)
{
    // A click on a paused board just resumes play and does not skip the spin.
    if (mBoard != nullptr && mBoard->IsPaused()) {
        mBoard->Unpause();
        return;
    }
    // Ignores clicks once a result is showing. The negated comparison also turns away a speed that
    // is not a number.
    if (mResultCounter != 0 || !(mSpeed > 0.0f))
        return;
    for (int steps = 0; mSpeed > 0.0f && steps < kMaxStopSteps; ++steps)
        StepWheel();
    if (mSpeed > 0.0f) {
        // Only a damaged state gets here; stop where the wheel stands.
        mSpeed = 0.0f;
        mResultCounter = 1;
    }
    mLightTimers.fill(0);
}

void SlotMachineDialog::Draw(Graphics* g)
{
    // The wheel: 40 lights on a ring, each in its quarter's colour and as bright as its timer, under a
    // pointer at the top.
    VexilDialog::Draw(g);
    const int cx = mWidth / 2;
    const int cy = mHeight / 2 + 20;
    const float radius = static_cast<float>(std::min(mWidth, mHeight - 60)) * 0.35f;
    for (int segment = 0; segment < SEGMENT_COUNT; ++segment) {
        // Segment s lies at angle (s + 0.5) x pi / 20 - shift on the wheel, turned by the wheel's angle.
        const float a = (static_cast<float>(segment) + 0.5f) * kPi / 20 - kSegmentShift - mAngle;
        const int x = cx + static_cast<int>(radius * std::sin(a));
        const int y = cy - static_cast<int>(radius * std::cos(a));
        // The colour ignores mAngle because it belongs to the light itself. Adding a full turn
        // first lifts segment 0's slightly negative angle, about -0.009, into the range 0 to 2 pi.
        const int quarter = QuarterOfAngle(
            std::fmod((static_cast<float>(segment) + 0.5f) * kPi / 20 - kSegmentShift + kTwoPi, kTwoPi));
        const Color& base = kQuarterColors[quarter];
        // Scales the timer to an alpha for the white spot: 30 gives 255, 15 gives 127.
        const int lit = mLightTimers[static_cast<size_t>(segment)] * 255 / LIT;
        g->SetColor(Color(base.mRed / 3, base.mGreen / 3, base.mBlue / 3));
        DrawCircleImage(g, x, y, 7, 7);
        if (lit > 0) {
            g->SetColor(Color(255, 255, 255, lit));
            DrawCircleImage(g, x, y, 6, 6);
        }
    }
    g->SetColor(Color::White);
    g->SetTintImages(false);
    const IntPoint pointer[3] = {IntPoint{cx - 8, cy - static_cast<int>(radius) - 22},
                                 IntPoint{cx + 8, cy - static_cast<int>(radius) - 22},
                                 IntPoint{cx, cy - static_cast<int>(radius) - 8}};
    g->FillPolygon(pointer, 3, true);
}

// The same calls serve reading and writing, so their order is the data layout; moving one makes
// existing saves unreadable.
void SlotMachineDialog::SyncState(DataSync& sync)
{
    sync.SyncLong(mOutcome);
    sync.SyncLong(mResultCounter);
    sync.SyncRefPtr(mBall);
    sync.SyncRefPtr<PhysObjMaker>(mPrize);
    sync.SyncFloat(mAngle);
    sync.SyncFloat(mSpeed);
    sync.SyncLong(mSegment);
    sync.SyncLongs(mLightTimers.data(), mLightTimers.size());
    sync.SyncLong(mDingCounter);
    sync.SyncLong(mReserved);
    sync.SyncLong(mBrakeHold);
    sync.SyncLong(mWarmUp);
    sync.SyncLong(mSlideTarget);
    sync.SyncLong(mSlideDirection);
    sync.SyncLong(mX);
    sync.SyncLong(mY);
    sync.SyncLong(mWidth);
    sync.SyncLong(mHeight);
    if (!sync.IsReading())
        return;
    // A saved game or a replay file may be damaged: every value that picks a light or a prize is checked.
    if (mOutcome < 0 || mOutcome > 3 || mSegment < 0 || mSegment >= SEGMENT_COUNT || !IsFiniteAngle(mAngle) ||
        !std::isfinite(mSpeed) || mSpeed > kTwoPi || mDingCounter < 0 || mDingCounter > 3 || mWidth < 0 ||
        mHeight < 0)
        throw DataReaderException("bad slot machine state");
}

} // namespace Lumo
