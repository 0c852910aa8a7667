#pragma once
#include "game/data/LevelInfo.h"
#include "game/StandIns.h"
#include "game/data/PlayerInfo.h"
#include "game/data/PlayerStats.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LumoTest {

// The game application as a Board under test sees it: a mode, an optional profile, level files in
// memory, the picked level, and a record of the dialogs and songs asked for.
struct FakeGameServices : LumoTest::StandInServices
{
    int mode = 0;
    Lumo::PlayerInfo* profile = nullptr;
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<int, Lumo::TrophyInfo*> trophies;
    int challengeId = 0;
    Lumo::RefPtr<Lumo::LevelInfo> level;
    int mouseX = 400, mouseY = 300;
    // The level's ace score the display shows; -1 none.
    int aceScore = -1;
    int adventureProgress = 0;
    std::vector<std::string> dialogs;
    std::vector<int> songs;
    std::map<std::string, std::vector<uint8_t>> written;

    int GetGameMode() const override { return mode; }
    void SetGameMode(int m) override { mode = m; }
    Lumo::PlayerInfo* GetProfile() override { return profile; }
    Lumo::TrophyInfo* GetTrophy(int id) override
    {
        auto it = trophies.find(id);
        return it == trophies.end() ? nullptr : it->second;
    }
    int GetCurrentChallengeId() const override { return challengeId; }
    Lumo::LevelInfo* GetCurrentLevelInfo() override { return level.Get(); }
    int GetAdventureProgress() const override { return adventureProgress; }
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override;
    bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) override
    {
        written[path] = bytes;
        return true;
    }
    void ShowDialog(int id, bool, const std::string& header, const std::string& text, const std::string&,
                    int) override
    {
        dialogs.push_back(std::to_string(id) + " " + header + ": " + text);
    }
    void PlaySong(bool, int song) override { songs.push_back(song); }
    std::vector<std::string> highScores;
    bool SubmitHighScore(const std::string& key, const std::string& name, int score, bool first, int) override
    {
        highScores.push_back(key + " " + name + " " + std::to_string(score) + (first ? " first" : ""));
        return true;
    }
    int GetMouseX() const override { return mouseX; }
    int GetMouseY() const override { return mouseY; }
    int GetAceScore() override { return aceScore; }
    struct LevelStatsLine
    {
        std::string key;
        int mode;
        bool cleared;
        int bucket;
        Lumo::LevelStats record;
        bool altered;
    };
    std::vector<LevelStatsLine> levelStats;
    void WriteLevelStats(const std::string& key, int m, bool cleared, int bucket, const Lumo::LevelStats& record,
                         bool altered) override
    {
        levelStats.push_back({key, m, cleared, bucket, record, altered});
    }
};

// The lucky-spin wheel as a test turns it: it records how the Board opened it and stands still until the
// test stops it. Without hasWheel it is the stand-in that shows no wheel.
struct FakeSlotMachine : LumoTest::StandInSlotMachineDialog
{
    bool hasWheel = false;
    int opened = 0;
    Lumo::RefPtr<Lumo::Ball> ball;
    Lumo::RefPtr<Lumo::PhysObj> peg;
    float angle = 0, speed = 0;
    int brakeHold = 0, warmUp = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool OpenSpin(Lumo::Ball* b, Lumo::PhysObj* p, float a, float s, int hold, int warm) override
    {
        if (!hasWheel)
            return false;
        ++opened;
        ball = b;
        peg = p;
        angle = a;
        speed = s;
        brakeHold = hold;
        warmUp = warm;
        return true;
    }
    void Place(int px, int py, int w, int h) override
    {
        x = px;
        y = py;
        width = w;
        height = h;
    }
    // What the wheel does when it stops on a prize and, later, goes away.
    void Stop(Lumo::Board& board, int prize);
};

// Records which dialogs the Board opened before a level; the player closes them at once unless told not to.
struct FakeDialogFactory : LumoTest::StandInDialogs
{
    int characterDialogs = 0;
    int stageDialogs = 0;
    bool closeAtOnce = true;
    void OpenCharacterDialog(Lumo::Board& board, bool, bool) override
    {
        ++characterDialogs;
        if (closeAtOnce)
            board.mDialogOpen = false;
    }
    void OpenStageDialog(Lumo::Board& board, int, bool, bool) override
    {
        ++stageDialogs;
        if (closeAtOnce)
            board.mDialogOpen = false;
    }
    FakeSlotMachine* slotMachine = nullptr;
    std::unique_ptr<Lumo::SlotMachineDialogView> MakeSlotMachineDialog(Lumo::Board&) override
    {
        auto wheel = std::make_unique<FakeSlotMachine>();
        slotMachine = wheel.get();
        return wheel;
    }
    int replayFileDialogs = 0;
    bool OpenReplayFileDialog(Lumo::Board&, bool, int, bool) override
    {
        ++replayFileDialogs;
        return true;
    }
};

// What a fixture level is made of, in field coordinates.
struct FixtureObject
{
    enum Kind
    {
        WALL,
        PEG,
        HOLE
    };
    Kind kind;
    float x, y;
    int pegType = 1;
    bool variable = false;
    std::string id;
};
FixtureObject Wall(float x);
FixtureObject FixedPeg(float x, float y, int pegType);
FixtureObject VariablePeg(float x, float y);
FixtureObject StaticHole(float x, float y, const std::string& id);

// A headless game on the real Board: fixture levels written through the real level writer, scripted
// aim and clicks, cheap invariants after every update and a hash of what happened.
class PlayHarness
{
public:
    PlayHarness();
    ~PlayHarness();

    void WriteBase(const std::vector<FixtureObject>& objects);
    void WriteLevel(const std::string& name, const std::vector<FixtureObject>& objects);
    void StartQuickPlay(const std::string& name);
    // A duel against the computer at the profile's difficulty (2 is the highest skill).
    void StartDuel(const std::string& name, Lumo::PlayerInfo& profile, int difficulty);
    // A quick-play level between two walls, seeded, run to its first aim; false when it never gets there.
    bool StartAiming(const std::string& name, const std::vector<FixtureObject>& level, uint32_t seed);

    Lumo::Board& GetBoard() { return *mBoard; }
    Lumo::LogicMgr& Rules() { return mBoard->Rules(); }
    FakeGameServices& Services() { return mServices; }
    FakeDialogFactory& Dialogs() { return mDialogs; }

    // Updates until the predicate holds (true) or maxUpdates passed (false); the invariants are checked
    // after every update and the trace hash takes each one in.
    bool RunUntil(const std::function<bool(Lumo::Board&)>& done, int maxUpdates);
    void Aim(float angle);
    // A left click as the widget manager gives it.
    void Click();
    uint64_t TraceHash() const { return mTrace; }
    void ResetTrace() { mTrace = 1469598103934665603ull; }
    // The whole game state as the Board writes it.
    std::vector<uint8_t> SaveState();
    int Updates() const { return mUpdates; }
    // The first invariant that failed, empty while all held.
    const std::string& Failure() const { return mFailure; }

    static bool AimingReady(Lumo::Board& board);
    static std::function<bool(Lumo::Board&)> StateIs(int state);

private:
    void CheckInvariants();
    void HashUpdate();

    FakeGameServices mServices;
    FakeDialogFactory mDialogs;
    std::unique_ptr<Lumo::Board> mBoard;
    uint64_t mTrace = 1469598103934665603ull;
    int mUpdates = 0;
    std::string mFailure;
};

} // namespace LumoTest
