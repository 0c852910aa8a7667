/*
 * Holds all score lists in one map and stores the whole map in a single file. Lists come into
 * being on demand: SubmitScore and GetScoreList fill an empty one with made-up entries before
 * using it. A submission that earns a place is inserted in descending order, marked new and saved
 * at once, after an optional reload of the file. Reading and writing share Sync, and ReadFile
 * decides what happens to a file that is damaged or of an older version.
 */
#include "game/data/HighScoreMgr.h"
#include "game/data/GameFiles.h"

#include "foundation/DataReader.h"
#include "foundation/DataReaderException.h"
#include "foundation/DataSync.h"
#include "foundation/DataWriter.h"
#include "foundation/FolderHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>

namespace Lumo {

namespace {

const char* const DEFAULT_NAMES[HighScoreMgr::DEFAULT_NAME_COUNT] = {
    "Ada",    "Basil", "Clara", "Dorian", "Edna",  "Felix",  "Greta", "Hugo",  "Iris",
    "Jasper", "Katya", "Leon",  "Mabel",  "Nico",  "Olive",  "Pavel", "Quinn", "Rosa",
    "Silas",  "Thea",  "Umar",  "Vera",   "Walt",  "Xenia",  "Yusuf", "Zelda", "Arlo",
    "Bea",    "Cyrus", "Delia", "Emil",   "Freya", "Gideon", "Hazel", "Ivo",   "June",
};

// Every list and entry takes at least a 16-bit length and a 32-bit value.
constexpr uint64_t MIN_RECORD_BYTES = 6;

// Bounds a stored count by what the rest of the file could hold: with 20 bytes left at most 3
// records of 6 bytes fit, so a count of 4 throws before anything is read for it.
int ReadCheckedCount(DataSync& sync)
{
    int count = 0;
    sync.SyncLong(count);
    if (count < 0 || static_cast<uint64_t>(count) > sync.GetReader()->RemainingBytes() / MIN_RECORD_BYTES)
        throw DataReaderException();
    return count;
}

} // namespace

HighScoreMgr::HighScoreMgr()
{
    mNameRandom.SRand(Platform::GetTickMs());
}

HighScoreMgr::~HighScoreMgr() = default;

const char* HighScoreMgr::GetDefaultName(int index)
{
    return index >= 0 && index < DEFAULT_NAME_COUNT ? DEFAULT_NAMES[index] : "";
}

std::string HighScoreMgr::GetFilePath()
{
    return GetAppDataFolder() + "userdata/highscores.dat";
}

void HighScoreMgr::Sync(DataSync& sync)
{
    int version = FILE_VERSION;
    sync.SyncLong(version);
    sync.SetVersion(version);
    if (!sync.IsReading()) {
        int listCount = static_cast<int>(mLists.size());
        sync.SyncLong(listCount);
        for (auto& [key, list] : mLists) {
            // Map keys are const and SyncString takes a string it may also fill, so a copy is
            // handed over.
            std::string name = key;
            sync.SyncString(name);
            sync.SyncVector(list);
        }
        sync.ResolveFixups();
        return;
    }

    mLists.clear();
    // An older file yields empty lists without an exception; ReadFile recognises the case by the
    // version set above.
    if (version < FILE_VERSION)
        return;
    int listCount = ReadCheckedCount(sync);
    for (int i = 0; i < listCount; i++) {
        std::string key;
        sync.SyncString(key);
        // Entries go straight into the list, so a failure keeps what was read before it; a key met
        // twice collects into one list.
        ScoreList& list = mLists[key];
        int entryCount = ReadCheckedCount(sync);
        for (int j = 0; j < entryCount; j++) {
            HighScoreEntry entry;
            entry.Sync(sync);
            list.push_back(std::move(entry));
        }
    }
    sync.ResolveFixups();
}

// Returns false only for damage. An older file counts as read, although it too is set aside and
// leaves the lists empty.
bool HighScoreMgr::ReadFile(DataReader& reader)
{
    bool damaged = false;
    bool older = false;
    try {
        DataSync sync(reader);
        Sync(sync);
        older = sync.GetVersion() < FILE_VERSION;
    } catch (const DataReaderException&) {
        damaged = true;
    }
    // What is kept of it in memory is all the next save would write: the file itself is kept aside.
    if (damaged || older) {
        // The file is closed before SetAside renames it.
        reader.Close();
        GameFiles::SetAside(GetFilePath());
    }
    return !damaged;
}

bool HighScoreMgr::Load()
{
    mLists.clear();
    DataReader reader;
    if (!reader.OpenFile(GetFilePath()))
        return false;
    return ReadFile(reader);
}

bool HighScoreMgr::Save()
{
    CreateDirectoryPath(GetAppDataFolder() + "userdata");
    DataWriter writer;
    bool saved = writer.OpenFile(GetFilePath());
    if (saved) {
        DataSync sync(writer);
        Sync(sync);
        saved = writer.Close();
    }
    if (!saved)
        GameFiles::NoteFailedWrite(GetFilePath());
    return saved;
}

// Builds the scores downwards from the start. With -1 the adventure runs 20000000, 17000000,
// 15500000 and so on to 5000000, and other keys run from 300000 to 210000 in steps of 10000. A
// given start of 320000 drops by 75000 to 245000, then by 25000 each time to 70000, and the last
// entry, which would be 45000, is raised to 50000.
void HighScoreMgr::FillDefaults(const std::string& key, ScoreList& list, int startScore)
{
    list.clear();
    bool adventure = key == ADVENTURE_KEY;
    // Wide arithmetic: a start score near the int limits must not overflow on the way down.
    int64_t score = startScore != -1 ? startScore : adventure ? 20000000 : 300000;
    for (int i = 0; i < LIST_SIZE; i++) {
        HighScoreEntry entry;
        // The unsigned cast keeps a negative random number from giving a negative index. Names are
        // drawn independently, so one may appear twice in a list.
        entry.mName = DEFAULT_NAMES[static_cast<uint32_t>(mNameRandom.Next()) % DEFAULT_NAME_COUNT];
        entry.mScore = static_cast<int>(score);
        list.push_back(std::move(entry));

        if (startScore == -1) {
            score -= adventure ? (i == 0 ? 3000000 : 1500000) : 10000;
            continue;
        }
        int64_t firstDrop = startScore >= 400000 ? 100000 : startScore >= 300000 ? 75000 : 50000;
        score -= i == 0 ? firstDrop : 25000;
        score = std::max<int64_t>(score, 50000);
    }
}

bool HighScoreMgr::SubmitScore(const std::string& key, const std::string& name, int score, bool reload,
                               int startScore)
{
    if (score <= 0)
        return false;
    ScoreList& list = mLists[key];
    if (list.empty())
        FillDefaults(key, list, startScore);
    for (HighScoreEntry& entry : list)
        entry.mNew = false;
    // Finds the first entry strictly below the score, so an equal older score keeps its place
    // above the new one.
    auto place =
        std::find_if(list.begin(), list.end(), [score](const HighScoreEntry& e) { return e.mScore < score; });
    // A full list with nothing lower refuses the score before any file is touched; the new marks
    // of this list are gone by then.
    if (place == list.end() && list.size() >= LIST_SIZE)
        return false;

    if (reload) {
        // Takes in what another run may have saved. Without a readable file the lists in memory are all
        // there is, so they stay.
        DataReader reader;
        if (reader.OpenFile(GetFilePath())) {
            mLists.clear();
            ReadFile(reader);
        }
        // Clearing the map has invalidated both list and place, so the call starts over to look
        // them up again. Passing false ends the recursion after one step, and the score is judged
        // once more against the lists just read.
        return SubmitScore(key, name, score, false, startScore);
    }

    HighScoreEntry entry;
    entry.mName = name;
    entry.mScore = score;
    entry.mNew = true;
    list.insert(place, std::move(entry));
    while (list.size() > LIST_SIZE)
        list.pop_back();
    Save();
    return true;
}

// The pointer leads into mLists and is good only until the map is cleared, which Load and a
// reloading SubmitScore do.
HighScoreMgr::ScoreList* HighScoreMgr::GetScoreList(const std::string& key, bool onlyWhenNew, int startScore)
{
    if (key.empty())
        return nullptr;
    // The ace score replaces only the default start and matters only if the list is still empty;
    // without a current level the start stays -1.
    if (startScore == -1 && key != ADVENTURE_KEY && mAceScoreSource) {
        int aceScore = 0;
        if (mAceScoreSource(aceScore))
            startScore = aceScore;
    }
    ScoreList& list = mLists[key];
    if (list.empty())
        FillDefaults(key, list, startScore);
    if (onlyWhenNew && std::none_of(list.begin(), list.end(), [](const HighScoreEntry& e) { return e.mNew; }))
        return nullptr;
    return &list;
}

} // namespace Lumo
