/*
 * Exercises the in-memory registry store and its saved form. Values go in through Write under a
 * key path and a name, come out through Read with a caller-supplied area and size, and travel
 * through Serialize and Parse as bytes in a checked frame. The small builders U32, Text and Framed
 * put such bytes together by hand, so that Parse can be given bodies that are damaged behind a
 * correct frame. Each test works on its own store objects and touches no file.
 */
#include "platform/RegistryStore.h"

#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace Platform;

const char* KEY = "SOFTWARE\\Halvane Games\\Vexilorb";

struct TypeCase
{
    const char* mName;
    uint32_t mType;
    std::string mData;
};

// The lengths are given explicitly because several values hold zero bytes that would end a C
// string early. The second one is 10 bytes long: seven letters, a backslash, an x and the final
// zero, which is kept as part of the value.
const TypeCase TYPE_CASES[] = {
    {"dword", REG_DWORD, std::string("\x2a\x00\x00\x80", 4)},
    {"string with zero", REG_SZ, std::string("RunPath\\x\0", 10)},
    {"empty string", REG_SZ, std::string()},
    {"binary guid", REG_BINARY,
     std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\xff", 16)},
    {"empty binary", REG_BINARY, std::string()},
};

TEST(RegistryStore, RoundTripPerTypeAndCapacity)
{
    for (const TypeCase& c : TYPE_CASES) {
        RegistryStore store;
        auto size = static_cast<uint32_t>(c.mData.size());
        ASSERT_EQ(store.Write(KEY, "Value", c.mType, c.mData.data(), size), RegResult::Ok) << c.mName;

        // Exactly enough room, and more than enough.
        for (uint32_t capacity : {size, size + 7}) {
            // The largest value has 16 bytes, so even with 7 bytes of spare room the check of the
            // byte behind the value stays inside these 64.
            char buffer[64];
            std::memset(buffer, '#', sizeof buffer);
            // The length goes in as the room available and comes back as the size of the value, so
            // it has to be set again before each read.
            uint32_t type = 0, length = capacity;
            ASSERT_EQ(store.Read(KEY, "Value", &type, buffer, &length), RegResult::Ok) << c.mName;
            EXPECT_EQ(type, c.mType) << c.mName;
            EXPECT_EQ(std::string(buffer, length), c.mData) << c.mName;
            EXPECT_EQ(buffer[length], '#') << c.mName << ": wrote past the value";
        }
        // An empty value has no smaller area to try; size - 1 would wrap round to the largest
        // uint32_t.
        if (size > 0) {
            // One byte short: refused, the caller's area untouched, the needed size reported.
            char buffer[64];
            std::memset(buffer, '#', sizeof buffer);
            uint32_t length = size - 1;
            EXPECT_EQ(store.Read(KEY, "Value", nullptr, buffer, &length), RegResult::MoreData) << c.mName;
            EXPECT_EQ(length, size) << c.mName;
            EXPECT_EQ(buffer[0], '#') << c.mName;
        }
        // Size query without an area.
        uint32_t length = 0;
        // With no area given, a length of 0 is not reported as MoreData. The call succeeds and
        // fills in the size, which is how a caller learns how much to allocate.
        EXPECT_EQ(store.Read(KEY, "Value", nullptr, nullptr, &length), RegResult::Ok) << c.mName;
        EXPECT_EQ(length, size) << c.mName;

        // The saved form brings back the same value.
        RegistryStore copy;
        std::string error;
        ASSERT_TRUE(copy.Parse(store.Serialize(), &error)) << c.mName << ": " << error;
        char buffer[64];
        uint32_t type = 0;
        length = sizeof buffer;
        ASSERT_EQ(copy.Read(KEY, "Value", &type, buffer, &length), RegResult::Ok) << c.mName;
        EXPECT_EQ(type, c.mType) << c.mName;
        EXPECT_EQ(std::string(buffer, length), c.mData) << c.mName;
    }
}

TEST(RegistryStore, RefusesMalformedWrites)
{
    const struct
    {
        const char* mName;
        uint32_t mType;
        uint32_t mSize;
    } cases[] = {
        {"dword of 3 bytes", REG_DWORD, 3},
        {"dword of 8 bytes", REG_DWORD, 8},
        {"unknown type", 7, 4},
        {"REG_NONE", 0, 4},
        {"too large", REG_BINARY, RegistryStore::MAX_VALUE_SIZE + 1},
    };
    // One byte more than the limit is really there, so every size in the table can be read from it
    // and the refusal depends on type and size alone.
    std::string big(RegistryStore::MAX_VALUE_SIZE + 1, 'x');
    for (const auto& c : cases) {
        RegistryStore store;
        EXPECT_EQ(store.Write(KEY, "V", c.mType, big.data(), c.mSize), RegResult::InvalidParameter)
            << c.mName;
        // A refused write must not leave its key behind either, so the arguments have to be
        // checked before the key is created.
        EXPECT_TRUE(store.IsEmpty()) << c.mName;
    }
    RegistryStore store;
    // Here the type and the data are acceptable; the 300-letter key name is what gets refused.
    EXPECT_EQ(store.Write(std::string(300, 'k'), "V", REG_SZ, "", 0), RegResult::InvalidParameter);
    // A null pointer is refused when the size says there is a byte to copy.
    EXPECT_EQ(store.Write(KEY, "V", REG_BINARY, nullptr, 1), RegResult::InvalidParameter);
}

TEST(RegistryStore, KeysAndNamesIgnoreCase)
{
    RegistryStore store;
    int32_t volume = 80;
    ASSERT_EQ(store.Write("Software\\Halvane Games\\Vexilorb\\Test3D", "MinVidMemory", REG_DWORD, &volume, 4),
              RegResult::Ok);
    const struct
    {
        const char* mKey;
        const char* mName;
    } spellings[] = {
        {"SOFTWARE\\HALVANE GAMES\\VEXILORB\\TEST3D", "minvidmemory"},
        {"software\\halvane games\\vexilorb\\test3d", "MINVIDMEMORY"},
        {"\\Software\\\\Halvane Games\\Vexilorb\\Test3D\\", "MinVidMemory"}, // stray separators
    };
    for (const auto& s : spellings) {
        int32_t out = 0;
        uint32_t size = 4;
        EXPECT_EQ(store.Read(s.mKey, s.mName, nullptr, &out, &size), RegResult::Ok)
            << s.mKey << " " << s.mName;
        EXPECT_EQ(out, 80);
    }
    // Parents exist; a sibling or a different value does not.
    EXPECT_TRUE(store.KeyExists("software\\HALVANE games"));
    EXPECT_TRUE(store.KeyExists(""));
    EXPECT_FALSE(store.KeyExists("Software\\Halvane Games\\Other"));
    uint32_t size = 4;
    int32_t out = 0;
    // KEY is the parent of Test3D, so this shows that a value is looked up in the named key alone
    // and not in the keys below it.
    EXPECT_EQ(store.Read(KEY, "MinVidMemory", nullptr, &out, &size), RegResult::NotFound);

    // A rewrite in other letters replaces the value and keeps the first spelling.
    int32_t again = 64;
    ASSERT_EQ(store.Write("SOFTWARE\\halvane GAMES\\vexilorb\\TEST3D", "MINVIDMEMORY", REG_DWORD, &again, 4),
              RegResult::Ok);
    std::string saved = store.Serialize();
    EXPECT_NE(saved.find("Software\\Halvane Games\\Vexilorb\\Test3D"), std::string::npos);
    EXPECT_NE(saved.find("MinVidMemory"), std::string::npos);
    // The rewrite used capitals, so finding them in the saved bytes would mean a second value or a
    // changed spelling.
    EXPECT_EQ(saved.find("MINVIDMEMORY"), std::string::npos);
}

TEST(RegistryStore, DeleteValueKeepsKey)
{
    RegistryStore store;
    int32_t one = 1;
    store.Write(KEY, "Muted", REG_DWORD, &one, 4);
    store.Write(KEY, "ScreenMode", REG_DWORD, &one, 4);
    EXPECT_EQ(store.DeleteValue(KEY, "MUTED"), RegResult::Ok);
    // The first delete matched in other letters; the second one finds nothing left and says so, as
    // does a delete in a key that does not exist.
    EXPECT_EQ(store.DeleteValue(KEY, "Muted"), RegResult::NotFound);
    EXPECT_EQ(store.DeleteValue("SOFTWARE\\Nowhere", "Muted"), RegResult::NotFound);
    uint32_t size = 0;
    // A size query serves as the test for presence, since it needs no area and still tells
    // NotFound from Ok.
    EXPECT_EQ(store.Read(KEY, "Muted", nullptr, nullptr, &size), RegResult::NotFound);
    EXPECT_EQ(store.Read(KEY, "ScreenMode", nullptr, nullptr, &size), RegResult::Ok);
    EXPECT_EQ(store.DeleteValue(KEY, "ScreenMode"), RegResult::Ok);
    // Both values are gone by now, yet the key itself stays.
    EXPECT_TRUE(store.KeyExists(KEY));
}

TEST(RegistryStore, EmptyKeysAndRootValuesSurviveTheSavedForm)
{
    RegistryStore store;
    ASSERT_EQ(store.CreateKey("SOFTWARE\\Empty\\Leaf"), RegResult::Ok);
    // The empty path is the root, which can hold values like other keys. The size 2 counts the x
    // and its terminating zero.
    ASSERT_EQ(store.Write("", "AtRoot", REG_SZ, "x", 2), RegResult::Ok);
    RegistryStore copy;
    std::string error;
    ASSERT_TRUE(copy.Parse(store.Serialize(), &error)) << error;
    EXPECT_TRUE(copy.KeyExists("software\\empty\\leaf"));
    uint32_t size = 0;
    EXPECT_EQ(copy.Read("", "atroot", nullptr, nullptr, &size), RegResult::Ok);
    EXPECT_EQ(size, 2u);
    // Equal bytes after a round trip show that neither keys nor values are lost, renamed or
    // reordered on the way.
    EXPECT_EQ(copy.Serialize(), store.Serialize());
}

// Four bytes, lowest first, whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01.
std::string U32(uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// A string as the saved form has it: its length, then its bytes without a terminator. Text("K") is
// 01 00 00 00 followed by K, five bytes in all.
std::string Text(const std::string& s)
{
    return U32(static_cast<uint32_t>(s.size())) + s;
}

// A body in a correct frame (length and checksum right), so that the checks behind the frame are reached.
std::string Framed(const std::string& body, uint32_t version = 1)
{
    auto crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // Magic, version, body length and checksum take 4 bytes each, so the body begins at offset 16.
    // The tests below rely on that when they cut a saved store with substr(16). The checksum
    // covers the body alone, not the header.
    return "LREG" + U32(version) + U32(static_cast<uint32_t>(body.size())) + U32(crc) + body;
}

TEST(RegistryStore, CorruptFormsAreRefusedAndLeaveTheStoreEmpty)
{
    RegistryStore good;
    int32_t v = 5;
    good.Write(KEY, "MaxStage", REG_DWORD, &v, 4);
    good.Write(KEY, "CurUser", REG_SZ, "Ann", 4);
    std::string saved = good.Serialize();
    std::string flipped = saved;
    // The second byte from the end lies in the body, and the length stays right, so the checksum
    // is what has to catch this.
    flipped[flipped.size() - 2] ^= 0x40;

    // One key named K that announces one value. Each case using it appends the name, type and data
    // of that value, and just one part of these is wrong.
    std::string oneKey = U32(1) + Text("K") + U32(1);
    // The upper rows break the frame itself; from the key count on, the frame is correct and the
    // body is at fault. Counts and lengths close to the top of their range, such as 0xFFFFFFF0,
    // would wrap if they were added to a position in 32 bits before the comparison. The doubled
    // value and the doubled key differ in case, V and v, K and k, and must still count as
    // duplicates.
    const struct
    {
        const char* mName;
        std::string mBytes;
    } cases[] = {
        {"empty file", ""},
        {"header cut", saved.substr(0, 10)},
        {"truncated body", saved.substr(0, saved.size() - 3)},
        {"extra bytes", saved + "x"},
        {"bad magic", "LREX" + saved.substr(4)},
        {"future version", Framed(saved.substr(16), 2)},
        {"flipped bit", flipped},
        {"key count past the end", Framed(U32(1000))},
        {"path length past the end", Framed(U32(1) + U32(0xFFFFFFF0u))},
        {"value count past the end", Framed(U32(1) + Text("K") + U32(0x7FFFFFFF))},
        {"data length past the end", Framed(oneKey + Text("V") + U32(REG_BINARY) + U32(50) + "abc")},
        {"dword of 2 bytes", Framed(oneKey + Text("V") + U32(REG_DWORD) + Text("ab"))},
        {"unknown type", Framed(oneKey + Text("V") + U32(9) + Text("ab"))},
        {"value twice", Framed(U32(1) + Text("K") + U32(2) + Text("V") + U32(REG_SZ) + Text("") + Text("v") +
                               U32(REG_SZ) + Text(""))},
        {"key twice", Framed(U32(2) + Text("K") + U32(0) + Text("k") + U32(0))},
        {"malformed path", Framed(U32(1) + Text("A\\\\B") + U32(0))},
        {"trailing bytes in body", Framed(U32(0) + "junk")},
    };
    for (const auto& c : cases) {
        RegistryStore store;
        // Old contents are put in first, so that IsEmpty below proves that a failed Parse clears
        // the store and does not merely leave it as it was.
        store.Write("Old", "Stale", REG_SZ, "", 0);
        std::string error;
        EXPECT_FALSE(store.Parse(c.mBytes, &error)) << c.mName;
        EXPECT_FALSE(error.empty()) << c.mName;
        EXPECT_TRUE(store.IsEmpty()) << c.mName;
    }
    RegistryStore store;
    std::string error;
    EXPECT_TRUE(store.Parse(saved, &error)) << error;
    // A body with a key count of 0 is valid, so the junk row above is refused for its extra bytes
    // and not for having no keys.
    EXPECT_TRUE(store.Parse(Framed(U32(0)), &error)) << error;
}

} // namespace
