/*
 * Checks the string helpers mostly through tables of input and expected output. Beyond ordinary
 * cases the rows fix the edges: empty strings, bytes outside ASCII, embedded zeros, and
 * placeholders whose values contain placeholders. The tests share no state, so their order does
 * not matter.
 */
#include "foundation/StringHelpers.h"

#include <gtest/gtest.h>

using namespace Lumo;

TEST(StringHelpers, CaseAndTrim)
{
    struct Case
    {
        const char* name;
        std::string got;
        std::string want;
    };
    const Case cases[] = {
        {"upper", StringToUpper("abc-XyZ 09"), "ABC-XYZ 09"},
        {"upper copy", ToUpperCopy("Mixed"), "MIXED"},
        {"lower", StringToLower("ABC-xYz"), "abc-xyz"},
        {"only ascii letters change", StringToUpper("\xe9\xc9"), "\xe9\xc9"},
        {"trim both ends", Trim(" \t a b \r\n"), "a b"},
        {"trim blanks only", Trim(" \t\n "), ""},
        {"trim nothing", Trim("x"), "x"},
        {"trim empty", Trim(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(StringHelpers, WideNarrowByteByByte)
{
    // The explicit length is needed because the literal holds a zero byte, at which construction
    // from a plain C string would stop.
    const std::string bytes("A\x80\xff\0z", 5);
    const std::wstring wide = StringToWString(bytes);
    ASSERT_EQ(wide.size(), 5u);
    // Bytes from 0x80 up must widen without sign extension; a signed char would otherwise turn
    // 0x80 into a negative value.
    EXPECT_EQ(wide[1], wchar_t(0x80));
    EXPECT_EQ(wide[2], wchar_t(0xFF));
    EXPECT_EQ(wide[3], wchar_t(0));
    EXPECT_EQ(WStringToString(wide), bytes);
    // Narrowing keeps the low byte of each character: 0x1241 becomes 0x41 and 0x20AC becomes 0xAC.
    EXPECT_EQ(WStringToString(std::wstring{wchar_t(0x1241), wchar_t(0x20AC)}), "\x41\xac");
}

TEST(StringHelpers, FindAndPrefixNoCase)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        int want;
    };
    // The result is the index of the first match, or -1. FORCE is found at 9, after the seven
    // characters of "NVIDIA " and the two of "Ge". An empty pattern matches at 0, but an empty
    // text gives -1 even for an empty pattern.
    const Case finds[] = {
        {"NVIDIA GeForce", "nvidia", 0},
        {"NVIDIA GeForce", "FORCE", 9},
        {"abc", "", 0},
        {"", "", -1},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"aab", "ab", 1},
        {"xyz", "q", -1},
    };
    for (const Case& c : finds)
        EXPECT_EQ(StrFindNoCase(c.text, c.pattern), c.want) << c.text << " / " << c.pattern;

    struct PrefixCase
    {
        const char* prefix;
        const char* text;
        bool want;
    };
    // The prefix is the first argument; a prefix longer than the text fails, and an empty one
    // matches.
    const PrefixCase prefixes[] = {
        {"AutoSave", "autosave3.sav", true}, {"same", "SAME", true}, {"", "x", true},
        {"longer", "long", false},           {"abc", "abd", false},
    };
    for (const PrefixCase& c : prefixes)
        EXPECT_EQ(StrPrefixNoCase(c.prefix, c.text), c.want) << c.prefix << " / " << c.text;
}

TEST(StringHelpers, SubstitutePercentArgs)
{
    const std::map<std::string, std::string> args = {
        {"NAME", "Ann"}, {"SCORE", "1,000"}, {"SELF", "<%SELF%>"}, {"NEST", "[%NAME%]"}, {"PCT", "50%"}};
    struct Case
    {
        const char* text;
        std::string want;
    };
    // A name missing from the map is replaced by nothing, so both blanks around it stay, while a
    // percent sign without a partner is left as it is.
    const Case cases[] = {
        {"Hi %NAME%, %SCORE% points", "Hi Ann, 1,000 points"},
        {"missing %NOPE% gone", "missing  gone"},
        {"no partner %NAME", "no partner %NAME"},
        {"%NEST%", "[Ann]"}, // replaced text is searched again
        {"%%x", "x"},        // an empty name is absent
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstitutePercentArgs(c.text, args), c.want) << c.text;

    // A value holding its own placeholder must stop rather than loop forever.
    const std::string grown = SubstitutePercentArgs("%SELF%", args);
    // Each replacement of %SELF% puts one more pair of angle brackets around it, so three leading
    // brackets prove that at least three rounds ran before the stop.
    EXPECT_EQ(grown.rfind("<<<", 0), 0u);
    EXPECT_NE(grown.find("%SELF%"), std::string::npos);
    const std::map<std::string, std::string> huge = {{"BIG", std::string(100000, 'b') + "%BIG%"}};
    // Each round adds 100000 characters, so a limit on rounds alone could still give a huge
    // string. The bound of 2097152 leaves room for 20 rounds (2000005 characters) but not 21.
    EXPECT_LE(SubstitutePercentArgs("%BIG%", huge).size(), 2u << 20);
}

TEST(StringHelpers, URLEncode)
{
    EXPECT_EQ(URLEncode("a b&c+d?e%f\tg\nh\ri"), "a%20b%26c%2Bd%3Fe%25f%09g%0Ah%0Di");
    // Slash and equals pass through unescaped, so the function does not make a value fit for use
    // as a single query field.
    EXPECT_EQ(URLEncode("plain-text_1.2/x=y"), "plain-text_1.2/x=y");
    EXPECT_EQ(URLEncode(""), "");
}
