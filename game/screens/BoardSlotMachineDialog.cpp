#include "game/screens/BoardDialogBridge.h"
#include "game/screens/BoardDialogFactory.h"
#include "game/screens/SlotMachineDialog.h"

namespace Lumo {

namespace {

class BoardSlotMachine : private OwnedDialogBridge, public SlotMachineDialog
{
public:
    explicit BoardSlotMachine(Board& board) : OwnedDialogBridge(board), SlotMachineDialog(&mDialogBridge) {}
};

} // namespace

std::unique_ptr<SlotMachineDialogView> BoardDialogFactory::MakeSlotMachineDialog(Board& board)
{
    return std::make_unique<BoardSlotMachine>(board);
}

} // namespace Lumo
