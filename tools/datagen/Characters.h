#pragma once
#include "game/board/CharacterMgr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The cast: "characters/characters.cfg" and the pictures it names (each figure in three head-turn frames,
// its mask, the eye-hole mask and the pupil), by path relative to the data set's folder.
namespace Lumo::DataGen {

std::map<std::string, std::vector<uint8_t>> BuildCharacterFiles();

// The cast's pictures under a data-set folder, for reading the definitions back without the game.
class FolderPictures : public CharacterImageHost
{
public:
    explicit FolderPictures(std::string folder) : mFolder(std::move(folder)) {}
    MemoryImage* LoadImage(const std::string& path) override;
    void Popup(const std::string&) override {}

private:
    std::string mFolder;
};

// Reads the written cast back from folder with the game's own reader; "" when it reads, else the error.
std::string CheckCharacters(const std::string& folder);

} // namespace Lumo::DataGen
