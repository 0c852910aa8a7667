#pragma once
#include <string>

namespace LumoTest {

// Per-process scratch folder; XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR point inside it, and the
// tests start in its "work" folder.
const std::string& ScratchDir();

// A file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Prepares the headless environment; called once by the test main before any test runs.
void SetUpHeadlessEnvironment();

// Removes the scratch folder; called once after the tests ran.
void TearDownHeadlessEnvironment();

} // namespace LumoTest
