/*
 * Checks two outputs the application writes below the app-data folder: numbered PNG screenshots
 * and an HTML dump of the images in memory. The fixture points that folder, a setting outside the
 * application object, at an empty directory named after the running test and puts the old one back
 * at the end. The tests then call the application directly and judge mainly by what is on disk,
 * decoding the pictures again to compare size and pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "display/DisplayFixture.h"
#include "display/TexturePieces.h"
#include "foundation/SystemHelpers.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;
namespace fs = std::filesystem;

namespace {

class ScreenshotTest : public LumoTest::DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The trailing slash matters, because the tests append names such as _dump straight to
        // this path.
        mData = LumoTest::ScratchDir() + "/shots-" + info->name() + "/";
        // Leftovers of an earlier run would shift the numbering: with an old image11.png present
        // the first shot could not be image1.png.
        fs::remove_all(mData);
        fs::create_directories(mData);
        // Read before the next line replaces the setting, so that TearDown can restore it.
        mOldData = GetAppDataFolder();
        SetAppDataFolder(mData);
    }
    void TearDown() override
    {
        SetAppDataFolder(mOldData);
        DisplayFixture::TearDown();
    }

    std::string mData;
    std::string mOldData;
};

TEST_F(ScreenshotTest, TheFrameGoesToTheNextFreeNumber)
{
    EXPECT_EQ(GetAppDataFolder(), mData);
    mApp.TakeScreenshot();
    EXPECT_FALSE(fs::exists(mData + "_screenshots")) << "no display surface yet: nothing";

    CaptureSmallFrames();
    ASSERT_EQ(InitWindowed(160, 120), 0) << mDisplay->mErrorString;
    std::vector<uint32_t> frame(160 * 120);
    // A scrambled but repeatable pattern, so that a shifted or swapped row shows up in the
    // comparison. The top byte is forced to 0xFF: pixel 0 is 0xFF000000 and pixel 1 is 0xFF9E3779.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    mDisplay->GetScreenImage()->SetPixels(frame.data(), 160, 120, false);
    Platform::DirectDrawSurface* surface = mDisplay->mDrawSurface;
    // The expectation is read back from the surface instead of reusing frame, so the comparison is
    // with what the display holds after drawing.
    const std::vector<uint32_t> expected = ReadBack(*mDisplay, surface);

    mApp.TakeScreenshot();
    ASSERT_TRUE(fs::exists(mData + "_screenshots/image1.png")) << "the first in a new folder is 1";
    EXPECT_EQ(mDisplay->mDrawSurface, surface) << "the display has its surface back";

    // Numbers compare as numbers; other names are passed over.
    std::ofstream(mData + "_screenshots/image3.png") << "x";
    // Sorted as text, image3 would come after image10 and the next shot would be image4. As
    // numbers the highest is 10, so the next is 11.
    std::ofstream(mData + "_screenshots/image10.png") << "x";
    std::ofstream(mData + "_screenshots/notes.txt") << "x";
    std::ofstream(mData + "_screenshots/imageX.png") << "x";
    mApp.TakeScreenshot();
    ASSERT_TRUE(fs::exists(mData + "_screenshots/image11.png"));

    std::unique_ptr<ImageLib::Image> saved = ImageLib::ReadPNG(mData + "_screenshots/image11.png");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetWidth(), 160);
    EXPECT_EQ(saved->GetHeight(), 120);
    // The sizes must agree first, because std::equal below reads as many pixels from the saved
    // image as expected has.
    ASSERT_EQ(expected.size(), saved->PixelCount());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), saved->GetBits())) << "what the display shows";
}

TEST_F(ScreenshotTest, DumpListsImagesLargestFirstAndNeverFollowsALink)
{
    // A link planted as the dump folder is refused, and what it points at stays.
    fs::create_directories(mData + "elsewhere");
    std::ofstream(mData + "elsewhere/keep.txt") << "keep";
    fs::create_directory_symlink(mData + "elsewhere", mData + "_dump");
    mApp.DumpProgramInfo();
    EXPECT_TRUE(fs::exists(mData + "elsewhere/keep.txt"));

    // Removing a symbolic link takes away the link alone, which frees the name for a real folder.
    fs::remove(mData + "_dump");
    MemoryImage wide;
    const std::vector<uint32_t> opaque(256 * 32, 0xFF336699);
    wide.SetPixels(opaque.data(), 256, 32, true);
    wide.mFilePath = "images\\wide.png";
    MemoryImage small;
    // One pixel with alpha 0x80 is enough for the HasAlpha mark. The wide image is passed with the
    // same flag but is opaque throughout, so it must not get one.
    const uint32_t corner[4] = {0x80FFFFFF, 0xFF000000, 0xFF000000, 0xFF000000};
    small.SetPixels(corner, 2, 2, true);
    // An image the display holds as textures only: its pieces' bytes, in their format.
    MemoryImage textured;
    textured.mWidth = textured.mHeight = 8;
    textured.mTexture = new TexturePieces();
    // Deliberately different from 8 x 8 x 4 = 256, so the page can show this number only by taking
    // it from the pieces.
    textured.mTexture->mTextureBytes = 20480;
    textured.mTexture->mFormat = TEXTURE_FORMAT_A4R4G4B4;
    mApp.DumpProgramInfo();
    // The test made the pieces, so it frees them and clears the pointer before the image's
    // destructor runs.
    delete textured.mTexture;
    textured.mTexture = nullptr;

    std::ifstream in(mData + "_dump/imagelist.html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    // 256 x 32 x 4 = 32,768 for the wide image, 2 x 2 x 4 = 16 for the small one and 20,480 of
    // textures add up to 53,264.
    EXPECT_NE(page.find("Total Image Allocation: 53,264 bytes<BR>"), std::string::npos) << page;
    EXPECT_NE(page.find("8 x 8<BR>20,480 bytes</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n"
                        "<TD>Texture<BR>A4R4G4B4<BR>20,480</TD>"),
              std::string::npos)
        << page;
    const size_t wideRow = page.find("256 x 32<BR>32,768 bytes");
    const size_t smallRow = page.find("2 x 2<BR>16 bytes");
    ASSERT_NE(wideRow, std::string::npos);
    ASSERT_NE(smallRow, std::string::npos);
    EXPECT_LT(wideRow, smallRow) << "largest first";
    EXPECT_NE(page.find("<TD>images\\wide.png</TD>\r\n"), std::string::npos);
    EXPECT_EQ(page.find("<TD>HasAlpha</TD>"), page.rfind("<TD>HasAlpha</TD>")) << "only the small one";
    EXPECT_NE(page.find("<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>"),
              std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 33), "</TABLE></CENTER></BODY></HTML>\r\n");

    std::unique_ptr<ImageLib::Image> thumb = ImageLib::ReadJPEG(mData + "_dump/thumb0000.jpg");
    ASSERT_NE(thumb, nullptr);
    // The thumbnail is 64 x 64 although its source is 256 x 32, so the proportions are not kept;
    // the full picture below keeps its width.
    EXPECT_EQ(thumb->GetWidth(), 64);
    EXPECT_EQ(thumb->GetHeight(), 64);
    std::unique_ptr<ImageLib::Image> full = ImageLib::ReadPNG(mData + "_dump/img0000.png");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 256);
    EXPECT_TRUE(fs::exists(mData + "_dump/img0001.png"));
}

} // namespace
