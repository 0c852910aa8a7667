#include "game/app/GameMain.h"
#include "game/app/VexilorbApp.h"

namespace Lumo {

int RunGame(VexilorbApp& app, const std::function<void()>& afterInit)
{
    app.Init();
    if (afterInit)
        afterInit();
    app.Start();
    app.Shutdown();
    // Fatal errors leave through the base's exit with their own code; a run that gets here ended normally.
    return 0;
}

} // namespace Lumo
