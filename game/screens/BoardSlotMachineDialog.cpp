/*
 * Builds the lucky-spin wheel for a Board and gives it a host that passes its pause, close, prize
 * and sound requests on to that Board. The dialog and its host are one object, so they are created
 * and destroyed together, and the Board must outlive them.
 */
#include "game/app/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/PhysObj.h"
#include "game/screens/BoardDialogFactory.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/SlotMachineDialog.h"

namespace Lumo {

namespace {

// The wheel's way to its Board: the pause, the modal close, the prize and its ding.
class SlotMachineBoardHost : public BoardDialogHost
{
public:
    explicit SlotMachineBoardHost(Board& board) : mBoard(board) {}
    bool IsPaused() override { return mBoard.IsPaused(); }
    void Unpause() override { mBoard.Pause(false); }
    void CloseModalDialog() override { mBoard.CloseModalDialog(); }
    void ApplySlotPrize(int kind) override { mBoard.Rules().ApplySlotPrize(kind); }
    void ActivatePowerup(EditValObj* prize, Ball* ball) override
    {
        // The rules take a PhysObj; a prize of another type, or null, fails the cast and activates
        // nothing.
        if (auto* peg = dynamic_cast<PhysObj*>(prize))
            mBoard.Rules().ActivatePowerup(peg, ball);
    }
    void PlayDing() override { mBoard.Sounds().AddSound(0, 1, SOUND_DING, 0.0f, -1.0f); }

private:
    Board& mBoard;
};

struct OwnedSlotMachineHost
{
    explicit OwnedSlotMachineHost(Board& board) : mHost(board) {}
    SlotMachineBoardHost mHost;
};

// Bases are built in the order they are listed, so the host exists before SlotMachineDialog
// receives its address, and it is destroyed after the dialog.
class BoardSlotMachine : private OwnedSlotMachineHost, public SlotMachineDialog
{
public:
    explicit BoardSlotMachine(Board& board) : OwnedSlotMachineHost(board), SlotMachineDialog(&mHost) {}
};

} // namespace

std::unique_ptr<SlotMachineDialogView> BoardDialogFactory::MakeSlotMachineDialog(Board& board)
{
    return std::make_unique<BoardSlotMachine>(board);
}

} // namespace Lumo
