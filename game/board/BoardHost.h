#pragma once
#include "game/physics/GameHost.h"

namespace Lumo {

class Board;

// What the level objects ask of the game while a Board runs, answered by that Board.
class BoardHost : public GameHost
{
public:
    // What belongs to the application (3D, images, the caption, sounds) stays with the host that was in
    // place when the Board was made.
    explicit BoardHost(Board& board);

    bool HasBoard() const override { return true; }
    int GetLastMouseX() const override;
    int GetLastMouseY() const override;
    void AddPhysObj(PhysObj* object) override;
    BroadPhase* GetBroadPhase() override;
    int GetRulesState() const override;
    int GetRulesStateTimer() const override;
    bool IsSlowMotionStep() const override { return mSlowMotionStep; }
    int GetStepCounter() const override;
    bool IsFeverOn() const override;
    bool AnyBallOnFire() const override;
    float GetZoomAmount() const override;

    SoundInstance* CreateFireballLoop() override { return mOuter->CreateFireballLoop(); }
    void ReleaseSound(SoundInstance* sound) override { mOuter->ReleaseSound(sound); }
    ImageMgr* GetImageMgr() override { return mOuter->GetImageMgr(); }
    void SetWindowCaption(const std::string& caption) override { mOuter->SetWindowCaption(caption); }
    void PlayBoardSound(int soundId, int minGapSteps) override;
    void AddBubble(float x, float y, int age) override;
    bool Is3DAccelerated() const override { return mOuter->Is3DAccelerated(); }
    bool IsColorBlind() const override { return mOuter->IsColorBlind(); }

    // The host this one passes the application's questions to, and which takes over when the Board goes.
    GameHost* Outer() const { return mOuter; }

    // Set around the objects' updates of a slow-motion physics step.
    bool mSlowMotionStep = false;

private:
    Board& mBoard;
    GameHost* mOuter;
};

} // namespace Lumo
