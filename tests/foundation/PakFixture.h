#pragma once
#include "common/TestEnv.h"
#include "foundation/PakFile.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PakTest {

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Runs each test in a folder of its own as the current folder, with a fresh interface published in the
// process slot (the global one is put back afterwards).
class PakFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = LumoTest::ScratchDir() + "/pak-" + info->test_suite_name() + "-" + info->name();
        std::filesystem::create_directories(mFolder);
        mOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(mFolder);
        mOldInterface = *LumoPakInterfaceSlot();
        *LumoPakInterfaceSlot() = &mPak;
    }
    void TearDown() override
    {
        *LumoPakInterfaceSlot() = mOldInterface;
        std::filesystem::current_path(mOldFolder);
    }

    void WriteDisk(const std::string& name, const std::string& content)
    {
        std::filesystem::path path = mFolder + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteDisk(name, std::string(bytes.begin(), bytes.end()));
    }

    // Builds an archive of (name, content) pairs.
    static std::vector<uint8_t> Build(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        Lumo::PakWriter writer;
        for (const auto& [name, content] : entries)
            EXPECT_TRUE(writer.AddEntry(name, Bytes(content), 0)) << writer.GetLastError();
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(writer.Build(bytes));
        return bytes;
    }

    // The whole entry or file through the pak file functions; "<missing>" when it does not open.
    static std::string ReadAll(const std::string& name, const char* mode = "rb")
    {
        Lumo::PakHandle* h = Lumo::PakOpen(name, mode);
        if (!h)
            return "<missing>";
        std::string text;
        char buffer[7];
        size_t got;
        while ((got = Lumo::PakRead(buffer, 1, sizeof buffer, h)) > 0)
            text.append(buffer, got);
        EXPECT_EQ(Lumo::PakClose(h), 0);
        return text;
    }

    PakInterface mPak;
    std::string mFolder;
    std::filesystem::path mOldFolder;
    PakInterfaceBase* mOldInterface = nullptr;
};

} // namespace PakTest
