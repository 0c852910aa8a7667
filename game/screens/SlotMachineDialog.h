#pragma once
#include <array>

#include "foundation/RefPtr.h"
#include "game/board/BoardDialogs.h"
#include "game/screens/VexilDialog.h"

namespace Lumo {

class Ball;
class BoardDialogHost;
class DataSync;
class PhysObj;

// "Lucky Spin!": a wheel of 40 lights in four quarters that turns, slows and stops; the quarter under the
// pointer picks the prize, which is activated for its ball when the dialog goes away. Its whole state is
// part of the board's game state.
class SlotMachineDialog : public VexilDialog, public SlotMachineDialogView
{
public:
    static constexpr int SLOT_MACHINE_DIALOG_ID = 23;
    static constexpr int SEGMENT_COUNT = 40;
    static constexpr int LIT = 30;

    explicit SlotMachineDialog(BoardDialogHost* board);
    ~SlotMachineDialog() override;

    using VexilDialog::MouseDown;
    using VexilDialog::SlideOut;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int clickCount) override;
    int GetPreferredHeight(int) override { return 300; }

    // The board's view.
    bool IsInManager() const override { return mManager != nullptr; }
    bool IsVisible() const override { return mManager != nullptr && Widget::mVisible; }
    void AddToManager() override;
    void RemoveFromManager() override;
    // One override for the widget and the board's view.
    void SetVisible(bool visible) override { VexilDialog::SetVisible(visible); }
    void SlideOut() override { SlideOut(false); }
    void SyncState(DataSync& sync) override;

    // Sets a spin going for the ball's prize; the board places the dialog and adds it to the manager.
    void StartSpin(Ball* ball, PhysObj* prize, float speed, int brakeHold, int warmUp);
    bool OpenSpin(Ball* ball, PhysObj* peg, float angle, float speed, int brakeHold, int warmUp) override
    {
        mAngle = angle;
        StartSpin(ball, peg, speed, brakeHold, warmUp);
        return true;
    }
    void Place(int x, int y, int width, int height) override { Resize(x, y, width, height); }
    void StepWheel();
    void UpdateLights();
    // The quarter (0 to 3) and the segment (0 to 39) of an angle.
    static int QuarterOfAngle(float angle);
    static int SegmentOfAngle(float angle);
    // The prize kind the rules apply for a quarter.
    static int PrizeOfQuarter(int quarter);

    BoardDialogHost* mBoard;
    int mOutcome = 0;
    int mResultCounter = 0;
    RefPtr<Ball> mBall;
    RefPtr<PhysObj> mPrize;
    float mAngle = 0.0f;
    float mSpeed = 0.0f;
    int mSegment = 0;
    std::array<int, SEGMENT_COUNT> mLightTimers{};
    int mDingCounter = 0;
    int mReserved = 0;
    int mBrakeHold = 0;
    int mWarmUp = 0;
};

} // namespace Lumo
