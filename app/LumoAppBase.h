#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppDisplay.h"
#include "foundation/Buffer.h"
#include "foundation/CritSect.h"
#include "foundation/PropertiesSink.h"
#include "foundation/Rect.h"
#include "graphics/SharedImage.h"
#include "graphics/SharedImageRef.h"
#include "online/HTTPResultRecorder.h"
#include "platform/Cursor.h"
#include "platform/WindowMessages.h"
#include "widgets/ButtonListener.h"
#include "widgets/DialogListener.h"

namespace Lumo {

class AppDisplay;
class DDImage;
class Dialog;
class MusicInterface;
class SoundManager;
class WidgetManager;
class DDInterface;
class MemoryImage;
class Font;
class NativeDisplay;
class ResourceManager;
class Widget;
}
namespace Platform {
class InstanceLock;
}
namespace Lumo {

// The application object every program of the framework derives from: its window, main loop, input,
// frames, settings, properties and images. Exactly one exists per process.
class LumoAppBase : public ButtonListener, public DialogListener, public PropertiesSink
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
    // Rebuilds an image's pixel buffer from its texture pieces; false when they cannot give the picture.
    bool RecoverTexturePixels(MemoryImage* image);
    bool Is3DAccelerated() const;
    bool Is3DSupported() const;
    bool Is3DRecommended() const;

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

    // Value events (settings, files, clipboard, answers) go into and come out of the recording only once
    // the recording is open: the settings Init reads before that are the machine's own in both runs.
    bool mDemoValuesOpen = true;
    bool RecordingValues() const { return mRecording && mDemoValuesOpen; }
    bool PlayingValues() const { return mPlaying && mDemoValuesOpen; }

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

    // ---- Recorder writer and player ----
    // Records a queued window message that is not pointer input (keys, characters, wheel, size,
    // activation, close). Key downs are recorded where they reach the widgets, so the keys the
    // framework consumes itself never replay as input.
    void RecordDemoMessage(uint32_t message, Platform::WindowId window, uintptr_t wParam, intptr_t lParam);
    void RecordDemoKeyDown(int key);
    // Pointer input in widget coordinates, after the remapping, so playback feeds the same values.
    void RecordDemoMouse(uint32_t message, int x, int y);
    void RecordDemoMouseEnter(bool entered);
    void RecordDemoLoadingDone();
    void RecordDemoScreenMode(bool windowed, int refreshRate);
    // Ends the stream with a mark so the padding of the last byte never replays as an event.
    static void WriteDemoEndMark(Buffer& stream);
    // Records and replays HTTP results; installed while recording or playing.
    std::unique_ptr<HTTPResultRecorder> mHTTPRecorder;
    bool ReadDemoFile(std::string& error);
    // Playback: the screen mode the recording starts with.
    void ReadDemoScreenMode();
    void WriteDemoFile();
    void DemoSyncBuffer(Buffer& buffer);
    void DemoSyncString(std::string& text);
    void DemoSyncInt(int& value);
    void DemoSyncBool(bool& value);
    void ToggleDemoSound();
    // The typed playback keys; true when the character was one of them.
    bool HandleDemoPlaybackChar(char c);
    // The playback's marker list (a double click jumps to a marker) and its jump-to-time entry.
    void ShowMarkerListDialog();
    void ShowJumpToTimeDialog();
    // "h:m:s" counted back from the end of the recording, clamped to it.
    int DemoJumpTarget(const std::string& text) const;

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

    // ---- Resources ----
    std::unique_ptr<ResourceManager> mResourceManager;
    // Reads "properties\\resources.xml"; a missing or broken manifest is shown and ends the program.
    bool LoadResourceManifest();
    void ShowResourceError(bool doExit);

    // ---- Crash reports ----
    // The crash report's text about the program.
    virtual std::string GetGameSEHInfo();

    // ---- Command line and single instance ----
    // The main pass over the command line, once settings and the data folder are known.
    virtual void ProcessCommandLine();
    virtual void ParseCommandLine(const std::string& text);
    // One command-line option and its value; derived programs take their own names first.
    virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
    // Init found another instance of the program running: tell it to come forward and end.
    virtual void HandleGameAlreadyRunning();
    // Recordings named prefix + number + ".dmo": with deleteOldest and at least keep of them, the oldest
    // goes. The highest number found (before the deletion), 0 when there is none.
    int CleanupDemoFiles(const std::string& prefix, int keep, bool deleteOldest);
    // A notify (code, param) to the running instance; false when none listens or it refused.
    bool NotifyRunningInstance(uint32_t code, int32_t param);
    // Copied data to the running instance, tagged with our notify message (a command line handed over).
    bool HandOverToRunningInstance(const std::string& bytes);
    // The running instance: what later instances sent, fed through the window procedure.
    void ProcessInstanceMessages();
    std::unique_ptr<Platform::InstanceLock> mInstanceLock;

    // ---- Screenshots and the image dump (developer keys) ----
    // Saves what the display shows as the next "imageN.png" in the data folder's "_screenshots".
    void TakeScreenshot();
    // Writes every image held in memory, with thumbnails and a page listing them by memory use, into the
    // data folder's "_dump".
    void DumpProgramInfo();

    // ---- Identity, window, main loop, input and frames ----

    // The text clipboard. Reads are recorded, so playback sees what the recorded run saw; a playback
    // never writes the clipboard.
    void CopyToClipboard(const std::string& text);
    std::string GetClipboard();
    // The clipboard's text for drawing only: no recorded read, so playback stays in step.
    std::string PeekClipboard() const;
    // The loading thread's share of its work, 0 to 1.
    virtual double GetLoadingThreadProgress();

    // Volumes, mute nesting and sounds.
    virtual void PlaySample(int id, int pan);
    virtual void PlaySample(int id);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool autoMute);
    virtual void Unmute(bool autoMute);

    // Lifecycle: the entry calls Init, Start and Shutdown in that order before destroying the object.
    virtual void Init();
    virtual void Start();
    virtual void Shutdown();
    virtual MusicInterface* CreateMusicInterface(Platform::WindowId window);
    virtual void InitHook() {}
    virtual void ShutdownHook() {}
    virtual void AfterMainLoop() {}
    virtual void LoadingThreadProc() {}
    virtual void LoadingThreadCompleted() {}
    virtual void PreWindowHook() {}
    // Start-up's hook for the properties, run before the registry is read.
    virtual void InitPropertiesHook() {}
    virtual bool SkipChangeDir(const std::string&) { return false; }
    virtual void On3DTestCompleted() {}
    // The process command line without the program's own name.
    virtual std::string GetCommandLineArgs();
    // The first pass over the command line, before the settings are read: only the options that decide
    // what the reads must see (the folder, recording and playback, screensaver mode).
    virtual void HandleEarlyCmdLineParam(const std::string& name, const std::string& value);
    // Ends the program with the exit code.
    virtual void DoExit(int code);
    // The code of an end the user did not ask for (an option refused, a recording or the data set missing),
    // so that whatever started the program hears it did not run.
    static constexpr int EXIT_CODE_REFUSED = 1;
    void RestoreDisplayMode();
    void StartLoadingThread();
    void WaitForLoadingThread();
    void StartCursorThread();
    bool IsScreenSaver() const { return mIsScreenSaver; }
    // The entry hands the process arguments over here (argv[0] is the program), as one command line.
    void SetCommandLine(int argc, const char* const* argv);

    // Main loop and frame timing.
    virtual void DoMainLoop();
    virtual bool UpdateApp();
    virtual bool UpdateAppStep(bool* updated);
    virtual bool Process(bool allowSleep);
    virtual void UpdateFrames();
    virtual bool DoUpdateFrames();
    virtual void UpdateFrameFraction(float fraction);
    void ClearUpdateBacklog();
    void UpdateTimeDebt();
    // Replays the recorded input that is due.
    virtual void ProcessDemo();
    // Playback: a recorded event (not a value event, which its operation reads) is due at this update.
    bool DemoEventDueNow();

    // Window procedure and input queue.
    static intptr_t WindowProc(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t HandleWindowMessage(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool ProcessDeferredMessages();
    // The marker list or the jump-to-time dialog while one is up during playback; null otherwise.
    Dialog* GetOpenPlaybackDialog();
    void RehupFocus();
    bool IsFreshAltEnter(intptr_t lParam);
    void ReleaseHeldKeys();
    virtual bool IsSystemKeyHandled(int c);
    virtual bool DebugKeyDown(int key);
    virtual bool DebugKeyDownEx(int, bool, bool) { return false; }
    virtual bool CanRestoreWindow() { return !mWindowDisabled; }
    virtual void WindowCloseRequested() {}
    virtual bool HookWindowMessage(Platform::WindowId, uint32_t, uintptr_t, intptr_t, intptr_t&) { return false; }
    virtual void AppGotFocus() {}
    virtual void AppLostFocus() {}
    // The running instance's answer to a notify from a later instance (code 0: come to the front).
    virtual void HandleNotifyMessage(uintptr_t code, intptr_t param);

    // Window creation, screen modes and cursors.
    virtual void MakeWindow();
    int InitDisplay();
    virtual void SwitchScreenMode(bool windowed, bool is3D, bool force);
    virtual void SwitchScreenMode(bool windowed);
    virtual void ReapplyScreenMode();
    void Set3DAcceleration(bool on, bool reinit);
    virtual void SetVideoOnlyDraw(bool videoOnly);
    virtual void ReInitImages();
    virtual void DeleteNativeImageData();
    virtual void DeleteExtraImageData();
    virtual void PreDisplayInit() {}
    virtual void PostDisplayInit() {}
    // Makes the display object for the main window (the DDInterface; tests put in their own).
    virtual AppDisplay* CreateDisplay();
    virtual void EnableCustomCursors(bool enabled);
    void SetCursorImage(int kind, MemoryImage* image);
    // One pass of the cursor thread: moves the display's software cursor to the pointer when frames lag.
    void CursorThreadStep();

    // Frame drawing and presentation.
    virtual bool Redraw();
    virtual void PresentScreen(const Rect* rect);
    void CheckSystemIdle(uint32_t now);
    // The developer's statistics overlays and the video statistics box.
    void DrawFpsOverlay();
    void DrawPointerOverlay(int x, int y);
    void DrawPlaybackOverlay();
    void ShowVideoStats();
    void DrawOverlaysOnScreen();

    // Dialogs and message boxes.
    virtual Dialog* NewDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    virtual Dialog* DoDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                             const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialog(Dialog* dialog);
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool KillDialog(Dialog* dialog);
    virtual bool KillDialog(int id);
    virtual bool KillDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int GetDialogCount();
    virtual void ModalOpen() {}
    virtual void ModalClose() {}
    void DialogButtonPressed(int dialogId, int buttonId) override;
    void DialogButtonReleased(int dialogId, int buttonId) override;
    virtual void BeginPopup();
    virtual void EndPopup();
    virtual int MsgBox(const std::string& text, const std::string& caption, uint32_t flags);
    // The error box; it does not end the program.
    virtual void Popup(const std::string& text);
    virtual int MsgBoxW(const std::wstring& text, const std::wstring& caption, uint32_t flags);
    virtual void PopupW(const std::wstring& text);
    // Screensaver mode shows no window: its errors go to "ScrError.txt" in the data folder.
    virtual void LogScreenSaverError(const std::string& text);

    // Shell services: web addresses through the desktop, judged later by whether a browser came up.
    virtual bool OpenURL(const std::string& url, bool shutdownAfter);
    virtual void URLOpenFailed(const std::string& url);
    virtual void URLOpenSucceeded(const std::string& url);
    // The timer's watch on a pending address, with the tick of this timer message.
    void WatchPendingUrl(uint32_t now);
    virtual std::string GetProductVersion(const std::string& path);
    // The crash reporter calls this first: silence, no window, the system arrow.
    virtual void OnCrash();
    // A recording the crash report sends besides (or instead of) the one being made; none by default.
    virtual std::string GetCrashDemoFileName() { return std::string(); }

    // Identity and paths.
    int mSeed = 0;
    std::string mCompanyShortName;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mWindowTitle = "LumoApp";
    std::string mProgramFolder;
    std::string mProductVersion;
    // The process command line, the program's own name first.
    std::string mProcessCommandLine;

    // Screen and timing settings.
    int mCatchUpSuppressMs = 0;
    int mPreferredX = -1;
    int mPreferredY = -1;
    int mColorDepth = 16;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    bool mNoSound = false;
    bool mUseFmodMusic = false;
    bool mCommandLineDone = false;
    bool mSingleInstance = true;
    uint32_t mNotifyMessage = 0;
    WidgetManager* mWidgetManager;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::thread::id mMainThreadId;
    // The kernel's number for the main thread, as crash reports name threads.
    uint32_t mMainThreadNumber = 0;
    bool mCrashed = false;
    std::atomic<bool> mShutdown{false};
    bool mLeaveStep = false;
    bool mWindowed = true;
    bool mIsWindowedNow = true;
    bool mChangeDesktopMode = false;
    bool mForcedFullScreen = false;
    bool mWindowedFailed = false;
    bool mInitDone = false;
    uint32_t mTimeLoaded = 0;
    Platform::WindowId mMainWindow = Platform::kNoWindow;
    Platform::WindowId mInvisibleWindow = Platform::kNoWindow;
    bool mIsScreenSaver = false;
    bool mAllowSystemIdle = true;
    std::list<Platform::WindowMessage> mMessageQueue;
    bool mPopupActive = false;
    bool mSoftwareCursorAllowed = true;
    bool mTabletPC = false;
    AppDisplay* mDisplay = nullptr;
    bool mVideoOnlyDraw = false;
    MusicInterface* mMusicInterface = nullptr;
    std::string mCrashReportText;
    static constexpr int CURSOR_KINDS = 13;
    MemoryImage* mCustomCursors[CURSOR_KINDS] = {};
    const Platform::Cursor* mOverrideCursor = nullptr;
    bool mUrlPending = false;
    bool mUrlShutdownAfter = false;
    std::string mPendingUrl;
    uint32_t mUrlOpenTime = 0;
    uint32_t mLastTimerTick = 0;
    uint32_t mTimerRunStart = 0;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mMuteOnFocusLoss = true;

    // Main-loop state.
    int mUpdatesSinceDraw = 0;
    int mMsPerUpdate = 10;
    bool mDrawing = false;
    bool mLastDrawEmpty = false;
    bool mUpdatedSinceDraw = true;
    double mUpdateFraction = 0.0;
    double mTimeDebt = 0.0;
    uint32_t mLastDebtTime = 0;
    uint32_t mLastInputTime = 0;
    int mSleepCount = 0;
    std::atomic<int> mDrawCount{0};
    int mUpdateCount = 0;
    int mStepState = 0;
    double mUpdateMultiplier = 1.0;
    uint32_t mLastDrawTime = 0;
    std::atomic<uint32_t> mNextDrawAllowed{0};
    SoundManager* mSoundManager = nullptr;
    std::unique_ptr<Platform::Cursor> mHandCursor;
    std::unique_ptr<Platform::Cursor> mDragCursor;
    bool mMouseInWindow = false;
    bool mMainLoopRunning = false;
    bool mAppActive = true;
    bool mMinimized = false;
    bool mSizeMinimized = false;
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    int mDrawTimeTotal = 0;
    int mPresentCount = 0;
    int mChangedUpdates = 0;
    bool mShowFps = false;
    int mFpsMode = 0;
    // Overlay images, made on first use; the frame count and rate of the frames-per-second overlay.
    std::unique_ptr<MemoryImage> mFpsImage;
    std::unique_ptr<MemoryImage> mPlaybackImage;
    std::unique_ptr<Font> mOverlayFont;
    int mFpsFrames = 0;
    int mFpsRate = 0;
    uint32_t mFpsStart = 0;
    bool mFpsRestart = true;
    uint32_t mLastOverlayUpdate = 0;
    bool mPlaybackOverlayDrawn = false;
    int mLastPresentTime = 0;
    bool mAutoStartLoading = true;
    bool mLoadingStarted = false;
    std::atomic<bool> mLoadingFinished{false};
    bool mLoadingHandled = false;
    bool mLoadingThrottle = false;
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mCursorThreadRunning{false};
    bool mSystemCursorShown = true;
    bool mCustomCursorsOn = false;
    bool mCursorChanged = false;
    bool mUnicodeWindowClass = false;
    // Written by the loading thread, read by the loading screen on the main thread.
    std::atomic<int> mLoadingTotal{0};
    std::atomic<int> mLoadingDone{0};

    // Settings read by the window and loop code.
    bool mDebugKeys = false;
    // Edit fields take characters above 127.
    bool mAllowHighChars = true;
    bool mMaximizeBox = false;
    bool mCtrlHeld = false;
    bool mAltHeld = false;
    bool mAltEnterToggles = true;
    // Set by an Alt+Enter switch until Enter is released or quiet (IsFreshAltEnter).
    bool mAltEnterHeld = false;
    uint32_t mAltEnterLastDown = 0;
    int mRefreshRate = 100;
    bool mVsyncAllowed = false;
    bool mVsyncBroken = false;
    int mSlowHits = 0;
    uint32_t mSlowCheckTime = 0;
    int mSlowCheckUpdates = 0;
    bool mWaitForVSync = false;
    bool mWindowedVSyncEmulated = true;
    bool mAccelChangedThisRun = false;
    bool mAutoAccel = false;
    bool mAccelSettingKnown = false;
    int mMinVidMemoryMB = 6;
    int mRecVidMemoryMB = 14;
    bool mResizable = false;
    bool mCentreDrawingArea = true;
    int mDrawOffsetX = 0;
    int mDrawOffsetY = 0;
    int mDrawAreaWidth = 0;
    int mDrawAreaHeight = 0;
    bool mAspectHack = false;
    int mAspectNumerator = 4;
    int mAspectDenominator = 3;

    // Frame pacing state shared with the cursor thread and the statistics overlay.
    std::atomic<bool> mDisplayLost{false};
    uint32_t mLastRecoveryTime = 0;
    bool mIdlePaused = false;
    int mIdleLimitMs = 0;
    bool mScreenSaverActive = false;
    uint32_t mLastIdleCheck = 0;
    uint32_t mLastIdleSettingsCheck = 0;

    // The screensaver's watch on the pointer.
    bool mScreenSaverCreated = false;
    int mScreenSaverMoves = 0;
    int mScreenSaverLastX = -1;
    int mScreenSaverLastY = -1;

private:
    void MakeCustomCursors();
    void RunOwedUpdates(float perFrame, bool countPasses);
    void AskAboutAcceleration();
    void SplitCommandLine(const std::string& text, bool early);
    void StartCrashReportNow();
    std::string InstanceLockName() const;
    void CheckSingleInstance();
    void ShowMainWindow();
    void InitDisplayFailed(int result);
    void DispatchQueuedMouse(const Platform::WindowMessage& message);
    // A box of the system: in screensaver mode only logged, otherwise shown between the popup steps.
    int ShowSystemBox(const std::string& logText, const std::function<int(void* owner)>& show);
    void RouteToPlaybackDialog(const Platform::WindowMessage& message, Dialog* dialog);
    bool QueueMessage(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                      intptr_t& result);
    void DestroyWindows();

    std::thread mCursorThread;
    std::thread mLoadingThread;
    bool mCodecLoaded = false;
    bool mWindowingUp = false;

    std::map<std::pair<std::string, std::string>, SharedImage>::iterator
    FindOrInsertShared(const std::string& name, const std::string& variant, bool& inserted);

    CritSect mDisplayCritSect;
};

// A colour at full saturation from hue and lightness (both 0..255), opaque.
uint32_t HSLToRGB(int hue, int lightness);

// The process-wide application object, set by its constructor.
extern LumoAppBase* gLumoAppBase;

} // namespace Lumo
