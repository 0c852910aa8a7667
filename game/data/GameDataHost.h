#pragma once
#include <string>

namespace Lumo {

// What the stage and challenge readers need of the running game: the error pop-up, the level-file test,
// the character names, the program folder and the notice for a broken level pack. A tool that checks
// definition files supplies its own; the defaults do nothing visible.
class GameDataHost
{
public:
    virtual ~GameDataHost() = default;

    // "Stage error: ..." or "Trophy error: ..." with the reader's text.
    virtual void ShowDefinitionError(const std::string& /*text*/) {}
    // Whether a level file exists, tested through the application's file layer.
    virtual bool LevelFileExists(const std::string& path);
    // The character number of a name, -1 when there is none.
    virtual int FindCharacter(const std::string& /*name*/) { return -1; }
    // The folder that holds the "levelpacks" folder.
    virtual std::string GetProgramFolder();
    // A level pack whose definitions failed; the game tells the player when its main menu is up.
    virtual void ReportBrokenLevelPack(const std::string& /*path*/) {}
};

} // namespace Lumo
