/*
 * Loads modules under Windows-style names and calls functions out of them. One module is a shared
 * object beside the test program, the other is a table of functions registered inside the process.
 * LoadModule gives the handle that GetModuleEntry searches and FreeModule gives back; a failed
 * load or lookup returns null and puts the cause into the optional reason string.
 */
#include "platform/Modules.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;

using AddFn = int (*)(int, int);

TEST(Modules, LoadsOurModuleFromTheProgramFolderByAnySpelling)
{
    for (const char* name :
         {"testmodule.dll", ".\\testmodule.dll", "./testmodule.dll", "TESTMODULE.DLL", "testmodule"}) {
        std::string reason;
        Module* module = LoadModule(name, &reason);
        ASSERT_NE(module, nullptr) << name << ": " << reason;
        EXPECT_EQ(GetModulePath(module), std::string(LUMO_TEST_BIN_DIR) + "/testmodule.so") << name;
        auto add = GetModuleEntry<AddFn>(module, "TestModule_Add");
        ASSERT_NE(add, nullptr) << name;
        EXPECT_EQ(add(2, 3), 5);
        FreeModule(module);
    }
}

TEST(Modules, EntryPointsByPlainAndDecoratedName)
{
    Module* module = LoadModule("testmodule.dll");
    ASSERT_NE(module, nullptr);
    // The decorated form is _Name@N, with N the bytes of arguments, so two ints give @8. The
    // underscore is dropped only together with the @ suffix, and _TestModule_Missing@4 must still
    // fail after that.
    const struct
    {
        const char* mName;
        bool mFound;
    } cases[] = {
        {"TestModule_Scale", true},    {"_TestModule_Scale@8", true},    {"TestModule_Scale@8", true},
        {"_TestModule_Scale", false}, // an underscore alone is part of the name
        {"testmodule_scale", false},  // entry names keep their case
        {"TestModule_Missing", false}, {"_TestModule_Missing@4", false},
    };
    for (const auto& c : cases) {
        std::string reason;
        auto scale = GetModuleEntry<AddFn>(module, c.mName, &reason);
        EXPECT_EQ(scale != nullptr, c.mFound) << c.mName;
        if (scale)
            EXPECT_EQ(scale(6, 7), 42) << c.mName;
        else
            EXPECT_NE(reason.find("no entry point"), std::string::npos) << c.mName << ": " << reason;
    }
    FreeModule(module);
}

TEST(Modules, MissingOrOutsideModulesAreReportedNotFatal)
{
    // Paths that leave the program folder or go below it are refused, and so is a bare system
    // library name such as libc.so.6, even though that library exists.
    const char* names[] = {"nosuchmodule.dll",
                           "..\\testmodule.dll",
                           "/usr/lib/x86_64-linux-gnu/libz.so.1",
                           "sub/testmodule.dll",
                           "",
                           ".dll",
                           "libc.so.6"};
    for (const char* name : names) {
        std::string reason;
        EXPECT_EQ(LoadModule(name, &reason), nullptr) << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
    std::string reason;
    EXPECT_EQ(GetModuleEntry(nullptr, "Anything", &reason), nullptr);
    FreeModule(nullptr);
}

int Answer(int value, int)
{
    return value + 40;
}
int Other(int, int)
{
    return -1;
}

TEST(Modules, BuiltinModulesByNameWithoutRegardToCase)
{
    RegisterBuiltinModule("LumoTestSystem.dll", {{"GetAnswer", reinterpret_cast<ModuleProc>(&Answer)}});
    Module* module = LoadModule("lumotestsystem.DLL");
    ASSERT_NE(module, nullptr);
    // Loading a built-in module again, here without its extension, yields the same handle and not
    // a second module.
    EXPECT_EQ(LoadModule("LUMOTESTSYSTEM"), module);
    auto answer = GetModuleEntry<AddFn>(module, "_GetAnswer@8");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(2, 0), 42);
    std::string reason;
    EXPECT_EQ(GetModuleEntry(module, "GetQuestion", &reason), nullptr);
    EXPECT_NE(reason.find("GetQuestion"), std::string::npos);

    // Later registrations add entries to the same module; freeing it keeps it usable.
    RegisterBuiltinModule("lumotestsystem.dll", {{"GetQuestion", reinterpret_cast<ModuleProc>(&Other)}});
    FreeModule(module);
    EXPECT_NE(GetModuleEntry(module, "GetQuestion"), nullptr);
    EXPECT_NE(GetModuleEntry(module, "GetAnswer"), nullptr);
}

} // namespace
