#pragma once
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace LumoTest {

// A fresh folder per test, inside the scratch folder, named after the test; removed afterwards.
class ScratchFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = ScratchDir() + "/" +
                testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    // Writes a file, creating its folders.
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string mRoot;
};

} // namespace LumoTest
