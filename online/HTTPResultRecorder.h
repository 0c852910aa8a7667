#pragma once

namespace Lumo {

class Buffer;

// The input recorder as an HTTP transfer sees it; the application installs one, and without it
// transfers run on the network and nothing is recorded.
class HTTPResultRecorder
{
public:
    virtual ~HTTPResultRecorder() = default;

    virtual bool IsRecording() = 0;
    virtual bool IsPlaying() = 0;

    // Recording: writes the timing block and a full-size event header with this code; the caller
    // writes the payload into the returned recording buffer.
    virtual Buffer& WriteResultEvent(int code) = 0;

    // Playing: when the pending event is due at this update, is full-size and has this code, the
    // recording buffer positioned at its payload; otherwise null.
    virtual Buffer* ReadResultEvent(int code) = 0;

    // Marks the pending event as used, so the next timing block is read.
    virtual void ConsumeResultEvent() = 0;

    // Playing: whether the recording's results carry the body as a 32-bit length and a completeness byte
    // (what this program writes) rather than a 16-bit-length string, which cannot hold the bodies a
    // transfer accepts. The recording's version says which.
    virtual bool HoldsWideResults() { return true; }
};

// Null removes it. Installed by the application before any transfer is made.
void SetHTTPResultRecorder(HTTPResultRecorder* recorder);
HTTPResultRecorder* GetHTTPResultRecorder();

} // namespace Lumo
