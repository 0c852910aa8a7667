#include "game/board/Board.h"
#include "game/board/BoardDialogs.h"
#include "game/board/LogicMgr.h"
#include "game/fx/SoundMgr.h"
#include <cstdint>

namespace Lumo {

namespace {

constexpr int WHEEL_SIZE = 300;
constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

} // namespace

void Board::OpenSlotMachine(Ball* ball, PhysObj* peg)
{
    if (ball == nullptr || peg == nullptr || mSlotMachineDialog->IsInManager())
        return;
    LogicMgr& rules = *mLogicMgr;
    // The spin starts from the shot's own random number, so a replayed shot spins to the same prize; it is
    // mixed first, since the random power of a losing spin takes the same number.
    const uint32_t r = static_cast<uint32_t>(rules.mGreensHitThisShot == 1 ? rules.mShotRandomB : rules.mShotRandomA) *
                       2654435761u;
    const float angle = static_cast<float>((r >> 20) % 628) / 100.0f;
    const float speed = 0.18f + static_cast<float>((r >> 8) % 61) / 1000.0f;
    if (!mSlotMachineDialog->OpenSpin(ball, peg, angle, speed, 50, 25)) {
        // No wheel to show: the spin ends at once in the random power.
        rules.ApplySlotPrize(0);
        rules.ActivatePowerup(peg, ball);
        return;
    }
    mSlotMachineDialog->Place((SCREEN_WIDTH - WHEEL_SIZE) / 2, (SCREEN_HEIGHT - WHEEL_SIZE) / 2, WHEEL_SIZE,
                              WHEEL_SIZE);
    mSlotMachineDialog->AddToManager();
    mSoundMgr->SetMusicPaused(true);
}

} // namespace Lumo
