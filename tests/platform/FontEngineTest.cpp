/*
 * Opens fonts by Windows family name and checks which font file answers. The result depends on the
 * font configuration and on the Liberation and DejaVu faces being installed, so a failure may come
 * from the machine and not from FontFace.
 */
#include "platform/FontEngine.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

std::string FileName(const std::string& path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return path.substr(path.find_last_of('/') + 1);
}

std::unique_ptr<FontFace> OpenFamily(const std::string& family, bool bold = false, bool italic = false)
{
    FontRequest request;
    request.mFamily = family;
    request.mHeight = -16;
    request.mBold = bold;
    request.mItalic = italic;
    return FontFace::Open(request);
}

} // namespace

// The shipped configuration maps the Windows families the game names onto free faces.
TEST(FontEngineTest, WindowsFamiliesReachTheirFreeFaces)
{
    struct Case
    {
        const char* family;
        bool bold;
        bool italic;
        const char* file;
    };
    // Family names match in any case, and an unknown family falls back to DejaVu Sans and does not
    // fail.
    const Case cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"arial", true, false, "LiberationSans-Bold.ttf"},
        {"Arial", false, true, "LiberationSans-Italic.ttf"},
        {"Courier New", false, false, "LiberationMono-Regular.ttf"},
        {"Arial Unicode MS", false, false, "DejaVuSans.ttf"},
        {"Tahoma", false, false, "DejaVuSansCondensed.ttf"},
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf"},
        {"No Such Family At All", false, false, "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        auto face = OpenFamily(c.family, c.bold, c.italic);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(FileName(face->GetFilePath()), c.file);
        // Bold and italic must come from a real file of that style, not from a regular face
        // thickened or slanted afterwards.
        EXPECT_FALSE(face->IsBoldSynthesised());
        EXPECT_FALSE(face->IsItalicSynthesised());
    }
}
