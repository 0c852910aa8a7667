#pragma once
#include "foundation/RefPtr.h"
#include "game/data/TrophyInfo.h"

#include <map>
#include <string>
#include <vector>

namespace Lumo {

class ConfigParser;
class GameDataHost;

// A page of the trophy screen and its challenges in definition order.
struct TrophyPage
{
    std::string mName;
    std::string mDesc;
    std::string mSmallDesc;
    std::vector<RefPtr<TrophyInfo>> mTrophies;
};

// The challenges from "levels/trophy.cfg" and the level packs, by page and by id.
class TrophyMgr
{
public:
    // Everything the manager holds, so a level pack's pages can be taken back when the pack fails.
    struct Contents
    {
        std::vector<TrophyPage> mPages;
        std::map<int, RefPtr<TrophyInfo>> mTrophies;
    };

    // Without a host no level file is tested and no character is known.
    explicit TrophyMgr(GameDataHost* host = nullptr);
    virtual ~TrophyMgr();

    void Clear();
    bool Load();
    bool ReadFile(const std::string& fileName);
    // Reads the Page group the parser stands on; errors throw from the parser.
    void ParsePage(ConfigParser& parser, bool fromLevelPack);
    void ParseTrophyKey(ConfigParser& parser, TrophyInfo& trophy);

    const TrophyPage* GetPage(int index) const;
    int GetPageCount() const { return static_cast<int>(mContents.mPages.size()); }
    TrophyInfo* GetTrophy(int id) const;
    int CountTrophies(bool builtInOnly) const;

    const Contents& GetContents() const { return mContents; }
    void SetContents(Contents contents) { mContents = std::move(contents); }
    // The text of the last failed read, with its file and line trail; empty after a good one.
    const std::string& GetLastError() const { return mLastError; }
    void SetHost(GameDataHost* host) { mHost = host; }

private:
    int ReadCharacter(ConfigParser& parser, const std::string& name);

    GameDataHost* mHost;
    Contents mContents;
    std::string mLastError;
};

} // namespace Lumo
