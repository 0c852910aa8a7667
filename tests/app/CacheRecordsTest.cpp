/*
 * Checks that an image font stored by one cache session can be read back by another. The first
 * session writes to a fake server, whose stored bytes become the records a second server hands
 * out, once intact and once damaged. The record is filled before the client starts, and the first
 * server's maps are read only after that session has ended.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/IpcCache.h"
#include "app/LumoAppBase.h"
#include "common/FakeCacheServer.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"

using namespace Lumo;
using LumoTest::FakeCacheServer;

namespace {

// What a session with a fresh cache process stored, after the client hung up.
template <typename Store>
FakeCacheServer& StoreSession(FakeCacheServer& server, Store store)
{
    IpcCache::Startup();
    EXPECT_TRUE(IpcCache::IsConnected());
    store();
    IpcCache::Shutdown();
    server.Join();
    return server;
}

TEST(CacheRecordsTest, ImageFontsRoundTripWithLayersAndTags)
{
    LumoAppBase app;
    ImageFont font;
    font.mAscent = 7;
    font.mHeight = 9;
    FontData* data = font.mFontData;
    data->mInitialized = true;
    data->mDefaultPointSize = 12;
    data->mCharMap['a'] = 'A';
    FontLayer* layer = data->AddLayer("Main");
    layer->mRequiredTags = {"GLOW"};
    CharData* c = layer->GetCharData('A');
    c->mImageRect = Rect(1, 2, 3, 4);
    c->mKerningOffsets['V'] = -2;
    c->mWidth = 5;
    layer->mColorMult = Color(10, 20, 30, 40);
    layer->mImageFileName = "!sheet";
    layer->mBaseOrder = -1;
    data->mSourceFile = "fonts\\main.txt";
    font.mTagVector = {"GLOW"};
    font.mScale = 1.5;

    FakeCacheServer first;
    StoreSession(first, [&] { font.WriteToCache("fonts\\main.txt", "ResMan"); });
    // Stores are filed under the name, a bar and the kind with its group. Indexing a missing key
    // gives an empty string, so the assertion below catches a record that never arrived.
    const std::string record = first.mStored["fonts\\main.txt|ImageFontAscii:ResMan"];
    ASSERT_FALSE(record.empty());
    // The companion text counts its closing zero byte as part of the data.
    EXPECT_EQ(first.mTexts["fonts\\main.txt|ImageFont2:ResMan"], std::string("fonts\\main.txt") + '\0');

    FakeCacheServer second;
    // Records to be served are keyed by the bare name, without the kind.
    second.mBlobs["fonts\\main.txt"] = record;
    std::string damaged = record;
    // The sum is 21, so a change to the fields ahead of the count moves this offset too.
    damaged[4 * 4 + 1 + 4] = '\x7F'; // the character-map count, far beyond the record
    second.mBlobs["damaged"] = damaged;
    IpcCache::Startup();
    std::unique_ptr<ImageFont> back(ImageFont::ReadFromCache("fonts\\main.txt", "ResMan"));
    // A damaged record must give null, not a half-filled font.
    std::unique_ptr<ImageFont> bad(ImageFont::ReadFromCache("damaged", "ResMan"));
    IpcCache::Shutdown();
    second.Join();

    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(back->mAscent, 7);
    EXPECT_EQ(back->mHeight, 9);
    EXPECT_EQ(back->mTagVector, font.mTagVector);
    EXPECT_DOUBLE_EQ(back->mScale, 1.5);
    FontData* got = back->mFontData;
    EXPECT_TRUE(got->mInitialized);
    EXPECT_EQ(got->mDefaultPointSize, 12);
    EXPECT_EQ(got->mCharMap.at('a'), 'A');
    EXPECT_EQ(got->mSourceFile, "fonts\\main.txt");
    // The layer was added as "Main", so this also checks that another letter case finds it.
    FontLayer* l = got->FindLayer("MAIN");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->mRequiredTags, layer->mRequiredTags);
    const CharData& cd = l->mCharDataMap.at('A');
    EXPECT_EQ(cd.mImageRect, Rect(1, 2, 3, 4));
    EXPECT_EQ(cd.mKerningOffsets.at('V'), -2);
    EXPECT_EQ(cd.mWidth, 5);
    EXPECT_EQ(l->mColorMult.mBlue, 30);
    EXPECT_EQ(l->mBaseOrder, -1);
    EXPECT_NE(l->mImage.GetImage(), nullptr) << "the layer's image from the shared images";
    EXPECT_FALSE(back->mActiveListValid);
}

} // namespace
