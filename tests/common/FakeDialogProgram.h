#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestEnv.h"

namespace LumoTest {

// A stand-in for the file dialog program: records its arguments in name + ".args", prints a reply and
// exits with a code.
inline std::string MakeFakeProgram(const std::string& name, const std::string& reply, int exitCode)
{
    std::string dir = ScratchDir();
    std::string path = dir + "/" + name;
    std::ofstream script(path);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << path << ".args'\n"
           << "printf '%s' '" << reply << "'\n"
           << "exit " << exitCode << "\n";
    script.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace LumoTest
