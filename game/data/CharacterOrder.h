#pragma once

namespace Lumo {

// The order in which the cast is unlocked and the character numbers of the definition file: plain
// tables that the profile's challenges and the Board's cast both read.
struct CharacterOrder
{
    static constexpr int COUNT = 12;

    // The character unlocked at a position of the order; 0 outside.
    static int ByUnlockOrder(int order);
    // The character of a definition-file index; 0 outside.
    static int ByConfigIndex(int index);
    // The position of a character in the unlock order; -1 when it has none.
    static int SlotOf(int character);
};

} // namespace Lumo
