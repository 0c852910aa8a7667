#include "game/app/GameMain.h"
#include "game/app/VexilorbApp.h"

int main()
{
    Lumo::VexilorbApp app;
    return Lumo::RunGame(app);
}
