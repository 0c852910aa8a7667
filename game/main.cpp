#include <memory>

#include "foundation/SystemHelpers.h"
#include "game/app/GameMain.h"
#include "game/app/VexilorbApp.h"
#include "game/screens/ScreenFactory.h"
#include "online/CrashReport.h"
#include "online/CrashWindowsProgram.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv)
{
    // A crashed run starts us again for its windows; that run is nothing else.
    int exitCode = 0;
    if (Lumo::RunCrashWindowsProgramIfAsked(argc, argv, exitCode))
        return exitCode;
    // A box from the command line or start-up comes before the window: a player who started us from a
    // desktop must see it there, not only on a terminal they never opened.
    Platform::SetMessageBoxHandler(&Platform::ShowWindowLayerMessageBox);
    Lumo::VexilorbApp app;
    app.SetCommandLine(argc, argv);
    // Installed here and not in a library, so test programs keep their own handlers. Until start-up has
    // read the partner name, the folder is the one the built-in names give.
    std::string base = Platform::GetDataBaseFolder();
    if (!base.empty())
        Lumo::InstallCrashReporter(base + "/" + app.mCompanyName + "/" + app.mProductName);
    app.SetScreenFactory(std::make_unique<Lumo::ScreenFactory>(app.GetScreenHost()));
    return Lumo::RunGame(app, [] {
        if (!Lumo::GetAppDataFolder().empty())
            Lumo::InstallCrashReporter(Lumo::GetAppDataFolder());
    });
}
