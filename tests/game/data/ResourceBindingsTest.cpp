/*
 * Checks the link between resource ids, their names in the manifest and the global handles the
 * game draws and plays with. The fixture writes a small manifest and one tiny image, lets the
 * resource manager parse them, and the tests then bind or replace handles and look at the globals.
 * Those handles are shared by the whole process and point at what the manager owns, so they are
 * cleared around each fixture test. Two further tests need no fixture and check the id range and
 * the generated manifest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "app/ResourceManager.h"
#include "common/FakeSounds.h"
#include "foundation/PakFixture.h"
#include "game/data/ResourceBindings.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "tools/datagen/DataSet.h"
#include "tools/datagen/ResourceRows.h"

using namespace Lumo;

namespace {

// Puts the handles back to unbound, which is null for images and fonts but -1 for sounds, since 0
// is a valid sound.
void ResetInitHandles()
{
    // The list holds the addresses of the globals, so the loop clears the variables themselves and
    // not copies of them.
    for (Image** h :
         {&IMAGE_SCREENFRAMELEFT, &IMAGE_SCREENFRAMERIGHT, &IMAGE_SCREENFRAMETOP, &IMAGE_SCREENFRAMEBOTTOM,
          &IMAGE_SUNGLOW, &IMAGE_CURSOR_POINTER, &IMAGE_CURSOR_HAND, &IMAGE_CURSOR_DRAGGING,
          &IMAGE_CURSOR_TEXT, &IMAGE_WIN_MINIMIZE, &IMAGE_WIN_UNMAX, &IMAGE_WIN_CLOSE})
        *h = nullptr;
    SOUND_MOONLIGHT = SOUND_FIREBALLLOOP = -1;
    FONT_OVERLOAD16 = FONT_OVERLOAD16OUTLINE = FONT_OVERLOAD16OUTLINE2 = nullptr;
}

class ResourceBindingsTest : public PakTest::PakFixture
{
protected:
    void SetUp() override
    {
        PakFixture::SetUp();
        mSounds->mLimit = 64;
        mApp.mSoundManager = mSounds; // the application owns it
        ResetInitHandles();
        ImageLib::Image png;
        png.mWidth = png.mHeight = 2;
        // Four pixels for the 2 by 2 image. The width of 2 is what LoadAndReplaceImagesById later
        // recognises it by.
        png.mBits = std::make_unique<uint32_t[]>(4);
        for (int i = 0; i < 4; ++i)
            png.mBits[i] = 0xFF204060;
        ASSERT_TRUE(ImageLib::WritePNG("tiny.png", png));
    }
    void TearDown() override
    {
        // Clears the handles before the manager goes, so that none is left pointing at an image it
        // owned.
        ResetInitHandles();
        mApp.mResourceManager.reset();
        PakFixture::TearDown();
    }

    // The "Init" group with every id but the ones left out: tiny images, sounds, system fonts.
    void ParseInit(const std::vector<std::string>& leftOut, const std::string& extraGroups = "")
    {
        std::string body = "<Resources id=\"Init\">\n";
        // The three fonts follow the last sound, hence the + 3. The loop ends at id 16, the last
        // one of "Init" in the manifest test below.
        for (int id = 0; id <= SOUND_FIREBALLLOOP_ID + 3; ++id) {
            std::string name = GetResourceIdName(id);
            if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end())
                continue;
            // Searching backwards from position 0 can match at the very start only, so this is a
            // test for a prefix.
            if (name.rfind("IMAGE_", 0) == 0)
                body += "<Image id=\"" + name + "\" path=\"tiny.png\"/>\n";
            else if (name.rfind("SOUND_", 0) == 0)
                body += "<Sound id=\"" + name + "\" path=\"beep\"/>\n";
            else
                body += "<Font id=\"" + name + "\" path=\"!sys:Arial\" size=\"12\"/>\n";
        }
        body += "</Resources>\n" + extraGroups;
        WriteDisk("res.xml",
                  "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body + "</ResourceManifest>\n");
        // On failure this leaves the helper but not the calling test, and it requires the helper
        // to return void.
        ASSERT_TRUE(Manager()->ParseResourcesFile("res.xml")) << Manager()->GetErrorText();
    }
    ResourceManager* Manager() { return mApp.mResourceManager.get(); }

    LumoTest::FakeSounds* mSounds = new LumoTest::FakeSounds;
    LumoAppBase mApp;
};

TEST(ResourceIdsTest, NamesAtTheEdgesOfTheRange)
{
    // Valid ids run from 0 to 475. One step outside on either side gives an empty name and, below,
    // a null image, not a failure. RESOURCE_ID_MAX is one past the last id.
    const std::vector<std::pair<int, std::string>> cases = {
        {-1, ""},  {0, "IMAGE_SCREENFRAMELEFT"}, {475, "IMAGE_UPSELL_SIGN"},
        {476, ""}, {135, "SOUND_POWERUP_GUIDE"}, {202, "IMAGE_IP_BALLTUBE"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(GetResourceIdName(id), name) << id;
    EXPECT_EQ(RESOURCE_ID_MAX, 476);
    EXPECT_EQ(IMAGE_CHR_CHARACTER_ADV1_ID, 462);
    EXPECT_EQ(GetImageById(-1), nullptr);
    EXPECT_EQ(GetImageById(476), nullptr);
}

TEST(ResourceIdsTest, ManifestDeclaresTheIdsInOrderWithinTheirGroups)
{
    // The ids' group boundaries, and the builder's manifest read back by the resource manager.
    const std::vector<std::tuple<std::string, int, int>> groups = {
        {"Init", 0, 16},     {"Load", 17, 45},        {"LoadingThread", 46, 154}, {"Interface", 155, 185},
        {"IP", 186, 208},    {"MainMenu", 209, 258},  {"LevelSelect", 259, 273},  {"Help", 274, 277},
        {"Game", 278, 384},  {"Dialog", 385, 433},    {"Trophy", 434, 454},       {"Character", 455, 466},
        {"Story", 467, 467}, {"Adventure", 468, 469}, {"Upsell", 470, 475},
    };
    LumoTest::ScratchDir();
    std::string path = LumoTest::ScratchDir() + "/resources.xml";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string manifest = DataGen::BuildManifest();
        std::fwrite(manifest.data(), 1, manifest.size(), f);
        // Closing flushes the buffered text, so the parser below reads the complete manifest.
        std::fclose(f);
    }
    LumoAppBase app;
    ASSERT_TRUE(app.mResourceManager->ParseResourcesFile(path)) << app.mResourceManager->GetErrorText();
    ASSERT_EQ(DataGen::GetGroups().size(), groups.size());
    // Runs on across the groups while id restarts from the table's first value. The two agree only
    // if the groups follow one another without a gap or overlap, as with "Init" ending at 16 and
    // "Load" starting at 17.
    int next = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const auto& [name, first, last] = groups[g];
        EXPECT_EQ(DataGen::GetGroups()[g], name);
        // A name the manager does not know gets an empty list here, which the size check on the
        // next line then reports.
        const ResourceManager::ResList& list = app.mResourceManager->mResGroupMap[name];
        // Both ends are included: "Init" from 0 to 16 makes 17 entries.
        ASSERT_EQ(int(list.size()), last - first + 1) << name;
        int id = first;
        for (const ResourceManager::BaseRes* res : list) {
            EXPECT_EQ(id, next) << name;
            EXPECT_EQ(res->mId, GetResourceIdName(id)) << "id " << id;
            ++id;
            ++next;
        }
    }
    EXPECT_EQ(next, RESOURCE_ID_MAX);
}

TEST_F(ResourceBindingsTest, BindingStopsAtTheFirstMissingNameInByteOrder)
{
    ParseInit({"IMAGE_CURSOR_HAND"});
    // The group loads without trouble, since a resource that was not declared is no error to the
    // manager. The gap shows up when the handles are bound.
    ASSERT_TRUE(Manager()->LoadGroup("Init")) << Manager()->GetErrorText();
    EXPECT_FALSE(ExtractInitResources(Manager()));
    // Bound before the gap (FONT_... < IMAGE_CURSOR_DRAGGING < IMAGE_CURSOR_HAND); nothing after it.
    EXPECT_NE(FONT_OVERLOAD16, nullptr);
    EXPECT_NE(FONT_OVERLOAD16OUTLINE, nullptr);
    EXPECT_NE(FONT_OVERLOAD16OUTLINE2, nullptr);
    EXPECT_NE(IMAGE_CURSOR_DRAGGING, nullptr);
    EXPECT_EQ(IMAGE_CURSOR_HAND, nullptr);
    EXPECT_EQ(IMAGE_CURSOR_POINTER, nullptr);
    EXPECT_EQ(IMAGE_SCREENFRAMELEFT, nullptr);
    EXPECT_EQ(IMAGE_WIN_CLOSE, nullptr);
    // Names starting with SOUND_ sort after those starting with IMAGE_, so the binding stopped
    // before reaching them.
    EXPECT_EQ(SOUND_MOONLIGHT, -1);
}

TEST_F(ResourceBindingsTest, GroupsBindByTheirExactName)
{
    ParseInit({});
    ASSERT_TRUE(Manager()->LoadGroup("Init")) << Manager()->GetErrorText();
    // Nothing has been bound yet at this point, so the null font below shows that neither wrong
    // name touched a handle.
    EXPECT_FALSE(ExtractResourcesByName(Manager(), "init"));
    EXPECT_FALSE(ExtractResourcesByName(Manager(), "Nothing"));
    EXPECT_EQ(FONT_OVERLOAD16, nullptr) << "a wrong name binds nothing";

    EXPECT_TRUE(ExtractResourcesByName(Manager(), "Init"));
    EXPECT_NE(IMAGE_SCREENFRAMELEFT, nullptr);
    EXPECT_NE(IMAGE_WIN_CLOSE, nullptr);
    EXPECT_GE(SOUND_MOONLIGHT, 0);
    EXPECT_GE(SOUND_FIREBALLLOOP, 0);
    // Both ids name the same "beep" path and still get a sound number each.
    EXPECT_NE(SOUND_MOONLIGHT, SOUND_FIREBALLLOOP);
    EXPECT_EQ(GetImageById(IMAGE_SCREENFRAMELEFT_ID), IMAGE_SCREENFRAMELEFT);
    // Font ids go through the same lookup as images.
    EXPECT_EQ(GetImageById(FONT_OVERLOAD16_ID), FONT_OVERLOAD16);
    EXPECT_EQ(GetImageById(SOUND_MOONLIGHT_ID), nullptr) << "a sound id has no image";
    // A declared group the manager has not loaded: its throwing getters fail the binding.
    EXPECT_FALSE(ExtractLoadResources(Manager()));
}

TEST_F(ResourceBindingsTest, LoadAndReplaceImagesById)
{
    ParseInit({"IMAGE_SUNGLOW"});
    // Declared and on disk: loaded on demand.
    Image* frame = LoadImageById(Manager(), IMAGE_SCREENFRAMETOP_ID);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(IMAGE_SCREENFRAMETOP, frame);
    EXPECT_EQ(frame->mWidth, 2);
    // Not declared: the handle is cleared.
    IMAGE_SUNGLOW = frame;
    EXPECT_EQ(LoadImageById(Manager(), IMAGE_SUNGLOW_ID), nullptr);
    EXPECT_EQ(IMAGE_SUNGLOW, nullptr);
    EXPECT_EQ(LoadImageById(Manager(), SOUND_MOONLIGHT_ID), nullptr);

    // Not deleted here, as ownership passes to the manager with the replacement.
    auto* made = new MemoryImage();
    made->Allocate(22, 176);
    EXPECT_TRUE(ReplaceImageById(Manager(), IMAGE_CURSOR_TEXT_ID, made));
    // The replacement has to reach two places: the global handle, checked here, and the manager's
    // own entry, checked by name below.
    EXPECT_EQ(IMAGE_CURSOR_TEXT, made);
    EXPECT_EQ(Manager()->GetImageThrow("IMAGE_CURSOR_TEXT").GetImage(), made) << "the manager owns it now";
}

} // namespace
