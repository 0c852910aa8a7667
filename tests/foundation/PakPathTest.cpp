/*
 * Checks the spelling NormalizePakPath gives a path: upper case, single backslashes, and a folder
 * dropped together with the .. that follows it. One test runs a table of fixed inputs; the other
 * builds its inputs from the current folder at run time.
 */
#include "foundation/PakPath.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(NormalizePakPath, FoldsCaseSeparatorsAndParents)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"images/../Fonts//Arial.txt", "FONTS\\ARIAL.TXT"},
        {"a\\b\\..\\c", "A\\C"},
        {"a/b/../../c", "C"},
        {"a//b\\\\c", "A\\B\\C"},
        {"\\lead\\x", "\\LEAD\\X"},
        {"..\\x", "..\\X"},
        {"a..b\\c", "A..B\\C"},
        {"a\\..foo", "A\\..FOO"},
        {"a\\.\\b", "A\\.\\B"},
        {"dir\\..", ""},
        {"", ""},
        {"Mixed Case.PNG", "MIXED CASE.PNG"},
        {"c:\\not\\here.txt", "C:\\NOT\\HERE.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lumo::NormalizePakPath(c.in), c.out) << c.in;
}

TEST(NormalizePakPath, AbsolutePathUnderTheCurrentFolderBecomesRelative)
{
    std::string current = std::filesystem::current_path().string();
    EXPECT_EQ(Lumo::NormalizePakPath(current + "/images/Ball.png"), "IMAGES\\BALL.PNG");
    EXPECT_EQ(Lumo::NormalizePakPath(current + "\\images\\Ball.png"), "IMAGES\\BALL.PNG");
    // With /w as the current folder the input is /wx/images. It has to stay \WX\IMAGES, so the
    // leading separator shows that only a whole folder name counts as a match.
    EXPECT_EQ(Lumo::NormalizePakPath(current + "x/images").substr(0, 1), "\\") << "a sibling folder is not cut";
}

} // namespace
