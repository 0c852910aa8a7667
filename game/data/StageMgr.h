#pragma once
#include "foundation/RefPtr.h"
#include "game/data/NoCaseLess.h"
#include "game/data/StageInfo.h"

#include <map>
#include <string>
#include <vector>

namespace Lumo {

class ConfigParser;
class GameDataHost;
class PlayerInfo;
class TrophyMgr;

// The adventure's stages and levels from "levels/stages.cfg" and the level packs, with the tips, the
// credits and the random level picks.
class StageMgr
{
public:
    using CreditPage = std::vector<std::string>;

    // Without a host nothing is shown and packs are looked for under the working folder. Page groups go to
    // the trophy manager when there is one.
    explicit StageMgr(GameDataHost* host = nullptr, TrophyMgr* trophies = nullptr);
    virtual ~StageMgr();

    void Clear();
    // No file name: the built-in "levels/stages.cfg" after emptying the manager; a name: a level pack's
    // definitions added to what is there.
    bool Load(const std::string* packFileName = nullptr);
    bool ReadGroups(const std::string& fileName, bool fromLevelPack);
    void ParseStageKey(ConfigParser& parser, StageInfo& stage, bool fromLevelPack);
    void ParsePageKey(ConfigParser& parser);
    void LoadLevelPacks();

    StageInfo* GetStage(int index) const;
    int CountStages(bool builtInOnly) const;
    int CountLevels(bool builtInOnly) const;
    LevelInfo* FindLevel(const std::string& fileName) const;
    std::string GetCyclicString(int counter) const;

    void ResetLevelOrder();
    void StampLevelPick(LevelInfo& level);
    void PickRandomLevel(int maxStage, int maxLevel, int& stage, int& level, bool exclude, int gap,
                         bool retry);
    void PickUnlockedLevel(const PlayerInfo& profile, int gap, bool exclude, int& stage, int& level);
    LevelInfo* PickRandomLevelInfo(bool exclude, const PlayerInfo& profile);

    const std::vector<RefPtr<StageInfo>>& GetStages() const { return mStages; }
    const std::vector<std::string>& GetTips() const { return mTips; }
    const std::vector<CreditPage>& GetCreditPages() const { return mCreditPages; }
    const std::vector<std::string>& GetLoadedPacks() const { return mLoadedPacks; }
    const std::vector<std::string>& GetFailedPacks() const { return mFailedPacks; }
    int GetPickCounter() const { return mPickCounter; }
    // The text of the last failed read, with its file and line trail.
    const std::string& GetLastError() const { return mLastError; }

private:
    bool LoadLevelPack(const std::string& path);

    GameDataHost* mHost;
    TrophyMgr* mTrophies;
    int mPickCounter = 0;
    std::vector<RefPtr<StageInfo>> mStages;
    std::map<std::string, RefPtr<LevelInfo>, NoCaseLess> mLevelsByName;
    std::vector<std::string> mLoadedPacks;
    std::vector<std::string> mFailedPacks;
    std::vector<std::string> mTips;
    std::vector<CreditPage> mCreditPages;
    std::string mLastError;
};

} // namespace Lumo
