#pragma once
#include <atomic>

namespace Lumo {

class GameMusic;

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
    // Null when nothing reads level music (the music thread is then never started).
    virtual GameMusic* GetLevelMusic() = 0;
    // Runs on the music thread: reads the level songs into the music until done or asked to quit.
    virtual void ReadLevelMusic(GameMusic& music, const std::atomic<bool>& quit);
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
