/*
 * Checks how ImageAnimation turns a time into a cell and how Image copies such a record. The kind
 * and frame delay are set first, then Compute builds the timing that GetCell reads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Image.h"
#include "graphics/ImageAnimation.h"

using namespace Lumo;

namespace {

TEST(ImageAnimationTest, PingPongMapsBackAndForth)
{
    ImageAnimation anim;
    anim.mAnimType = ImageAnimation::KIND_PINGPONG;
    anim.mFrameDelay = 10;
    anim.Compute(4, 0, 0);
    // The end cells are not doubled, so four cells make six frames of 10, and time 65 wraps to 5
    // in frame 0.
    EXPECT_EQ(anim.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(anim.mNumFrames, 6);
    EXPECT_EQ(anim.mTotalAnimTime, 60);
    EXPECT_EQ(anim.GetCell(45), 2);
    EXPECT_EQ(anim.GetCell(55), 1);
    EXPECT_EQ(anim.GetCell(65), 0) << "ping-pong repeats";
}

TEST(ImageAnimationTest, CellForTime)
{
    struct Case
    {
        const char* name;
        int kind;
        int time;
        // A cycle is 4 * 10 = 40: looping time 45 becomes 5, cell 0, and 75 becomes 35, cell 3.
        // Only the once kind stays on its last cell.
        int cell;
    } cases[] = {{"once, middle", ImageAnimation::KIND_ONCE, 25, 2},
                 {"once, past the end", ImageAnimation::KIND_ONCE, 1000, 3},
                 {"loop wraps", ImageAnimation::KIND_LOOP, 45, 0},
                 {"none repeats", ImageAnimation::KIND_NONE, 75, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageAnimation anim;
        anim.mAnimType = c.kind;
        anim.mFrameDelay = 10;
        anim.Compute(4, 0, 0);
        EXPECT_EQ(anim.GetCell(c.time), c.cell);
    }
}

TEST(ImageAnimationTest, BeginAndEndDelays)
{
    ImageAnimation anim;
    anim.mAnimType = ImageAnimation::KIND_LOOP;
    anim.mFrameDelay = 5;
    anim.Compute(3, 20, 30);
    // The second and third arguments replace the first and last delays. Cell 0 lasts until 19,
    // cell 1 until 24, cell 2 until 54, and 56 wraps to 1.
    EXPECT_EQ(anim.mPerFrameDelay, (std::vector<int>{20, 5, 30}));
    EXPECT_EQ(anim.mTotalAnimTime, 55);
    EXPECT_EQ(anim.GetCell(19), 0);
    EXPECT_EQ(anim.GetCell(20), 1);
    EXPECT_EQ(anim.GetCell(25), 2);
    EXPECT_EQ(anim.GetCell(56), 0);
}

TEST(ImageAnimationTest, UncomputedRecordShowsFirstCell)
{
    ImageAnimation anim;
    anim.mAnimType = ImageAnimation::KIND_LOOP;
    // GetCell must cope with a record on which Compute has not run.
    EXPECT_EQ(anim.GetCell(17), 0);
}

TEST(ImageAnimationTest, ImageCopiesAnimationDeeply)
{
    Image image;
    image.mAnimation = std::make_unique<ImageAnimation>();
    image.mAnimation->mAnimType = ImageAnimation::KIND_LOOP;
    image.mAnimation->Compute(2, 0, 0);
    image.mNumRows = 2;
    Image copy(image);
    ASSERT_TRUE(copy.mAnimation);
    EXPECT_NE(copy.mAnimation.get(), image.mAnimation.get());
    EXPECT_EQ(copy.GetAnimCell(1), 1);
    Image target;
    Image::CopyGridAndAnimation(&copy, &target);
    EXPECT_EQ(target.mNumRows, 2);
    ASSERT_TRUE(target.mAnimation);
    Image plain;
    // Copying from an image without an animation must remove the target's old one, not leave it in
    // place.
    Image::CopyGridAndAnimation(&plain, &target);
    EXPECT_FALSE(target.mAnimation);
}

} // namespace
