#include "game/app/VexilorbApp.h"

int main()
{
    Lumo::VexilorbApp app;
    app.Init();
    app.Start();
    app.Shutdown();
    return 0;
}
