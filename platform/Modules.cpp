/*
 * Resolves module names to handles and entry names to function pointers, over two kinds of module
 * behind one type. Built-in modules are tables filled by registration and kept in a shared map
 * under a lock; the rest are shared objects opened from the program folder. Loading tries the
 * built-in table first and goes to disk only when that misses. Names are normalised the same way
 * when registering and when looking up, so differently spelled requests meet the same entry.
 */
#include "platform/Modules.h"

#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/TextEncoding.h"

#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// A null mHandle is what marks a module as built-in: FreeModule and GetModuleEntry both choose
// their path by it.
class Module
{
public:
    std::string mPath;                                       // the file, or the built-in module's name
    void* mHandle = nullptr;                                 // dlopen's; null for a built-in module
    std::map<std::string, ModuleProc, std::less<>> mEntries; // built-in modules only
};

namespace {

// Guards the built-in map and the mEntries of its modules, as registration may add entries while
// another thread looks one up.
std::mutex gLock;
// Built-in modules live for the whole run, so their handles stay valid after FreeModule. Constructed on first
// use: other units register their entries from their own static initialisers.
std::map<std::string, std::unique_ptr<Module>, std::less<>>& Builtins()
{
    static std::map<std::string, std::unique_ptr<Module>, std::less<>> builtins;
    return builtins;
}

bool EndsWithDll(std::string_view name)
{
    // The length must exceed four, so a bare ".dll" is not stripped down to an empty name.
    return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".dll";
}

// "bass.dll", ".\\bass.dll" and "BASS" all name the module "bass".
std::string BaseName(std::string_view name)
{
    if (name.size() > 2 && name[0] == '.' && (name[1] == '\\' || name[1] == '/'))
        name.remove_prefix(2);
    if (EndsWithDll(name))
        name.remove_suffix(4);
    return std::string(name);
}

// Only plain file names: a name that reaches outside the program folder would let outside input choose code.
bool IsPlainName(std::string_view base)
{
    // Refusing a leading dot stops "..\\x", which BaseName leaves whole because it strips only a
    // single ".\\" or "./".
    if (base.empty() || base[0] == '.')
        return false;
    for (char c : base) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// "_Name@12" -> "Name": ELF symbols carry no calling-convention decoration.
std::string_view PlainEntryName(std::string_view name)
{
    // For "_Name@12" the last '@' is at 5 and only digits follow, so "_Name" remains and then
    // loses its underscore. "_Name" without a suffix keeps it, and "Name@x" is returned unchanged.
    size_t at = name.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == name.size())
        return name;
    for (size_t i = at + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    name = name.substr(0, at);
    if (name.size() > 1 && name[0] == '_')
        name.remove_prefix(1);
    return name;
}

void SetReason(std::string* reason, std::string text)
{
    if (reason != nullptr)
        *reason = std::move(text);
}

} // namespace

void RegisterBuiltinModule(std::string_view name, std::span<const BuiltinEntry> entries)
{
    std::string key = AsciiLower(BaseName(name));
    std::lock_guard<std::mutex> lock(gLock);
    // A repeated registration finds the existing module and adds to it; mPath stays as the first
    // one set it, with "DBGHELP.DLL" giving key "dbghelp" and path "dbghelp.dll".
    std::unique_ptr<Module>& module = Builtins()[key];
    if (!module) {
        module = std::make_unique<Module>();
        module->mPath = AsciiLower(name);
    }
    for (const BuiltinEntry& entry : entries)
        module->mEntries[std::string(PlainEntryName(entry.mName))] = entry.mProc;
}

Module* LoadModule(std::string_view name, std::string* reason)
{
    std::string base = BaseName(name);
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Looked up before the disk, so a built-in module wins over a shared object of the same
        // name.
        auto builtin = Builtins().find(AsciiLower(base));
        if (builtin != Builtins().end())
            return builtin->second.get();
    }
    if (!IsPlainName(base)) {
        // Appended, not "\"" + std::string: GCC 12 warns falsely (-Wrestrict) on that form.
        SetReason(reason, std::string(1, '"').append(name) + "\" is not the name of a module of the program");
        return nullptr;
    }
    std::string folder = GetProgramFolder();
    if (folder.empty()) {
        SetReason(reason, "the program folder is unknown");
        return nullptr;
    }
    std::string path = ResolvePath(folder + "/" + base + ".so");
    if (!FileExists(path)) {
        SetReason(reason, "no module \"" + base + ".so\" in " + folder);
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail the load here, where it can be reported, instead of
    // at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        SetReason(reason, error ? error : "cannot load " + path);
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->mPath = path;
    module->mHandle = handle;
    // The caller owns this object. Every successful load makes a new one, and dlopen counts its
    // references, so each needs its own FreeModule.
    return module.release();
}

void FreeModule(Module* module)
{
    if (module == nullptr || module->mHandle == nullptr)
        return;
    dlclose(module->mHandle);
    delete module;
}

ModuleProc GetModuleEntry(Module* module, std::string_view name, std::string* reason)
{
    if (module == nullptr) {
        SetReason(reason, "no module");
        return nullptr;
    }
    std::string plain(PlainEntryName(name));
    ModuleProc proc = nullptr;
    if (module->mHandle == nullptr) {
        std::lock_guard<std::mutex> lock(gLock);
        auto entry = module->mEntries.find(plain);
        if (entry != module->mEntries.end())
            proc = entry->second;
    } else {
        dlerror();
        proc = reinterpret_cast<ModuleProc>(dlsym(module->mHandle, plain.c_str()));
    }
    // An entry registered with a null pointer is reported as missing too.
    if (proc == nullptr)
        SetReason(reason, "no entry point \"" + plain + "\" in " + module->mPath);
    return proc;
}

std::string GetModulePath(const Module* module)
{
    return module ? module->mPath : std::string();
}

} // namespace Platform
