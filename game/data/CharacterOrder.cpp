#include "game/data/CharacterOrder.h"

namespace Lumo {

namespace {

constexpr int UNLOCK_ORDER[CharacterOrder::COUNT] = {0, 3, 1, 5, 2, 4, 6, 8, 7, 9, 10, 11};
// Lists 1 twice and is not the inverse of the unlock order; the profile's and the dialogs' character
// numbers are built on it as it stands.
constexpr int CONFIG_INDEX[CharacterOrder::COUNT] = {0, 1, 3, 1, 5, 2, 6, 8, 7, 9, 10, 11};

} // namespace

int CharacterOrder::ByUnlockOrder(int order)
{
    return order >= 0 && order < COUNT ? UNLOCK_ORDER[order] : 0;
}

int CharacterOrder::ByConfigIndex(int index)
{
    return index >= 0 && index < COUNT ? CONFIG_INDEX[index] : 0;
}

int CharacterOrder::SlotOf(int character)
{
    for (int slot = 0; slot < COUNT; slot++)
        if (UNLOCK_ORDER[slot] == character)
            return slot;
    return -1;
}

} // namespace Lumo
