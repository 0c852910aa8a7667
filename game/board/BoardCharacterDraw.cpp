/*
 * Collects what the character manager needs for the launcher head, the portrait and the power
 * counter from the Board, its rules and its gun, and hands it over in one call each. RendererOf
 * also serves the Board's own drawing, which pushes its zoom on the same renderer whose stack
 * TransformInForce looks at.
 */
#include "game/board/BoardCharacterDraw.h"
#include "display/D3DInterface.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "graphics/Graphics.h"

namespace Lumo {

D3DInterface* RendererOf(Graphics* g)
{
    if (!g->mIs3D)
        return nullptr;
    auto* screen = dynamic_cast<DDImage*>(g->mDestImage);
    return screen != nullptr && screen->mDDInterface != nullptr ? screen->mDDInterface->mD3DInterface.get() : nullptr;
}

namespace {

// A transform in force on the 3D renderer (the slow-motion zoom): the portrait's clips would not follow it.
bool TransformInForce(Graphics* g)
{
    D3DInterface* renderer = RendererOf(g);
    return renderer != nullptr && !renderer->mTransformStack.empty();
}

} // namespace

void DrawLauncherHead(CharacterMgr& characters, Graphics* free, Graphics* g, Board& board)
{
    LogicMgr& rules = board.Rules();
    Gun& gun = board.GetGun();
    LauncherDrawInput in;
    in.mHudCell = board.Hud().mFrameCell;
    const bool heldReplay = rules.mReplaying && board.mReplayHold >= 10;
    // A shot asked for or under way takes row 1, and the first four ticks of a ball in play take
    // row 2. A replay with a hold of 10 or more skips row 2 and keeps the default row.
    if (rules.mFireRequested || rules.mFiring)
        in.mRow = 1;
    else if (rules.mState == LogicMgr::STATE_BALL_IN_PLAY && rules.mStateTicks < 4 && !heldReplay)
        in.mRow = 2;
    in.mReloadTicks = rules.mReloadTicks;
    in.mAngle = gun.mAngle;
    in.mPivotX = gun.mPos.x;
    in.mPivotY = gun.mPos.y;
    in.mFieldX = Board::FIELD_X;
    in.mFieldY = Board::FIELD_Y;
    Ball* ball = gun.mLoadedBall.Get();
    characters.Draw(g, in, [&](float dx, float dy) {
        if (ball == nullptr)
            return;
        // The offset is cut to whole units both ways, so the shared context ends where it began:
        // 2.7 moves it by 2 and then back by 2.
        free->Translate(static_cast<int>(dx), static_cast<int>(dy));
        ball->Draw(*free);
        free->Translate(-static_cast<int>(dx), -static_cast<int>(dy));
    });
}

bool PortraitVisible(Board& board)
{
    if (board.mDialogOpen)
        return false;
    // This matters during the level's introduction; in other states the portrait shows anyway,
    // unless a dialog is open.
    const bool adventureResumed = board.mMode == 1 && board.Services().GetCurrentAdventureStage() != 10 &&
                                  board.mLevelsSinceResume > 1;
    return board.mCharacterFixed || board.Rules().mState != LogicMgr::STATE_LEVEL_INTRO || adventureResumed ||
           board.mMode == 6;
}

void DrawPortrait(CharacterMgr& characters, Graphics* g, Board& board)
{
    characters.DrawCharacter(g, PortraitVisible(board), board.mStepCounter, TransformInForce(g));
}

void DrawPowerCounter(CharacterMgr& characters, Graphics* g, Board& board)
{
    characters.DrawPowerCounter(g, board.Rules().CurrentPower(), static_cast<int>(board.Rules().Cur()));
}

} // namespace Lumo
