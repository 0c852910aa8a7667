#pragma once
#include <string>
#include <vector>

namespace Lumo {

class PakHandle;

// Character source of the XML and descriptor readers: a file decoded as single bytes, UTF-8 or UTF-16
// (chosen by its byte-order mark), or a wide string, with a put-back stack in front of either.
// Characters are 16-bit code units kept in wchar_t.
class EncodingParser
{
public:
    enum EncodingType
    {
        ASCII = 0,
        UTF8 = 1,
        UTF16 = 2,
        UTF16_LE = 3,
        UTF16_BE = 4
    };
    enum class GetCharResult
    {
        Ok = 0,
        InvalidCharacter = 1,
        EndOfFile = 2,
        Failure = 3
    };

    EncodingParser() = default;
    virtual ~EncodingParser();
    EncodingParser(const EncodingParser&) = delete;
    EncodingParser& operator=(const EncodingParser&) = delete;

    virtual void SetEncodingType(int type);
    virtual bool OpenFile(const std::string& fileName);
    virtual bool CloseFile();
    virtual bool EndOfFile();
    virtual void SetStringSource(const std::wstring& text);
    virtual GetCharResult GetChar(wchar_t* theChar);
    virtual bool PutChar(wchar_t theChar);
    virtual bool PutString(const std::wstring& text);

protected:
    // Each gives true with a character, or false with malformed telling a bad sequence from the end.
    bool ReadAsciiChar(wchar_t* theChar, bool* malformed);
    bool ReadUTF8Char(wchar_t* theChar, bool* malformed);
    bool ReadUTF16Char(wchar_t* theChar, bool* malformed);
    bool ReadUTF16LEChar(wchar_t* theChar, bool* malformed);
    bool ReadUTF16BEChar(wchar_t* theChar, bool* malformed);

private:
    using ReadRoutine = bool (EncodingParser::*)(wchar_t*, bool*);

    bool ReadByte(unsigned char* byte);
    bool ReadUnit(bool swap, unsigned int* unit);
    bool FinishUTF16(unsigned int unit, bool swap, wchar_t* theChar, bool* malformed);

    PakHandle* mFile = nullptr;
    std::vector<wchar_t> mBufferedText; // the last element is read next
    ReadRoutine mRoutine = &EncodingParser::ReadUTF8Char;
    bool mForcedEncoding = false;
    bool mFirstChar = false;
    bool mByteSwap = false;
};

} // namespace Lumo
