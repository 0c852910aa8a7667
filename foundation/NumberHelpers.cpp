/*
 * Converts text to numbers and integers to grouped text without consulting the C library's locale.
 * The narrow and wide integer parsers share one template, and the decimal parser reads '.' as the
 * point in any locale. InitNumberLocale replaces the punctuation held in file-level state, which
 * FormatThousands then reads on each call; until then the default comma and groups of three apply.
 */
#include "foundation/NumberHelpers.h"

#include <climits>
#include <cstdint>
#include <locale>

namespace Lumo {

namespace {

// Windows' name of the default; no such locale exists here, so its punctuation is built in.
const char kDefaultLocaleName[] = "English_United States";

struct NumberPunctuation
{
    std::string mGrouping = "\3";
    char mSeparator = ',';
};

std::string gLocaleName = kDefaultLocaleName;
NumberPunctuation gPunctuation;

// Works on narrow and wide strings alike. "0x1F" gives 31, "4294967297" wraps to 1, and a lone "-"
// passes as 0. Since the 'x' must stand at index 1, "-0x1F" is rejected.
template <typename String> bool ParseInt(const String& text, int& out)
{
    out = 0;
    if (text.empty())
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;
    // Unsigned arithmetic wraps modulo 2^32 where the int of the original would have.
    uint32_t value = 0;
    bool hex = false;
    for (; i < text.size(); ++i) {
        const auto c = text[i];
        if (!hex && c >= '0' && c <= '9') {
            value = value * 10u + static_cast<uint32_t>(c - '0');
        } else if (hex && HexDigitValue(static_cast<int>(c)) >= 0) {
            value = value * 16u + static_cast<uint32_t>(HexDigitValue(static_cast<int>(c)));
        } else if ((c == 'x' || c == 'X') && i == 1 && value == 0) {
            hex = true;
        } else {
            return false;
        }
    }
    // Negating modulo 2^32 gives the two's complement pattern: 1 becomes 0xFFFFFFFF, which the
    // cast reads as -1.
    if (negative)
        value = 0u - value;
    out = static_cast<int>(value);
    return true;
}

} // namespace

int HexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StringToInt(const std::string& text, int& out)
{
    return ParseInt(text, out);
}

bool WStringToInt(const std::wstring& text, int& out)
{
    return ParseInt(text, out);
}

bool StringToDouble(const std::string& text, double& out)
{
    out = 0.0;
    if (text.empty())
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;
    double value = 0.0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Leaves for the fraction loop, which accepts digits alone, so a second '.' fails the
        // parse.
        if (c == '.') {
            ++i;
            break;
        }
        if (c < '0' || c > '9')
            return false;
        value = value * 10.0 + (c - '0');
    }
    double weight = 0.1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        // "2.75" adds 7 * 0.1 and then 5 * 0.01 to 2. The weight is itself rounded, so the last
        // bits may differ from a correctly rounded conversion.
        value = value + (c - '0') * weight;
        weight = weight / 10.0;
    }
    out = negative ? -value : value;
    return true;
}

void InitNumberLocale(const std::string& localeName)
{
    gLocaleName = localeName;
    NumberPunctuation punctuation; // the default's
    // An empty name would select the user's environment, not a named locale.
    if (localeName.empty()) {
        gLocaleName = kDefaultLocaleName;
    } else if (localeName != kDefaultLocaleName) {
        // Read from a locale object only; the C library's numeric locale stays as it is.
        try {
            // Throws for a name the system does not know, before either punctuation field has
            // changed, so the defaults survive.
            const std::locale locale(localeName.c_str());
            const auto& numpunct = std::use_facet<std::numpunct<char>>(locale);
            punctuation.mGrouping = numpunct.grouping();
            punctuation.mSeparator = numpunct.thousands_sep();
        } catch (const std::exception&) {
            gLocaleName = kDefaultLocaleName;
        }
    }
    gPunctuation = punctuation;
}

std::string FormatThousands(int value)
{
    // The digit loop produces nothing for zero.
    if (value == 0)
        return "0";
    const bool negative = value < 0;
    // Magnitude in unsigned arithmetic, so INT_MIN keeps its true digits.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);

    const std::string& grouping = gPunctuation.mGrouping;
    // An empty grouping, or a first size below 1 or equal to CHAR_MAX, means no separators.
    const bool grouped = !grouping.empty() && grouping[0] >= 1 && grouping[0] != CHAR_MAX;

    // Filled from the end backwards, lowest digit first. Even one-digit groups need just 10
    // digits, 9 separators and a sign, 20 characters.
    char digits[32]; // 10 digits, 3 separators and a sign, with room to spare
    char* p = digits + sizeof(digits);
    size_t groupIndex = 0;
    int groupSize = grouped ? grouping[0] : 0;
    int inGroup = 0;
    while (magnitude != 0) {
        // Checked before a digit is written, so a separator appears only when another digit
        // follows: 999 gets none.
        if (grouped && inGroup == groupSize) {
            *--p = gPunctuation.mSeparator;
            inGroup = 0;
            // The last size repeats for the remaining groups: with sizes 3 and 2, 1234567 becomes
            // 12,34,567.
            if (groupIndex + 1 < grouping.size() && grouping[groupIndex + 1] >= 1) {
                ++groupIndex;
                groupSize = grouping[groupIndex];
            }
        }
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    }
    if (negative)
        *--p = '-';
    return std::string(p, digits + sizeof(digits) - p);
}

} // namespace Lumo
