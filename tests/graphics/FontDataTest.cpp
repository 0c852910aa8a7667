/*
 * Checks how a font description in text form becomes a FontData with its layers, and which message
 * boxes a faulty one raises. Most tests write a description into the scratch folder with
 * WriteDescription and load it with a GlyphSheetApp as the application, so that image names
 * resolve to sheets painted in memory. LoadDescription collects the boxes raised meanwhile and
 * returns them with the initialized flag, which lets the error tests compare whole box texts. The
 * other tests read the layer fields directly, and the legacy one gives LoadLegacy a width list and
 * an image, with no application involved.
 */
#include "graphics/FontData.h"
#include "graphics/FontTestSupport.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lumo;
using LumoTest::GlyphSheetApp;
using LumoTest::WriteDescription;

namespace {

struct Loaded
{
    // Copied from FontData::mInitialized, not from the return value of Load.
    bool mLoaded;
    std::vector<std::string> mBoxes; // message box texts
};

// Every box has the caption "ERROR" and only an OK button.
Loaded LoadDescription(GlyphSheetApp& app, FontData& data, const std::string& path)
{
    // Has to exist before Load runs, because the boxes are read back from it afterwards.
    Platform::MessageBoxScript script;
    data.Load(path, &app);
    Loaded result{data.mInitialized, {}};
    for (const auto& box : script.GetShown()) {
        EXPECT_EQ(box.mCaption, "ERROR");
        EXPECT_EQ(box.mType, Platform::MB_OK);
        EXPECT_EQ(box.mParent, nullptr);
        result.mBoxes.push_back(box.mText);
    }
    return result;
}

std::string Header(const std::string& path)
{
    // Ends in a single line break; the message, " on Line N:" and the quoted command follow it in
    // the expected text.
    return "Font Descriptor Error in " + path + "\r\n";
}

} // namespace

// Each description fails (or warns) in its last line; the box names the message, the line and the command.
TEST(FontDataTest, ErrorsNameTheMessageLineAndCommand)
{
    struct Case
    {
        const char* name;
        const char* body; // appended to a layer "Main" with an 8 x 4 image
        // Expected boxes in the order they appear; one command can raise two, as the undefined
        // layer does.
        std::vector<std::string> messages;
        // Kept apart from the messages because a box does not always mean failure: creating a
        // layer twice raises one, yet the description still loads.
        bool loaded;
    };
    const std::string prologue = "CreateLayer Main;\nLayerSetImage Main 'sheet.png';\n";
    const Case cases[] = {
        {"lower-case word", "layersetspacing Main 2;", {}, true},
        {"define as plain int",
         "Define Two 2;\nLayerSetSpacing Main Two;",
         {"Invalid Paramater Type"},
         false},
        {"define through DataToInt", "Define Two 2;\nLayerSetAlphaCorrection Main Two;", {}, true},
        {"draw mode 2", "LayerSetDrawMode Main 2;", {"Invalid Paramater Type"}, false},
        {"char map sizes", "SetCharMap ('a' 'b') ('c' 'd' 'e');", {"List Size Mismatch"}, false},
        {"char map entry", "SetCharMap ('a' 'bc') ('x' 'y');", {"Invalid Paramater Type"}, false},
        {"layer twice", "CreateLayer main;", {"Layer Already Exists"}, true},
        {"undefined layer", "LayerSetSpacing Other 1;", {"Undefined Layer", "Invalid Paramater Type"}, false},
        {"layer as list", "LayerSetSpacing (Main) 1;", {"Invalid Paramater Type"}, false},
        {"rect too wide",
         "LayerSetImageMap Main ('a') ((0 0 10 4));",
         {"Image rectangle out of bounds"},
         false},
        {"rect negative width",
         "LayerSetImageMap Main ('a') ((4 0 -2 4));",
         {"Image rectangle out of bounds"},
         false},
        {"rect negative height",
         "LayerSetImageMap Main ('a') ((0 2 2 -1));",
         {"Image rectangle out of bounds"},
         false},
        {"rect negative x",
         "LayerSetImageMap Main ('a') ((-1 0 2 2));",
         {"Image rectangle out of bounds"},
         false},
        {"image map sizes", "LayerSetImageMap Main ('a' 'b') ((0 0 2 2));", {"List Size Mismatch"}, false},
        {"parameter count", "LayerSetSpacing Main;", {"Invalid Number of Parameters"}, false},
        {"unknown command", "LayerSetNothing Main 1;", {"Unknown Command"}, false},
        {"missing image", "LayerSetImage Main 'absent.png';", {"Failed to Load Image"}, false},
        {"colour of three", "LayerSetColorMult Main (1 1 1);", {"Invalid Paramater Type"}, false},
        {"offset of three", "LayerSetOffset Main (1 2 3);", {"Invalid Paramater Type"}, false},
        {"define literal name", "Define 5 (1 2);", {"Invalid Paramater Type"}, false},
        {"kerning of one", "LayerSetKerningPairs Main ('a') (1);", {"Invalid Paramater Type"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphSheetApp app;
        // Registered under the bare file name, which is what GetImage looks up. 'absent.png' is
        // not registered, so its load gets a null image. The 8 x 4 size is what makes a rectangle
        // 10 wide fall out of bounds.
        app.AddCoordinateSheet("sheet.png", 8, 4);
        std::string text = prologue + c.body + "\n";
        std::string path = WriteDescription("errors.txt", text);
        FontData data;
        Loaded result = LoadDescription(app, data, path);
        EXPECT_EQ(result.mLoaded, c.loaded);
        // Must be an ASSERT: the loop below indexes mBoxes by the number of expected messages. A
        // mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(result.mBoxes.size(), c.messages.size());
        // The command the box quotes is the description's last line, without its semicolon.
        std::string body = c.body;
        // In a body of one line rfind finds nothing and the command starts at 0; otherwise it
        // starts just after the last line break.
        size_t lineStart = body.rfind('\n');
        std::string command = body.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
        // Removes the semicolon, so each body has to end with one and nothing after it.
        command.pop_back();
        int line = 3 + static_cast<int>(std::count(body.begin(), body.end(), '\n'));
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(result.mBoxes[i], Header(path) + c.messages[i] + " on Line " + std::to_string(line) +
                                            ":\r\n\r\n" + command);
    }
}

// The line reported is the one where the command starts, here 12, although the faulty list stands
// on 13. Comment lines and blank lines count too.
TEST(FontDataTest, ErrorOnLineTwelveQuotesTheWholeCommand)
{
    GlyphSheetApp app;
    std::string text = "# a description\n";
    for (int i = 2; i <= 10; ++i)
        text += "\n";
    text += "CreateLayer Main;\n";    // line 11
    text += "LayerSetSpacing Main\n"; // line 12, carried on to 13
    text += "   (1 2);\n";
    std::string path = WriteDescription("line12.txt", text);
    FontData data;
    Loaded result = LoadDescription(app, data, path);
    ASSERT_EQ(result.mBoxes.size(), 1u);
    // The quoted command keeps its inner line break but loses the three spaces that indent the
    // second line, and the semicolon.
    EXPECT_EQ(result.mBoxes[0],
              "Font Descriptor Error in " + path +
                  "\r\nInvalid Paramater Type on Line 12:\r\n\r\nLayerSetSpacing Main\n(1 2)");
    EXPECT_FALSE(data.mInitialized);
}

// One description runs nearly every command once with values that differ from each other, so a
// value stored in the wrong field shows up. The names are looked up in another case than they were
// written in: "r" for R, "main" for Main, "COPY" for Copy.
TEST(FontDataTest, CommandsFillTheLayers)
{
    GlyphSheetApp app;
    app.AddCoordinateSheet("sheet.png", 20, 10);
    std::string path = WriteDescription("full.txt", "SetDefaultPointSize 12;\n"
                                                    "CreateHorzSpanRectList R (10 20 0 30) (5 6 7);\n"
                                                    "Define Pair ('a' 'b');\n"
                                                    "SetCharMap ('A' 'B' 'A') ('a' 'b' 'x');\n"
                                                    "CreateLayer Main;\n"
                                                    "LayerSetImage Main 'sheet.png';\n"
                                                    "LayerSetImageMap Main Pair ((0 0 4 6) (4 0 5 8));\n"
                                                    "LayerSetCharOffsets Main ('b') ((1 -3));\n"
                                                    "LayerSetCharWidths Main ('a' 'b') (5 -2);\n"
                                                    "LayerSetCharOrders Main ('a') (7);\n"
                                                    "LayerSetKerningPairs Main ('ab' 'ab') (-2 9);\n"
                                                    "LayerSetColorMult Main (1 0.5 0 1);\n"
                                                    "LayerSetColorAdd Main 255;\n"
                                                    "LayerSetExInfo Main ('k' 'k') ('v1' 'v2');\n"
                                                    "LayerRequireTags Main ('bold' big);\n"
                                                    "LayerPointRange Main 10 14;\n"
                                                    "LayerSetOffset Main (2 3);\n"
                                                    "LayerSetDrawMode Main 1;\n"
                                                    "LayerSetAlphaCorrection Main 0;\n"
                                                    "CreateLayerFrom Copy Main;\n");
    // A bare word in a list names a definition, so give "big" one first.
    std::string text;
    {
        // The inner scope closes the stream before the same file is written again below.
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    path = WriteDescription("full.txt", "Define big BIG;\n" + text);
    FontData data;
    Loaded result = LoadDescription(app, data, path);
    // The condition in the message keeps a passing run from indexing an empty list.
    EXPECT_TRUE(result.mBoxes.empty()) << (result.mBoxes.empty() ? "" : result.mBoxes[0]);
    ASSERT_TRUE(result.mLoaded);

    // The span list lays rectangles side by side from x = 10: widths 5, 6 and 7 give x = 10, 15
    // and 21. The y of 20 and the height of 30 are shared, and the 0 in the width's place is
    // replaced by each width.
    EXPECT_EQ(data.mDefaultPointSize, 12);
    EXPECT_EQ(data.DataElementToString(data.GetDefine("r")),
              "((10, 20, 5, 30), (15, 20, 6, 30), (21, 20, 7, 30))");
    EXPECT_EQ(data.MapChar('A'), 'a'); // the first mapping wins
    EXPECT_EQ(data.MapChar('B'), 'b');

    FontLayer* main = data.FindLayer("main");
    ASSERT_NE(main, nullptr);
    // The bare 'sheet.png' is resolved against the folder of the description, not the working
    // directory.
    EXPECT_EQ(main->mImageFileName, LumoTest::ScratchDir() + "/fonts/sheet.png");
    // mCacheFlagSeen starts as true and GetImage copies the application's flag into it, so false
    // proves that the image was requested while the cache was switched off. The next check proves
    // that the flag was put back.
    EXPECT_FALSE(app.mCacheFlagSeen); // the application does not store the image itself
    EXPECT_TRUE(app.mUseResourceCache);
    // Pair stands for ('a' 'b'), so the first rectangle goes to 'a' and the second to 'b'. The
    // taller of their heights, 6 and 8, is the default height expected below.
    EXPECT_EQ(main->GetCharData('a')->mImageRect, Rect(0, 0, 4, 6));
    EXPECT_EQ(main->GetCharData('b')->mImageRect, Rect(4, 0, 5, 8));
    // Offsets set after the map do not change the default height computed by it.
    EXPECT_EQ(main->mDefaultHeight, 8);
    EXPECT_EQ(main->GetCharData('b')->mOffsetY, -3);
    EXPECT_EQ(main->GetCharData('a')->mWidth, 5);
    EXPECT_EQ(main->GetCharData('b')->mWidth, -2); // negative advances are allowed
    EXPECT_EQ(main->GetCharData('a')->mOrder, 7);
    // The pair 'ab' is stored on its first character under the second one.
    EXPECT_EQ(main->GetCharData('a')->mKerningOffsets.at('b'), -2); // an existing entry is kept
    // Components are scaled by 255 and cut to whole numbers: 0.5 gives 127.5, stored as 127.
    EXPECT_EQ(main->mColorMult, Color(255, 127, 0, 255));
    // A single number is taken as packed red, green and blue: 255 is 0x0000FF, pure blue, and the
    // alpha comes out opaque.
    EXPECT_EQ(main->mColorAdd, Color(0, 0, 255, 255));
    EXPECT_EQ(main->mExtendedInfo.at("k"), "v1");
    // Tags are stored in upper case, and the bare word big arrives as the BIG it was defined to
    // be.
    EXPECT_EQ(main->mRequiredTags, (std::vector<std::string>{"BOLD", "BIG"}));
    EXPECT_EQ(main->mMinPointSize, 10);
    EXPECT_EQ(main->mMaxPointSize, 14);
    EXPECT_EQ(main->mOffsetX, 2);
    EXPECT_EQ(main->mOffsetY, 3);
    EXPECT_EQ(main->mDrawMode, 1);
    EXPECT_FALSE(main->mUseAlphaCorrection);

    FontLayer* copy = data.FindLayer("COPY");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, main);
    // A copied layer takes over the image and the character data, but not the name, the image file
    // name or the extended info.
    EXPECT_EQ(copy->mLayerName, "");
    EXPECT_EQ(copy->mImageFileName, "");
    EXPECT_TRUE(copy->mExtendedInfo.empty());
    EXPECT_EQ(copy->mImage.GetImage(), main->mImage.GetImage());
    EXPECT_EQ(copy->GetCharData('b')->mImageRect, Rect(4, 0, 5, 8));
    EXPECT_EQ(data.mFontLayerList.size(), 2u);
}

// A component has to be limited before it becomes an int, since 55555555 * 255 does not fit in 32
// bits and such a conversion is undefined in C++. The whole numbers in the second list use the
// same 0 to 1 scale, so 2 clamps to 255.
TEST(FontDataTest, ColourComponentsFarOutsideTheRangeClamp)
{
    GlyphSheetApp app;
    std::string path = WriteDescription("huge.txt", "CreateLayer Main;\n"
                                                    "LayerSetColorMult Main (1 -77777777 0.5 55555555);\n"
                                                    "LayerSetColorAdd Main (99999999999 -99999999999 2 0);\n");
    FontData data;
    Loaded result = LoadDescription(app, data, path);
    ASSERT_TRUE(result.mLoaded);
    FontLayer* main = data.FindLayer("MAIN");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->mColorMult, Color(255, 0, 127, 255));
    EXPECT_EQ(main->mColorAdd, Color(255, 0, 255, 0));
}

// A second Load on the same object is refused with false and leaves the layer list as it was, at
// one layer.
TEST(FontDataTest, LoadOnlyOnce)
{
    GlyphSheetApp app;
    std::string path = WriteDescription("once.txt", "CreateLayer Main;\n");
    FontData data;
    EXPECT_TRUE(data.Load(path, &app));
    EXPECT_TRUE(data.mInitialized);
    EXPECT_FALSE(data.Load(path, &app));
    EXPECT_EQ(data.mFontLayerList.size(), 1u);
}

// The first line of the file gives the width of the space and the ascent; each later line gives a
// character and its width. Characters are cut from the image from left to right at its full
// height, so x runs 0, 0 + 3 = 3, 3 + 2 = 5, and the widths add up to the image's 10 columns.
TEST(FontDataTest, LegacyWidthsMakeOneStrip)
{
    // The layer refers to this very image, as the pointer check below shows, so it is declared
    // before data and outlives it.
    MemoryImage image;
    image.Allocate(10, 6);
    std::string path = WriteDescription("legacy.txt", "4 5\na 3\nb 2\nC 5\n");
    FontData data;
    ASSERT_TRUE(data.LoadLegacy(&image, path));
    FontLayer* layer = data.FindLayer("MAIN");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->mImage.GetImage(), &image);
    EXPECT_EQ(layer->mAscent, 5);
    EXPECT_EQ(layer->mDefaultHeight, 6);
    EXPECT_EQ(layer->GetCharData(' ')->mWidth, 4);
    EXPECT_EQ(layer->GetCharData('a')->mImageRect, Rect(0, 0, 3, 6));
    EXPECT_EQ(layer->GetCharData('b')->mImageRect, Rect(3, 0, 2, 6));
    EXPECT_EQ(layer->GetCharData('C')->mImageRect, Rect(5, 0, 5, 6));
    EXPECT_EQ(layer->GetCharData('C')->mWidth, 5);
    EXPECT_EQ(data.MapChar('A'), 'a'); // an upper-case letter without width draws as its lower-case one
    // The fallback works in the other direction too, as 'C' has a width and 'c' has none. With
    // neither 'd' nor 'D' listed, 'd' maps to itself.
    EXPECT_EQ(data.MapChar('c'), 'C');
    EXPECT_EQ(data.MapChar('d'), 'd');
    EXPECT_TRUE(data.mInitialized);

    // A fresh object, so that false can only come from the missing file and not from data being
    // loaded already.
    FontData missing;
    EXPECT_FALSE(missing.LoadLegacy(&image, LumoTest::ScratchDir() + "/fonts/no-such-file.txt"));
}
