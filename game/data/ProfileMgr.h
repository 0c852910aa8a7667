#pragma once
#include "game/data/NoCaseLess.h"

#include <map>
#include <memory>
#include <string>

namespace Lumo {

class DataSync;
class PlayerInfo;

// Every profile the installation knows, by name, with the numbers that name their files and the use stamps
// that tell which was used last. Stored in "userdata/users.dat" (names, stamps and numbers only).
class ProfileMgr
{
public:
    static constexpr int FILE_VERSION = 2;
    static constexpr int MAX_PROFILES = 200;
    static constexpr int MAX_NAME_LENGTH = 12;

    using ProfileMap = std::map<std::string, std::unique_ptr<PlayerInfo>, NoCaseLess>;

    ProfileMgr();
    virtual ~ProfileMgr();

    void Clear();
    void Sync(DataSync& sync);
    void Load();
    void Save();

    PlayerInfo* LoadFirstProfile();
    PlayerInfo* FindProfile(const std::string& name);
    PlayerInfo* CreateProfile(const std::string& name);
    bool RenameProfile(const std::string& oldName, const std::string& newName);
    bool DeleteProfile(const std::string& name);
    void DeleteOldestProfile();
    void TrimRoster();

    // A name the profile dialogs can produce: 1 to 12 letters, digits and blanks.
    static bool IsValidName(const std::string& name);
    static std::string GetFilePath();

    const ProfileMap& GetProfiles() const { return mProfiles; }
    int GetNextNumber() const { return mNextNumber; }
    int GetNextUseStamp() const { return mNextUseStamp; }

private:
    void RemoveEntry(ProfileMap::iterator entry);
    void DeleteOldestExcept(const PlayerInfo* keep);
    PlayerInfo* Stamp(PlayerInfo* profile);

    ProfileMap mProfiles;
    int mNextNumber = 1;
    int mNextUseStamp = 1;
};

} // namespace Lumo
