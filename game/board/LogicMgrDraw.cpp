/*
 * Draws the status text, the lightning rod and the top overlay of the board. Two labels are
 * mirrored at both edges of the field, and the top overlay adds flip hints during live play. That
 * overlay also rewrites the highlight strength of the pegs on each call, so drawing here changes
 * peg state that other code can read.
 */
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/LightningRod.h"
#include "game/board/LogicMgr.h"
#include "game/physics/PegInfo.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include <algorithm>

namespace Lumo {

namespace {

const Color YELLOW(255, 255, 0);

// A label on both sides of the field: left-aligned at the left edge, right-aligned with width w at the right.
void DrawBothSides(Graphics* g, const std::string& text, int left, int right, int w, int y)
{
    g->DrawString(text, left, y);
    g->DrawString(text, right - w, y);
}

} // namespace

void LogicMgr::Draw(Graphics* g)
{
    Font* font = FONT_OVERLOAD16OUTLINE;
    if (font == nullptr || (!mReplaying && mStatusLabel.empty()))
        return;
    const int left = Board::FIELD_X + 24, right = Board::FIELD_X + Board::FIELD_WIDTH - 24;
    int y = Board::FIELD_Y + 45;
    g->SetFont(font);
    g->SetColor(YELLOW);
    // Measured with the outline font. If "Replay" is 60 wide and the status 90, both right-hand
    // lines start at right - 90.
    const int labelWidth = mStatusLabel.empty() ? 0 : font->MeasureString(mStatusLabel);
    if (mReplaying) {
        DrawBothSides(g, "Replay", left, right, std::max(font->MeasureString("Replay"), labelWidth), y);
        y += font->GetHeight();
    }
    if (!mStatusLabel.empty())
        DrawBothSides(g, mStatusLabel, left, right, labelWidth, y);
}

void LogicMgr::DrawFieldOverlay(Graphics* g)
{
    mLightningRod->Draw(g);
}

void LogicMgr::DrawTopOverlay(Graphics* g)
{
    if (mFlipHintFlag && mState == STATE_BALL_IN_PLAY && !mReplaying && FONT_OVERLOAD12OUTLINE != nullptr) {
        g->SetFont(FONT_OVERLOAD12OUTLINE);
        g->SetColor(YELLOW);
        g->DrawString("Click to Flip", 80, 510);
        g->DrawString("Click to Flip", 630, 510);
    }
    // Cleared before the early return below, so highlights vanish once the target or the free ball
    // bucket is gone.
    for (const auto& peg : mAllPegs)
        if (PegInfo* info = peg->GetPeg())
            info->mHighlightTarget = 0;
    PhysObj* target = mPowerTarget.Get();
    if (target == nullptr || FindFreeBallBucket(mBoard) == nullptr)
        return;
    std::vector<PhysObj*> pegs;
    std::vector<float> strengths;
    FindBoltPegs(target, pegs, strengths);
    // The two vectors run in parallel, and each object found must carry a PegInfo.
    for (size_t i = 0; i < pegs.size(); ++i)
        pegs[i]->GetPeg()->mHighlightTarget = strengths[i];
    // Written last, so the target keeps 2 even if the search also listed it.
    if (PegInfo* info = target->GetPeg())
        info->mHighlightTarget = 2;
}

} // namespace Lumo
