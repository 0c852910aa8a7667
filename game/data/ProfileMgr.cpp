/*
 * Keeps the roster of profiles in a map that ignores letter case and owns the records, and hands
 * out the numbers that name their files and the stamps that order them by use. Loading the roster
 * restores just the entries; looking a profile up then reads its own file and stamps it. Returned
 * pointers belong to the map and die with their entry. Changes to the roster reach the disk only
 * through Save, which the other methods here do not call.
 */
#include "game/data/ProfileMgr.h"

#include "foundation/Buffer.h"
#include "foundation/DataSync.h"
#include "foundation/FolderHelpers.h"
#include "foundation/SystemHelpers.h"
#include "game/data/GameFiles.h"
#include "game/data/PlayerInfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Lumo {

namespace {

// Name, use stamp and number: the least an entry takes.
constexpr uint64_t MIN_ENTRY_BYTES = 2 + 4 + 4;

// The 64-bit sum cannot overflow: 7 gives 8, while INT_MAX stays INT_MAX.
int NextAfter(int64_t largest)
{
    return static_cast<int>(std::min<int64_t>(largest + 1, INT_MAX));
}

} // namespace

ProfileMgr::ProfileMgr() = default;

// Defined here because destroying the map's unique_ptrs needs the complete PlayerInfo, which the
// header only declares.
ProfileMgr::~ProfileMgr() = default;

std::string ProfileMgr::GetFilePath()
{
    return GetAppDataFolder() + "userdata/users.dat";
}

bool ProfileMgr::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > MAX_NAME_LENGTH)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
}

void ProfileMgr::Clear()
{
    mProfiles.clear();
    mNextNumber = 1;
    mNextUseStamp = 1;
}

void ProfileMgr::Sync(DataSync& sync)
{
    int version = FILE_VERSION;
    sync.SyncLong(version);
    if (!sync.IsReading()) {
        int count = static_cast<int>(mProfiles.size() & 0xFFFF);
        sync.SyncShort(count);
        for (auto& entry : mProfiles)
            entry.second->SyncRosterEntry(sync);
        return;
    }
    // Returns without an error and leaves the roster as it was; Load checks the version itself to
    // notice this case.
    if (version != FILE_VERSION)
        return;

    mProfiles.clear();
    int count = 0;
    sync.SyncShort(count);
    // Checked before any entry is built: 45 remaining bytes can hold at most 4 entries of 10
    // bytes, so a count of 5 is rejected. A negative count turns huge in the cast and fails too.
    if (static_cast<uint64_t>(count) > sync.GetReader()->RemainingBytes() / MIN_ENTRY_BYTES)
        throw DataReaderException();
    // Starting from 0 makes both next values 1 for an empty roster.
    int64_t largestNumber = 0;
    int64_t largestStamp = 0;
    for (int i = 0; i < count; i++) {
        auto profile = std::make_unique<PlayerInfo>();
        profile->SyncRosterEntry(sync);
        largestNumber = std::max<int64_t>(largestNumber, profile->mNumber);
        largestStamp = std::max<int64_t>(largestStamp, profile->mUseStamp);
        // A name met again (in any letter case) replaces the earlier entry.
        std::string key = profile->mName;
        mProfiles.erase(key);
        mProfiles.emplace(std::move(key), std::move(profile));
    }
    mNextNumber = NextAfter(largestNumber);
    mNextUseStamp = NextAfter(largestStamp);
}

void ProfileMgr::Load()
{
    Buffer buffer;
    if (!GameFiles::Read(GetFilePath(), buffer))
        return;
    bool read = GameFiles::HasVersion(buffer, FILE_VERSION);
    try {
        DataSync sync;
        sync.ReadFromMemory(buffer.GetDataPtr(), buffer.GetDataLen(), false);
        Sync(sync);
    } catch (const DataReaderException&) {
        // Entries read before the failure are dropped along with the counters.
        Clear();
        read = false;
    }
    // The roster starts empty either way; the next save must not be the end of the old one.
    if (!read)
        GameFiles::SetAside(GetFilePath());
}

void ProfileMgr::Save()
{
    DataSync sync;
    sync.WriteToMemory(32);
    Sync(sync);
    CreateDirectoryPath(GetAppDataFolder() + "userdata");
    Buffer bytes;
    bytes.SetData(sync.GetWriter()->GetDataPtr(), sync.GetWriter()->GetDataLen());
    GameFiles::Write(GetFilePath(), bytes);
}

// A higher stamp means used later; with 5 as the next stamp, the profile gets 5 and the next
// becomes 6.
PlayerInfo* ProfileMgr::Stamp(PlayerInfo* profile)
{
    profile->mUseStamp = mNextUseStamp;
    mNextUseStamp = NextAfter(mNextUseStamp);
    return profile;
}

PlayerInfo* ProfileMgr::LoadFirstProfile()
{
    if (mProfiles.empty())
        return nullptr;
    // First in name order, not the one used last. A profile whose file cannot be read is still
    // returned, with what the roster told of it.
    PlayerInfo* profile = mProfiles.begin()->second.get();
    profile->Load();
    return Stamp(profile);
}

PlayerInfo* ProfileMgr::FindProfile(const std::string& name)
{
    auto it = mProfiles.find(name);
    if (it == mProfiles.end())
        return nullptr;
    it->second->Load();
    return Stamp(it->second.get());
}

PlayerInfo* ProfileMgr::CreateProfile(const std::string& name)
{
    if (!IsValidName(name) || mProfiles.count(name) != 0)
        return nullptr;
    // A roster file may carry any numbers; the new profile must not share its files with another, nor
    // write over the file of a profile whose roster entry was lost with a damaged roster.
    auto numberTaken = [this](int number) {
        return std::any_of(mProfiles.begin(), mProfiles.end(),
                           [number](const auto& entry) { return entry.second->mNumber == number; }) ||
               GameFiles::Exists(PlayerInfo::GetFilePath(number));
    };
    // The next number is tried first, then the lowest free one from 1. If 4 is next but its file
    // exists, and 1 and 2 are taken, the profile gets 3 and the next number becomes 5.
    int number = mNextNumber;
    if (numberTaken(number)) {
        number = 1;
        while (numberTaken(number))
            number++;
    }
    auto profile = std::make_unique<PlayerInfo>();
    profile->mName = name;
    profile->mNumber = number;
    mNextNumber = NextAfter(std::max(mNextNumber, number));
    // The raw pointer stays valid after the move below, since only ownership passes to the map.
    PlayerInfo* created = Stamp(profile.get());
    mProfiles.emplace(name, std::move(profile));
    // A loaded roster may already exceed the limit, so more than one entry may have to go; the new
    // profile is spared.
    while (static_cast<int>(mProfiles.size()) > MAX_PROFILES)
        DeleteOldestExcept(created);
    return created;
}

bool ProfileMgr::RenameProfile(const std::string& oldName, const std::string& newName)
{
    auto it = mProfiles.find(oldName);
    if (it == mProfiles.end() || !IsValidName(newName))
        return false;
    NoCaseLess less;
    // Names are equal when neither sorts before the other. Going from "anna" to "Anna" thus keeps
    // the map entry and changes only the stored name.
    const bool sameKey = !less(oldName, newName) && !less(newName, oldName);
    if (!sameKey) {
        // Tested before the entry is taken out, so a refused rename changes nothing. The record
        // keeps its number, and with it its files.
        if (mProfiles.count(newName) != 0)
            return false;
        std::unique_ptr<PlayerInfo> profile = std::move(it->second);
        mProfiles.erase(it);
        it = mProfiles.emplace(newName, std::move(profile)).first;
    }
    it->second->mName = newName;
    return true;
}

bool ProfileMgr::DeleteProfile(const std::string& name)
{
    auto it = mProfiles.find(name);
    if (it == mProfiles.end())
        return false;
    RemoveEntry(it);
    return true;
}

void ProfileMgr::RemoveEntry(ProfileMap::iterator entry)
{
    PlayerInfo* profile = entry->second.get();
    // Files are named by number; another entry with the same number (a damaged roster) keeps its files.
    bool shared = std::any_of(mProfiles.begin(), mProfiles.end(), [profile](const auto& other) {
        return other.second.get() != profile && other.second->mNumber == profile->mNumber;
    });
    if (!shared)
        profile->DeleteFiles();
    // Comes last because erasing destroys the profile whose number and files are used above.
    mProfiles.erase(entry);
}

void ProfileMgr::DeleteOldestExcept(const PlayerInfo* keep)
{
    auto oldest = mProfiles.end();
    for (auto it = mProfiles.begin(); it != mProfiles.end(); ++it) {
        if (it->second.get() == keep)
            continue;
        // On equal stamps the first in name order is chosen. With no entry besides the kept one,
        // nothing is deleted.
        if (oldest == mProfiles.end() || it->second->mUseStamp < oldest->second->mUseStamp)
            oldest = it;
    }
    if (oldest != mProfiles.end())
        RemoveEntry(oldest);
}

void ProfileMgr::DeleteOldestProfile()
{
    DeleteOldestExcept(nullptr);
}

void ProfileMgr::TrimRoster()
{
    // A roster of 203 loses the three entries with the lowest stamps.
    while (static_cast<int>(mProfiles.size()) > MAX_PROFILES)
        DeleteOldestProfile();
}

} // namespace Lumo
