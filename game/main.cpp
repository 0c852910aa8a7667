#include "foundation/SystemHelpers.h"
#include "game/app/GameMain.h"
#include "game/app/VexilorbApp.h"
#include "online/CrashReport.h"
#include "platform/Folders.h"

int main()
{
    Lumo::VexilorbApp app;
    // Installed here and not in a library, so test programs keep their own handlers. Until start-up has
    // read the partner name, the folder is the one the built-in names give.
    std::string base = Platform::GetDataBaseFolder();
    if (!base.empty())
        Lumo::InstallCrashReporter(base + "/" + app.mCompanyName + "/" + app.mProductName);
    return Lumo::RunGame(app, [] {
        if (!Lumo::GetAppDataFolder().empty())
            Lumo::InstallCrashReporter(Lumo::GetAppDataFolder());
    });
}
