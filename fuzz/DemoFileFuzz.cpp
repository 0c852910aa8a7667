// Any byte string as an input recording: the reader refuses it or loads it, and playing what it loaded
// (events and value reads alike) never reads past the recording.
#include "app/LumoAppBase.h"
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
    for (int i = 0; i < 2000 && !app.mDemoBuffer.AtEnd() && !app.mShutdown; ++i, ++app.mUpdateCount) {
        app.ProcessDemo();
        if (!app.mNeedHeader) {
            std::string text;
            app.DemoSyncString(text);
        }
    }
    app.mPlaying = false;
    return 0;
}
