#pragma once
#include <memory>
#include <string>

namespace Lumo {

class Ball;
class Board;
class DataSync;
class PhysObj;

// The three dialogs the Board keeps and reuses, as far as the Board and the rules see them.
class BoardDialog
{
public:
    virtual ~BoardDialog() = default;
    virtual bool IsInManager() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SlideOut() = 0;
};

class EndLevelDialogView : public BoardDialog
{
public:
    // The level's result code (0 to 6), -1 before a level has ended.
    virtual int GetResultCode() const = 0;
    // Builds the page of a finished level, places it over the field and starts its slide in from above.
    virtual void ShowResults(int result) = 0;
    virtual bool HasPendingResult() const = 0;
    // The name typed for the level's new high score.
    virtual void SetPlayerName(const std::string& name) = 0;
};

// The replay controls as the Board sees them.
class ReplayDialogView : public BoardDialog
{
public:
    virtual void SetMode(bool browse, bool fromFile, bool resetIndex) = 0;
    virtual void SetButtonsActive(bool active) = 0;
    virtual bool IsFastForwardHeld() = 0;
    virtual void FlashDone() = 0;
    virtual void StopFlashDone() = 0;
    // Its height at a width, and its place (window coordinates).
    virtual int PreferredHeight(int width) = 0;
    virtual void Place(int x, int y, int width, int height) = 0;
    // Rises to where it stands from its tucked place, where only its top shows above the window's bottom;
    // tucking it goes down there and then leaves the manager.
    virtual void SlideUpFromTucked() = 0;
    virtual void TuckDown() = 0;
};

class SlotMachineDialogView : public BoardDialog
{
public:
    // Its record inside the game state.
    virtual void SyncState(DataSync& sync) = 0;
    // Sets the wheel turning from an angle for the ball's prize at the peg; false when there is no wheel
    // to turn, and the Board then settles the prize without one.
    virtual bool OpenSpin(Ball* ball, PhysObj* peg, float angle, float speed, int brakeHold, int warmUp) = 0;
    virtual void Place(int x, int y, int width, int height) = 0;
};

// Makes the dialogs that the Board owns and those it opens before a level. The screens' subsystem gives
// the real ones.
class DialogFactory
{
public:
    virtual ~DialogFactory() = default;
    virtual std::unique_ptr<ReplayDialogView> MakeReplayDialog(Board& /*board*/) = 0;
    virtual std::unique_ptr<EndLevelDialogView> MakeEndLevelDialog(Board& /*board*/) = 0;
    virtual std::unique_ptr<SlotMachineDialogView> MakeSlotMachineDialog(Board& /*board*/) = 0;
    virtual void OpenCharacterDialog(Board& /*board*/, bool /*twoPlayers*/, bool /*slide*/) = 0;
    virtual void OpenStageDialog(Board& /*board*/, int /*dialogNumber*/, bool /*levelPack*/, bool /*slide*/) = 0;
    // The replay file browser, to save the shot at a snapshot index or (index -1) to open a replay. Answers
    // whether a browser is up; the stand-in opens none, so the Board is not left paused behind nothing.
    virtual bool OpenReplayFileDialog(Board& /*board*/, bool /*saveMode*/, int /*snapshotIndex*/, bool /*browsing*/) = 0;
    // The level file browser over the Board; false when none opened.
    virtual bool OpenLevelFileDialog(Board& /*board*/) = 0;
    // The high-score name entry on a name of the end-of-level page.
    virtual void OpenNameEntryDialog(Board& /*board*/, const std::string& /*name*/) = 0;
    // The Board is going: nothing it opened may still reach it.
    virtual void ForgetBoard(Board& /*board*/) = 0;
};

// The level editor as the Board sees it; the editor's subsystem gives the real one.
class BoardEditor
{
public:
    virtual ~BoardEditor() = default;
    virtual bool IsShown() const { return false; }
    virtual void Autosave(bool /*forced*/) {}
    virtual void RemoveFromManager() {}
};

} // namespace Lumo
