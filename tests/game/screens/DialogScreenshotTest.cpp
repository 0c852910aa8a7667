// Every dialog of the skin drawn with the data set's own art, presented in a window of an X server of the
// test's own and saved as a PNG in the build's screenshots folder ("dialogs/"), for a person to look at.
#include "game/fx/VexilButton.h"
#include "ScreenshotHarness.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/physics/Ball.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/ContinueDialog.h"
#include "game/screens/EditDialog.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/PopupListWidget.h"
#include "game/screens/SlotMachineDialog.h"
#include "game/screens/StageDialog.h"
#include "game/screens/UserDialog.h"
#include "widgets/ListWidget.h"

using namespace Lumo;
using namespace LumoTest;
using namespace Platform;

namespace {

// Handed to studio.Open, which has to succeed before any dialog is built.
const std::vector<std::string> kGroups = {"Init",     "LoadingThread", "Dialog", "Character",
                                          "MainMenu", "LevelSelect",   "Game"};

// Gives the popup list an owner. It overrides nothing, so the base class's own handlers take the
// calls.
class ListenerStub : public ListListener
{};

// Overrides only the answers these pictures need; everything else a dialog asks gets
// BoardDialogHost's default.
class ShotBoard : public BoardDialogHost
{
public:
    bool IsDuel() override { return mDuel; }
    // Character 0 has its own name and text, and every other number shares the second pair.
    std::string GetCharacterName(int character) override { return character == 0 ? "Orbin" : "Vela"; }
    std::string GetCharacterDescription(int character) override
    {
        return character == 0 ? "Shows the path of the ball further than the plain guide."
                              : "Splits the ball in two at the next green peg.";
    }
    bool mDuel = false;
};

// Takes the pictures one after another and returns SHOT_OK or the first failure's code. The shots
// share one app, profile, level and board, so a shot that changes them either puts them back or
// has to stand after those that need the old values.
int RunShots(const std::string& folder)
{
    ShotStudio studio(folder);
    if (int opened = studio.Open(kGroups, "dialog-shots"); opened != SHOT_OK)
        return opened;
    ScreenTestApp& app = studio.mApp;

    PlayerInfo profile;
    profile.mName = "Ada";
    profile.mHighestStage = 1;
    app.mProfile = &profile;
    LevelInfo level;
    level.mDialogText = "Clear every orange peg to win the level. Green pegs give you your power!";
    app.mLevel = &level;
    ShotBoard board;

    // The prepare step is for dialogs that need more than construction before their picture;
    // nullptr becomes an empty function for the others.
    auto dialogShot = [&](const std::string& name, VexilDialog* dialog, const std::function<void()>& prepare) {
        return studio.DialogShot(name, dialog, prepare);
    };

    // Each dialog is built only when its entry runs, because the constructors depend on app, board
    // and profile values set just before them.
    std::vector<std::function<int()>> shots = {
        [&] {
            auto* d = new VexilDialog(5, true, "Quit?", "Are you sure you want to\nquit the game?", "",
                                      Dialog::BUTTONS_YES_NO);
            d->mConnectors = true;
            LayoutDialog(d, 350, false, -1);
            return dialogShot("message_dialog", d, nullptr);
        },
        [&] {
            // The popup is no dialog and lives on the stack, so it goes through Shot instead of
            // dialogShot. The result is kept until after Close, so that the popup is shut before
            // it and its owner leave scope.
            ListenerStub owner;
            PopupListWidget popup(&owner);
            popup.mTitle = "Peg Type";
            popup.mValueText = "Orange";
            for (const char* item : {"Blue", "Orange", "Purple", "Green", "None"})
                popup.AddItem(item);
            popup.Open(300, 200, 0);
            const int result = studio.Shot("popup_list");
            popup.Close(false);
            return result;
        },
        [&] {
            auto* d = new EditDialog(31, "Save Replay", false);
            d->SetText("Replay 7");
            LayoutDialog(d, 350, false, -1);
            return dialogShot("edit_dialog", d, nullptr);
        },
        [&] {
            auto* d = new NewUserDialog(false, &app, true, true);
            d->Resize((800 - d->mWidth) / 2, 90, d->mWidth, d->GetPreferredHeight(d->mWidth));
            return dialogShot("new_user_certificate", d, [d] {
                // The name has to be in place before Finish acts on it. The twelve updates then
                // move the dialog on from that moment before the picture is taken.
                d->SetName("Ada");
                d->Finish();
                for (int i = 0; i < 12; ++i)
                    d->Update();
            });
        },
        [&] {
            auto* d = new UserDialog(&app, nullptr, "Ada");
            // These lines go straight into the list widget, with no profiles created for them.
            for (const char* name : {"Bo", "Cyrus", "Dee"})
                d->mList->AddLine(name, false);
            LayoutDialog(d, 350, false, -1);
            return dialogShot("user_dialog", d, nullptr);
        },
        [&] {
            app.mGameMode = 0;
            auto* d = new OptionsDialog(false);
            LayoutDialog(d, 440, false, -1);
            return dialogShot("options_dialog", d, nullptr);
        },
        [&] {
            // Mode and board flag are set before construction, so the dialog is built for a
            // running game.
            app.mGameMode = 4;
            app.mBoard = true;
            auto* d = new OptionsDialog(true);
            LayoutDialog(d, 440, false, -1);
            const int result = dialogShot("game_menu_challenge", d, nullptr);
            // Put back for the later shots, which share this app. This is why the result is stored
            // first and returned last.
            app.mGameMode = 0;
            app.mBoard = false;
            return result;
        },
        [&] {
            // Set here as well, so this picture does not depend on its place in the list.
            board.mDuel = false;
            auto* d = new CharacterDialog(&board, &profile);
            d->Resize((800 - d->mWidth) / 2, 60, d->mWidth, d->GetPreferredHeight(d->mWidth));
            return dialogShot("character_dialog", d, nullptr);
        },
        [&] {
            board.mDuel = true;
            // True selects the computer as opponent, so the difficulty boxes are part of the
            // picture.
            profile.mDuelOption = true;
            auto* d = new CharacterDialog(&board, &profile);
            d->Resize((800 - d->mWidth) / 2, 40, d->mWidth, d->GetPreferredHeight(d->mWidth));
            d->Select(1, CharacterDialog::RANDOM_SLOT);
            // Sets both columns' question marks to full strength directly, with no need to run the
            // updates of a fade.
            d->mQuestionAlpha = {1.0f, 1.0f};
            const int result = dialogShot("character_dialog_duel", d, nullptr);
            board.mDuel = false;
            return result;
        },
        [&] {
            app.mGameMode = 1;
            profile.mAdventureCompletions = 1;
            // In the text ^00FF00^ switches to green and ^oldclr^ returns to the colour before it,
            // so just the two choices stand out.
            auto* d =
                new ContinueDialog(&app,
                                   "Do you want to ^00FF00^continue^oldclr^ the level in progress or "
                                   "^00FF00^restart^oldclr^ the level?\n\nScore: 41200\nBalls Left: 6\n",
                                   1, 1);
            LayoutDialog(d, 400, false, -1);
            const int result = dialogShot("continue_dialog", d, nullptr);
            app.mGameMode = 0;
            return result;
        },
        [&] {
            level.mStageIndex = 1;
            level.mLevelIndex = 2;
            auto* d = new StageDialog(&board, 1, false);
            // Uses the height the dialog already has after construction, where the character
            // dialogs ask GetPreferredHeight.
            d->Resize((800 - d->mWidth) / 2, 100, d->mWidth, d->mHeight);
            return dialogShot("stage_dialog", d, nullptr);
        },
        [&] {
            level.mStageIndex = 0;
            level.mLevelIndex = 0;
            // Overwrites the shared level's text, so this shot has to follow the stage dialog that
            // shows the longer one.
            level.mDialogText = "Move the mouse to aim. Click to fire!";
            auto* d = new StageDialog(&board, -1, false);
            d->Resize((800 - d->mWidth) / 2, 100, d->mWidth, d->mHeight);
            return dialogShot("stage_dialog_instructions", d, nullptr);
        },
        [&] {
            auto* d = new SlotMachineDialog(&board);
            d->Resize(250, 150, 300, 300);
            // A fixed start angle and twelve steps made by hand bring the wheel into its spin
            // before the picture.
            d->mAngle = 2.0f;
            d->StartSpin(nullptr, nullptr, 0.2f, 0, 0);
            for (int i = 0; i < 12; ++i)
                d->StepWheel();
            return dialogShot("slot_machine", d, nullptr);
        },
    };
    // Stops at the first failure, so its code reaches the caller and no later picture is taken.
    for (auto& take : shots)
        if (int result = take(); result != SHOT_OK)
            return result;
    return SHOT_OK;
}

TEST(DialogScreenshots, EveryDialogIsPresentedInAnXWindowAndSaved)
{
    // The names repeat the thirteen that the shots use. A new shot needs its name in both places.
    RunShotsInXServer("dialogs", RunShots,
                      {"message_dialog", "popup_list", "edit_dialog", "new_user_certificate", "user_dialog",
                       "options_dialog", "game_menu_challenge", "character_dialog", "character_dialog_duel",
                       "continue_dialog", "stage_dialog", "stage_dialog_instructions", "slot_machine"});
}

} // namespace
