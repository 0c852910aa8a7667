#pragma once

namespace Lumo {

// Widget flag bits; the effective set decides which passes reach a widget and its subtree.
enum WidgetFlags
{
    WF_UPDATE = 1,
    WF_MARK_DIRTY = 2,
    WF_DRAW = 4,
    WF_CLIP = 8,
    WF_MOUSE = 16,
    WF_FOCUS = 32,
};

// Flags a container adds and removes for itself and its subtree.
struct FlagsMod
{
    int mAddFlags = 0;
    int mRemoveFlags = 0;

    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

} // namespace Lumo
