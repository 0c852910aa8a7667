/*
 * Takes the application from its command line to its end. Init sets up folders, settings,
 * recording, windows and sound in a fixed order, Start runs the main loop and then joins the
 * loading thread, and Shutdown or DoExit ends the run. They share mShutdown: Init tests it after
 * steps that may end the run, Start refuses to begin once it is set, and the cursor thread loops
 * until it turns true. SetCommandLine has to come before Init, which reads the stored text back
 * through GetCommandLineArgs.
 */
#include "app/LumoAppBase.h"

#include "app/DemoHTTPRecorder.h"

#include <cstdlib>

#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "foundation/PakInterface.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "foundation/SystemHelpers.h"
#include "graphics/ImageLib.h"
#include "platform/Clock.h"
#include "platform/Crash.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/SharedMapping.h"
#include "platform/Window.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"
#include "sound/FModMusicInterface.h"
#include "sound/MusicInterface.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

void* AsWindowHandle(Platform::WindowId window)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

// A recording file named with a drive, a parent-folder path or a root is used as given.
bool IsPlacedPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() >= 2 && (path[1] == ':' || (path.size() >= 3 && path[2] == '\\'));
}

} // namespace

void LumoAppBase::SetCommandLine(int argc, const char* const* argv)
{
    // One line as a shell would hand it on: the program first, a word with a blank quoted, so that the
    // splitter sees each argument as one parameter again.
    mProcessCommandLine.clear();
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        if (i > 0)
            mProcessCommandLine += ' ';
        // The arguments app, -play and a b become app -play "a b". An empty program name still
        // gets a pair of quotes, which holds its place so that GetCommandLineArgs does not take
        // the first argument for the program.
        if (arg.find(' ') != std::string::npos || (i == 0 && arg.empty()))
            mProcessCommandLine += '"' + arg + '"';
        else
            mProcessCommandLine += arg;
    }
}

std::string LumoAppBase::GetCommandLineArgs()
{
    const std::string& line = mProcessCommandLine;
    size_t from = 0;
    // For "C:\My Games\app" -play the search starts after the closing quote, so the blank inside
    // the folder name is passed over and -play is left. A missing closing quote, or no blank after
    // the program, gives an empty string.
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        from = close + 1;
    }
    const size_t blank = line.find(' ', from);
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

void LumoAppBase::SplitCommandLine(const std::string& text, bool early)
{
    SplitCommandLineParams(text, [this, early](const std::string& name, const std::string& value) {
        if (early)
            HandleEarlyCmdLineParam(name, value);
        else
            HandleCmdLineParam(name, value);
    });
}

// The last of the play and record names wins, as each clears the other's flag. Names not listed
// here are passed over without an error.
void LumoAppBase::HandleEarlyCmdLineParam(const std::string& name, const std::string& value)
{
    // Recording, playback and screensaver mode are known before the properties and the registry are
    // read, so those reads are recorded, replayed and checked as the run needs.
    if (name == "-changedir") {
        mProgramFolder = value;
    } else if (name == "-play" || name == "-playnum") {
        mPlaying = true;
        mRecording = false;
    } else if (name == "-record" || name == "-recnum") {
        mRecording = true;
        mPlaying = false;
    } else if (name == "-demofile") {
        mDemoFileName = value;
    } else if (name == "-screensaver") {
        mIsScreenSaver = true;
    }
}

// Must be called on the main thread: its id is stored here, and Shutdown compares against it.
void LumoAppBase::Init()
{
    mMainThreadId = std::this_thread::get_id();
    mMainThreadNumber = Platform::GetCurrentThreadNumber();
    mDemoValuesOpen = false;
    if (mShutdown)
        return;
    // Kept to tell a folder given by -changedir from the program's own: only a changed name that
    // cannot be made current ends the run.
    const std::string ownFolder = mProgramFolder;
    const std::string args = GetCommandLineArgs();
    if (!args.empty())
        SplitCommandLine(args, true);
    // A recording to be played back is read here, before the reads it must answer (the input player).
    // A folder named on the command line that cannot be made current is refused: run from wherever it was
    // started, the program would read and write in a folder nobody chose.
    if (!SkipChangeDir(mProgramFolder) && !Platform::SetCurrentFolder(mProgramFolder) &&
        mProgramFolder != ownFolder) {
        Popup(GetString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + "-changedir\n\n" +
              "The folder was not found or cannot be opened: " + mProgramFolder);
        DoExit(EXIT_CODE_REFUSED);
        return;
    }
    // The display and sound layers are built in, so the check for them always passes.
    InitPropertiesHook();
    ReadFromRegistry();
    std::string dataFolder = Platform::GetDataBaseFolder();
    if (!dataFolder.empty())
        SetAppDataFolder(dataFolder + "/" + mCompanyName + "/" + mProductName + "/");
    if (!mCommandLineDone)
        ProcessCommandLine();
    if (mShutdown)
        return;
    // Must come before CheckSingleInstance below, so that a screensaver run is not held to one
    // instance.
    if (mIsScreenSaver)
        mSingleInstance = false;
    // The application data folder is set only further up in this method, so a bare recording name
    // is completed here and not when its parameter is read.
    if (!IsPlacedPath(mDemoFileName))
        mDemoFileName = GetAppDataFolder() + mDemoFileName;
    gPakInterface.AddPakFile("main.pak");
    CheckSingleInstance();
    if (mShutdown)
        return;
    mSeed = static_cast<int>(Platform::GetTickMs());
    SeedRandom(static_cast<uint32_t>(mSeed));
    if (mPlaying) {
        std::string error;
        if (!ReadDemoFile(error)) {
            mPlaying = false;
            Popup(error);
            DoExit(EXIT_CODE_REFUSED);
            return;
        }
    }
    // The C library's own generator gets a seed of its own; nothing that a recording repeats draws from it.
    std::srand(Platform::GetTickMs());
    if (mRecording || mPlaying) {
        mHTTPRecorder = std::make_unique<DemoHTTPRecorder>(this);
        SetHTTPResultRecorder(mHTTPRecorder.get());
    }

    mWindowingUp = Platform::InitWindowing();
    if (mWindowingUp) {
        Platform::WindowDesc invisible;
        invisible.mTitle = mWindowTitle;
        invisible.mDoubleClicks = false;
        mInvisibleWindow = Platform::CreateWindow(invisible, &LumoAppBase::WindowProc);
        Platform::SetWindowUserData(mInvisibleWindow, this);
    }
    MakeCustomCursors();
    PreWindowHook();
    mWidgetManager->Resize(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));
    if (mWindowed && !mChangeDesktopMode) {
        Platform::WindowRect work = Platform::GetWorkArea();
        // Equality counts too: an 800 by 600 drawing area on a work area 600 high goes to full
        // screen, as a window's frame needs room of its own. An empty work area skips the test.
        if (work.Width() > 0 && (mWidth >= work.Width() || mHeight >= work.Height())) {
            mWindowed = false;
            mForcedFullScreen = true;
        }
    }
    MakeWindow();
    if (mShutdown)
        return;
    if (mPlaying)
        ReadDemoScreenMode();
    mDemoValuesOpen = true;
    // A sound manager that is already there is kept. With mNoSound a new one is built without a
    // window handle.
    if (mSoundManager == nullptr)
        mSoundManager = new DSoundManager(mNoSound ? nullptr : AsWindowHandle(mMainWindow), mUseFmodMusic);
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisibleWindow);
    SetMusicVolume(mMusicVolume);
    if (mIsScreenSaver)
        SetCursor(11);
    InitHook();
    InitNumberLocale(GetString("LOCALE", "English_United States"));
    mInitDone = true;
}

MusicInterface* LumoAppBase::CreateMusicInterface(Platform::WindowId window)
{
    if (mNoSound)
        return new MusicInterface();
    if (mUseFmodMusic)
        return new FModMusicInterface();
    return new BassMusicInterface(AsWindowHandle(window));
}

void LumoAppBase::Start()
{
    if (mShutdown)
        return;
    StartCursorThread();
    if (mAutoStartLoading)
        StartLoadingThread();
    if (mMainWindow != Platform::kNoWindow)
        Platform::ShowWindow(mMainWindow, true);
    mMainLoopRunning = true;
    const uint32_t start = Platform::GetTickMs();
    DoMainLoop();
    ProcessSafeDeleteList();
    mMainLoopRunning = false;
    // Loading may still be running when the main loop ends; it is joined before the figures,
    // AfterMainLoop and the registry write.
    WaitForLoadingThread();
    // Hundredths of a second: 12345 ms gives 1234, printed as 12.34.
    const uint32_t seconds100 = (Platform::GetTickMs() - start) / 10;
    Platform::DebugOutput(FormatString("Seconds       = %g\r\n", seconds100 / 100.0));
    Platform::DebugOutput(FormatString("Sleep Count   = %d\r\n", mSleepCount));
    Platform::DebugOutput(FormatString("Update Count  = %d\r\n", mUpdateCount));
    Platform::DebugOutput(FormatString("Draw Count    = %d\r\n", mDrawCount.load()));
    Platform::DebugOutput(FormatString("Draw Time     = %d\r\n", mDrawTimeTotal));
    Platform::DebugOutput(FormatString("Screen Blt    = %d\r\n", mLastPresentTime));
    // Keeps the division from meeting a zero. 300 draws over 5990 + 10 ms give 300000 / 6000 = 50.
    if (mDrawTimeTotal + mLastPresentTime > 0)
        Platform::DebugOutput(
            FormatString("Avg FPS       = %d\r\n", mDrawCount.load() * 1000 / (mDrawTimeTotal + mLastPresentTime)));
    AfterMainLoop();
    WriteToRegistry();
}

void LumoAppBase::StartCursorThread()
{
    if (mCursorThreadRunning)
        return;
    // Set before the thread starts, so a second call cannot start another meanwhile; the thread
    // clears it itself on leaving.
    mCursorThreadRunning = true;
    mCursorThread = std::thread([this] {
        Platform::PrepareThreadForCrashes();
        while (!mShutdown) {
            CursorThreadStep();
            // Real time on purpose: the thread paces the pointer, not the game.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mCursorThreadRunning = false;
    });
}

void LumoAppBase::StartLoadingThread()
{
    if (mLoadingStarted)
        return;
    mLoadingThrottle = true;
    // Not cleared when loading ends, so a later call does not load again. Redraw spaces out its
    // frames while this is set and mLoadingFinished is not.
    mLoadingStarted = true;
    mLoadingThread = std::thread([this] {
        Platform::PrepareThreadForCrashes();
        LoadingThreadProc();
        Platform::DebugOutput(
            FormatString("Resource Loading Time: %d\r\n", static_cast<int>(Platform::GetTickMs() - mTimeLoaded)));
        mLoadingFinished = true;
    });
}

void LumoAppBase::WaitForLoadingThread()
{
    // The thread's own end is the flag; joining takes the rest.
    if (mLoadingStarted && mLoadingThread.joinable())
        mLoadingThread.join();
}

void LumoAppBase::Shutdown()
{
    // Another thread only leaves a request in mShutdownRequested, because the work below joins
    // threads and touches the window. Before Init has stored an id, any thread passes this test.
    if (mMainThreadId != std::thread::id() && std::this_thread::get_id() != mMainThreadId) {
        mShutdownRequested = true;
        return;
    }
    if (mShutdown)
        return;
    mLeaveStep = true;
    // Set before the join below, since the cursor thread leaves its loop only on this flag and the
    // join would otherwise not return. It also makes a second call return at once.
    mShutdown = true;
    ShutdownHook();
    // The saved volumes go back before WriteToRegistry below, so that it does not find those of
    // the playback.
    if (mPlaying) {
        SetMusicVolume(mSavedMusicVolume);
        SetSfxVolume(mSavedSfxVolume);
    }
    if (mCursorThread.joinable())
        mCursorThread.join();
    if (mMusicInterface != nullptr)
        mMusicInterface->StopAllMusic();
    if (!mIsWindowedNow && mDisplay != nullptr)
        mDisplay->RestoreDisplayMode();
    if (mMainWindow != Platform::kNoWindow)
        Platform::HideWindow(mMainWindow);
    RestoreDisplayMode();
    // If the registry was never read, the members do not hold the user's stored settings, and
    // writing them could replace those with defaults.
    if (mRegistryWasRead)
        WriteToRegistry();
    if (mCodecLoaded) {
        ImageLib::FreeJ2KCodec();
        mCodecLoaded = false;
    }
}

void LumoAppBase::RestoreDisplayMode()
{
    // Only a desktop switched to the drawing area's size is switched back, and nothing here switches it.
    mChangeDesktopMode = false;
}

// Ends the process without the work of Shutdown: no ShutdownHook and no registry write. As
// mShutdown is set here, a Shutdown call made during the exit returns at once.
void LumoAppBase::DoExit(int code)
{
    RestoreDisplayMode();
    // The cursor thread must not outlive what the process tears down on its way out.
    mShutdown = true;
    // A thread cannot join itself, so the join is left out when the cursor thread is the caller.
    if (mCursorThread.joinable() && mCursorThread.get_id() != std::this_thread::get_id())
        mCursorThread.join();
    std::exit(code);
}

void LumoAppBase::AskAboutAcceleration()
{
    if (mDisplay == nullptr)
        return;
    const std::string caption =
        mCompanyShortName + " " + GetString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    const uint32_t question = Platform::MB_YESNO | Platform::MB_ICONQUESTION;
    bool asked = false;
    if (mAccelChangedThisRun) {
        bool stored = false;
        // Only whether the entry exists matters, not its value. With no entry and 3D not
        // recommended, the user is asked if 3D is on, and nothing is stored if it is off. In the
        // other cases the current mode is stored without a question.
        const bool known = RegistryReadBoolean("Is3D", &stored);
        if (!known && !mDisplay->Is3DRecommended()) {
            if (mDisplay->Is3D()) {
                asked = true;
                const int answer = MsgBox(
                    GetString("HARDWARE_ACCEL_SWITCHED_ON",
                              "Hardware Acceleration was switched on during this session.\r\nIf this resulted in "
                              "slower performance, it should be switched off.\r\nWould you like to keep Hardware "
                              "Acceleration switched on?"),
                    caption, question);
                // Any answer but Yes turns 3D off at once without writing an entry; only Yes is
                // remembered.
                mDisplay->Set3D(answer == Platform::IDYES);
                if (answer == Platform::IDYES)
                    RegistryWriteBoolean("Is3D", true);
            }
        } else {
            RegistryWriteBoolean("Is3D", mDisplay->Is3D());
        }
    }
    // At most one question per call: a user who was just asked above is not asked again. Here only
    // No is stored, and Yes leaves the entry as it was.
    if (!asked && mDisplay->Has3DTrouble() && !mIsScreenSaver) {
        const int answer =
            MsgBox(GetString("HARDWARE_ACCEL_NOT_WORKING",
                             "Hardware Acceleration may not have been working correctly during this session.\r\nIf "
                             "you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\nWould "
                             "you like to keep Hardware Acceleration switched on?"),
                   caption, question);
        if (answer == Platform::IDNO)
            RegistryWriteBoolean("Is3D", false);
    }
}

} // namespace Lumo
