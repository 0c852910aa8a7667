/*
 * Builds the pictures of the display's frame and loads the figures its panels show. RebuildFrame
 * clears the frame strips, copies the pieces into them, has the portrait rebuilt and then cuts the
 * tube's corner pictures out of the finished left strip. LoadLevelInfo refreshes the scores
 * through LoadTopScore and sets the stage and level numbers.
 */
#include "foundation/PathHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/InterfaceMgr.h"
#include "game/look/ImageUtils.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

// A frame piece and the window position of its top-left corner, in copying order.
struct FramePiece
{
    // Points to the resource variable, not to the picture, so the table reads whatever is loaded
    // when RebuildFrame runs.
    Image** handle;
    int x;
    int y;
};

const FramePiece FRAME_PIECES[] = {
    {&IMAGE_IP_TLC, 0, 0},       {&IMAGE_IP_TL1, 130, 42},    {&IMAGE_IP_TL2, 292, 0},
    {&IMAGE_IP_TR2, 477, 0},     {&IMAGE_IP_TR1, 511, 42},    {&IMAGE_IP_TRC, 673, 0},
    {&IMAGE_IP_L1, 0, 147},      {&IMAGE_IP_L2, 66, 147},     {&IMAGE_IP_R1, 722, 147},
    {&IMAGE_IP_R2, 795, 147},    {&IMAGE_IP_BLC, 0, 499},     {&IMAGE_IP_B, 99, 591},
    {&IMAGE_IP_BRC, 707, 499},   {&IMAGE_IP_BALLTUBE, 0, 62}, {&IMAGE_IP_FEVERMETER, 714, 62},
    {&IMAGE_IP_LWINDOW, 110, 0}, {&IMAGE_IP_RWINDOW, 488, 0}, {&IMAGE_IP_SHOOTERORB, 312, 0},
};

struct CutoutMask
{
    Image** handle;
    int x;
    int y;
};

const CutoutMask CUTOUT_MASKS[InterfaceMgr::CUT_COUNT] = {
    {&IMAGE_INT_BALLOMASKBL, 5, 499},
    {&IMAGE_INT_BALLOMASKBR, 59, 499},
    {&IMAGE_INT_BALLOMASKTL, 5, 155},
    {&IMAGE_INT_BALLOMASKTR, 59, 155},
};

} // namespace

int InterfaceMgr::FrameOriginX(int which)
{
    static const int X[FRAME_COUNT] = {0, 712, 88, 345, 88};
    return X[which];
}

int InterfaceMgr::FrameOriginY(int which)
{
    static const int Y[FRAME_COUNT] = {0, 0, 0, 74, 586};
    return Y[which];
}

// Zeroed pixels are fully transparent, so places no piece covers let the board show through.
void InterfaceMgr::ClearFrameImage(MemoryImage& image)
{
    uint32_t* bits = image.GetPixels();
    std::fill(bits, bits + image.PixelCount(), 0u);
    image.ForceAlphaFlags(true, true);
    image.OnPixelsChanged();
}

void InterfaceMgr::CopyFramePiece(Image* piece, int x, int y)
{
    if (!piece)
        return;
    // The frame's cell number is 0 once built, and the unlock order gives cell 0 for it.
    Rect cell = piece->GetCellRect(0);
    // Each piece is offered to all strips and lands only where it overlaps them. A piece at x =
    // 673 goes to x = -39 in the strip that starts at 712, so its first 39 columns are cut off
    // there.
    for (int i = 0; i < FRAME_COUNT; ++i) {
        MemoryImage& frame = *mFrame[static_cast<size_t>(i)];
        Graphics g(&frame);
        g.DrawImage(piece, x - FrameOriginX(i), y - FrameOriginY(i), cell);
    }
}

void InterfaceMgr::RebuildFrame()
{
    // A cell of 0 or more means the frame is already built; it must be negative again before
    // another call does any work.
    if (mFrameCell >= 0)
        return;
    mFrameCell = 0;
    for (auto& frame : mFrame)
        ClearFrameImage(*frame);
    for (const FramePiece& piece : FRAME_PIECES)
        CopyFramePiece(*piece.handle, piece.x, piece.y);
    mHudServices->RebuildPortrait(mFrameCell);
    MemoryImage& left = *mFrame[FRAME_LEFT];
    // This has to follow the copying, because the corners are taken from the pixels of the
    // finished left strip. Without a readable mask the cutout's pixels stay as they were.
    for (int i = 0; i < CUT_COUNT; ++i) {
        MemoryImage* mask = dynamic_cast<MemoryImage*>(*CUTOUT_MASKS[i].handle);
        MemoryImage& cut = *mCutouts[static_cast<size_t>(i)];
        if (mask && mask->GetPixels()) {
            CompositeMaskedClipped(CUTOUT_MASKS[i].x, &left, mask, &cut, CUTOUT_MASKS[i].y);
            cut.ForceAlphaFlags(true, true);
        }
        cut.OnPixelsChanged();
    }
}

void InterfaceMgr::LoadTopScore()
{
    mAdventureTotal = mHudServices->GetAdventureTotal();
    // Cleared first, so a level without a record does not keep the score and name of the one
    // before.
    mTopScore = 0;
    mTopScoreName.clear();
    std::string name = GetFileName(mBoard.GetLevelPath());
    int score = 0;
    std::string holder;
    if (!name.empty() && mHudServices->GetTopScore(name, score, holder)) {
        mTopScore = score;
        mTopScoreName = holder;
    }
}

void InterfaceMgr::LoadLevelInfo()
{
    LoadTopScore();
    int stage = 0, level = 0;
    mHudServices->GetCurrentStageLevel(stage, level);
    // The service counts from 0 and the panel from 1: stage 0, level 0 is shown as 1-1.
    mStageNumber = stage + 1;
    mLevelNumber = level + 1;
}

} // namespace Lumo
