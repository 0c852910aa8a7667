#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "foundation/Buffer.h"
#include "foundation/CritSect.h"
#include "foundation/Rect.h"
#include "graphics/SharedImage.h"
#include "graphics/SharedImageRef.h"

namespace Lumo {

class DDImage;
class DDInterface;
class MemoryImage;
class NativeDisplay;
class Widget;

// The application object every program of the framework derives from. This
// part holds what the images need: the memory-image set, the shared-image
// table, the saturation table and the lock that guards them.
class LumoAppBase
{
public:
    LumoAppBase();
    LumoAppBase(const LumoAppBase&) = delete;
    LumoAppBase& operator=(const LumoAppBase&) = delete;
    virtual ~LumoAppBase();

    // Loads an image file into a new display image owned by the caller; null when it does not decode.
    virtual DDImage* GetImage(const std::string& path, bool commitBits);
    virtual SharedImageRef SetSharedImage(const std::string& name, const std::string& variant, DDImage* image,
                                          bool* isNew);
    virtual SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew);
    void PurgeSharedImages();
    // A new display image holding the rectangle of src (or all of it), with src's grid and animation.
    DDImage* CopyImageRect(MemoryImage* src, const Rect& rect);
    DDImage* CopyImage(MemoryImage* src);

    void AddMemoryImage(MemoryImage* image);
    void RemoveMemoryImage(MemoryImage* image);
    void Remove3DData(MemoryImage* image);
    bool Is3DAccelerated() const;

    // The wanted cursor kind (0 arrow, 1 hand, 2 dragging hand, 3 text beam, ...).
    void SetCursor(int kind);
    virtual void EnforceCursor();
    int mCursorKind = 0;

    // Queues a widget for deletion between main-loop steps, so that no pass still standing on it sees it go.
    void DeferDeleteWidget(Widget* widget);
    // Deletes the queued widgets, except those queued by an outer (shallower) step.
    void ProcessSafeDeleteList();
    std::list<std::pair<int, Widget*>> mDeferredDeletes;
    int mStepDepth = 0;

    // The size of the drawing area.
    int mWidth = 640;
    int mHeight = 480;

    // The display's lock; the application owns it so that images can register before a display exists.
    CritSect& GetDisplayCritSect() { return mDisplayCritSect; }

    // Entry i = min(i, 255): every additive drawing path saturates through it.
    uint8_t mSaturationTable[512];

    DDInterface* mDDInterface;
    // The display's pixel format (the display object itself once it exists).
    NativeDisplay* mNativeDisplay;

    std::set<MemoryImage*> mMemoryImages;
    std::map<std::pair<std::string, std::string>, SharedImage> mSharedImages;
    std::atomic<bool> mSharedImagesDirty;
    // Whether loaded images go to the resource cache; cleared by loaders that store images themselves.
    bool mUseResourceCache = true;

    // ---- Recorder state: the part the recorded value events need ----
    bool mRecording = false;
    bool mPlaying = false;
    // A close was handled during playback: recorded value reads stop consuming the recording.
    bool mClosedWhilePlaying = false;
    std::string mDemoPrefix = "lumoapp";
    std::string mDemoFileName = "lumoapp.dmo";
    Buffer mDemoBuffer;
    int mRecordedTotalUpdates = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    // Recording: the update of the last written event; playback: the update the pending event is due at.
    int mLastEventUpdate = 0;
    bool mNeedHeader = true;
    bool mShortEvent = false;
    int mEventCode = 0;
    int mEventCount = -1;
    int mEventStart = 0;
    bool mRecordedLoadingDone = false;
    std::list<std::pair<std::string, int>> mMarkers;
    int mPlayTarget = 0;
    bool mPlayToEnd = false;
    bool mStepOnce = false;
    bool mPaused = false;
    bool mFastForwardMuted = false;
    double mSavedMusicVolume = 0.0;
    double mSavedSfxVolume = 0.0;

    // Writes the delta since the last event (with fillers for long gaps); every event writer calls it
    // first and then writes the flag, the code and the payload.
    void WriteDemoTimingBlock();
    // Reads the pending event's header when one is needed; true when that event is due now.
    bool ReadDemoTimingBlock();
    // A value event's header: the timing block, flag 0 and the 5-bit code.
    void WriteDemoValueHeader(int code);
    // Playback: takes the next event header whatever its code, so the next value event is consumed.
    void ReadDemoValueHeader();
    // Playback: whether that many bytes are left in the recording. When not, the recording is damaged:
    // playback stops there rather than reading past the end.
    bool DemoBytesLeft(uint64_t bytes);

    // ---- File helpers: whole files in and out of buffers, recorded ----
    // Reads through the pak file functions, so a file in a mounted archive is found first. An unrecorded
    // read always goes to the files and never touches the recording.
    bool ReadBufferFromFile(const std::string& path, Buffer* buffer, bool unrecorded = false);
    bool WriteBytesToFile(const std::string& path, const void* bytes, int count);
    // Through the application object when there is one; straight to the file otherwise.
    static bool WriteBufferToFile(const Buffer& buffer, const std::string& path);
    bool FileExists(const std::string& path);
    bool EraseFile(const std::string& path);

    // ---- Shared with the lifecycle and main-loop code: declared here until that code lands ----
    int mUpdateCount = 0;

private:
    std::map<std::pair<std::string, std::string>, SharedImage>::iterator
    FindOrInsertShared(const std::string& name, const std::string& variant, bool& inserted);

    CritSect mDisplayCritSect;
};

// The process-wide application object, set by its constructor.
extern LumoAppBase* gLumoAppBase;

} // namespace Lumo
