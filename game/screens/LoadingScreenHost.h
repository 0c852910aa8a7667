#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

namespace Lumo {


// What the loading screen asks of the game application: the loader's progress, the hand-over operations
// and the few settings it reads. The game application implements it; tests hand the screen a fake.
class LoadingScreenHost
{
public:
    virtual ~LoadingScreenHost() = default;

    virtual int GetLoadingStepsDone() = 0;
    virtual bool IsLoadingThreadFinished() = 0;
    // The main loop has taken up the loading thread's end.
    virtual bool IsLoadingCompleted() = 0;
    // While set, the main loop sleeps in favour of the loading thread.
    virtual void SetYieldToLoader(bool on) = 0;
    virtual void ClearLoaderBacklog() = 0;
    virtual void PlaySound(int id) = 0;
    virtual bool IsScreenSaverRun() = 0;
    virtual bool HasReplayPath() = 0;
    virtual bool HasProfile() = 0;
    // The application's level-music fields, which the music thread writes: whether the songs wait to be
    // read (never when nothing plays level music, and the thread is then not started), the thread's start
    // (which clears that flag), and one song read whole; false when no more songs are taken.
    virtual bool IsLevelMusicPending() = 0;
    virtual void BeginLevelMusic() = 0;
    virtual bool AddLevelSong(std::vector<uint8_t> image) = 0;
    // Runs on the music thread: reads the level songs until done or asked to quit.
    virtual void ReadLevelMusic(const std::atomic<bool>& quit);
    virtual void PlaySong(int song, bool loop) = 0;
    virtual void ShowMainMenu() = 0;
    virtual void ShowNewUserDialog() = 0;
    // Game mode 6 and a new game.
    virtual void StartDemoGame() = 0;
    virtual void PlayHandedReplay() = 0;
    virtual void AddLoadingScreenPop() = 0;
    virtual bool IsLeftMouseDown() = 0;
};

} // namespace Lumo
