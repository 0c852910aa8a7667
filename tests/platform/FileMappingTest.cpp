/*
 * Checks that a whole file can be mapped for reading and that the mapping cleans up its state when
 * moved or closed. Files are made in the fixture's scratch folder, opened through FileMapping, and
 * compared by open state, pointer, size and bytes.
 */
#include "platform/FileMapping.h"

#include "ScratchFolderTest.h"

#include <filesystem>
#include <utility>

namespace {

using FileMappingTest = LumoTest::ScratchFolderTest;

TEST_F(FileMappingTest, MapsWholeFilesAndReportsWhatCannotBeMapped)
{
    // The explicit length of 8 keeps the zero byte and the four letters after it; a plain literal
    // would end at "PAK".
    WriteFile(mRoot + "/Main.pak", std::string("PAK\0data", 8));
    WriteFile(mRoot + "/empty.pak", "");
    std::filesystem::create_directories(mRoot + "/folder.pak");

    struct Case
    {
        const char* mName;
        const char* mPath;
        bool mOpens;
        std::string mBytes;
    } cases[] = {
        {"file", "/Main.pak", true, std::string("PAK\0data", 8)},
        {"file in another case", "\\MAIN.PAK", true, std::string("PAK\0data", 8)},
        {"empty file", "/empty.pak", true, ""},
        {"missing file", "/missing.pak", false, ""},
        {"folder", "/folder.pak", false, ""},
    };
    for (const Case& c : cases) {
        Platform::FileMapping mapping;
        EXPECT_EQ(mapping.Open(mRoot + c.mPath), c.mOpens) << c.mName;
        EXPECT_EQ(mapping.IsOpen(), c.mOpens) << c.mName;
        // An empty file must still count as open with a non-null pointer, although mmap refuses a
        // length of zero. That is how a caller tells it from a missing file.
        EXPECT_EQ(mapping.GetData() != nullptr, c.mOpens) << c.mName;
        // Stops here on a wrong size, before the bytes are read with it.
        ASSERT_EQ(mapping.GetSize(), c.mBytes.size()) << c.mName;
        if (c.mOpens) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.GetData()), mapping.GetSize()),
                      c.mBytes)
                << c.mName;
        }
    }
}

TEST_F(FileMappingTest, ViewOutlivesTheFileAndMovesWithItsOwner)
{
    WriteFile(mRoot + "/a.bin", "abc");
    Platform::FileMapping first;
    ASSERT_TRUE(first.Open(mRoot + "/a.bin"));
    // Unlinking removes the name alone; the mapped pages stay readable until they are unmapped.
    std::filesystem::remove(mRoot + "/a.bin");
    Platform::FileMapping second = std::move(first);
    // The moved-from object is read on purpose: it has to be closed, or two owners would release
    // one view.
    EXPECT_FALSE(first.IsOpen());
    ASSERT_EQ(second.GetSize(), 3u);
    EXPECT_EQ(second.GetData()[2], 'c');
    second.Close();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.GetSize(), 0u);
}

} // namespace
