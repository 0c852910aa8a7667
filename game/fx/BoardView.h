#pragma once
#include "foundation/RefPtr.h"
#include <cstdint>
#include <list>
#include <string>

namespace Lumo {

class Ball;
class EffectMgr;
class PhysObj;
class SoundMgr;
class TrophyInfo;

// The Board as its effects and its heads-up display see it: the balls and objects they follow, the
// Board's own effect and sound managers, the frame state they read and nudge, the mode and challenge the
// panels show, and the state of the Board's rules, which the display reads every frame. The Board
// implements it.
class BoardView
{
public:
    // The play field, in window coordinates; level objects and effects live in field coordinates.
    static constexpr int FIELD_X = 75;
    static constexpr int FIELD_Y = 40;
    static constexpr int FIELD_WIDTH = 650;
    static constexpr int FIELD_HEIGHT = 560;

    // The rules' states, as saved games store them.
    enum RulesState : int32_t
    {
        STATE_IDLE = 0,
        STATE_AIMING = 1,
        STATE_BALL_IN_PLAY = 2,
        STATE_SHOT_END = 3,
        STATE_COIN_TOSS = 4,
        STATE_LEVEL_OVER = 5,
        STATE_AFTER_SHOT = 6,
        STATE_RELOAD_WAIT = 7,
        STATE_LEVEL_INTRO = 8,
        STATE_INTRO_WAIT = 9,
        STATE_ZEN_SEARCH = 10,
    };

    virtual ~BoardView() = default;

    // What the effects follow and where they add more.
    virtual const std::list<RefPtr<Ball>>& Balls() const = 0;
    virtual const std::list<RefPtr<PhysObj>>& Objects() const = 0;
    virtual EffectMgr& Effects() = 0;
    virtual SoundMgr& Sounds() = 0;
    // The current step runs no physics: slow motion holds it.
    virtual bool IsHeldStep() const = 0;
    virtual int GetStepCounter() const = 0;
    // The camera zoom (0 none) and the window point it zooms about.
    virtual float GetZoomAmount() const = 0;
    virtual float GetZoomCenterX() const = 0;
    virtual float GetZoomCenterY() const = 0;
    // The level's backdrop picture stands behind the field.
    virtual bool IsBackdropShown() const = 0;
    // The application's update counter.
    virtual int GetAppUpdateCount() const = 0;
    // The field shakes for this many steps.
    virtual void SetShakeTicks(int ticks) = 0;
    // A ribbon that came to rest leaves its small marker in the frame: the aced one's or the blue one's.
    virtual void SetRibbonMarker(bool aced) = 0;
    // The rules' level-end banner (kind, immediate).
    virtual void ShowEndBanner(int kind, bool immediate) = 0;

    // What the heads-up display shows of the Board: the mode (0 none, 1 adventure, 2 quick play,
    // 4 challenge, 6 demonstration), the running challenge with its level index and lives left, the level's
    // file, the profile whose name a new top score takes, the instant-replay button and the end-of-level page.
    virtual int GetMode() const = 0;
    virtual TrophyInfo* GetChallenge() = 0;
    virtual int GetChallengeLevel() const = 0;
    virtual int GetChallengeTries() const = 0;
    virtual const std::string& GetLevelPath() const = 0;
    virtual std::string GetProfileName() const = 0;
    virtual bool IsReplayButtonDisabled() const = 0;
    // The uncovered instant-replay button pulses this many periods.
    virtual void SetReplayButtonPulses(int periods) = 0;
    virtual bool EndLevelDialogInManager() const = 0;
    // The page stands over the field (an instant replay hides it while it plays).
    virtual bool EndLevelDialogShown() const = 0;

    // The rules' state as the display and the effects read it.
    virtual int GetRulesState() const = 0;
    virtual int GetRulesStateTimer() const = 0;
    virtual bool IsTwoPlayers() const = 0;
    virtual int GetCurrentPlayer() const = 0;
    virtual bool IsFeverOn() const = 0;
    virtual int32_t GetPlayerScore(int player) const = 0;
    virtual int32_t GetPlayerBalls(int player) const = 0;
    virtual int GetPlayerCharacter(int player) const = 0;
    virtual const std::string& GetPlayerName(int player) const = 0;
    // Shots the player has taken this level.
    virtual int GetPlayerShots(int player) const = 0;
    virtual int32_t GetShotScore() const = 0;
    virtual int32_t GetStyleTotal() const = 0;
    // The open style-shot requirements of a challenge, and the distinct style shots made.
    virtual int GetStyleShotTotal() const = 0;
    virtual int CountUniqueStyleShots() const = 0;
    virtual int OrangeLeftCount() const = 0;
    virtual int OthersLeftCount() const = 0;
    // The display's signal that the released ball has reached the launcher (2), read by the rules.
    virtual void SetReloadTicks(int ticks) = 0;
};

} // namespace Lumo
