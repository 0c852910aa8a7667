#include "game/fx/InfoBubble.h"
#include "foundation/Rect.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Lumo;

namespace {

// Frame pieces of sizes that all differ: slot n is (4 + n) x (30 + 2n), opaque in a blue that tells the slot.
struct PieceSet
{
    PieceSet()
    {
        for (int n = 0; n < InfoBubble::PIECE_COUNT; ++n) {
            auto image = std::make_unique<MemoryImage>();
            image->Allocate(4 + n, 30 + 2 * n);
            for (size_t i = 0; i < image->PixelCount(); ++i)
                image->GetPixels()[i] = 0xFF000000u | static_cast<uint32_t>(12 * (n + 1));
            image->OnPixelsChanged();
            mImages.push_back(std::move(image));
        }
    }
    void Fit(InfoBubble& bubble) const
    {
        for (int n = 0; n < InfoBubble::PIECE_COUNT; ++n)
            bubble.mPieces[static_cast<size_t>(n)] = mImages[static_cast<size_t>(n)].get();
        bubble.mMinWidth = 100;
        bubble.mMinHeight = 60;
    }
    std::vector<std::unique_ptr<MemoryImage>> mImages;
};

// The slot whose piece was drawn at the pixel, -1 for none.
int SlotAt(const MemoryImage& image, int x, int y)
{
    uint32_t blue = const_cast<MemoryImage&>(image).GetPixels()[y * image.GetWidth() + x] & 0xFF;
    return static_cast<int>((blue + 6) / 12) - 1;
}

} // namespace

TEST(InfoBubbleTest, TailAnchorForEveryPosition)
{
    PieceSet pieces;
    InfoBubble bubble;
    pieces.Fit(bubble);
    struct Row
    {
        int tail;
        float x, y;
    };
    // W 100, H 60; w(n) = 4 + n, h(n) = 30 + 2n.
    for (const Row& r : {Row{0, 0, 0}, Row{1, -19, 36 + 54}, Row{2, -23, 36 + 52 + 60 - 40},
                         Row{3, 18 + 10 + 100 + 9, 36 + 58}, Row{4, 17 + 10 + 100 + 22, 36 + 56 + 60 - 40},
                         Row{5, 7 - 19 + 40, -23}, Row{6, 100 + 7 - 19, -23},
                         Row{7, 5 - 13 + 10, 36 + 48 + 60 + 10}, Row{8, 100 + 5 - 14, 36 + 50 + 60 + 10}}) {
        bubble.SetTail(r.tail, 3);
        EXPECT_FLOAT_EQ(bubble.mTailX, r.x + 3) << r.tail;
        EXPECT_FLOAT_EQ(bubble.mTailY, r.y) << r.tail;
    }
    // The tip lands on the target; tail 9 keeps the tail and moves the bubble, and takes an offset over.
    bubble.PlaceAt(5, 0, 200, 100);
    EXPECT_EQ(bubble.mX, 200 - 28);
    EXPECT_EQ(bubble.mY, 100 + 23);
    bubble.PlaceAt(9, 0, 300, 100);
    EXPECT_EQ(bubble.mTailPosition, 5);
    EXPECT_EQ(bubble.mX, 300 - 28);
    bubble.PlaceAt(9, 4, 300, 100);
    EXPECT_EQ(bubble.mTailPosition, 5);
    EXPECT_EQ(bubble.mTailOffsetX, 4);
    EXPECT_EQ(bubble.mX, 300 - 32);
}

TEST(InfoBubbleTest, EmptyTextKeepsTheSizeRaisedToTheMinimums)
{
    PieceSet pieces;
    InfoBubble bubble;
    pieces.Fit(bubble);
    bubble.mMinWidth = 5;
    bubble.mMinHeight = 7;
    bubble.SetText("", Color(0, 0, 0), nullptr);
    // The centre piece (12 wide) outweighs the minimum width.
    EXPECT_EQ(bubble.mInnerWidth, 12);
    EXPECT_EQ(bubble.mInnerHeight, 7);
    EXPECT_EQ(bubble.GetRect(), Rect(0, 0, 4 + 7 + 12, 30 + 36 + 7));
}

TEST(InfoBubbleTest, BuiltImageKeepsTailSpaceAndHoldsTheSideTailInBounds)
{
    PieceSet pieces;
    InfoBubble bubble;
    pieces.Fit(bubble);
    bubble.PlaceAt(1, 0, 50, 400);
    int y = bubble.mY;
    float tailY = bubble.mTailY;
    bubble.Update();
    ASSERT_TRUE(bubble.mImage);
    // Left tail space w(11) beside a frame of w(0) + w(3) + W by h(0) + h(3) + H.
    EXPECT_EQ(bubble.mImage->GetWidth(), 15 + 4 + 7 + 100);
    EXPECT_EQ(bubble.mImage->GetHeight(), 30 + 36 + 60);
    // Tail 1 asks for y = 90 - h(12) = 36, below the low bound h(5) - 5 = 35: it stays where it is.
    EXPECT_EQ(bubble.mY, y);
    EXPECT_FLOAT_EQ(bubble.mTailY, tailY);
    // The top-left corner piece sits right of the tail space, its colour tells which piece it is.
    EXPECT_EQ(SlotAt(*bubble.mImage, 15, 0), InfoBubble::TL);
    EXPECT_EQ(SlotAt(*bubble.mImage, 14, 0), -1);

    // A top tail: the piece 15 at the anchor inside the space kept on top.
    bubble.PlaceAt(6, 0, 50, 400);
    bubble.Update();
    EXPECT_EQ(bubble.mImage->GetHeight(), 60 + 30 + 36 + 60);
    int ax = static_cast<int>(bubble.mTailX);
    int ay = static_cast<int>(bubble.mTailY) + 60;
    EXPECT_EQ(SlotAt(*bubble.mImage, ax, ay), InfoBubble::TP2);

    // Keep-image: once built it is not rebuilt.
    bubble.mKeepImage = true;
    MemoryImage* built = bubble.mImage.get();
    bubble.SetTail(2, 0);
    bubble.Update();
    EXPECT_EQ(bubble.mImage.get(), built);
}

TEST(InfoBubbleTest, ShowAndHideStateTable)
{
    PieceSet pieces;
    InfoBubble bubble;
    pieces.Fit(bubble);
    EXPECT_FALSE(bubble.Hide());
    ASSERT_TRUE(bubble.Show());
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_APPEARING);
    EXPECT_FALSE(bubble.Show());
    EXPECT_FALSE(bubble.Hide()) << "only a shown bubble hides";
    int ticks = 0;
    while (bubble.mState == InfoBubble::STATE_APPEARING && ticks < 1000) {
        bubble.Update();
        ++ticks;
    }
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_SHOWN);
    EXPECT_GT(ticks, 1);
    EXPECT_FLOAT_EQ(bubble.GetScale(), 1.0f);
    EXPECT_FALSE(bubble.Show());
    // Until hidden by default: it stays.
    for (int i = 0; i < 500; ++i)
        bubble.Update();
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_SHOWN);
    // A shown time of 0 set while shown hides it on the next update.
    bubble.mShownTime = 0;
    bubble.Update();
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_DISAPPEARING);
    EXPECT_FALSE(bubble.Show());
    while (bubble.mState == InfoBubble::STATE_DISAPPEARING && ticks < 2000) {
        bubble.Update();
        ++ticks;
    }
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_HIDDEN);

    // A shown time counts down; a pending state switches when its countdown runs out.
    bubble.mShownTime = 3;
    bubble.SetState(InfoBubble::STATE_SHOWN);
    bubble.Update();
    bubble.Update();
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_SHOWN);
    bubble.Update();
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_DISAPPEARING);
    bubble.mPendingState = InfoBubble::STATE_SHOWN;
    bubble.mPendingCountdown = 2;
    bubble.mShownTime = -1;
    bubble.Update();
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_DISAPPEARING);
    bubble.Update();
    EXPECT_EQ(bubble.mState, InfoBubble::STATE_SHOWN);
    EXPECT_EQ(bubble.mPendingCountdown, 0);
}

TEST(InfoBubbleTest, DrawsOnlyWhileShownAndNotHidden)
{
    PieceSet pieces;
    InfoBubble bubble;
    pieces.Fit(bubble);
    bubble.PlaceAt(0, 0, 20, 80);
    bubble.Update();
    MemoryImage dest;
    dest.Allocate(200, 250);
    Graphics g(&dest);
    auto inked = [&] {
        size_t n = 0;
        for (size_t i = 0; i < dest.PixelCount(); ++i)
            n += dest.GetPixels()[i] != 0;
        return n;
    };
    bubble.Draw(g);
    EXPECT_EQ(inked(), 0u) << "hidden state";
    bubble.SetState(InfoBubble::STATE_SHOWN);
    bubble.mHidden = true;
    bubble.Draw(g);
    EXPECT_EQ(inked(), 0u) << "hidden flag";
    bubble.mHidden = false;
    bubble.Draw(g);
    EXPECT_GT(inked(), 0u);
    EXPECT_FALSE(g.GetTintImages());
}

TEST(InfoBubbleTest, AMinimumRaisedAfterPlacingTakesTheTailToTheFramesNewEdge)
{
    PieceSet pieces;
    InfoBubble bubble;
    pieces.Fit(bubble);
    bubble.PlaceAt(7, 0, 50, 400);
    const int x = bubble.mX, y = bubble.mY;
    // As the lounge's statistics bubble does: taller once placed, then built.
    bubble.mMinHeight = 90;
    bubble.BuildImage();
    ASSERT_TRUE(bubble.mImage);
    EXPECT_EQ(bubble.mX, x);
    EXPECT_EQ(bubble.mY, y) << "the frame stays";
    EXPECT_FLOAT_EQ(bubble.mTailY, 36 + 48 + 90 + 10);
    // The pointer hangs below the frame (h(0) + h(3) + 90 = 156 high), not inside it.
    EXPECT_EQ(SlotAt(*bubble.mImage, 5, 170), InfoBubble::BPL);
    EXPECT_NE(SlotAt(*bubble.mImage, 5, 120), InfoBubble::BPL);
}
