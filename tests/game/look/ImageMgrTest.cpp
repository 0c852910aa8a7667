/*
 * Checks ImageMgr as an owning cache keyed by path: what counts as found, when the application is
 * asked to load, and when images are deleted. LoaderApp counts load requests and CountedImage
 * counts destructions. The manager is handed no application, yet its loads reach mApp, so an app
 * object must exist before images are requested.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "game/look/ImageMgr.h"

using namespace Lumo;

namespace {

// Counts loads and deletions; "missing" does not load.
int gDeleted = 0;

class CountedImage : public DDImage
{
public:
    ~CountedImage() override { ++gDeleted; }
};

class LoaderApp : public LumoAppBase
{
public:
    DDImage* GetImage(const std::string& path, bool) override
    {
        // Counted before the path is looked at, so failed loads count too.
        ++mLoads;
        if (path == "missing")
            return nullptr;
        CountedImage* image = new CountedImage();
        image->mFilePath = path;
        return image;
    }
    int mLoads = 0;
};

class ImageMgrTest : public ::testing::Test
{
protected:
    void SetUp() override { gDeleted = 0; }
    LoaderApp mApp;
};

TEST_F(ImageMgrTest, GetImageLoadsOnRequestOnly)
{
    ImageMgr mgr;
    bool found = true;
    // A lookup that may not load still leaves an entry without an image, so the next request
    // reports not found and loads.
    EXPECT_EQ(mgr.GetImage("images/decal", &found, false), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(mgr.mImages.count("images/decal"), 1u);
    EXPECT_EQ(mApp.mLoads, 0);

    MemoryImage* image = mgr.GetImage("images/decal", &found, true);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(image->mFilePath, "images/decal");

    EXPECT_EQ(mgr.GetImage("images/decal", &found, true), image);
    EXPECT_TRUE(found);
    EXPECT_EQ(mApp.mLoads, 1);

    EXPECT_EQ(mgr.GetImage("missing", nullptr, true), nullptr);
    EXPECT_EQ(mgr.GetImage("missing", &found, true), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(mApp.mLoads, 3); // a failed load is tried again
}

TEST_F(ImageMgrTest, OwnsWhatItHolds)
{
    {
        ImageMgr mgr;
        CountedImage* first = new CountedImage();
        mgr.SetImage("a", first);
        mgr.SetImage("a", first); // the same image again: kept
        EXPECT_EQ(gDeleted, 0);
        mgr.SetImage("a", new CountedImage()); // replaced: the old one goes
        EXPECT_EQ(gDeleted, 1);
        mgr.AddOwnedImage(new CountedImage());
        mgr.AddOwnedImage(nullptr);
        mgr.GetImage("b", nullptr, true);
        mgr.Clear();
        // One from the replacement plus three from Clear: the second image under "a", the owned
        // one and "b". The null given to AddOwnedImage adds nothing.
        EXPECT_EQ(gDeleted, 4);
        EXPECT_TRUE(mgr.mImages.empty());
        EXPECT_TRUE(mgr.mOwnedImages.empty());
        mgr.SetImage("c", new CountedImage());
    }
    EXPECT_EQ(gDeleted, 5); // the destructor clears
}

} // namespace
