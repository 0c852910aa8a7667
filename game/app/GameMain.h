#pragma once
#include <functional>

namespace Lumo {

class VexilorbApp;

// The program's run of the game: start-up, the main loop until shutdown, shutdown. Returns the exit code.
// afterInit runs once start-up has settled the data folder and before any other thread starts.
int RunGame(VexilorbApp& app, const std::function<void()>& afterInit = {});

} // namespace Lumo
