/*
 * Declares the adapter that lets screens written against BoardScreenHost work on a live Board
 * without including its headers. A caller needs the interface alone, while the code that creates
 * the bridge supplies the Board and the ScreenHost. Both are held by reference, so they must
 * outlive the bridge.
 */
#pragma once
#include "game/screens/BoardScreenHost.h"

namespace Lumo {

class Board;
class ScreenHost;

// The running Board as the result panel, the replay controls and the file browsers see it: each answer
// comes from the Board, its rules and its managers, and each request goes to them.
class BoardScreenBridge : public BoardScreenHost
{
public:
    BoardScreenBridge(Board& board, ScreenHost& app) : mBoard(board), mApp(app) {}

    LevelResults GetResults() override;
    TrophyInfo* GetChallenge() override;
    std::vector<HighScoreEntry>* GetLevelScores() override;
    void StartLevel() override;
    void SetChallengeLevel(int level) override;
    void RestartChallenge() override;
    void OpenNameEntryDialog(std::string* name) override;
    void SetHudScore(int score) override;
    void MarkBoardDirty() override;
    void RequestSound(int id, float pitch, int minGap) override;
    std::string GetCharacterQuote(int character, int counter) override;

    bool IsBoardVisible() override;
    bool IsReplayMode() override;
    bool IsDemoMode() override;
    bool IsPaused() override;
    void Pause(bool on) override;
    void FocusBoard() override;
    size_t SnapshotCount() override;
    // Writes size even when it returns null, so a loop over the bytes simply ends at once.
    const uint8_t* SnapshotData(size_t index, size_t& size) override;
    int GetLastShotScore() override;
    void StoreReplayPart() override;
    // The index is ignored: the answer comes from the state the rules hold now.
    bool IsComputerShot(int index) override;
    bool IsLoadedFromOutside() override;
    void ClearLoadedFromOutside() override;
    bool LoadReplayFile(const std::string& path) override;
    void StartLoadedReplay() override;
    void PlayShotReplay(int index) override;
    void StopReplay() override;
    void PlaceReplayDialog() override;
    void SetSlowMotion(bool on, int scale) override;
    bool IsMouseOverField() override;
    bool IsLeftButtonDown() override;
    bool IsRightButtonDown() override;
    void OpenReplayFileDialog(bool save, int shot, bool browsing) override;
    void LoadCustomLevel(const std::string& path) override;

    // For code that holds the bridge and needs the Board itself, beyond what the interface offers.
    Board& GetBoard() { return mBoard; }

private:
    Board& mBoard;
    // Used for the high scores, which belong to the application and not to the Board.
    ScreenHost& mApp;
};

} // namespace Lumo
