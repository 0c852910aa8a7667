/*
 * Shared ground for tests of definition files: a fake host that answers from plain fields and
 * records what it is told, and a test base that gives each test a folder to write its texts into.
 * A test fills the host's fields before loading and reads its lists afterwards.
 */
#pragma once
#include "common/TestEnv.h"
#include "game/data/GameDataHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace DefinitionTest {

// Stands in for the game: records what it is asked to show and knows a small cast and some level files.
struct FakeHost : Lumo::GameDataHost
{
    void ShowDefinitionError(const std::string& text) override { mErrors.push_back(text); }
    bool LevelFileExists(const std::string& path) override
    {
        // Listed paths are matched exactly and come first; the real file layer is asked only for
        // the rest, and only when the flag is set.
        return mFiles.count(path) != 0 || (mUseFileLayer && GameDataHost::LevelFileExists(path));
    }
    // Lengths are compared first, because std::equal reads as many characters of the name as the
    // known one has.
    int FindCharacter(const std::string& name) override
    {
        for (const auto& [known, number] : mCast)
            if (known.size() == name.size() &&
                std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                    // The cast is needed because std::tolower is undefined for negative char
                    // values.
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return number;
        return -1;
    }
    std::string GetProgramFolder() override { return mProgramFolder; }
    void ReportBrokenLevelPack(const std::string& path) override { mBrokenPacks.push_back(path); }

    std::vector<std::string> mErrors;
    std::set<std::string> mFiles;
    bool mUseFileLayer = false; // also ask the real file layer (mounted archives included)
    std::map<std::string, int> mCast = {{"Tamble", 0}, {"Glimmix", 1}, {"Kaldrin", 2}, {"Noctra", 3}};
    std::string mProgramFolder;
    std::vector<std::string> mBrokenPacks;
};

// An empty folder per test for the definition files.
class DefinitionFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep tests apart. The folder is emptied before a test and
        // not after it, so its files can still be looked at.
        mFolder = LumoTest::ScratchDir() + "/" + info->test_suite_name() + "_" + info->name() + "/";
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
    }

    // The name may contain subfolders, which are made as needed. Binary mode keeps line ends as
    // given, and the file is closed before the path is returned.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = mFolder + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string mFolder;
};

} // namespace DefinitionTest
