#pragma once
#include "online/HTTPResultRecorder.h"

#include <cstdint>

namespace Lumo {

class LumoAppBase;

// Recordings from this version on hold HTTP results with a 32-bit body length and a completeness byte;
// older ones a 16-bit-length string.
constexpr uint32_t WIDE_RESULTS_DEMO_VERSION = 3;
// The version of the recording read last (the newest one before any is read).
uint32_t PlayedDemoVersion();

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
    bool HoldsWideResults() override;

private:
    LumoAppBase* mApp;
};

} // namespace Lumo
