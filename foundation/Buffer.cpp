/*
 * Stores bytes and reads or writes them at any bit offset, filling each byte from its lowest bit.
 * The read position, write position and size mark all count bits, and reading and writing move
 * independently. Multi-byte values and strings go through the single-byte routines, so they also
 * work when a bit field has left the position unaligned. UTF-8 decoding works on the whole content
 * and ignores the read position.
 */
#include "foundation/Buffer.h"

#include <cstring>

namespace Lumo {

void Buffer::Clear()
{
    mData.clear();
    mSizeMark = 0;
    mReadPos = 0;
    mWritePos = 0;
}

// Replaces the content but leaves the read position where it was; SeekFront rewinds it.
void Buffer::SetData(const void* bytes, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    mData.assign(p, p + n);
    mSizeMark = n * 8;
}

// Writing only appends: writes keep the write position at the size mark, so when the two differ (as
// after SetData) the next bits go right after the data, and the size mark always covers them.
void Buffer::MoveWriteToEnd()
{
    if (mWritePos != mSizeMark)
        mWritePos = mData.size() * 8;
}

void Buffer::WriteByte(uint8_t v)
{
    MoveWriteToEnd();
    unsigned s = mWritePos % 8;
    if (s == 0) {
        mData.push_back(v);
    } else {
        // The low bits of the value fill the rest of the last byte and the high bits start a new
        // one. After 3 bits, writing 0xFF adds 0xF8 to the current byte and appends 0x07.
        mData[mWritePos / 8] |= static_cast<uint8_t>(v << s);
        mData.push_back(static_cast<uint8_t>(v >> (8 - s)));
    }
    mWritePos += 8;
    if (mWritePos > mSizeMark)
        mSizeMark = mWritePos;
}

void Buffer::WriteNumBits(uint32_t value, int n)
{
    MoveWriteToEnd();
    for (int i = 0; i < n; i++) {
        // A new byte is added only on reaching a byte boundary, so the vector holds just the bytes
        // the written bits need.
        if (mWritePos % 8 == 0)
            mData.push_back(0);
        // Bits go out lowest first. Past the 32nd, zeros are written, because shifting a 32-bit
        // value that far is undefined.
        if (i < 32 && (value >> i) & 1)
            mData[mWritePos / 8] |= static_cast<uint8_t>(1u << (mWritePos % 8));
        mWritePos++;
    }
    if (mWritePos > mSizeMark)
        mSizeMark = mWritePos;
}

void Buffer::WriteShort(uint16_t v)
{
    WriteByte(static_cast<uint8_t>(v));
    WriteByte(static_cast<uint8_t>(v >> 8));
}

void Buffer::WriteLong(uint32_t v)
{
    for (int i = 0; i < 4; i++)
        WriteByte(static_cast<uint8_t>(v >> (8 * i)));
}

void Buffer::WriteString(const std::string& text)
{
    // The length field is 16 bits; a longer text keeps only as many bytes as the field claims,
    // so the reader stays in step.
    uint16_t len = static_cast<uint16_t>(text.size());
    WriteShort(len);
    WriteBytes(text.data(), len);
}

void Buffer::WriteLine(const std::string& text)
{
    WriteBytes(text.data(), text.size());
    WriteByte('\r');
    WriteByte('\n');
}

void Buffer::WriteBytes(const void* bytes, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; i++)
        WriteByte(p[i]);
}

uint8_t Buffer::ReadByte()
{
    size_t r = mReadPos;
    // An unaligned read needs the byte after the current one as well.
    if ((r + 7) / 8 >= mData.size())
        return 0;
    unsigned s = r % 8;
    uint8_t result;
    if (s == 0)
        result = mData[r / 8];
    else
        result = static_cast<uint8_t>((mData[r / 8] >> s) | (mData[r / 8 + 1] << (8 - s)));
    mReadPos += 8;
    return result;
}

int Buffer::ReadNumBits(int n, bool sign)
{
    uint32_t result = 0;
    bool lastBit = false;
    int taken = 0;
    for (int i = 0; i < n; i++) {
        if (mReadPos / 8 >= mData.size())
            break;
        lastBit = (mData[mReadPos / 8] >> (mReadPos % 8)) & 1;
        mReadPos++;
        taken++;
        if (lastBit && i < 32)
            result |= 1u << i;
    }
    // The last bit read is the sign and is copied into all higher bits: the 3 bits of 5 (101) come
    // back as -3. At 32 bits nothing is left to fill, and the shift would be undefined.
    if (sign && lastBit && taken > 0 && n < 32)
        result |= ~0u << n;
    return static_cast<int>(result);
}

uint16_t Buffer::ReadShort()
{
    // Two separate statements fix the order of the reads, low byte first as WriteShort stores
    // them.
    uint16_t lo = ReadByte();
    uint16_t hi = ReadByte();
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t Buffer::ReadLong()
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return v;
}

std::string Buffer::ReadString()
{
    // The length is read unsigned: texts of 32768 to 65535 bytes come back whole.
    uint16_t len = ReadShort();
    std::string text(len, '\0');
    // If the data runs out, the text still has the claimed length, with zero bytes at its end.
    ReadBytes(text.data(), len);
    return text;
}

std::string Buffer::ReadLine()
{
    std::string text;
    while (true) {
        if ((mReadPos + 7) / 8 >= mData.size())
            break;
        uint8_t c = ReadByte();
        // The terminator is consumed but not returned. Carriage returns are dropped wherever they
        // occur, so WriteLine's ending is removed whole.
        if (c == 0 || c == '\n')
            break;
        if (c != '\r')
            text.push_back(static_cast<char>(c));
    }
    return text;
}

void Buffer::ReadBytes(void* destination, size_t n)
{
    uint8_t* p = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < n; i++)
        p[i] = ReadByte();
}

size_t DecodeUTF8Char(const uint8_t*& cursor, size_t remaining, wchar_t& out)
{
    if (remaining == 0)
        return 0;
    uint8_t lead = cursor[0];
    if (lead < 0x80) {
        out = lead;
        cursor++;
        return 1;
    }
    // 0x80 to 0xBF are continuation bytes and cannot start a sequence; leads from 0xFC up are
    // refused too.
    if (lead < 0xC0 || lead >= 0xFC)
        return 0;

    int extra;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        extra = 4;
        value = lead & 0x03;
    }
    if (remaining < static_cast<size_t>(extra) + 1)
        return 0;
    for (int i = 1; i <= extra; i++) {
        if ((cursor[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds 6 bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = (value << 6) | (cursor[i] & 0x3F);
    }

    uint8_t first = cursor[1];
    // Refuses a value that would fit in a shorter sequence, such as C1 81 for 0x41. The masks test
    // whether the bits that only this length can hold are all zero.
    bool overlong = false;
    switch (extra) {
    case 1:
        overlong = (lead & 0x1E) == 0;
        break;
    case 2:
        overlong = (lead & 0x0F) == 0 && (first & 0x20) == 0;
        break;
    case 3:
        overlong = (lead & 0x07) == 0 && (first & 0x30) == 0;
        break;
    default:
        overlong = (lead & 0x03) == 0 && (first & 0x38) == 0;
        break;
    }
    if (overlong)
        return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return 0;

    // Code units are 16 bits wide; characters beyond U+FFFF keep their low 16 bits.
    out = static_cast<wchar_t>(value & 0xFFFF);
    // The cursor moves only after every check has passed, so a refused sequence leaves it in
    // place.
    cursor += extra + 1;
    return static_cast<size_t>(extra) + 1;
}

std::wstring Buffer::DecodeUTF8() const
{
    std::wstring text;
    size_t len = GetDataLen();
    if (len > mData.size())
        len = mData.size();
    text.reserve(len);
    const uint8_t* cursor = mData.data();
    const uint8_t* end = cursor + len;
    bool first = true;
    while (cursor < end) {
        wchar_t c;
        if (DecodeUTF8Char(cursor, static_cast<size_t>(end - cursor), c) == 0)
            break;
        // A byte order mark is dropped only as the first character; later ones stay in the text.
        if (!(first && c == 0xFEFF))
            text.push_back(c);
        first = false;
    }
    return text;
}

} // namespace Lumo
