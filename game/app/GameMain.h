#pragma once

namespace Lumo {

class VexilorbApp;

// The program's run of the game: start-up, the main loop until shutdown, shutdown. Returns the exit code.
int RunGame(VexilorbApp& app);

} // namespace Lumo
