/*
 * Feeds small manifests to ResourceManager and follows each resource from its declaration through
 * loading to unloading or replacement. The fixture supplies an app whose sound manager is a fake
 * that notes what it is given, plus helpers that write manifests and PNG files whose pixels tell
 * their own position. Parsing only creates records in the manager's maps; images, sounds and fonts
 * appear when a group is loaded or a getter asks for them. The manager keeps its first error until
 * a new load starts, so tests replace the manager or start a load between failures. The last test
 * runs the app's own manifest loading in a child process, because failure ends the program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "app/ResourceManager.h"
#include "common/FakeSounds.h"
#include "display/DDImage.h"
#include "foundation/PakFixture.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "sound/SoundManager.h"

using namespace Lumo;

namespace {

using LumoTest::FakeSounds;

class ResourceManagerTest : public PakTest::PakFixture
{
protected:
    void SetUp() override
    {
        PakFixture::SetUp();
        mApp.mSoundManager = mSounds; // the application owns it
    }
    void TearDown() override
    {
        // Released first, while the archive fixture and the sound manager still stand, because
        // dropping resources hands sound ids back to mSounds.
        mApp.mResourceManager.reset();
        PakFixture::TearDown();
    }

    void WritePng(const std::string& name, int w, int h, uint32_t pixel)
    {
        // A bare file name has no parent folder, and create_directories fails on an empty path, so
        // the current folder is named instead.
        std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                                ? "."
                                                : std::filesystem::path(name).parent_path());
        ImageLib::Image image;
        image.mWidth = w;
        image.mHeight = h;
        image.mBits = std::make_unique<uint32_t[]>(static_cast<size_t>(w) * h);
        // Pixels count up row by row from the given value, so a test can tell from one pixel which
        // position it came from: in an image starting at 0xFF102030, index 1 holds 0xFF102031. The
        // unsigned sum wraps, so 0xFFFFFFFF is followed by 0.
        for (int i = 0; i < w * h; ++i)
            image.mBits[i] = pixel + static_cast<uint32_t>(i);
        ASSERT_TRUE(ImageLib::WritePNG(name, image));
    }

    // Parses a manifest given as its body inside the root element.
    bool Parse(const std::string& body, const std::string& name = "res.xml")
    {
        WriteDisk(name, "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body + "</ResourceManifest>\n");
        return Manager().ParseResourcesFile(name);
    }
    // Looks the manager up on each call, so it follows a test that has replaced it. References
    // from an earlier call end with the old manager.
    ResourceManager& Manager() { return *mApp.mResourceManager; }
    ResourceManager::ImageRes* ImageRecord(const std::string& id)
    {
        // Gives the record without loading its image. An unknown id makes at() throw, which fails
        // the test.
        return static_cast<ResourceManager::ImageRes*>(Manager().mImageMap.at(id));
    }

    // Created with the fixture but handed to mApp in SetUp, so it is not deleted here.
    FakeSounds* mSounds = new FakeSounds;
    LumoAppBase mApp;
};

TEST_F(ResourceManagerTest, ManifestErrorsCarryLineAndFile)
{
    struct Case
    {
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"<Resources>\n</Resources>\n", "No id specified. on Line 3 in File 'res.xml'"},
        {"<Stuff id=\"a\">\n</Stuff>\n", "Invalid Section 'Stuff' on Line 3 in File 'res.xml'"},
        {"<Resources id=\"a\">\n<Picture path=\"x\"/>\n</Resources>\n",
         "Invalid Section 'Picture' on Line 4 in File 'res.xml'"},
        {"<Resources id=\"a\">\nwords\n</Resources>\n", "Element Not Expected 'words' on Line 5 in File 'res.xml'"},
        {"<Resources id=\"a\">\n<Image id=\"x\"/>\n</Resources>\n", "No path specified. on Line 4 in File 'res.xml'"},
        {"<Resources id=\"a\">\n<Image path=\"x\"><Sound path=\"y\"/></Image>\n</Resources>\n",
         "Unexpected element found. on Line 4 in File 'res.xml'"},
        {"<Resources id=\"a\">\n<Image path=\"a/x.png\"/>\n</Resources>\n<Resources id=\"b\">\n"
         "<Image path=\"b/x.png\"/>\n</Resources>\n",
         "Resource already defined. on Line 7 in File 'res.xml'"},
        {"<Resources id=\"a\">\n<Image path=\"x\" anim=\"bounce\"/>\n</Resources>\n",
         "Invalid animation type. on Line 4 in File 'res.xml'"},
        {"<Resources id=\"a\">\n<Font path=\"!sys:Arial\" size=\"0\"/>\n</Resources>\n",
         "SysFont needs point size on Line 4 in File 'res.xml'"},
    };
    for (const Case& c : cases) {
        // A fresh manager for each case, since the old one would keep its first error and its
        // records.
        mApp.mResourceManager = std::make_unique<ResourceManager>(&mApp);
        EXPECT_FALSE(Parse(c.body)) << c.body;
        EXPECT_TRUE(Manager().HadError());
        EXPECT_EQ(Manager().GetErrorText(), c.error) << c.body;
    }

    mApp.mResourceManager = std::make_unique<ResourceManager>(&mApp);
    WriteDisk("wrong.xml", "<!-- first -->\n<Manifest>\n</Manifest>\n");
    EXPECT_FALSE(Manager().ParseResourcesFile("wrong.xml"));
    // rfind from position 0 matches only at the start, so the rest of the message is left open.
    EXPECT_EQ(Manager().GetErrorText().rfind("Expecting ResourceManifest tag", 0), 0u) << Manager().GetErrorText();

    mApp.mResourceManager = std::make_unique<ResourceManager>(&mApp);
    EXPECT_FALSE(Manager().ParseResourcesFile("nowhere.xml"));
    EXPECT_EQ(Manager().GetErrorText().rfind("Resource file not found: nowhere.xml", 0), 0u);
}

TEST_F(ResourceManagerTest, DeclarationsTakePrefixesDefaultsAndAttributes)
{
    // Ids without an id attribute come from the file name without folder and extension, and the
    // prefix is added to explicit ids too. Defaults outlive their group: PLAIN in "Game" still
    // gets SOUND_ from "Init". Attributes such as nopal and bold work by being present, even with
    // no value, and animation names ignore case.
    ASSERT_TRUE(Parse("<Resources id=\"Init\">\n"
                      "<SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
                      "<Image path=\"sub/ball.png\" nopal=\"\" rows=\"2\" cols=\"3\" anim=\"LOOP\" framedelay=\"4\""
                      " framemap=\"2, 0,1\" extra=\"kept\"/>\n"
                      "<Image id=\"CURSOR\" path=\"!program\"/>\n"
                      "<Image path=\"glow.png\" anim=\"PingPong\" perframedelay=\"5,6\" alphacolor=\"00FF80\""
                      " variant=\"v\"/>\n"
                      "<SetDefaults path=\"sounds/\" idprefix=\"SOUND_\"/>\n"
                      "<Sound path=\"hit\" volume=\"0.5\" pan=\"-300\"/>\n"
                      "</Resources>\n"
                      "<Resources id=\"Game\">\n"
                      "<Sound id=\"PLAIN\" path=\"plain\" volume=\"-1\"/>\n"
                      "</Resources>\n"
                      "<Resources id=\"Init\">\n"
                      "<SetDefaults idprefix=\"\"/>\n"
                      "<Font id=\"Sys\" path=\"!sys:DejaVu Sans\" size=\"12\" bold=\"\"/>\n"
                      "</Resources>\n"))
        << Manager().GetErrorText();

    ResourceManager::ImageRes* ball = ImageRecord("IMAGE_ball");
    EXPECT_EQ(ball->mPath, "images/sub/ball.png") << "one slash after the folder";
    EXPECT_EQ(ball->mResGroup, "Init");
    EXPECT_FALSE(ball->mPalletize);
    EXPECT_EQ(ball->mRows, 2);
    EXPECT_EQ(ball->mCols, 3);
    EXPECT_EQ(ball->mAnimInfo.mAnimType, ImageAnimation::KIND_LOOP);
    EXPECT_EQ(ball->mAnimInfo.mFrameMap, (std::vector<int>{2, 0, 1}));
    // Counted from the three entries of the frame map, not from the 2 * 3 = 6 cells of the sheet.
    EXPECT_EQ(ball->mAnimInfo.mNumFrames, 3);
    EXPECT_EQ(ball->mXMLAttributes.at("extra"), "kept");

    ResourceManager::ImageRes* glow = ImageRecord("IMAGE_glow");
    EXPECT_EQ(glow->mAnimInfo.mAnimType, ImageAnimation::KIND_PINGPONG);
    EXPECT_EQ(glow->mAlphaColor, 0x00FF80u);
    EXPECT_EQ(glow->mVariant, "v");
    EXPECT_TRUE(glow->mPalletize);
    EXPECT_TRUE(ImageRecord("IMAGE_CURSOR")->mFromProgram);
    // A path starting with "!program" is kept as it is, without the default folder.
    EXPECT_EQ(ImageRecord("IMAGE_CURSOR")->mPath, "!program");

    auto* hit = static_cast<ResourceManager::SoundRes*>(Manager().mSoundMap.at("SOUND_hit"));
    EXPECT_EQ(hit->mPath, "sounds/hit");
    EXPECT_DOUBLE_EQ(hit->mVolume, 0.5);
    EXPECT_EQ(hit->mPanning, -300);
    EXPECT_DOUBLE_EQ(static_cast<ResourceManager::SoundRes*>(Manager().mSoundMap.at("SOUND_PLAIN"))->mVolume, -1.0);

    auto* sys = static_cast<ResourceManager::FontRes*>(Manager().mFontMap.at("Sys"));
    EXPECT_TRUE(sys->mSysFont);
    EXPECT_EQ(sys->mPath, "DejaVu Sans");
    EXPECT_TRUE(sys->mBold);

    // The second "Init" continued the first: five records, four of them the manager loads.
    EXPECT_EQ(Manager().mResGroupMap["Init"].size(), 5u);
    // The five records are ball, CURSOR, glow, hit and Sys; CURSOR is left out because the program
    // supplies it.
    EXPECT_EQ(Manager().GetNumResources("Init"), 4);
    EXPECT_EQ(Manager().GetNumResources("Game"), 1);
    // This total takes in every record, CURSOR included: 5 + 1 = 6, although the two group counts
    // add up to 5.
    EXPECT_EQ(Manager().GetNumResources(""), 6);
}

TEST_F(ResourceManagerTest, GroupsLoadStepByStepFromArchiveAndFilesAndUnload)
{
    WritePng("art/loose.png", 4, 2, 0xFF102030);
    WritePng("packsrc/packed.png", 2, 2, 0xFF405060);
    {
        // The inner block closes the stream before the folder is deleted, which Windows would
        // refuse while the file is open.
        std::ifstream in("packsrc/packed.png", std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stored with a backslash but requested as art/packed.png, so the lookup has to treat both
        // separators alike.
        WriteBytes("main.pak", Build({{"art\\packed.png", png}}));
    }
    // With the source file gone, only the archive can supply this image.
    std::filesystem::remove_all("packsrc");
    ASSERT_TRUE(mPak.AddPakFile("main.pak")) << mPak.GetLastError();

    ASSERT_TRUE(Parse("<Resources id=\"Load\">\n<SetDefaults path=\"art\" idprefix=\"IMG_\"/>\n"
                      "<Image path=\"loose.png\" nopal=\"\"/>\n<Image id=\"MADE\" path=\"!program\"/>\n"
                      "<Image path=\"packed.png\" rows=\"2\"/>\n"
                      "<SetDefaults path=\"\" idprefix=\"\"/>\n<Sound id=\"S\" path=\"x\" volume=\"0.25\" pan=\"7\"/>\n"
                      "</Resources>\n<Resources id=\"Later\">\n<SetDefaults path=\"art\" idprefix=\"IMG_\"/>\n"
                      "<Image path=\"late.png\"/>\n</Resources>\n"))
        << Manager().GetErrorText();

    // The throwing getters don't load on demand: a declared image that hasn't been loaded is an
    // error. GetImage, used further down, does load.
    EXPECT_THROW(Manager().GetImageThrow("IMG_loose"), ResourceManagerException);
    try {
        Manager().GetSoundThrow("S");
        ADD_FAILURE();
    } catch (const ResourceManagerException& e) {
        EXPECT_EQ(e.mMessage, "Image resource not found: IMG_loose") << "the first error stays";
    }

    Manager().StartLoadGroup("Load");
    EXPECT_FALSE(Manager().HadError()) << "a new load clears the error";
    int steps = 0;
    while (Manager().LoadNextResource())
        ++steps;
    // Three steps: loose, packed and S.
    EXPECT_EQ(steps, Manager().GetNumResources("Load")) << "the program's own image is passed over";
    // The end of the loop alone doesn't prove success, so the error state is checked as well.
    EXPECT_FALSE(Manager().HadError()) << Manager().GetErrorText();
    EXPECT_FALSE(Manager().IsGroupLoaded("Load")) << "only whole-group loads mark the group";

    MemoryImage* loose = Manager().GetImageThrow("IMG_loose").GetImage();
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->mWidth, 4);
    EXPECT_EQ(loose->GetPixels()[1], 0xFF102031u);
    MemoryImage* packed = Manager().GetImageThrow("IMG_packed").GetImage();
    ASSERT_NE(packed, nullptr) << "read from the archive";
    EXPECT_EQ(packed->mNumRows, 2);
    EXPECT_EQ(packed->GetPixels()[3], 0xFF405063u);
    EXPECT_EQ(Manager().GetSoundThrow("S"), 0);
    EXPECT_EQ(mSounds->mLoaded[0], "x");
    EXPECT_DOUBLE_EQ(mSounds->mVolumes[0], 0.25);
    EXPECT_EQ(mSounds->mPans[0], 7);

    // The resources are already in place from the stepwise load; this call adds the loaded mark
    // that IsGroupLoaded reports.
    EXPECT_TRUE(Manager().LoadGroup("Load")) << "nothing left to load";
    EXPECT_TRUE(Manager().IsGroupLoaded("Load"));
    EXPECT_TRUE(Manager().UnloadGroup("Load"));
    EXPECT_FALSE(Manager().IsGroupLoaded("Load"));
    EXPECT_EQ(ImageRecord("IMG_loose")->mImage.GetImage(), nullptr);
    EXPECT_TRUE(mSounds->mLoaded.empty()) << "the sound id went back";

    // A missing file fails its group; GetImage loads on demand and gives an empty reference on failure.
    EXPECT_FALSE(Manager().LoadGroup("Later"));
    EXPECT_EQ(Manager().GetErrorText(), "Failed to load image: art/late.png");
    EXPECT_EQ(Manager().GetImage("IMG_late").GetImage(), nullptr);
    EXPECT_EQ(Manager().GetImage("IMG_nothing").GetImage(), nullptr);
    // Its group was unloaded above, so this loads the file a second time.
    ASSERT_NE(Manager().GetImage("IMG_loose").GetImage(), nullptr);
    EXPECT_EQ(Manager().GetImage("IMG_MADE").GetImage(), nullptr) << "the program supplies it";

    auto* made = new MemoryImage();
    made->Allocate(3, 3);
    EXPECT_TRUE(Manager().ReplaceImage("IMG_MADE", made));
    // The same pointer comes back, so the record holds the image itself and not a copy. The test
    // doesn't delete it.
    EXPECT_EQ(Manager().GetImageThrow("IMG_MADE").GetImage(), made);
    EXPECT_FALSE(Manager().ReplaceImage("UNKNOWN", made));
}

TEST_F(ResourceManagerTest, AlphaImagesAndGrids)
{
    WritePng("pic.png", 4, 2, 0xFF000000);
    WritePng("pic_a.png", 4, 2, 0xFF000040);
    WritePng("small_a.png", 2, 2, 0xFF000080);
    WritePng("cell_a.png", 2, 1, 0xFF000010);
    ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                      "<Image id=\"A\" path=\"pic.png\" alphaimage=\"pic_a.png\" nopal=\"\"/>\n"
                      "<Image id=\"B\" path=\"pic.png\" variant=\"b\" alphaimage=\"small_a.png\"/>\n"
                      "<Image id=\"C\" path=\"pic.png\" variant=\"c\" rows=\"2\" cols=\"2\" alphagrid=\"cell_a.png\""
                      " nopal=\"\"/>\n"
                      "</Resources>\n"))
        << Manager().GetErrorText();
    ResourceManager::ImageRes* a = ImageRecord("A");
    ASSERT_TRUE(Manager().DoLoadImage(a));
    const uint32_t* pixels = a->mImage.GetImage()->GetPixels();
    EXPECT_EQ(pixels[0], 0x40000000u) << "the alpha file's blue byte is the alpha";
    // Index 5 has blue 0x45 in the alpha file and 0x000005 in the picture; together they give
    // 0x45000005.
    EXPECT_EQ(pixels[5], 0x45000005u);

    // small_a.png is 2 x 2 while the picture is 4 x 2. An alpha image has to match the picture's
    // full size, unlike an alpha grid, which has to match one cell.
    EXPECT_FALSE(Manager().DoLoadImage(ImageRecord("B")));
    EXPECT_EQ(Manager().GetErrorText(), "AlphaImage size mismatch between pic.png and small_a.png");
    EXPECT_EQ(ImageRecord("B")->mImage.GetImage(), nullptr) << "left unloaded";

    // Called only to clear the error left by B; the group doesn't have to exist.
    Manager().StartLoadGroup("none");
    ResourceManager::ImageRes* c = ImageRecord("C");
    ASSERT_TRUE(Manager().DoLoadImage(c)) << Manager().GetErrorText();
    pixels = c->mImage.GetImage()->GetPixels();
    // Every 2 x 1 cell gets the same two alphas 0x10 and 0x11.
    EXPECT_EQ(pixels[0] >> 24, 0x10u);
    EXPECT_EQ(pixels[1] >> 24, 0x11u);
    EXPECT_EQ(pixels[2] >> 24, 0x10u);
    // Index 7 is the last column of the second row, so it is the right-hand pixel of its cell and
    // takes the second alpha.
    EXPECT_EQ(pixels[7] >> 24, 0x11u);
}

TEST_F(ResourceManagerTest, FontsSystemReferencedAndTagged)
{
    WritePng("sheet.png", 16, 8, 0xFFFFFFFF);
    // A font with the single character A, whose 4 x 6 rectangle lies inside the 16 x 8 sheet.
    WriteDisk("font.txt", "CreateLayer Main;\nLayerSetImage Main 'sheet.png';\nLayerSetAscent Main 6;\n"
                          "LayerSetImageMap Main ('A') ((0 0 4 6));\nLayerSetCharWidths Main ('A') (5);\n");
    ASSERT_TRUE(Parse("<Resources id=\"f\">\n"
                      "<Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"10\" shadow=\"\"/>\n"
                      "<Font id=\"IMG\" path=\"font.txt\" tags=\"glow, big\"/>\n"
                      "<Font id=\"COPY\" path=\"!ref:IMG\"/>\n"
                      "<Font id=\"LOST\" path=\"!ref:NOPE\"/>\n"
                      "</Resources>\n"))
        << Manager().GetErrorText();
    // LOST is declared last and its target doesn't exist. The group fails, but the fonts before it
    // stay loaded, which the checks below rely on.
    EXPECT_FALSE(Manager().LoadGroup("f"));
    EXPECT_EQ(Manager().GetErrorText(), "Ref font not found: NOPE");

    auto* sys = dynamic_cast<SysFont*>(Manager().GetFontThrow("SYS"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->mShadow);
    auto* image = dynamic_cast<ImageFont*>(Manager().GetFontThrow("IMG"));
    ASSERT_NE(image, nullptr);
    // Tags are split at the comma, trimmed and turned into upper case.
    EXPECT_EQ(image->mTagVector, (std::vector<std::string>{"GLOW", "BIG"}));
    Font* copy = Manager().GetFont("COPY");
    ASSERT_NE(copy, nullptr);
    // A reference gives a font object of its own, so changing one doesn't replace the other's
    // pointer.
    EXPECT_NE(copy, image);
    EXPECT_EQ(Manager().GetFont("LOST"), nullptr);
    EXPECT_THROW(Manager().GetFontThrow("LOST"), ResourceManagerException);
}

// An application whose error box goes to standard error.
class ManifestApp : public LumoAppBase
{
public:
    void Popup(const std::string& text) override
    {
        // Standard error is what the exit test matches against, as mPopups of an app in the child
        // process can't be seen from the parent.
        std::fprintf(stderr, "popup: %s\n", text.c_str());
        mPopups.push_back(text);
    }
    std::vector<std::string> mPopups;
};

TEST_F(ResourceManagerTest, MissingManifestIsShownAndEndsTheProgram)
{
    // The statement runs in a child process, so exit code 1 ends only that one. The dot after
    // "properties" in the pattern matches any character, so either path separator passes.
    EXPECT_EXIT(
        {
            ManifestApp app;
            app.LoadResourceManifest();
        },
        ::testing::ExitedWithCode(1), "popup: Resource file not found: properties.resources\\.xml");

    // Written only after the failing run, which needs the manifest to be missing. An empty group
    // is enough for a successful load.
    WriteDisk("properties/resources.xml", "<ResourceManifest><Resources id=\"a\"></Resources></ResourceManifest>");
    ManifestApp good;
    EXPECT_TRUE(good.LoadResourceManifest());
    EXPECT_TRUE(good.mPopups.empty());
}

} // namespace
