/*
 * Reads typed pieces from one value by moving mPos forward through a copy of the text. Each reader
 * skips leading blanks and stops at the first character that does not fit, so a caller can mix
 * calls such as GetInt and TryChar(',') to walk through a list. Failures go through SetError,
 * which records the text and throws only if the error is fatal and throwing is switched on.
 */
#include "foundation/ConfigValueParser.h"

#include "foundation/NumberHelpers.h"
#include "foundation/ParserException.h"
#include "foundation/StringHelpers.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace Lumo {

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsTrimBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Two's-complement view of a 32-bit pattern, without the implementation-defined narrowing.
int32_t ToInt32(uint32_t bits)
{
    // For 0xFFFFFFFF the complement is 0, giving -1; for 0x80000000 it is 0x7FFFFFFF, giving
    // -2147483648 without overflow on the way.
    return bits <= 0x7FFFFFFFu ? static_cast<int32_t>(bits) : -static_cast<int32_t>(~bits) - 1;
}

std::string InvalidEscapeText(char c)
{
    std::string text = "Invalid escape char: \\";
    if (c != 0)
        text += c;
    return text;
}

} // namespace

std::string TrimValueBlanks(const std::string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && IsTrimBlank(text[start]))
        ++start;
    while (end > start && IsTrimBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

void ConfigValueParser::SetText(const std::string& text)
{
    mText = text;
    mPos = 0;
    mError.clear();
}

void ConfigValueParser::SkipWhite()
{
    while (InText() && IsSpace(mText[mPos]))
        ++mPos;
}

char ConfigValueParser::PeekAt(int offset) const
{
    // Positions outside the text read as 0, so callers can look ahead without checking the length
    // first.
    long at = static_cast<long>(mPos) + offset;
    if (at < 0 || at >= static_cast<long>(mText.size()))
        return 0;
    return mText[at];
}

bool ConfigValueParser::TryChar(char c)
{
    // Blanks are skipped even when the character then does not match.
    SkipWhite();
    if (InText() && mText[mPos] == c) {
        ++mPos;
        return true;
    }
    return false;
}

bool ConfigValueParser::ExpectChar(char c)
{
    if (TryChar(c))
        return true;
    return SetError(std::string("Expecting ") + c, true);
}

bool ConfigValueParser::SetError(const std::string& text, bool fatal)
{
    // A later error replaces an earlier one. The result is false in every case, so callers can
    // return it directly.
    mError = text;
    if (mThrow && fatal)
        throw ParserException(mError);
    return false;
}

// The reading the files were written for: "%x" for hex digits and atoi for decimals, both taken
// modulo 2^32 so that oversized values wrap instead of overflowing.
bool ConfigValueParser::ParseInt(int& out)
{
    out = 0;
    SkipWhite();
    const int start = mPos;
    bool negative = false;
    if (PeekAt(0) == '-') {
        negative = true;
        ++mPos;
    }
    uint32_t bits = 0;
    if (PeekAt(0) == '0' && (PeekAt(1) == 'x' || PeekAt(1) == 'X')) {
        mPos += 2;
        int digits = 0;
        for (int v; (v = HexDigitValue(PeekAt(0))) >= 0; ++mPos, ++digits)
            bits = bits * 16u + static_cast<uint32_t>(v);
        // The prefix alone is no number, so "0x" fails, while "-0x10" gives -16.
        if (digits == 0)
            return false;
    } else {
        while (IsDigit(PeekAt(0))) {
            bits = bits * 10u + static_cast<uint32_t>(PeekAt(0) - '0');
            ++mPos;
        }
        // A sign already counts as progress, so "-" alone reads as 0 and only text with neither
        // sign nor digit fails here.
        if (mPos == start)
            return false;
    }
    if (negative)
        bits = 0u - bits;
    out = ToInt32(bits);
    return true;
}

// The error is recorded whatever report says; the flag only decides whether it is fatal and so may
// throw.
int ConfigValueParser::ReadInt(bool report)
{
    int value = 0;
    if (ParseInt(value))
        return value;
    SetError("Expecting Integer", report);
    return 0;
}

int ConfigValueParser::GetIntOr(int defaultValue)
{
    // An error already pending is kept and yields the default without reading. Only a failure of
    // this read is cleared, so a missing number leaves no trace.
    if (HasError())
        return defaultValue;
    int value = ReadInt(false);
    if (HasError()) {
        mError.clear();
        return defaultValue;
    }
    return value;
}

ConfigValueParser::QuoteEnd ConfigValueParser::ReadQuoted(std::string& out)
{
    // The opening quote has been consumed.
    while (InText()) {
        char c = mText[mPos++];
        if (c == '"') {
            // A '+' directly after the closing quote joins another quoted piece, with blanks
            // allowed only after the '+': "ab"+ "cd" gives abcd.
            if (PeekAt(0) != '+')
                return QuoteEnd::Closed;
            ++mPos;
            SkipWhite();
            if (PeekAt(0) != '"') {
                SetError("Missing continued quote", true);
                return QuoteEnd::Failed;
            }
            ++mPos;
            continue;
        }
        if (c == '\n') {
            SetError("Missing end quote", true);
            return QuoteEnd::Failed;
        }
        if (c == '\\') {
            char e = PeekAt(0);
            // A backslash at the very end leaves e at 0 and mPos at the end, and falls into the
            // invalid escape case.
            if (InText())
                ++mPos;
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                SetError(InvalidEscapeText(e), true);
                return QuoteEnd::Failed;
            }
            continue;
        }
        out += c;
    }
    return QuoteEnd::TextEnded;
}

// Reads a quoted string, or bare text up to a comma, which is left for the caller to consume. From
// "a b, c" it gives "a b", or just "a" with stopAtBlank. Trimming does not touch a properly closed
// quoted string, and only a broken quoted string returns false.
bool ConfigValueParser::ReadString(std::string& out, bool stopAtBlank, bool trim)
{
    out.clear();
    SkipWhite();
    if (PeekAt(0) == '"') {
        ++mPos;
        QuoteEnd end = ReadQuoted(out);
        if (end == QuoteEnd::Failed)
            return false;
        // A quoted string cut off by the end of the value is accepted, trimmed like a bare one.
        if (end == QuoteEnd::TextEnded && trim && !stopAtBlank)
            out = TrimValueBlanks(out);
        return true;
    }
    while (InText()) {
        char c = mText[mPos];
        if (IsSpace(c)) {
            if (stopAtBlank)
                return true;
        } else if (c == ',') {
            break;
        }
        out += c;
        ++mPos;
    }
    if (trim && !stopAtBlank)
        out = TrimValueBlanks(out);
    return true;
}

std::string ConfigValueParser::GetString(bool stopAtBlank, bool trim)
{
    std::string out;
    // The result is dropped, so after a broken quoted string the caller gets the part read so far
    // and has to look at HasError.
    ReadString(out, stopAtBlank, trim);
    return out;
}

// Reflows bare text: a run of blanks or line ends becomes one space, or two after a full stop,
// while a backslash at a line end makes a hard break. Text starting with a quote is read as a
// string instead.
bool ConfigValueParser::GetText(std::string& out)
{
    SkipWhite();
    if (PeekAt(0) == '"')
        return ReadString(out, false, true);
    out.clear();
    bool pendingBlank = false;
    bool afterBreak = false;
    auto addChar = [&](char c) {
        // Blanks are written only once another character follows, so those at the end of the text
        // disappear.
        if (pendingBlank) {
            out += (!out.empty() && out.back() == '.') ? "  " : " ";
            pendingBlank = false;
        }
        out += c;
        afterBreak = false;
    };
    while (InText()) {
        char c = mText[mPos++];
        if (c == '\\') {
            char next = PeekAt(0);
            // Bracketed text read from an archive keeps its CRs: a hard break before CR LF is still one.
            const bool crlf = next == '\r' && PeekAt(1) == '\n';
            if (next == '\n' || crlf) {
                mPos += crlf ? 2 : 1;
                out += '\n';
                // Blanks on both sides of a hard break are dropped: those before it here, those
                // after it through afterBreak.
                pendingBlank = false;
                afterBreak = true;
            } else if (next == '\\') {
                ++mPos;
                addChar('\\');
            } else {
                if (InText())
                    ++mPos;
                return SetError(InvalidEscapeText(next), true);
            }
        } else if (IsSpace(c)) {
            if (!afterBreak)
                pendingBlank = true;
        } else {
            addChar(c);
        }
    }
    return true;
}

// Scans ahead for a decimal point to choose the reading. With one, ".5" and "5." are both valid
// but "." is not.
bool ConfigValueParser::ReadNumber(double& out, bool& isDecimal, bool report)
{
    out = 0;
    isDecimal = false;
    SkipWhite();
    const int start = mPos;
    if (PeekAt(0) == '-')
        ++mPos;
    bool dot = false;
    bool digit = false;
    for (;;) {
        char c = PeekAt(0);
        if (IsDigit(c)) {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
        ++mPos;
    }
    if (dot) {
        if (!digit)
            return SetError("Expecting Number", report);
        // Only the characters consumed make the value, so "1.5e3" reads 1.5 and leaves "e3".
        std::string number = mText.substr(start, mPos - start);
        out = std::strtod(number.c_str(), nullptr);
        isDecimal = true;
        return true;
    }
    // Without a point the scan is undone and ParseInt reads from the start, so "0x1F" gives 31 and
    // large values wrap as they do for integers.
    mPos = start;
    int value = 0;
    if (!ParseInt(value))
        return SetError("Expecting Integer", report);
    out = value;
    return true;
}

float ConfigValueParser::GetFloatOr(float defaultValue)
{
    // Follows the same rule as GetIntOr: an older error stays, and one from this read is cleared.
    if (HasError())
        return defaultValue;
    double value = 0;
    bool isDecimal = false;
    if (!ReadNumber(value, isDecimal, false)) {
        mError.clear();
        return defaultValue;
    }
    return static_cast<float>(value);
}

// False is also the result of a failed read, so only HasError tells "n" from a word that is no
// boolean.
bool ConfigValueParser::GetBool()
{
    std::string word;
    ReadString(word, true, true);
    if (StrEqualsNoCase(word, "true") || StrEqualsNoCase(word, "y"))
        return true;
    if (StrEqualsNoCase(word, "false") || StrEqualsNoCase(word, "n"))
        return false;
    return SetError("Expecting Boolean", true);
}

} // namespace Lumo
