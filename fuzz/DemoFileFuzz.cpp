// Any byte string as an input recording: the reader refuses it or loads it, and playing what it loaded
// (events and value reads of every kind alike) never reads past the recording.
#include "app/LumoAppBase.h"
#include "foundation/Buffer.h"
#include "support/FuzzEnv.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class FuzzApp : public Lumo::LumoAppBase
{
public:
    void EnforceCursor() override {}
};

void TakeValue(FuzzApp& app, int turn)
{
    switch (turn % 4) {
    case 0: {
        int answer = 0;
        app.DemoSyncInt(answer);
        break;
    }
    case 1: {
        Lumo::Buffer listing;
        app.DemoSyncBuffer(listing);
        break;
    }
    case 2: {
        std::string text;
        app.DemoSyncString(text);
        break;
    }
    default: {
        bool on = false;
        app.DemoSyncBool(on);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoFuzz::Environment();
    FuzzApp app;
    app.mProductVersion = "";
    app.mDemoFileName = LumoFuzz::WriteInput("run.dmo", data, size);
    app.mPlaying = true;
    std::string error;
    if (!app.ReadDemoFile(error))
        return 0;
    app.ReadDemoScreenMode();
    // Every value due in an update is taken the ways the program takes them, in turn: a message box's
    // answer, a folder listing, a name and a switch. A run that has drifted from its recording also asks
    // now and then while another event is pending.
    int taken = 0;
    for (int i = 0; i < 2000 && !app.mDemoBuffer.AtEnd() && !app.mShutdown; ++i, ++app.mUpdateCount) {
        app.ProcessDemo();
        bool stray = i % 16 == 15;
        while (!app.mNeedHeader && !app.mShutdown) {
            const bool valueDue = app.mLastEventUpdate == app.mUpdateCount && !app.mShortEvent &&
                                  app.mEventCode >= 11 && app.mEventCode <= 18;
            if (!valueDue && !stray)
                break;
            stray = false;
            TakeValue(app, taken++);
            app.ProcessDemo();
        }
    }
    app.mPlaying = false;
    return 0;
}
