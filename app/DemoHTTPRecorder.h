#pragma once
#include "online/HTTPResultRecorder.h"

namespace Lumo {

class LumoAppBase;

// HTTP transfer results as events of the application's recording, so a replayed run sees the same
// answers without the network.
class DemoHTTPRecorder : public HTTPResultRecorder
{
public:
    explicit DemoHTTPRecorder(LumoAppBase* app) : mApp(app) {}

    bool IsRecording() override;
    bool IsPlaying() override;
    Buffer& WriteResultEvent(int code) override;
    Buffer* ReadResultEvent(int code) override;
    void ConsumeResultEvent() override;

private:
    LumoAppBase* mApp;
};

} // namespace Lumo
