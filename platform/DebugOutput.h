#pragma once
#include <functional>
#include <string_view>

namespace Platform {

// The debugger output: standard error while LUMO_DEBUG_OUTPUT is set to anything but "" or "0", else nowhere.
void DebugOutput(std::string_view text);

// For problems the user has to learn of even with the debug output off (a damaged settings file): always
// standard error, or the sink while one is set.
void ReportError(std::string_view text);

// True when DebugOutput currently reaches standard error.
bool IsDebugOutputOn();

// Tests capture the output here; while a sink is set every text goes to it, whatever the setting says.
// Pass an empty function to return to standard error.
void SetDebugOutputSink(std::function<void(std::string_view)> sink);

} // namespace Platform
