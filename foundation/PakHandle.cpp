#include "foundation/PakHandle.h"

#include "foundation/PakFormat.h"
#include "platform/FileSystem.h"

#include <cstring>
#include <string>

namespace Lumo {

PakHandle* PakHandle::OpenEntry(const uint8_t* maskedData, uint32_t size)
{
    PakHandle* handle = new PakHandle;
    handle->mData = maskedData;
    handle->mSize = size;
    return handle;
}

PakHandle* PakHandle::OpenRealFile(std::string_view name, const char* mode)
{
    if (!mode)
        return nullptr;
    // glibc has no 't'; text is the absence of 'b'.
    std::string cleanMode;
    for (const char* m = mode; *m; ++m)
        if (*m != 't')
            cleanMode += *m;
    std::FILE* file = Platform::OpenFile(name, cleanMode.c_str());
    if (!file)
        return nullptr;
    PakHandle* handle = new PakHandle;
    handle->mFile = file;
    handle->mText = cleanMode.find('b') == std::string::npos;
    return handle;
}

PakHandle::~PakHandle()
{
    Close();
}

int PakHandle::Close()
{
    if (!mFile)
        return 0;
    int result = std::fclose(mFile);
    mFile = nullptr;
    mData = nullptr;
    mSize = 0;
    return result;
}

int PakHandle::Seek(int64_t offset, int origin)
{
    if (mFile)
        return std::fseek(mFile, static_cast<long>(offset), origin);
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = mPos;
        break;
    case SEEK_END:
        base = mSize;
        break;
    default:
        return 0;
    }
    // Clamp without forming base + offset, which could overflow for extreme offsets.
    if (offset >= 0)
        mPos = offset > mSize - base ? mSize : base + offset;
    else
        mPos = offset < -base ? 0 : base + offset;
    return 0;
}

int64_t PakHandle::Tell() const
{
    return mFile ? std::ftell(mFile) : mPos;
}

size_t PakHandle::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (mFile) {
        if (!mText)
            return std::fread(buffer, elementSize, count, mFile);
        size_t wanted = count > SIZE_MAX / elementSize ? SIZE_MAX : elementSize * count;
        size_t got = 0;
        while (got < wanted) {
            int c = RealGetChar();
            if (c < 0)
                break;
            out[got++] = static_cast<uint8_t>(c);
        }
        return got / elementSize;
    }
    uint64_t left = static_cast<uint64_t>(mSize - mPos);
    uint64_t n = count > left / elementSize ? left : static_cast<uint64_t>(elementSize) * count;
    const uint8_t* from = mData + mPos;
    for (uint64_t i = 0; i < n; ++i)
        out[i] = from[i] ^ PAK_MASK;
    mPos += static_cast<int64_t>(n);
    return static_cast<size_t>(n / elementSize);
}

// Real files in text mode deliver CR LF as LF; a lone CR stays.
int PakHandle::RealGetChar()
{
    int c = std::fgetc(mFile);
    if (c != '\r' || !mText)
        return c;
    int next = std::fgetc(mFile);
    if (next == '\n')
        return next;
    if (next == EOF)
        std::clearerr(mFile); // the look-ahead must not make feof true before a read meets the end
    else
        std::ungetc(next, mFile);
    return c;
}

int PakHandle::GetChar()
{
    if (mFile)
        return RealGetChar();
    // Archive entries drop every CR, whatever the mode.
    while (mPos < mSize) {
        uint8_t c = mData[mPos++] ^ PAK_MASK;
        if (c != '\r')
            return c;
    }
    return -1;
}

int PakHandle::UngetChar(int character)
{
    if (mFile)
        return std::ungetc(character, mFile);
    // The character itself is not stored: the next read delivers the archive's byte again.
    if (mPos > 0)
        --mPos;
    return character;
}

char* PakHandle::GetLine(char* buffer, int count)
{
    if (!buffer || count <= 0)
        return nullptr;
    if (!mFile && mPos >= mSize)
        return nullptr;
    int copied = 0;
    bool metEnd = false;
    while (copied < count - 1) {
        int c = GetChar();
        if (c < 0) {
            metEnd = true;
            break;
        }
        buffer[copied++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[copied] = 0;
    // An entry not yet at its end gives a line even when only carriage returns were left (an empty one).
    return copied == 0 && metEnd && mFile ? nullptr : buffer;
}

int PakHandle::AtEnd() const
{
    if (mFile)
        return std::feof(mFile);
    return mPos >= mSize;
}

} // namespace Lumo
