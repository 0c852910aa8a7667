#pragma once
#include "game/physics/CurvedVal.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Lumo {

class ButtonWidget;
class LoadingScreenHost;

// The share of the whole load that has passed when the given number of loading steps has completed;
// 1 for any count outside the table.
float GetLoadTime(int numLoaded);
// The number of steps the table covers (the data set's loading groups).
constexpr int LOAD_TIME_STEPS = 427;

// The first screen of every run: the opening scene, the progress lights, the level-music reader and the
// hand-over to the main menu, a replay or the screen saver's game once loading is complete.
class LoadingScreen : public Widget, public ButtonListener
{
public:
    struct Particle
    {
        float mX = 0, mY = 0;
        int mLife = 255;
        float mVX = 0, mVY = 0;
        bool mSide = false;
        float mDirection = 0;
    };
    struct Firefly
    {
        float mPhase = 0;
        float mOffsetX = 0, mOffsetY = 0;
        float mPathX = 0, mPathY = 0;
        float mAlpha = 0;
    };

    LoadingScreen(LoadingScreenHost& host, bool is3D);
    ~LoadingScreen() override;

    void Init();
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;
    using Widget::DrawOverlay;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int clickCount) override;
    void ButtonPressed(int id, int clickCount) override;
    void ButtonReleased(int id) override;

    void LaunchBall();
    void UpdateBall();
    void AddBallTrail();
    void AddSparks(float x, float y, bool burst);
    void UpdateSparks();
    // After the first profile is made: the screen hands over by itself once the count has run down.
    void StartContinueCountdown(int ticks = 20) { mContinueCountdown = ticks; }

    bool IsMusicThreadRunning() const { return mMusicThreadRunning.load(std::memory_order_acquire); }

    LoadingScreenHost& mHost;
    ButtonWidget* mPlayNowButton = nullptr;
    float mShownProgress = 0;
    int mGlowCounter = 0;
    float mDusk = 0;
    int mBallState = 0;
    int mFlashCounter = 0;
    float mBallX = 0, mBallY = 0, mBallVX = 0, mBallVY = 0;
    bool mMeasureLoadTimes = false;
    std::vector<Particle> mSparks;
    std::vector<Particle> mTrail;
    std::vector<Firefly> mFireflies;
    int mLogoClock = 0;
    int mPhase = 0;
    int mPhaseTick = 0;
    int mPhaseLength = 200;
    float mLogoBaseX = 181.0f, mLogoBaseY = 140.0f;
    std::array<CurvedVal, 12> mCurves;
    bool mFancyEffects = false;
    float mFlameIntensity = 0;
    int mLights = 0;
    float mStarFade = 0;
    int mContinueCountdown = 0;
    // Set once the hand-over has run, so that a second completion cannot start another.
    bool mHandedOver = false;

private:
    void UpdateProgress(float target);
    void UpdateFireflies();
    void StartMusicThread();
    void StopMusicThread();
    void DrawScene(Graphics* g, bool is3D);
    void DrawLogo(Graphics* g, int logoY, float scale);
    void DrawStars(Graphics* g);
    void DrawSparks(Graphics* g);
    void DrawProgressLight(Graphics* g, int light);
    float CurveAt(int k, double t, bool is3D);

    std::thread mMusicThread;
    std::atomic<bool> mMusicThreadRunning{false};
    std::atomic<bool> mMusicThreadQuit{false};
};

// Hands every level song of the "music" folder to the host, skipping the start-up songs, and
// stops before the next file once quit is set.
void LoadLevelMusicFiles(LoadingScreenHost& host, const std::atomic<bool>& quit);

} // namespace Lumo
