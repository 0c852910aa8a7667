#include "TestEnv.h"

#include "platform/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace LumoTest {

namespace {
std::string gScratch;
std::string gStartFolder;
// Answers every message box no test scripted itself, so that none ever waits for a person.
// Raw on purpose: a test that ends the process with exit() must not run this script's destructor after
// the message-box layer's own globals are gone.
Platform::MessageBoxScript* gMessageBoxes = nullptr;
} // namespace

const std::string& ScratchDir() { return gScratch; }

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void SetUpHeadlessEnvironment()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot create the test scratch folder");
    gScratch = tmpl;
    for (const char* sub : {"config", "data", "runtime", "work"})
        std::filesystem::create_directories(gScratch + "/" + sub);
    // A file a test writes by a relative name lands in the scratch folder, not in the build tree.
    gStartFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(gScratch + "/work");
    setenv("XDG_CONFIG_HOME", (gScratch + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gScratch + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (gScratch + "/runtime").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gMessageBoxes = new Platform::MessageBoxScript();
}

void TearDownHeadlessEnvironment()
{
    delete gMessageBoxes;
    gMessageBoxes = nullptr;
    if (gScratch.empty())
        return;
    std::error_code ec;
    std::filesystem::current_path(gStartFolder, ec);
    std::filesystem::remove_all(gScratch, ec);
    gScratch.clear();
}

} // namespace LumoTest
