#pragma once
#include "foundation/Random.h"
#include "game/data/HighScoreEntry.h"
#include "game/data/NoCaseLess.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Lumo {

class DataReader;
class DataSync;

// The game's top-ten lists, one per level file name and one for the adventure, all in one file.
class HighScoreMgr
{
public:
    using ScoreList = std::vector<HighScoreEntry>;
    // Answers the ace score of the application's current level; false when there is no current level.
    using AceScoreSource = std::function<bool(int& aceScore)>;

    static constexpr int FILE_VERSION = 3;
    static constexpr int LIST_SIZE = 10;
    static constexpr int DEFAULT_NAME_COUNT = 36;
    static constexpr const char* ADVENTURE_KEY = "_adventure";

    HighScoreMgr();
    virtual ~HighScoreMgr();

    void Sync(DataSync& sync);
    bool Load();
    bool Save();
    // Replaces the list with ten made-up entries; a start score of -1 picks the key's usual one.
    void FillDefaults(const std::string& key, ScoreList& list, int startScore);
    bool SubmitScore(const std::string& key, const std::string& name, int score, bool reload, int startScore);
    // Null for an empty key, and with onlyWhenNew when no entry of the list is new.
    ScoreList* GetScoreList(const std::string& key, bool onlyWhenNew, int startScore);

    void SetAceScoreSource(AceScoreSource source) { mAceScoreSource = std::move(source); }
    // Seeds the draw of default names (tests make it repeatable).
    void SeedNames(uint32_t seed) { mNameRandom.SRand(seed); }
    const std::map<std::string, ScoreList, NoCaseLess>& GetLists() const { return mLists; }

    static std::string GetFilePath();
    static const char* GetDefaultName(int index);

private:
    bool ReadFile(DataReader& reader);

    std::map<std::string, ScoreList, NoCaseLess> mLists;
    AceScoreSource mAceScoreSource;
    // A generator of its own: drawing names must not shift the process-wide sequence that replays rely on.
    MTRand mNameRandom;
};

} // namespace Lumo
