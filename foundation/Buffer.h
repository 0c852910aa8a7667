#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

// A growable byte container with bit-granular write and read positions; bools are whole bytes here.
class Buffer
{
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    void SeekFront() { mReadPos = 0; }
    void SetData(const void* bytes, size_t n);

    void WriteByte(uint8_t v);
    void WriteNumBits(uint32_t value, int n);
    void WriteBoolean(bool b) { WriteByte(b ? 1 : 0); }
    void WriteShort(uint16_t v);
    void WriteLong(uint32_t v);
    void WriteString(const std::string& text);
    void WriteLine(const std::string& text);
    void WriteBytes(const void* bytes, size_t n);

    uint8_t ReadByte();
    int ReadNumBits(int n, bool sign);
    bool ReadBoolean() { return ReadByte() != 0; }
    uint16_t ReadShort();
    uint32_t ReadLong();
    std::string ReadString();
    std::string ReadLine();
    void ReadBytes(void* destination, size_t n);

    const uint8_t* GetDataPtr() const { return mData.empty() ? nullptr : mData.data(); }
    uint8_t* GetDataPtr() { return mData.empty() ? nullptr : mData.data(); }
    size_t GetDataLen() const { return (mSizeMark + 7) / 8; }
    bool AtEnd() const { return mReadPos >= mSizeMark; }

    // Bit positions; the reader's can be saved and restored to look ahead at a record.
    size_t GetReadPos() const { return mReadPos; }
    void SetReadPos(size_t bitPos) { mReadPos = bitPos; }
    size_t GetWritePos() const { return mWritePos; }
    size_t GetSizeMark() const { return mSizeMark; }

    // The whole content decoded as UTF-8 into 16-bit code units; stops at the first bad sequence.
    std::wstring DecodeUTF8() const;

private:
    void MoveWriteToEnd();

    std::vector<uint8_t> mData;
    size_t mSizeMark = 0; // bits
    size_t mReadPos = 0;  // bits
    size_t mWritePos = 0; // bits
};

// Decodes one UTF-8 sequence; returns the bytes used, 0 for a refused sequence (then nothing changes).
size_t DecodeUTF8Char(const uint8_t*& cursor, size_t remaining, wchar_t& out);

} // namespace Lumo
