/*
 * Checks how SharedImageRef handles hold an image in two ways: through a reference-counted
 * SharedImage entry, or as an unshared MemoryImage that a handle may own and delete. The tests
 * copy, assign and release handles, then read the effects in the entry's count and in the fixture
 * application's image list and clean-up flag. A last test, independent of that application, checks
 * how NativeDisplay turns colour masks into shifts and bit counts.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "graphics/NativeDisplay.h"
#include "graphics/SharedImage.h"
#include "graphics/SharedImageRef.h"

using namespace Lumo;

namespace {

class SharedImageRefTest : public ::testing::Test
{
protected:
    LumoAppBase mApp;
};

TEST_F(SharedImageRefTest, UnsharedImagesAreLentNotOwnedByCopies)
{
    MemoryImage* image = new MemoryImage(&mApp);
    {
        SharedImageRef owner;
        // Set before the image is assigned; the assignment keeps the flag, so the closing brace
        // deletes the image.
        owner.mOwnsUnshared = true;
        owner = image;
        SharedImageRef copy(owner);
        EXPECT_EQ(copy.GetImage(), image);
        EXPECT_FALSE(copy.mOwnsUnshared);
        SharedImageRef assigned;
        assigned = owner;
        EXPECT_EQ(assigned.GetImage(), nullptr) << "assignment does not take the unshared image over";
        copy.Release();
        EXPECT_EQ(mApp.mMemoryImages.count(image), 1u) << "the copy did not delete it";
        owner = image; // the image already held is kept, not deleted
        EXPECT_EQ(mApp.mMemoryImages.count(image), 1u);
        EXPECT_TRUE(owner.mOwnsUnshared);
    }
    EXPECT_TRUE(mApp.mMemoryImages.empty()) << "the owning handle deleted it";
}

TEST_F(SharedImageRefTest, LastReleaseRaisesTheCleanUpFlagOnce)
{
    SharedImage entry;
    SharedImageRef a;
    a = &entry;
    SharedImageRef b(a), c(a);
    EXPECT_EQ(entry.mRefCount.load(), 3);
    a.Release();
    b.Release();
    // If this counted again, the entry would drop from 1 to 0 while c still holds it.
    a.Release(); // releasing an empty handle changes nothing
    EXPECT_FALSE(mApp.mSharedImagesDirty);
    EXPECT_EQ(entry.mRefCount.load(), 1);
    SharedImageRef& same = c;
    // Releasing the old entry before taking the new one would pass through 0 and raise the flag,
    // even if the count ended at 1 again.
    c = same; // self-assignment keeps the reference
    EXPECT_EQ(entry.mRefCount.load(), 1);
    EXPECT_FALSE(mApp.mSharedImagesDirty);
    c.Release();
    EXPECT_EQ(entry.mRefCount.load(), 0);
    EXPECT_TRUE(mApp.mSharedImagesDirty);
}

TEST_F(SharedImageRefTest, UnsharedImageWinsOverTheSharedEntry)
{
    SharedImage entry;
    DDImage shared;
    entry.mImage = &shared;
    MemoryImage unshared(&mApp);
    SharedImageRef ref;
    ref = &entry;
    EXPECT_EQ(ref.GetImage(), &shared);
    EXPECT_EQ(ref.GetDDImage(), &shared);
    // Set directly, so the shared entry stays held and GetDDImage can still return its image.
    ref.mUnsharedImage = &unshared;
    EXPECT_EQ(ref.GetImage(), &unshared);
    EXPECT_EQ(ref.ToImage(), &unshared);
    EXPECT_EQ(ref.GetDDImage(), &shared);
    // Both images are let go. The unshared one lives on the stack, so it must not be deleted here.
    ref.Release();
    EXPECT_EQ(ref.GetImage(), nullptr);
}

TEST_F(SharedImageRefTest, CountsStayExactAcrossThreads)
{
    // Declared before root, which still holds it when the test ends, so it is destroyed after
    // root.
    SharedImage entry;
    SharedImageRef root;
    root = &entry;
    // Each pass adds two references and drops both. With two threads the count moves between 1 and
    // 5, and root keeps it from reaching 0.
    auto churn = [&root] {
        for (int i = 0; i < 20000; ++i) {
            SharedImageRef copy(root);
            SharedImageRef other;
            other = copy;
        }
    };
    std::thread loader(churn);
    churn();
    loader.join();
    EXPECT_EQ(entry.mRefCount.load(), 1);
}

TEST(NativeDisplayTest, MasksGiveShiftsAndBits)
{
    NativeDisplay empty;
    EXPECT_EQ(empty.mRGBBits, 0);
    // The OR is 0 only when all three values are 0.
    EXPECT_EQ(empty.mRedMask | empty.mGreenMask | empty.mBlueMask, 0);
    EXPECT_EQ(empty.mRedBits | empty.mGreenBits | empty.mBlueBits, 0);
    EXPECT_EQ(empty.mRedShift | empty.mGreenShift | empty.mBlueShift, 0);

    struct Case
    {
        const char* name;
        int bpp;
        uint32_t r, g, b;
        int shifts[3], bits[3];
    } cases[] = {{"8888", 32, 0xFF0000, 0xFF00, 0xFF, {16, 8, 0}, {8, 8, 8}},
                 {"565", 16, 0xF800, 0x07E0, 0x001F, {11, 5, 0}, {5, 6, 5}},
                 {"555", 16, 0x7C00, 0x03E0, 0x001F, {10, 5, 0}, {5, 5, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeDisplay d;
        // For 565, the green mask 0x07E0 covers bits 5 to 10, giving shift 5 and 6 bits.
        d.SetPixelFormat(c.bpp, c.r, c.g, c.b);
        EXPECT_EQ(d.mRGBBits, c.bpp);
        EXPECT_EQ(d.mRedMask, int(c.r));
        // Vectors compare by element, where plain arrays would compare by address. The outer
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        EXPECT_EQ((std::vector<int>{d.mRedShift, d.mGreenShift, d.mBlueShift}),
                  (std::vector<int>(c.shifts, c.shifts + 3)));
        EXPECT_EQ((std::vector<int>{d.mRedBits, d.mGreenBits, d.mBlueBits}),
                  (std::vector<int>(c.bits, c.bits + 3)));
    }
}

} // namespace
