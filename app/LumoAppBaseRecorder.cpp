#include "app/LumoAppBase.h"

namespace Lumo {

namespace {

constexpr int FILLER_CODE = 31;
constexpr int MAX_DELTA = 15;

} // namespace

void LumoAppBase::WriteDemoTimingBlock()
{
    int delta = mUpdateCount - mLastEventUpdate;
    while (delta > MAX_DELTA) {
        mDemoBuffer.WriteNumBits(MAX_DELTA, 4);
        mLastEventUpdate += MAX_DELTA;
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(FILLER_CODE, 5);
        ++mEventCount;
        delta = mUpdateCount - mLastEventUpdate;
    }
    // The update count never runs backwards; should it, the event is stamped now rather than garbled.
    if (delta < 0)
        delta = 0;
    mDemoBuffer.WriteNumBits(static_cast<uint32_t>(delta), 4);
    ++mEventCount;
    mLastEventUpdate = mUpdateCount;
}

bool LumoAppBase::ReadDemoTimingBlock()
{
    if (mNeedHeader) {
        mEventStart = static_cast<int>(mDemoBuffer.GetReadPos());
        mLastEventUpdate += mDemoBuffer.ReadNumBits(4, false);
        mShortEvent = mDemoBuffer.ReadNumBits(1, false) == 1;
        mEventCode = mDemoBuffer.ReadNumBits(mShortEvent ? 1 : 5, false);
        ++mEventCount;
        mNeedHeader = false;
    }
    return mUpdateCount == mLastEventUpdate;
}

void LumoAppBase::WriteDemoValueHeader(int code)
{
    WriteDemoTimingBlock();
    mDemoBuffer.WriteNumBits(0, 1);
    mDemoBuffer.WriteNumBits(static_cast<uint32_t>(code), 5);
}

void LumoAppBase::ReadDemoValueHeader()
{
    // Fillers carry no value: one still pending (its update not yet replayed) is passed over, so the
    // value read takes its own event.
    do {
        ReadDemoTimingBlock();
        mNeedHeader = true;
    } while (!mShortEvent && mEventCode == FILLER_CODE && !mDemoBuffer.AtEnd());
}

bool LumoAppBase::DemoBytesLeft(uint64_t bytes)
{
    const size_t pos = mDemoBuffer.GetReadPos();
    const size_t end = mDemoBuffer.GetSizeMark();
    const uint64_t bitsLeft = pos < end ? end - pos : 0;
    if (bytes <= bitsLeft / 8)
        return true;
    mDemoBuffer.SetReadPos(end);
    return false;
}

} // namespace Lumo
