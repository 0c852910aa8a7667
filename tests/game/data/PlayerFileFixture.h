/*
 * Supplies what the player file tests share: helpers that build and move raw file bytes, and a
 * fixture that gives a test its own data folder. The folder path is built from suite and test
 * name.
 */
#pragma once
#include "common/TestEnv.h"
#include "foundation/SystemHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace PlayerFileTest {

using Bytes = std::vector<uint8_t>;

// Low byte first: 28 becomes 1C 00 00 00. The unsigned cast makes -1 four FF bytes.
inline void PutLong(Bytes& b, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// The two length bytes, low first, hold up to 65535; there is no terminator.
inline void PutString(Bytes& b, const std::string& s)
{
    b.push_back(static_cast<uint8_t>(s.size()));
    b.push_back(static_cast<uint8_t>(s.size() >> 8));
    b.insert(b.end(), s.begin(), s.end());
}

inline Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets an empty data folder of its own.
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = LumoTest::ScratchDir() + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        // Removes what an earlier run left.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        Lumo::SetAppDataFolder(mFolder);
    }
    // Clears the process-wide setting, so later tests do not inherit this folder.
    void TearDown() override { Lumo::SetAppDataFolder(""); }

    std::string UserFile(const std::string& name) const { return mFolder + "userdata/" + name; }

    std::string mFolder;
};

} // namespace PlayerFileTest
