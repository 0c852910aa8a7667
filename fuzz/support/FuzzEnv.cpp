#include "support/FuzzEnv.h"

#include "foundation/SystemHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Modules.h"
#include "raster/TriRaster.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace LumoFuzz {

// Answers every message box a reader raises, so that none waits for a person.
Platform::MessageBoxScript* gAnswers = nullptr;

namespace {

std::string& Scratch()
{
    static std::string folder;
    return folder;
}

void RemoveScratch()
{
    std::error_code ec;
    if (!Scratch().empty())
        std::filesystem::remove_all(Scratch(), ec);
}

} // namespace

const std::string& Environment()
{
    static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "lumo-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("cannot create the fuzz scratch folder");
        Scratch() = folder;
        for (const char* sub : {"config", "data", "runtime", "appdata"})
            std::filesystem::create_directories(folder + "/" + sub);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Lumo::SetAppDataFolder(folder + "/appdata/");
        // As the application does when it is made: triangle and matrix blits draw nothing without it.
        Lumo::TriRaster::InitSpanTable();
        // The program's modules are instrumented like the rest, and libFuzzer keeps counting into a
        // module's counters after it is unloaded: an application object made per input loads the codec
        // module and frees it again, so it is held here for the whole process.
        static Platform::Module* const heldCodec = Platform::LoadModule("j2k-codec.dll");
        (void)heldCodec;
        // Never freed: message boxes may still be asked for while the process ends.
        gAnswers = new Platform::MessageBoxScript();
        std::atexit(RemoveScratch);
        return true;
    }();
    (void)ready;
    return Scratch();
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = Environment() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return path;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

} // namespace LumoFuzz
