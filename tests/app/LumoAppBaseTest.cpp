/*
 * Checks how LumoAppBase shares images by name and keeps track of the memory images that exist.
 * GetSharedImage looks up a name with its variant, calls the virtual GetImage for a new entry, and
 * hands out counted references; an entry without references stays in the table until
 * PurgeSharedImages. Memory images are registered in mMemoryImages while they live, possibly from
 * several threads, and may outlive the application. LoaderApp stands in for file decoding where no
 * real picture is needed, while the last test decodes a PNG that it writes itself.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/LumoAppBase.h"
#include "common/TestEnv.h"
#include "graphics/ImageLib.h"
#include "display/DDImage.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;

namespace {

// An application whose image loader makes a 1 x 1 image for every path but "missing".
class LoaderApp : public LumoAppBase
{
public:
    // The counter goes up before the path is looked at, so failed loads count too and a table hit
    // shows as an unchanged mLoads. The caller owns the returned image.
    DDImage* GetImage(const std::string& path, bool) override
    {
        ++mLoads;
        if (path == "missing")
            return nullptr;
        DDImage* image = new DDImage();
        uint32_t pixel = 0xFF00FF00;
        image->SetPixels(&pixel, 1, 1, false);
        image->mFilePath = path;
        return image;
    }
    int mLoads = 0;
};

TEST(LumoAppBaseTest, SaturationTableAndGlobalPointer)
{
    {
        LumoAppBase app;
        EXPECT_EQ(gLumoAppBase, &app);
        // Entry 200 is 200 and entry 300 is 255. An index up to 511 covers the sum of two bytes,
        // which is at most 510.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(app.mSaturationTable[i], std::min(i, 255)) << i;
    }
    EXPECT_EQ(gLumoAppBase, nullptr);
}

TEST(LumoAppBaseTest, SharedImagesByNameIgnoreCase)
{
    LoaderApp app;
    bool isNew = false;
    SharedImageRef first = app.GetSharedImage("images/ball", "", &isNew);
    EXPECT_TRUE(isNew);
    SharedImageRef second = app.GetSharedImage("IMAGES/BALL", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(first.mSharedImage, second.mSharedImage);
    EXPECT_EQ(app.mLoads, 1);
    ASSERT_NE(first.GetDDImage(), nullptr);
    EXPECT_EQ(first.GetDDImage()->mFilePath, "images/ball");
    // One reference each for first and second, which share the entry.
    EXPECT_EQ(first.mSharedImage->mRefCount.load(), 2);

    // The variant is part of the key, so the same path is loaded a second time and mLoads becomes
    // 2.
    SharedImageRef variant = app.GetSharedImage("images/ball", "red", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(variant.mSharedImage, first.mSharedImage);

    SharedImageRef placeholder = app.GetSharedImage("!work", "", nullptr);
    ASSERT_NE(placeholder.GetDDImage(), nullptr);
    EXPECT_EQ(placeholder.GetDDImage()->GetWidth(), 0);
    EXPECT_EQ(app.mLoads, 2) << "a '!' name is not loaded";

    SharedImageRef missing = app.GetSharedImage("missing", "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(missing.GetDDImage(), nullptr) << "the entry stays, without an image";
}

TEST(LumoAppBaseTest, SetSharedImageKeepsTheFirstImage)
{
    LumoAppBase app;
    DDImage* one = new DDImage();
    DDImage* two = new DDImage();
    bool isNew = false;
    SharedImageRef a = app.SetSharedImage("Glow", "x", one, &isNew);
    EXPECT_TRUE(isNew);
    // Both name and variant match regardless of case, so this call meets the entry made above and
    // its own image stays with the caller.
    SharedImageRef b = app.SetSharedImage("glow", "X", two, &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(b.GetDDImage(), one);
    delete two; // not taken by the table
}

TEST(LumoAppBaseTest, UnreferencedImagesGoAtTheNextPurge)
{
    LoaderApp app;
    SharedImageRef ref = app.GetSharedImage("ball", "", nullptr);
    SharedImageRef kept = app.GetSharedImage("peg", "", nullptr);
    // After the purge this pointer dangles; it then serves as a lookup key and is not
    // dereferenced.
    DDImage* image = ref.GetDDImage();
    EXPECT_EQ(app.mMemoryImages.count(image), 1u);
    // The count falls to zero and the table is marked dirty. The purge then removes "ball" but
    // leaves "peg", which kept still refers to.
    ref.Release();
    EXPECT_TRUE(app.mSharedImagesDirty);
    EXPECT_EQ(app.mSharedImages.size(), 2u) << "not deleted at once";
    EXPECT_EQ(app.mMemoryImages.count(image), 1u);
    app.PurgeSharedImages();
    EXPECT_FALSE(app.mSharedImagesDirty);
    EXPECT_EQ(app.mSharedImages.size(), 1u);
    EXPECT_EQ(app.mMemoryImages.count(image), 0u);
    bool isNew = false;
    app.GetSharedImage("ball", "", &isNew);
    EXPECT_TRUE(isNew) << "asked for again, it loads anew";
}

TEST(LumoAppBaseTest, ImagesMayOutliveTheApplication)
{
    MemoryImage* survivor;
    {
        LoaderApp app;
        // The returned reference ends with this statement, so the destructor meets an entry that
        // is unreferenced but not yet purged.
        app.GetSharedImage("ball", "", nullptr); // deleted by the destructor
        survivor = new MemoryImage(&app);
    }
    // The application's destructor has to clear this pointer, or the image would later reach for
    // an object that is gone.
    EXPECT_EQ(survivor->mApp, nullptr);
    uint32_t pixel = 0xFFFFFFFF;
    survivor->SetPixels(&pixel, 1, 1, true);
    survivor->DropPixels();
    delete survivor;
}

TEST(LumoAppBaseTest, RegistrationFromTwoThreads)
{
    LumoAppBase app;
    // Each thread registers and removes 2000 images, 500 rounds of 4, in the same container. An
    // unguarded container could be damaged or keep stale entries, and then kept would not be the
    // one image left.
    auto make = [&app] {
        for (int i = 0; i < 500; ++i) {
            std::vector<MemoryImage*> images;
            for (int j = 0; j < 4; ++j)
                images.push_back(new MemoryImage(&app));
            for (MemoryImage* image : images)
                delete image;
        }
    };
    MemoryImage kept(&app);
    std::thread loader(make);
    make();
    loader.join();
    EXPECT_EQ(app.mMemoryImages.size(), 1u);
    EXPECT_EQ(app.mMemoryImages.count(&kept), 1u);
}

} // namespace

namespace {

TEST(LumoAppBaseTest, GetImageDecodesFilesIntoDisplayImages)
{
    LumoAppBase app;
    ImageLib::Image picture;
    picture.mWidth = 2;
    picture.mHeight = 1;
    // The top byte is alpha: the first pixel is opaque and the second half transparent, which is
    // why a transparency flag is expected below.
    picture.mBits.reset(new uint32_t[2]{0xFF112233, 0x80FFFFFF});
    std::string base = LumoTest::ScratchDir() + "/pic";
    ASSERT_TRUE(ImageLib::WritePNG(base + ".png", picture));

    // The name goes in without ".png"; the loader finds the file, and mFilePath keeps the name as
    // it was asked for.
    std::unique_ptr<DDImage> image(app.GetImage(base, true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mFilePath, base);
    ASSERT_EQ(image->mWidth, 2);
    ASSERT_EQ(image->mHeight, 1);
    EXPECT_EQ(image->GetPixels()[0], 0xFF112233u);
    EXPECT_EQ(image->GetPixels()[1], 0x80FFFFFFu);
    EXPECT_TRUE(image->mHasTrans || image->mHasAlpha);
    EXPECT_EQ(app.GetImage(base + "-none", true), nullptr);

    bool isNew = false;
    // The direct GetImage call above made no entry in the shared table, so this request is still
    // new.
    SharedImageRef shared = app.GetSharedImage(base, "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(shared.GetImage(), nullptr);
    EXPECT_EQ(shared.GetImage()->mWidth, 2);
}

} // namespace
