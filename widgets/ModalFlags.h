#pragma once
#include "widgets/FlagsMod.h"

namespace Lumo {

// The flag context handed down the passes: flags above the modal base widget and below it.
struct ModalFlags
{
    int mOverFlags = 0;
    int mUnderFlags = 0;
    bool mIsOver = false;

    int GetFlags() const { return mIsOver ? mOverFlags : mUnderFlags; }
};

// Applies a container's FlagsMod for the length of a pass and puts the flags back on exit,
// also when an exception passes (isOver is deliberately left as the pass set it).
class ModalFlagsScope
{
public:
    ModalFlagsScope(ModalFlags* ctx, const FlagsMod& mod)
        : mCtx(ctx), mOldOver(ctx->mOverFlags), mOldUnder(ctx->mUnderFlags)
    {
        ctx->mOverFlags = mod.Apply(ctx->mOverFlags);
        ctx->mUnderFlags = mod.Apply(ctx->mUnderFlags);
    }
    ModalFlagsScope(const ModalFlagsScope&) = delete;
    ModalFlagsScope& operator=(const ModalFlagsScope&) = delete;
    ~ModalFlagsScope()
    {
        mCtx->mOverFlags = mOldOver;
        mCtx->mUnderFlags = mOldUnder;
    }

private:
    ModalFlags* mCtx;
    int mOldOver;
    int mOldUnder;
};

} // namespace Lumo
