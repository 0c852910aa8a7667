/*
 * Stores HTTP results in the application's demo buffer and finds them again on playback, where a
 * caller reads the event returned by ReadResultEvent and then calls ConsumeResultEvent.
 */
#include "app/DemoHTTPRecorder.h"

#include "app/LumoAppBase.h"

namespace Lumo {

bool DemoHTTPRecorder::IsRecording()
{
    return mApp->mRecording && !mApp->mShutdown;
}

bool DemoHTTPRecorder::IsPlaying()
{
    return mApp->mPlaying && !mApp->mShutdown && !mApp->mClosedWhilePlaying;
}

Buffer& DemoHTTPRecorder::WriteResultEvent(int code)
{
    mApp->WriteDemoValueHeader(code);
    return mApp->mDemoBuffer;
}

Buffer* DemoHTTPRecorder::ReadResultEvent(int code)
{
    // At the end with a header still due, no further event can be read.
    if (mApp->mDemoBuffer.AtEnd() && mApp->mNeedHeader)
        return nullptr;
    if (!mApp->ReadDemoTimingBlock() || mApp->mShortEvent || mApp->mEventCode != code)
        return nullptr;
    return &mApp->mDemoBuffer;
}

bool DemoHTTPRecorder::HoldsWideResults()
{
    return PlayedDemoVersion() >= WIDE_RESULTS_DEMO_VERSION;
}

void DemoHTTPRecorder::ConsumeResultEvent()
{
    mApp->mNeedHeader = true;
}

} // namespace Lumo
