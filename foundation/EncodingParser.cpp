/*
 * Turns the bytes of a file into characters, one call at a time. GetChar empties the put-back
 * buffer first and only then calls the decoding routine held in mRoutine. OpenFile picks that
 * routine from the first bytes of the file, unless SetEncodingType has already fixed one. The
 * UTF-8 and mark-reading UTF-16 routines share mFirstChar to drop a leading byte-order mark, and
 * the UTF-16 routines are all built on ReadUnit and FinishUTF16.
 */
#include "foundation/EncodingParser.h"

#include "foundation/PakFile.h"

#include <cstdio>

namespace Lumo {

namespace {

// Characters are 16 bits wide; what lies beyond that plane reaches the readers as one replacement
// character, which none of them treats specially.
constexpr wchar_t kBeyond16Bits = 0xFFFD;

} // namespace

EncodingParser::~EncodingParser()
{
    if (mFile != nullptr)
        PakClose(mFile);
}

void EncodingParser::SetEncodingType(int type)
{
    // The order must match EncodingType, because the type is used directly as the index.
    static const ReadRoutine kRoutines[] = {
        &EncodingParser::ReadAsciiChar,   &EncodingParser::ReadUTF8Char,    &EncodingParser::ReadUTF16Char,
        &EncodingParser::ReadUTF16LEChar, &EncodingParser::ReadUTF16BEChar,
    };
    if (type < ASCII || type > UTF16_BE)
        return;
    mRoutine = kRoutines[type];
    // Nothing clears this flag, so the choice also holds for files opened later.
    mForcedEncoding = true;
}

bool EncodingParser::OpenFile(const std::string& fileName)
{
    // The old file is closed before the new one is tried, so a failed open leaves no file open.
    if (mFile != nullptr)
        CloseFile();
    mFile = PakOpen(fileName.c_str(), "r");
    if (mFile == nullptr)
        return false;
    // Without a forced encoding, FF FE or FE FF selects UTF-16, EF BB BF selects UTF-8, and
    // anything else is read as single bytes.
    if (!mForcedEncoding) {
        PakSeek(mFile, 0, SEEK_END);
        long size = PakTell(mFile);
        PakSeek(mFile, 0, SEEK_SET);
        mRoutine = &EncodingParser::ReadAsciiChar;
        unsigned char mark[3] = {0, 0, 0};
        if (size > 1 && PakRead(mark, 1, 2, mFile) == 2 &&
            ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
            mRoutine = &EncodingParser::ReadUTF16Char;
        PakSeek(mFile, 0, SEEK_SET);
        if (mRoutine == &EncodingParser::ReadAsciiChar && size > 2 && PakRead(mark, 1, 3, mFile) == 3 &&
            mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
            mRoutine = &EncodingParser::ReadUTF8Char;
        // The mark stays in the input; the routine drops it as the first character.
        PakSeek(mFile, 0, SEEK_SET);
    }
    // Both flags belong to one file; a byte swap left over from the previous file would garble
    // this one.
    mFirstChar = true;
    mByteSwap = false;
    return true;
}

bool EncodingParser::CloseFile()
{
    if (mFile == nullptr)
        return false;
    PakClose(mFile);
    mFile = nullptr;
    return true;
}

bool EncodingParser::EndOfFile()
{
    // Characters put back still count as input, even when the file is at its end or none is open.
    if (!mBufferedText.empty())
        return false;
    if (mFile != nullptr)
        return PakAtEnd(mFile) != 0;
    return true;
}

void EncodingParser::SetStringSource(const std::wstring& text)
{
    // Stored back to front, since reading takes from the end: "abc" is held as c, b, a. Text
    // buffered earlier is replaced.
    mBufferedText.assign(text.rbegin(), text.rend());
}

EncodingParser::GetCharResult EncodingParser::GetChar(wchar_t* theChar)
{
    if (theChar == nullptr)
        return GetCharResult::Failure;
    if (!mBufferedText.empty()) {
        *theChar = mBufferedText.back();
        mBufferedText.pop_back();
        return GetCharResult::Ok;
    }
    if (mFile == nullptr || PakAtEnd(mFile) != 0)
        return GetCharResult::EndOfFile;
    bool malformed = false;
    if ((this->*mRoutine)(theChar, &malformed))
        return GetCharResult::Ok;
    // A routine that fails without setting malformed has run out of bytes, which is reported as
    // the end of the file.
    return malformed ? GetCharResult::InvalidCharacter : GetCharResult::EndOfFile;
}

bool EncodingParser::PutChar(wchar_t theChar)
{
    mBufferedText.push_back(theChar);
    return true;
}

bool EncodingParser::PutString(const std::wstring& text)
{
    // Appended in reverse, so the first character of the text is read next and older put-back text
    // follows after it.
    mBufferedText.insert(mBufferedText.end(), text.rbegin(), text.rend());
    return true;
}

bool EncodingParser::ReadByte(unsigned char* byte)
{
    return mFile != nullptr && PakRead(byte, 1, 1, mFile) == 1;
}

bool EncodingParser::ReadAsciiChar(wchar_t* theChar, bool* malformed)
{
    *malformed = false;
    unsigned char byte;
    if (!ReadByte(&byte))
        return false;
    *theChar = byte;
    return true;
}

bool EncodingParser::ReadUTF8Char(wchar_t* theChar, bool* malformed)
{
    // A second pass happens only after a leading byte-order mark has been skipped.
    for (;;) {
        *malformed = false;
        unsigned char lead;
        if (!ReadByte(&lead))
            return false;
        unsigned long value;
        int follow;
        if (lead < 0x80) {
            value = lead;
            // 0x80 to 0xBF can only continue a sequence, so they are refused as a first byte.
            follow = 0;
        } else if (lead < 0xC0 || lead >= 0xFC) {
            *malformed = true;
            return false;
        } else if (lead < 0xE0) {
            value = lead & 0x1F;
            follow = 1;
        } else if (lead < 0xF0) {
            value = lead & 0x0F;
            follow = 2;
        } else if (lead < 0xF8) {
            value = lead & 0x07;
            follow = 3;
        } else {
            value = lead & 0x03;
            follow = 4;
        }
        for (int i = 0; i < follow; ++i) {
            unsigned char next;
            if (!ReadByte(&next) || (next & 0xC0) != 0x80) {
                *malformed = true;
                return false;
            }
            // Refuses overlong forms, which spell a value in more bytes than it needs: C0 80 would
            // otherwise decode to zero. The first following byte is enough to tell.
            if (i == 0 && ((follow == 1 && lead < 0xC2) || (follow == 2 && lead == 0xE0 && next < 0xA0) ||
                           (follow == 3 && lead == 0xF0 && next < 0x90) ||
                           (follow == 4 && lead == 0xF8 && next < 0x88))) {
                *malformed = true;
                return false;
            }
            // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            value = (value << 6) + (next & 0x3F);
        }
        // Surrogate halves are not characters in UTF-8, and 0xFFFE and 0xFFFF are refused as well.
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) {
            *malformed = true;
            return false;
        }
        // The flag is cleared before the test, so a later 0xFEFF is handed on as an ordinary
        // character.
        bool first = mFirstChar;
        mFirstChar = false;
        if (first && value == 0xFEFF)
            continue;
        *theChar = value > 0xFFFF ? kBeyond16Bits : static_cast<wchar_t>(value);
        return true;
    }
}

// Without swap the low byte comes first: bytes 41 00 give 0x0041; with swap, 00 41 gives the same.
bool EncodingParser::ReadUnit(bool swap, unsigned int* unit)
{
    unsigned char bytes[2];
    if (!ReadByte(&bytes[0]) || !ReadByte(&bytes[1]))
        return false;
    *unit = swap ? (bytes[0] << 8) | bytes[1] : bytes[0] | (bytes[1] << 8);
    return true;
}

bool EncodingParser::FinishUTF16(unsigned int unit, bool swap, wchar_t* theChar, bool* malformed)
{
    // A high surrogate must be followed by a low one in the same byte order; the pair is consumed
    // whole and yields a single replacement character.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        unsigned int low;
        if (!ReadUnit(swap, &low) || low < 0xDC00 || low > 0xDFFF) {
            *malformed = true;
            return false;
        }
        *theChar = kBeyond16Bits;
        return true;
    }
    *theChar = static_cast<wchar_t>(unit);
    return true;
}

bool EncodingParser::ReadUTF16Char(wchar_t* theChar, bool* malformed)
{
    *malformed = false;
    unsigned int unit;
    if (!ReadUnit(false, &unit))
        return false;
    if (mFirstChar) {
        mFirstChar = false;
        // The unit is read low byte first, so a big-endian mark, bytes FE FF, shows up as 0xFFFE
        // and turns swapping on for the rest of the file.
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mByteSwap = unit == 0xFFFE;
            if (!ReadUnit(false, &unit))
                return false;
        }
    }
    // The unit was read unswapped, so it is turned here: 0x4100 becomes 0x0041.
    if (mByteSwap)
        unit = ((unit & 0xFF) << 8) | (unit >> 8);
    return FinishUTF16(unit, mByteSwap, theChar, malformed);
}

bool EncodingParser::ReadUTF16LEChar(wchar_t* theChar, bool* malformed)
{
    *malformed = false;
    unsigned int unit;
    if (!ReadUnit(false, &unit))
        return false;
    return FinishUTF16(unit, false, theChar, malformed);
}

bool EncodingParser::ReadUTF16BEChar(wchar_t* theChar, bool* malformed)
{
    *malformed = false;
    unsigned int unit;
    if (!ReadUnit(true, &unit))
        return false;
    return FinishUTF16(unit, true, theChar, malformed);
}

} // namespace Lumo
