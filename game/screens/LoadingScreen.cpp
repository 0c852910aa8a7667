/*
 * Runs the animated start-up scene while resources load, and hands over to the game once loading
 * is done. Update drives everything by its tick count: scene phases, the bouncing ball, the
 * fireflies and a progress value that only creeps forward. Level songs are read on a thread of
 * their own, and the progress is held just below full until that thread and the host's loader have
 * finished. When it reaches full, the screen goes on to a replay, a demo game or the play button.
 * The destructor has to join the music thread, because that thread uses the screen and its host.
 */
#include "game/screens/LoadingScreen.h"
#include "foundation/PakInterface.h"
#include "foundation/StringHelpers.h"
#include "game/data/NoCaseLess.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/look/DrawRandom.h"
#include "game/screens/LoadingScreenHost.h"
#include "graphics/Image.h"
#include "platform/Clock.h"
#include "platform/Crash.h"
#include "platform/DebugOutput.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace Lumo {

namespace {

// The position in this table is the curve's number: Init loads entry k into mCurves[k], and Update
// reads number 5 for the flame. Moving an entry changes which effect it drives, and mCurves must
// not have more entries than the table.
constexpr const char* CURVE_TEXTS[12] = {
    "b+-1,1,0.01,1.25,~###9~###       {J}1V kPZRD",
    "b+0.75,1,0.01,1.25,####         ~~Tob",
    "b+-1,0,0.01,8,~###  V~log       J#GT&",
    "b+0,1,0.01,8.5,####         O####Q~####~H,}",
    "b+0,1,0.01,8.5,P###         OP###Q~H,}",
    "b+0,2.5,0.01,9.5,####         7#####~f5bj~v-$##H,}",
    "b+0,1.25,0.01,8.5,P###         FP###ZyH,}",
    "b+0,140,0.01,8.5,####         :####6U8uG7~###:Jhsd(FLIn",
    "b+0,1,0,8,~rd@         ~#EuU",
    "b+0,255,0,9,~###         ,~###u#H`J",
    "b+-80,30,0.01,0.3,####      u~###   ,e###",
    "b+0,1,0,9,####        |#### %~###",
};

// The start-up songs are registered as tracks of their own; none of them is a level song.
constexpr const char* START_SONG_NAMES[] = {"odetojoy.ogg", "opening.ogg", "Menu_Amb_2.ogg",
                                            "progress.ogg", "menu.ogg",    "credits.ogg"};
constexpr const char* LEVEL_SONG_EXTENSIONS[] = {"ogg", "mp3", "it", "xm", "mo3"};

bool IsLevelSongName(const std::string& name)
{
    for(const char* start : START_SONG_NAMES)
        if(StrEqualsNoCase(name, start))
            return false;
    // The extension starts at the first dot, so "a.b.ogg" gives "b.ogg" and is refused, as is a
    // name with no dot.
    const size_t dot = name.find('.');
    if(dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot + 1);
    for(const char* allowed : LEVEL_SONG_EXTENSIONS)
        if(StrEqualsNoCase(extension, allowed))
            return true;
    return false;
}

} // namespace

float GetLoadTime(int numLoaded)
{
    // The loader's share of time per step, measured with the load-time profile over the data set: the big
    // backdrops and the fonts of the first groups take longest, the sounds of the later ones least.
    const auto n = static_cast<unsigned>(numLoaded);
    if(n > static_cast<unsigned>(LOAD_TIME_STEPS))
        return 1.0f;
    const double share = static_cast<double>(n) / LOAD_TIME_STEPS;
    // The curve rises fast at first and flattens: half the steps give 0.5875, which is rounded
    // down to 0.586. The last step gives 0.999, so only a count beyond LOAD_TIME_STEPS returns a
    // full 1.
    const double curve = 1.0 - (1.0 - share) * (1.0 - share) * 0.35 - (1.0 - share) * 0.65;
    return static_cast<float>(std::floor(curve * 999.0) / 1000.0);
}

void LoadLevelMusicFiles(LoadingScreenHost& host, const std::atomic<bool>& quit)
{
    std::vector<std::string> names;
    std::error_code error;
    for(std::filesystem::directory_iterator it("music", error), end; !error && it != end; it.increment(error))
        if(!it->is_directory(error))
            names.push_back(it->path().filename().string());
    // A sorted listing, so the songs take the same groups on every machine.
    std::sort(names.begin(), names.end(), NoCaseLess());
    for(const std::string& name : names)
    {
        // The flag is looked at between files only, so a stop request still waits for the file
        // being read.
        if(quit.load(std::memory_order_acquire))
            break;
        if(!IsLevelSongName(name))
            continue;
        PakHandle* file = gPakInterface.OpenFile("music\\" + name, "rb");
        if(!file)
            continue;
        // Read to the end rather than trusting a size: the archive and the file system agree on that.
        std::vector<uint8_t> block;
        uint8_t chunk[65536];
        for(size_t got; (got = gPakInterface.Read(chunk, 1, sizeof(chunk), file)) > 0;)
            block.insert(block.end(), chunk, chunk + got);
        gPakInterface.CloseFile(file);
        if(block.empty())
            continue;
        // The block is moved into the host; a false result ends the whole run, not just this song.
        if(!host.AddLevelSong(std::move(block)))
            break;
    }
    Platform::DebugOutput("Done with level music loading\r\n");
}

void LoadingScreenHost::ReadLevelMusic(const std::atomic<bool>& quit)
{
    LoadLevelMusicFiles(*this, quit);
}

LoadingScreen::LoadingScreen(LoadingScreenHost& host, bool is3D) : mHost(host), mFancyEffects(is3D)
{
    mWidth = 800;
    mHeight = 600;
    Init();
}

// The button is taken out of the widget tree before it is deleted, since this screen owns it.
// Joining the thread also matters to the language: destroying a std::thread that is still joinable
// terminates the program.
LoadingScreen::~LoadingScreen()
{
    if(mPlayNowButton)
    {
        RemoveWidget(mPlayNowButton);
        delete mPlayNowButton;
        mPlayNowButton = nullptr;
    }
    mHost.SetYieldToLoader(false);
    StopMusicThread();
}

void LoadingScreen::Init()
{
    for(size_t k = 0; k < mCurves.size(); ++k)
        mCurves[k].SetCurve(CURVE_TEXTS[k]);
    mLogoBaseX = 181.0f;
    mLogoBaseY = 140.0f;
    mShownProgress = 0;
    mGlowCounter = 0;
    mDusk = 0;
    mBallState = 0;
    mFlashCounter = 0;
    mUpdateCount = 0;
    mLogoClock = 0;
    mMeasureLoadTimes = false;
    mLights = 0;
    mStarFade = 0;
    mSparks.clear();
    mTrail.clear();
    mFireflies.clear();
    mPhase = 0;
    mPhaseTick = 0;
    mPhaseLength = 200;

    // Created only once, so a second Init reuses the button and just resets its place and
    // visibility.
    if(!mPlayNowButton)
    {
        mPlayNowButton = new VexilButton(IMAGE_LOAD_PLAYNOW, 0, this);
        AddWidget(mPlayNowButton);
    }
    if(Image* image = IMAGE_LOAD_PLAYNOW)
    {
        const int w = image->GetWidth();
        // The image holds two states stacked: the upper half is the normal look, the lower half
        // the one under the mouse.
        const int h = image->GetHeight() / 2;
        mPlayNowButton->mNormalRect = Rect(0, 0, w, h);
        mPlayNowButton->mOverRect = Rect(0, h, w, h);
        mPlayNowButton->Resize(288, 504, w, h);
    }
    mPlayNowButton->SetVisible(false);
}

float LoadingScreen::CurveAt(int k, double t, bool is3D)
{
    CurvedVal& curve = mCurves[static_cast<size_t>(k)];
    // Without 3D the scene is shown settled: every curve at its end.
    return static_cast<float>(curve.Evaluate(is3D ? t : curve.mTimeEnd));
}

// One tick of the scene. The order counts: the load state gives a target, the early ticks, the
// completion check and the time cap limit it, and only then does UpdateProgress move the shown
// value.
void LoadingScreen::Update()
{
    const int previous = mUpdateCount;
    const int px = mManager ? mManager->mLastMouseX : -1;
    const int py = mManager ? mManager->mLastMouseY : -1;
    // After tick 1300, holding the left button inside this 40 by 80 pixel area makes the flame
    // flare; otherwise it follows its curve, at 100 ticks to one unit of curve time.
    if(previous > 1300 && mHost.IsLeftMouseDown() && px >= 392 && px < 432 && py >= 78 && py < 158)
        mFlameIntensity = 3.2f;
    else
        mFlameIntensity = static_cast<float>(mCurves[5].Evaluate(previous / 100.0));

    MarkDirty();
    Widget::Update();
    const int update = mUpdateCount;

    // Phase 0 lasts 200 ticks, phase 1 lasts 100, and phase 2 is the last: it stays while
    // mPhaseTick keeps counting. Entering phase 1 sets mDusk back to zero, so the dusk starts to
    // rise from there.
    if(mPhaseTick >= mPhaseLength)
    {
        const int oldPhase = mPhase;
        if(mPhase == 0)
        {
            mPhase = 1;
            mPhaseLength = 100;
        }
        else if(mPhase == 1)
        {
            mPhase = 2;
            mPhaseLength = 200;
        }
        else
            mPhaseLength = 1000;
        if(mPhase != oldPhase)
        {
            mPhaseTick = 0;
            if(mPhase == 1)
                mDusk = 0;
        }
        else
            ++mPhaseTick;
    }
    else
        ++mPhaseTick;

    float target = GetLoadTime(mHost.GetLoadingStepsDone());
    if(mGlowCounter != 0)
        ++mGlowCounter;

    if(update == 1 && !mMeasureLoadTimes)
    {
        mHost.SetYieldToLoader(false);
        mHost.ClearLoaderBacklog();
        mHost.PlaySound(SOUND_MOONLIGHT);
    }
    // From tick 80 the loader is favoured over the animation. LaunchBall takes that back while the
    // ball flies, and UpdateBall restores it afterwards if the loader is still busy.
    if(update == 80 && !mHost.IsLoadingThreadFinished() && mBallState == 0)
        mHost.SetYieldToLoader(true);

    UpdateBall();
    UpdateSparks();
    if(mFlashCounter > 0 && ++mFlashCounter > 30)
        mFlashCounter = 0;

    // The progress stays at zero for the first 250 ticks. The music thread starts in this stretch,
    // from the second tick on.
    if(update <= 250)
    {
        target = 0;
        if(update >= 2 && mHost.IsLevelMusicPending())
            StartMusicThread();
    }
    if(mHost.IsLoadingCompleted())
        target = 1.0f;
    else if(target >= 1.0f)
        target = 0.9999f;
    // Ties the progress to elapsed ticks as well: at tick 750 it can be at most 0.5, and it cannot
    // be full before tick 1250, however fast the loading goes.
    float cap = (update - 250) * 0.001f;
    if(IsMusicThreadRunning() && cap > 0.99f)
        cap = 0.99f;
    target = std::max(std::min(target, cap), 0.0f);
    UpdateProgress(target);

    mDusk = std::min(mDusk + 0.00115f, 1.0f);
    if(mDusk > 0.42f)
        ++mLogoClock;
    if(update > 1280 && mPhase != 0)
    {
        mDusk = 1.0f;
        if(mBallState == 0)
            LaunchBall();
    }
    UpdateFireflies();
    if(update == 1700)
        mHost.PlaySong(3000, false);

    // Zero means no countdown is active. A positive value drops by one each tick, and the screen
    // is left on the tick it reaches zero.
    if(mContinueCountdown > 0 && --mContinueCountdown == 0)
    {
        if(mHost.HasReplayPath() && mHost.HasProfile())
            mHost.PlayHandedReplay();
        else
            mHost.ShowMainMenu();
    }
}

// Moves the shown progress towards the target and never back. A tick adds at most 0.00126, so
// filling the bar takes at least 794 ticks. On reaching 1 it hands over exactly once, guarded by
// mHandedOver.
void LoadingScreen::UpdateProgress(float target)
{
    if(target <= mShownProgress)
        return;
    mShownProgress = std::min(mShownProgress + 0.00126f, target);
    // Progress in 25 parts, rounded down: 0.5 lights 12.
    mLights = static_cast<int>(mShownProgress * 25);
    if(mShownProgress < 1.0f || mHandedOver)
        return;
    mHandedOver = true;
    mGlowCounter = 1;
    // A replay takes precedence over a demo game and needs a profile, so without one the player is
    // asked for a name first.
    if(mHost.HasReplayPath())
    {
        if(mHost.HasProfile())
            mHost.PlayHandedReplay();
        else
        {
            mPlayNowButton->SetDisabled(true);
            mHost.ShowNewUserDialog();
        }
        return;
    }
    if(mHost.IsScreenSaverRun())
    {
        mHost.StartDemoGame();
        return;
    }
    if(mPhase != 0)
        mPlayNowButton->SetVisible(true);
}

void LoadingScreen::UpdateFireflies()
{
    // Fireflies wait until mDusk is about 0.69; after that each tick has a one in a hundred chance
    // to add one, up to five.
    if(mPhase != 0 && std::min(1.45f * mDusk, 1.0f) == 1.0f && mFireflies.size() < 5 && DrawRandom() % 100 == 0)
    {
        Firefly fly;
        fly.mPhase = (DrawRandom() % 1000) * 0.001f;
        mFireflies.push_back(fly);
    }
    const int px = mManager ? mManager->mLastMouseX : -1000;
    const int py = mManager ? mManager->mLastMouseY : -1000;
    for(Firefly& fly : mFireflies)
    {
        // A full round takes about 25000 ticks. The factors on the angle below are whole numbers,
        // so the path closes and the wrap from 1 to 0 causes no jump.
        fly.mPhase += 0.00004f;
        if(fly.mPhase > 1)
            fly.mPhase -= 1;
        const double a = 2 * M_PI * fly.mPhase;
        fly.mPathX = static_cast<float>(400 + 280 * std::cos(4 * a) + 70 * std::cos(3 * a));
        fly.mPathY = static_cast<float>(300 - 240 * std::sin(3 * a) - 53.175 * std::sin(4 * a));
        fly.mOffsetX *= 0.99f;
        fly.mOffsetY *= 0.99f;
        fly.mAlpha = std::min(fly.mAlpha + 0.01f, 1.0f);
        const float dx = fly.mPathX + fly.mOffsetX - px;
        const float dy = fly.mPathY + fly.mOffsetY - py;
        const float d = dx * dx + dy * dy;
        // The mouse pushes away fireflies closer than 100 pixels, harder the nearer it is: at 50
        // pixels the push is 2 pixels a tick. The lower bound keeps the division away from zero.
        // The offset shrinks by one percent a tick, so the fly drifts back to its path.
        if(d > 1 && d < 10000)
        {
            fly.mOffsetX += dx * 100 / d;
            fly.mOffsetY += dy * 100 / d;
        }
        if(DrawRandom() % 6 == 0)
            AddSparks(static_cast<float>(static_cast<int>(fly.mPathX + fly.mOffsetX)),
                      static_cast<float>(static_cast<int>(fly.mPathY + fly.mOffsetY)), false);
    }
}

// Update calls this after UpdateBall, so the ball makes its first move on the next tick.
void LoadingScreen::LaunchBall()
{
    if(!mMeasureLoadTimes)
        mHost.SetYieldToLoader(false);
    mHost.ClearLoaderBacklog();
    mBallState = 1;
    mFlashCounter = 0;
    mBallX = 205;
    mBallY = -20;
    mBallVX = 4.5f;
    mBallVY = 0;
}

void LoadingScreen::UpdateBall()
{
    if(mBallState != 1 && mBallState != 2)
        return;
    mBallVY += 0.2f;
    mBallX += mBallVX;
    mBallY += mBallVY;
    // The ball bounces only once, as state 2 no longer passes this test. Falling from -20 it gets
    // past 160 on its 42nd step at speed 8.4 and leaves upwards at 6.3.
    if(mBallState == 1 && mBallY > 160)
    {
        mBallVY *= -0.75f;
        mFlashCounter = 1;
        mBallState = 2;
        mHost.PlaySound(SOUND_PEGHIT_LOW);
    }
    else if(mBallX > 860)
    {
        mHost.SetYieldToLoader(!mHost.IsLoadingThreadFinished());
        // State 3 ends the flight: UpdateBall then returns at once, and Update launches only from
        // state 0.
        mBallState = 3;
    }
    if(mBallX < 840)
        AddBallTrail();
}

void LoadingScreen::AddBallTrail()
{
    if(!mFancyEffects)
        return;
    const float a = std::atan2(mBallVY, mBallVX);
    const float b = a + static_cast<float>(M_PI / 2);
    // Eight particles in a row across the direction of flight, each shifted by up to 15 pixels.
    // Their own speed points back to the middle, so the trail narrows as it ages.
    for(int i = -7; i <= 7; i += 2)
    {
        Particle p;
        p.mX = DrawRandom() % 30 + mBallX + 4.3f * i * std::cos(b) - 15;
        p.mY = DrawRandom() % 30 + mBallY + 4.3f * i * std::sin(b) - 15;
        p.mVX = -0.071f * i * std::cos(b);
        p.mVY = -0.071f * i * std::sin(b);
        p.mSide = i > 0;
        p.mDirection = a;
        mTrail.push_back(p);
    }
}

// A plain call leaves one spark with no starting speed set here, as fireflies do in passing; a
// burst throws 30 in random directions.
void LoadingScreen::AddSparks(float x, float y, bool burst)
{
    if(!burst)
    {
        Particle p;
        p.mX = x;
        p.mY = y;
        mSparks.push_back(p);
        return;
    }
    for(int i = 0; i < 30; ++i)
    {
        Particle p;
        p.mX = x;
        p.mY = y;
        const float angle = (DrawRandom() % 1000) * 0.002f * static_cast<float>(M_PI);
        const float speed = (DrawRandom() % 1000) * 0.001f;
        p.mVX = speed * std::sin(angle);
        p.mVY = speed * std::cos(angle);
        mSparks.push_back(p);
    }
}

namespace {

// Steps every particle; a dead one takes the last record's place and its index is looked at again.
template <class Step> void StepParticles(std::vector<LoadingScreen::Particle>& list, int decay, Step step)
{
    for(size_t i = 0; i < list.size();)
    {
        LoadingScreen::Particle& p = list[i];
        p.mLife -= decay;
        if(p.mLife > 0)
        {
            step(p);
            ++i;
            continue;
        }
        // The last record fills the gap, so removal is cheap but the order of the list is not
        // kept.
        p = list.back();
        list.pop_back();
    }
}

} // namespace

void LoadingScreen::UpdateSparks()
{
    StepParticles(mSparks, 1, [](Particle& p) {
        p.mX += p.mVX;
        p.mY += p.mVY;
        p.mVY += 0.0002f;
    });
    // Trail particles lose life six times as fast as sparks.
    StepParticles(mTrail, 6, [](Particle& p) {
        // The slower a particle's sideways speed, the faster it goes forward: about 0.73 for the
        // innermost ones and 0.01 for the outermost, which draws the trail out to a point.
        const float k = 3 * (0.25f - (p.mVX * p.mVX + p.mVY * p.mVY));
        p.mX += k * std::cos(p.mDirection) + p.mVX;
        p.mY += k * std::sin(p.mDirection) + p.mVY;
    });
}

// Pops each firefly within about 24 pixels of the click, so one click can hit several. The index
// stays put after an erase because the next firefly has moved into that place.
void LoadingScreen::MouseDown(int x, int y, int /*clickCount*/)
{
    for(size_t i = 0; i < mFireflies.size();)
    {
        const Firefly& fly = mFireflies[i];
        const float fx = fly.mPathX + fly.mOffsetX;
        const float fy = fly.mPathY + fly.mOffsetY;
        const float dx = fx - x;
        const float dy = fy - y;
        if(dx * dx + dy * dy >= 600)
        {
            ++i;
            continue;
        }
        mHost.PlaySound(SOUND_FAIRY_POP);
        AddSparks(static_cast<float>(static_cast<int>(fx)), static_cast<float>(static_cast<int>(fy)), true);
        mFireflies.erase(mFireflies.begin() + static_cast<std::ptrdiff_t>(i));
        mHost.AddLoadingScreenPop();
    }
}

void LoadingScreen::ButtonPressed(int /*id*/, int /*clickCount*/) { mHost.PlaySound(SOUND_BUTTON1); }

void LoadingScreen::ButtonReleased(int /*id*/)
{
    if(mHost.HasProfile())
        mHost.ShowMainMenu();
    else
    {
        // Disabled first, so the button cannot ask for the dialog a second time.
        mPlayNowButton->SetDisabled(true);
        mHost.ShowNewUserDialog();
    }
}

void LoadingScreen::StartMusicThread()
{
    // A thread that has finished but was not joined is still joinable, so the songs are not read
    // again until StopMusicThread has run.
    if(mMusicThread.joinable())
        return;
    mMusicThreadQuit.store(false, std::memory_order_release);
    // Set before the thread exists; otherwise the wait below could see false and end before the
    // thread had begun.
    mMusicThreadRunning.store(true, std::memory_order_release);
    mMusicThread = std::thread([this] {
        Platform::PrepareThreadForCrashes();
        mHost.BeginLevelMusic();
        mHost.ReadLevelMusic(mMusicThreadQuit);
        mMusicThreadRunning.store(false, std::memory_order_release);
    });
    // The thread clears the pending flag first; the screen goes on only once it has.
    while(mHost.IsLevelMusicPending() && mMusicThreadRunning.load(std::memory_order_acquire))
        Platform::SleepMs(10);
}

void LoadingScreen::StopMusicThread()
{
    if(!mMusicThread.joinable())
        return;
    // The quit flag must be set before the join, or the join would wait for all remaining songs.
    mMusicThreadQuit.store(true, std::memory_order_release);
    mMusicThread.join();
    mMusicThreadRunning.store(false, std::memory_order_release);
}

} // namespace Lumo
