/*
 * Sends each text to the installed sink, or without one to standard error, where debug output
 * depends on an environment variable and error reports do not.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

std::mutex gSinkLock;
std::function<void(std::string_view)> gSink;

} // namespace

bool IsDebugOutputOn()
{
    const char* setting = std::getenv("LUMO_DEBUG_OUTPUT");
    return setting != nullptr && setting[0] != '\0' && std::strcmp(setting, "0") != 0;
}

namespace {

void Emit(std::string_view text, bool always)
{
    std::function<void(std::string_view)> sink;
    {
        // The sink is copied under the lock and called after it is released, so a sink may itself
        // write output or replace the sink without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(gSinkLock);
        sink = gSink;
    }
    if (sink) {
        sink(text);
        return;
    }
    if (!always && !IsDebugOutputOn())
        return;
    // One stdio call per text, so that texts from several threads never interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void DebugOutput(std::string_view text)
{
    Emit(text, false);
}

void ReportError(std::string_view text)
{
    Emit(text, true);
}

void SetDebugOutputSink(std::function<void(std::string_view)> sink)
{
    std::lock_guard<std::mutex> lock(gSinkLock);
    gSink = std::move(sink);
}

} // namespace Platform
