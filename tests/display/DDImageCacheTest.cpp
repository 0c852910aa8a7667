/*
 * Drives DDImage's cache round trip against a fake server and checks the raw bytes of the records.
 * An image is written, the connection is closed and the server joined, and only then are its
 * stored records read. The reading test serves such a record back from a second server, next to
 * damaged copies of it. The server has to exist before IpcCache::Startup, and a last test covers
 * having no connection.
 */
#include "common/FakeCacheServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"

using namespace Lumo;
using LumoTest::FakeCacheServer;

namespace {

class DDImageCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mServer = std::make_unique<FakeCacheServer>();
        IpcCache::Startup();
        ASSERT_TRUE(IpcCache::IsConnected());
    }
    void TearDown() override
    {
        IpcCache::Shutdown();
        mServer->Join();
    }

    // What the client stored, once it has hung up.
    std::string Stored(const std::string& key)
    {
        IpcCache::Shutdown();
        mServer->Join();
        return mServer->mStored[key];
    }

    LumoAppBase mApp;
    std::unique_ptr<FakeCacheServer> mServer;
};

TEST_F(DDImageCacheTest, RecordsHoldPixelsOrPaletteAndTheFlags)
{
    DDImage argb;
    // Alpha 0 in one pixel and 0x80 in another set both transparency flags that the end of the
    // record is checked for.
    uint32_t pixels[4] = {0xFF112233, 0x00000000, 0x80FFFFFF, 0xFF000000};
    argb.SetPixels(pixels, 2, 2, true);
    argb.mTextureFlags = 0x12345;
    argb.mNumCols = 2;
    argb.WriteToCache("images\\ball", "GetImage");

    DDImage palettized;
    palettized.SetPixels(pixels, 2, 2, true);
    ASSERT_TRUE(palettized.ConvertToPalette());
    palettized.WriteToCache("images\\ball.png", "ResMan");

    IpcCache::Shutdown();
    mServer->Join();
    const std::string& record = mServer->mStored["images\\ball|DDImage:GetImage"];
    // Width, height and flags take 12 bytes, four pixels 16, columns and rows 8, and the closing
    // flag bytes 7: 43 in all.
    ASSERT_EQ(record.size(), 43u);
    uint32_t flags = 0;
    std::memcpy(&flags, record.data() + 8, 4);
    EXPECT_EQ(flags, 0x23450000u) << "the hint flags' low half, not palettized";
    uint32_t first = 0;
    std::memcpy(&first, record.data() + 12, 4);
    EXPECT_EQ(first, 0xFF112233u);
    EXPECT_EQ(record[28], 2) << "columns";
    // The length 7 is spelled out because the literal holds zero bytes, which would otherwise end
    // the string at once.
    EXPECT_EQ(record.substr(36), std::string("\0\1\1\0\0\0\0", 7)) << "has trans and has alpha";
    EXPECT_STREQ(mServer->mTexts["images\\ball|DDImage:GetImage"].c_str(),
                 "images\\ball.*\nimages\\ball_.*\nimages\\_ball.*");

    const std::string& palette = mServer->mStored["images\\ball.png|DDImage:ResMan"];
    // A palettized record holds 256 colours of 4 bytes and one index byte a pixel instead: 12 +
    // 1024 + 4 + 8 + 7 = 1055.
    ASSERT_EQ(palette.size(), 1055u);
    EXPECT_EQ(palette[8] & 1, 1);
    EXPECT_STREQ(mServer->mTexts["images\\ball.png|DDImage:ResMan"].c_str(), "images\\ball.png");
}

TEST_F(DDImageCacheTest, ReadingBuildsTheImageBack)
{
    DDImage original;
    uint32_t pixels[4] = {0xFF112233, 0x00000000, 0xFF445566, 0xFF000000};
    original.SetPixels(pixels, 2, 2, true);
    original.mNumRows = 2;
    original.WriteToCache("ball", "GetImage");
    std::string record = Stored("ball|DDImage:GetImage");

    // A fresh connection that serves the record back, a shortened copy and a header promising too much.
    mServer.reset();
    mServer = std::make_unique<FakeCacheServer>();
    mServer->mBlobs["ball"] = record;
    mServer->mBlobs["short"] = record.substr(0, record.size() - 1);
    std::string huge = record;
    // 2^30 on each side makes 2^60 pixels, a product that wraps to 0 in 32 bits and would then
    // look small enough.
    int32_t big = 0x40000000;
    std::memcpy(huge.data(), &big, 4);
    std::memcpy(huge.data() + 4, &big, 4);
    mServer->mBlobs["huge"] = huge;
    IpcCache::Startup();

    std::unique_ptr<DDImage> image(DDImage::ReadFromCache("ball", "GetImage"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->mNumRows, 2);
    EXPECT_TRUE(image->mHasTrans);
    EXPECT_FALSE(image->mHasAlpha);
    ASSERT_TRUE(image->mBits);
    EXPECT_EQ(image->mBits[2], 0xFF445566u);
    // This element lies one past the four pixels and is not among the record's pixels, so reading
    // has to set it.
    EXPECT_EQ(image->mBits[4], 0x4BEEFADEu);

    EXPECT_EQ(DDImage::ReadFromCache("short", "GetImage"), nullptr);
    EXPECT_EQ(DDImage::ReadFromCache("huge", "GetImage"), nullptr) << "refused before anything is allocated";
    EXPECT_EQ(DDImage::ReadFromCache("absent", "GetImage"), nullptr);
}

TEST(DDImageCacheOffline, WithoutTheCacheNothingHappens)
{
    LumoAppBase app;
    IpcCache::Shutdown();
    DDImage image;
    uint32_t pixel = 0xFF000000;
    image.SetPixels(&pixel, 1, 1, true);
    image.WriteToCache("ball", "GetImage");
    EXPECT_EQ(DDImage::ReadFromCache("ball", "GetImage"), nullptr);
}

} // namespace
