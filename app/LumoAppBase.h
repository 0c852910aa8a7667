#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "foundation/Buffer.h"
#include "foundation/CritSect.h"
#include "foundation/PropertiesSink.h"
#include "foundation/Rect.h"
#include "graphics/SharedImage.h"
#include "graphics/SharedImageRef.h"

namespace Lumo {

class DDImage;
class DDInterface;
class MemoryImage;
class NativeDisplay;
class ResourceManager;
class SoundManager;
class Widget;

// The application object every program of the framework derives from. This
// part holds what the images need: the memory-image set, the shared-image
// table, the saturation table and the lock that guards them.
class LumoAppBase : public PropertiesSink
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

    // ---- Registry settings: one key of the application's own, every read and write recorded ----
    // "SOFTWARE\\" + this key; empty switches all registry access off.
    std::string mRegistryKey;
    bool mRegistryWasRead = false;
    // "InProgress" was 0 or absent at start-up.
    bool mLastRunClean = true;

    bool RegistryWrite(const std::string& valueName, uint32_t type, const void* bytes, int length);
    bool RegistryWriteString(const std::string& valueName, const std::string& value);
    bool RegistryWriteInteger(const std::string& valueName, int value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    // *length holds the capacity on entry and the stored length on success.
    bool RegistryRead(uint32_t root, const std::string& valueName, uint32_t* type, void* bytes, int* length);
    bool RegistryRead(const std::string& valueName, uint32_t* type, void* bytes, int* length);
    bool RegistryReadString(const std::string& valueName, std::string* value);
    // The output is left untouched when the value is absent or not an integer.
    bool RegistryReadInteger(const std::string& valueName, int* value);
    bool RegistryReadBoolean(const std::string& valueName, bool* value);
    // Not recorded: it acts during playback too.
    void RegistryEraseValue(const std::string& valueName);
    virtual void WriteToRegistry();
    virtual void ReadFromRegistry();

    // ---- Properties and localised texts ----
    // Reads one properties document into the tables; a missing file is no error. False after a failed
    // signature (nothing stored) or a parse error (what came before it stays), both shown.
    bool LoadProperties(const std::string& path, bool checkSignature);
    std::string GetString(const std::string& id, const std::string& defaultText) const;
    std::string GetStringOrEmpty(const std::string& id) const;
    bool GetBoolean(const std::string& id, bool defaultValue) const;
    // Whether the data carries a valid signature; the base trusts nothing.
    virtual bool CheckDataSignature(const Buffer& data, const std::string& path);
    // The texts the constructor puts in before any document is read.
    void SetDefaultTexts();
    // Start-up's hook for the properties, run before the registry is read.
    virtual void InitPropertiesHook() {}

    // ---- Resources ----
    std::unique_ptr<ResourceManager> mResourceManager;
    // Reads "properties\\resources.xml"; a missing or broken manifest is shown and ends the program.
    bool LoadResourceManifest();
    void ShowResourceError(bool doExit);

    // ---- Screenshots and the image dump (developer keys) ----
    // Saves what the display shows as the next "imageN.png" in the data folder's "_screenshots".
    void TakeScreenshot();
    // Writes every image held in memory, with thumbnails and a page listing them by memory use, into the
    // data folder's "_dump".
    void DumpProgramInfo();

    // ---- Shared with the lifecycle, main-loop, window and dialog code: declared here until that code
    // lands; whoever lands second keeps one declaration ----
    int mUpdateCount = 0;
    std::string mCompanyShortName;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mProductVersion;
    std::string mWindowTitle = "LumoApp";
    bool mIsScreenSaver = false;
    bool mWindowed = true;
    int mPreferredX = -1;
    int mPreferredY = -1;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mCustomCursorsOn = false;
    bool mWaitForVSync = false;
    SoundManager* mSoundManager = nullptr;
    virtual void EnableCustomCursors(bool enabled);
    // No catch-up updates for the time a blocking action took.
    virtual void ClearUpdateBacklog();
    // Ends the program with the exit code.
    virtual void DoExit(int code);
    // The crash report's text about the program.
    virtual std::string GetGameSEHInfo();
    // One command-line option and its value.
    virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
    // The error box; it does not end the program.
    virtual void Popup(const std::string& text);

private:
    std::map<std::pair<std::string, std::string>, SharedImage>::iterator
    FindOrInsertShared(const std::string& name, const std::string& variant, bool& inserted);

    CritSect mDisplayCritSect;
};

// The process-wide application object, set by its constructor.
extern LumoAppBase* gLumoAppBase;

} // namespace Lumo
