#pragma once
#include "game/board/Character.h"
#include "game/data/CharacterOrder.h"
#include "game/look/ImageMgr.h"
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class ConfigParser;
class DataSync;
class Graphics;
class Image;
class MemoryImage;

// Where the character manager gets its pictures and tells the player about a broken definition file.
// The default goes through the application; tests and tools give their own.
class CharacterImageHost
{
public:
    virtual ~CharacterImageHost() = default;
    // A new image of the file (the caller owns it), or null when it cannot be loaded.
    virtual MemoryImage* LoadImage(const std::string& path);
    // A new image of the given size, fully transparent.
    virtual MemoryImage* NewImage(int width, int height);
    // A new image holding that part of the source.
    virtual MemoryImage* CopyImageRect(MemoryImage* source, const Rect& rect);
    virtual void Popup(const std::string& text);
};

// What the gaze follows in one step, as the Board and the rules see it; positions in field coordinates.
struct CharacterGazeInput
{
    int mRulesState = 0;
    bool mBallInPlay = false;
    float mBallX = 0, mBallY = 0; // the first ball in play
    float mLastBallX = 0, mLastBallY = 0;
    bool mReplaying = false;
    bool mComputerTurn = false;
    bool mHasAimTarget = false; // the computer opponent answered where it aims
    float mAimX = 0, mAimY = 0;
    bool mDemoMode = false;
    float mMouseX = 0, mMouseY = 0;
    int mFieldX = 75, mFieldY = 40; // the field's origin in the window
};

// What the power indicator shows for the current player.
struct PowerIndicatorInput
{
    int mPlayer = 0;
    int mPower = 0;
    int mTurns = 0;       // the rules' turns of that power for the player
    bool mAiming = false; // the rules are in state 1
    bool mGreenHit = false;
    bool mStatusLabel = false; // the rules show a power or mode label
};

// What the shooter and the launcher head show in one frame, as the Board and the rules see it.
struct LauncherDrawInput
{
    int mHudCell = -1;          // the heads-up display's character number; below 0 without a display
    int mRow = 0;               // 0 resting, 1 firing, 2 just fired
    int mReloadTicks = 0;       // the rules' reload count: the loaded ball slides out above 25
    float mAngle = 0;           // the launcher's angle
    float mPivotX = 0, mPivotY = 0; // the launcher's pivot in field coordinates
    int mFieldX = 75, mFieldY = 40;
};

// The game's cast of characters: loaded once from the definition file, shared by every Board. It knows
// the current character, follows the gaze with the head and pupils and draws the portrait.
class CharacterMgr
{
public:
    static constexpr const char* DEFINITION_FILE = "characters/characters.cfg";
    static constexpr int ORDER_COUNT = CharacterOrder::COUNT;

    explicit CharacterMgr(CharacterImageHost* host = nullptr);
    virtual ~CharacterMgr();
    CharacterMgr(const CharacterMgr&) = delete;
    CharacterMgr& operator=(const CharacterMgr&) = delete;

    bool Load();
    // Parses a definition file; on an error the pop-up names it and the cast falls back to the default.
    bool ReadFile(const std::string& path);
    void ResetToDefault();
    // The text of the last failed parse with its file and line; empty after a good one.
    const std::string& GetLastError() const { return mLastError; }

    int GetCount() const { return static_cast<int>(mCharacters.size()); }
    Character* GetCharacter(int index);
    Character* GetCharacterWrapped(int index);
    Character* GetCurrent() { return GetCharacter(mCurrent); }
    int GetCurrentIndex() const { return mCurrent; }
    std::string GetCharacterName(int index);
    std::string GetCharacterDesc(int index);
    std::string GetCharacterQuote(int index, int n);
    int FindCharacter(const std::string& name) const;
    void SelectCharacter(int index);

    static int CharacterByUnlockOrder(int order);
    static int CharacterByConfigIndex(int index);

    void SetPowerFlash(int n) { mPowerFlash = 40 * n - 1; }
    void StartCounterBlink() { mCounterBlink = 239; }
    void SetGlowingEyes(bool on) { mGlowingEyes = on; }
    // Called when the current character changes, so the heads-up display rebuilds its portrait.
    void SetPortraitListener(std::function<void()> listener) { mPortraitListener = std::move(listener); }

    void UpdateGaze(const CharacterGazeInput& input, bool force);
    virtual void Update();
    void TickTurnTimer();
    // Brings a head caught between its end frames to the side it last turned to; true when it moved.
    bool UpdateFrame();
    void UpdateEyes(bool snap);
    // A Board reset: the per-game members.
    void ResetForGame();
    void Sync(DataSync& sync);

    // The shown count (-1 for none) and whether the power is in force; starts the counter blink when the
    // count changed.
    void UpdatePowerIndicator(const PowerIndicatorInput& input);
    // The portrait when visible (the Board decides by its dialogs and the intro); stepCounter turns the
    // glowing eyes; a transform in force (the slow-motion zoom) lifts the clips, which would not follow it.
    void DrawCharacter(Graphics* g, bool visible, int stepCounter, bool transformActive);
    // The power banner and the turn counter of the current player, after the portrait.
    void DrawPowerCounter(Graphics* g, int power, int player);
    // The shooter behind the portrait and the launcher head in the current character's colours (window
    // context g); the loaded ball is drawn by the caller's callback at the offset it is to slide by.
    void Draw(Graphics* g, const LauncherDrawInput& input, const std::function<void(float, float)>& drawBall);
    // The portrait flies from (x, y) to its place over the given number of steps, above every dialog.
    void StartFlyIn(float x, float y, int duration);
    bool IsFlyingIn() const { return mFlyCountdown != 0; }
    void BuildCharacterImage(int orderIndex, Image* seams, Image* shooter);

    // Parser state and run-time members, public for the drawing code and the tests.
    ImageMgr mImageMgr;
    std::unique_ptr<MemoryImage> mBlankImage;
    std::unique_ptr<MemoryImage> mLauncherImage;
    std::vector<Character> mCharacters;
    int mCurrent = 0;
    int mParseEyeLinesLeft = 0;
    int mParseFrameCount = 0;
    int mTurnTimer = 0;
    int mCounterBlink = 0;
    int mPowerFlash = 0;
    std::array<int, 2> mShownTurns{-2, -2};
    int mTicks = 0;
    bool mPowerActive = false;
    bool mGlowingEyes = false;
    float mGlowAlpha = 0;
    float mPupil1TargetX = 0, mPupil1TargetY = 0, mPupil2TargetX = 0, mPupil2TargetY = 0;
    float mPupil1X = 0, mPupil1Y = 0, mPupil2X = 0, mPupil2Y = 0;
    float mGazeX = 0, mGazeY = 0;
    bool mPointerOnCharacter = true;
    int mPosOffsetX = 400;
    int mPosOffsetY = 70;
    float mFlyX = 0, mFlyY = 0;
    int mFlyDuration = 0;
    int mFlyCountdown = 0;
    bool mShown = false;

private:
    void ParseKey(ConfigParser& parser, Character& target);
    void ParseImage(ConfigParser& parser, Character& target, const std::string& file, int frames);
    // The frame an "eyes" or "charoff" line addresses; the parse ends when there is none.
    CharacterFrame& AddressedFrame(ConfigParser& parser, Character& target, bool lower);
    MemoryImage* OwnImage(MemoryImage* image);
    void FrameOrigin(const Character& character, const CharacterFrame& frame, int& x0, int& y0) const;
    void UpdatePupilTarget(const Character& character, const CharacterFrame& frame, MemoryImage* pupil,
                           float eyeX, float eyeY, float& targetX, float& targetY);

    std::unique_ptr<CharacterImageHost> mDefaultHost;
    CharacterImageHost* mHost;
    std::function<void()> mPortraitListener;
    std::string mLastError;
    bool mInTurn = false;
};

} // namespace Lumo
