#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Libraries loaded by name. "x.dll" names either a built-in pseudo-module (the system libraries the framework
// asks for, whose entry points are the layer's own functions) or a shared module of ours, "x.so" in the
// program's folder, loaded by its absolute path; nothing is ever looked up in the current folder or the
// system's search path. Modules are loaded with RTLD_LOCAL (sanitizer builds cannot use RTLD_DEEPBIND), so a
// module must be linked with -Bsymbolic to keep its calls to itself.
namespace Platform {

class Module;
using ModuleProc = void (*)();

struct BuiltinEntry
{
    const char* mName;
    ModuleProc mProc;
};

// Adds entry points to the pseudo-module of that name (letter case and a ".dll" ending do not matter);
// an entry of the same name is replaced.
void RegisterBuiltinModule(std::string_view name, std::span<const BuiltinEntry> entries);
inline void RegisterBuiltinModule(std::string_view name, std::initializer_list<BuiltinEntry> entries)
{
    RegisterBuiltinModule(name, std::span<const BuiltinEntry>(entries.begin(), entries.size()));
}

// Loads a module by name ("bass.dll", ".\\bass.dll", "DBGHELP.DLL"); null, with the reason in *reason when
// given, when there is no such module, it does not load, or the name is a path elsewhere.
Module* LoadModule(std::string_view name, std::string* reason = nullptr);
// Releases a module from LoadModule; null and built-in modules are ignored.
void FreeModule(Module* module);

// An entry point by name; a decorated name ("_Name@12") is looked up by its plain name ("Name"). Null, with
// the reason in *reason when given, when the module has no such entry.
ModuleProc GetModuleEntry(Module* module, std::string_view name, std::string* reason = nullptr);
template <class Function>
Function GetModuleEntry(Module* module, std::string_view name, std::string* reason = nullptr)
{
    return reinterpret_cast<Function>(GetModuleEntry(module, name, reason));
}

// The absolute path a module was loaded from; a built-in module's own name.
std::string GetModulePath(const Module* module);

// The product version of a built-in system module ("ddraw.dll", "dsound.dll"), the stand-in for a system
// library's version resource: the layer's library and the driver it runs on. Anything else gives "".
std::string GetModuleVersion(std::string_view pathOrName);

} // namespace Platform
