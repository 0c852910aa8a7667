/*
 * Converts, compares, searches and splits text one char at a time, without decoding multi-byte
 * characters. The case-blind comparisons share Lower, so they agree on which letters match. No
 * state is kept between calls, and arguments are left unchanged: results come back as new strings,
 * or through a callback in the command-line splitter.
 */
#include "foundation/StringHelpers.h"

#include <cctype>

namespace Lumo {

namespace {

int Lower(char c)
{
    // The cast matters: a char may be negative, and std::tolower is undefined for negative values
    // other than EOF.
    return std::tolower(static_cast<unsigned char>(c));
}

// Enough for any real template; a value that holds its own placeholder stops here instead of
// expanding without end.
constexpr int kMaxSubstitutions = 1000;
// Checked before each replacement, so the result can pass the limit by at most one inserted value.
constexpr size_t kMaxSubstitutedGrowth = 1 << 20;

} // namespace

std::string StringToUpper(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string ToUpperCopy(const std::string& text)
{
    return StringToUpper(text);
}

std::string StringToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(Lower(c));
    return result;
}

// Widens each byte to one wide character in 0..255, so the length stays the same.
std::wstring StringToWString(const std::string& text)
{
    std::wstring result(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return result;
}

// Keeps only the low 8 bits of each character: 0x0141 becomes 0x41, the letter A. Only values up
// to 255 survive a round trip.
std::string WStringToString(const std::wstring& text)
{
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<char>(static_cast<uint32_t>(text[i]) & 0xFF);
    return result;
}

// Text that is all whitespace gives an empty string, as begin stops at end.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Returns the index of the first match or -1. An empty pattern matches at 0, but not in empty
// text, which is refused first.
int StrFindNoCase(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr || text[0] == '\0')
        return -1;
    for (int start = 0; text[start] != '\0'; ++start) {
        int i = 0;
        while (pattern[i] != '\0' && text[start + i] != '\0' && Lower(text[start + i]) == Lower(pattern[i]))
            ++i;
        if (pattern[i] == '\0')
            return start;
        // Later starts leave even less text: "cd" in "abc" runs out at index 2, so the search can
        // end.
        if (text[start + i] == '\0')
            return -1; // the rest of the text is shorter than the pattern
    }
    return -1;
}

// A null prefix counts as empty and matches everything; null text matches only an empty prefix.
// Text shorter than the prefix fails at its terminator, so nothing past it is read.
bool StrPrefixNoCase(const char* prefix, const char* text)
{
    if (prefix == nullptr || text == nullptr)
        return prefix == nullptr || prefix[0] == '\0';
    for (int i = 0; i < 10000000; ++i) {
        if (prefix[i] == '\0')
            return true;
        if (Lower(prefix[i]) != Lower(text[i]))
            return false;
    }
    return true;
}

bool StrEqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// Replaces each %NAME% with its value, and unknown names with nothing. The search restarts at the
// front every time, so placeholders inside inserted values are expanded too. A lone '%' without a
// partner stays as it is.
std::string SubstitutePercentArgs(const std::string& text, const std::map<std::string, std::string>& args)
{
    std::string result = text;
    const size_t sizeLimit = text.size() + kMaxSubstitutedGrowth;
    for (int count = 0; count < kMaxSubstitutions && result.size() <= sizeLimit; ++count) {
        const size_t open = result.find('%');
        if (open == std::string::npos)
            break;
        const size_t close = result.find('%', open + 1);
        if (close == std::string::npos)
            break;
        const auto found = args.find(result.substr(open + 1, close - open - 1));
        result.replace(open, close - open + 1, found != args.end() ? found->second : std::string());
    }
    return result;
}

// Escapes only the characters listed below and passes all others through: "a b&c" becomes
// "a%20b%26c".
std::string URLEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '%':
        case '&':
        case '+':
        case '?': {
            const unsigned char byte = static_cast<unsigned char>(c);
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0xF];
            break;
        }
        default:
            result += c;
        }
    }
    return result;
}

// Reports pairs in order: a=1 b="x y" calls back with (a, 1) and then (b, x y). A name without '='
// gets an empty value.
void SplitCommandLineParams(const std::string& text,
                            const std::function<void(const std::string& name, const std::string& value)>& each)
{
    std::string name, value;
    bool inQuotes = false;
    bool inValue = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool end = false;
        if (c == '"') {
            // The closing quote ends the pair, while spaces inside the quotes belong to the text.
            inQuotes = !inQuotes;
            end = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            end = true;
        } else if (c == '=') {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
        // The last character also ends a pair, as no space need follow it. Repeated spaces, or one
        // after a closing quote, arrive with an empty name and report nothing.
        if ((end || i + 1 == text.size()) && !name.empty()) {
            each(name, value);
            name.clear();
            value.clear();
            inValue = false;
        } else if (end) {
            value.clear();
            inValue = false;
        }
    }
}

} // namespace Lumo
