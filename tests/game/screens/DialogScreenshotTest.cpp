// Every dialog of the skin drawn with the data set's own art, presented in a window of an X server of the
// test's own and saved as a PNG beside the test programs ("screenshots/dialogs/"), for a person to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ResourceManager.h"
#include "common/FakeSounds.h"
#include "common/TestEnv.h"
#include "common/XvfbServer.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"
#include "game/app/LevelInfo.h"
#include "game/app/PlayerInfo.h"
#include "game/physics/Ball.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/ContinueDialog.h"
#include "game/screens/EditDialog.h"
#include "game/screens/ImageUtils.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/PopupListWidget.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/SlotMachineDialog.h"
#include "game/screens/StageDialog.h"
#include "game/screens/UserDialog.h"
#include "game/screens/VexilButton.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"
#include "platform/DirectDraw.h"
#include "tools/datagen/DataSet.h"
#include "widgets/ListWidget.h"

using namespace Lumo;
using namespace LumoTest;
using namespace Platform;

namespace {

enum ShotFailure
{
    SHOT_OK = 0,
    SHOT_NO_WINDOW = 1,
    SHOT_INIT,
    SHOT_RESOURCES,
    SHOT_PRESENT,
    SHOT_SAVE,
    SHOT_BLANK,
};

const std::vector<std::string> kGroups = {"Init",     "LoadingThread", "Dialog", "Character",
                                          "MainMenu", "LevelSelect",   "Game"};

// The screen behind the dialogs: the night backdrop colour and the screen frame.
class Backdrop : public Widget
{
public:
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(26, 33, 80));
        g->FillRect(0, 0, mWidth, mHeight);
        DrawFramePieces(g);
    }
};

class ListenerStub : public ListListener
{};

class ShotBoard : public BoardDialogHost
{
public:
    bool IsDuel() override { return mDuel; }
    std::string GetCharacterName(int character) override { return character == 0 ? "Orbin" : "Vela"; }
    std::string GetCharacterDescription(int character) override
    {
        return character == 0 ? "Shows the path of the ball further than the plain guide."
                              : "Splits the ball in two at the next green peg.";
    }
    bool mDuel = false;
};

int RunShots(const std::string& folder)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return SHOT_NO_WINDOW;
    ScreenTestApp app;
    FakeSounds sounds;
    sounds.mLimit = 400;
    app.mSoundManager = &sounds;
    app.mWidth = 800;
    app.mHeight = 600;
    app.mWidgetManager->Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));

    // The art of the groups the dialogs draw from, painted by the data-set builder and read back through
    // the game's resource manager and bindings.
    const std::string scratch = ScratchDir() + "/dialog-shots";
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    PakWriter pak;
    for (const auto& [name, bytes] : DataGen::BuildPakFiles(DataGen::Profile::Full, nullptr, &kGroups))
        pak.AddEntry(name, bytes, 0);
    if (!pak.WriteFile("dialogs.pak") || !gPakInterface.AddPakFile("dialogs.pak"))
        return SHOT_RESOURCES;
    ResourceManager& manager = *app.mResourceManager;
    if (!manager.ParseResourcesFile("properties\\resources.xml"))
        return SHOT_RESOURCES;
    for (const std::string& group : kGroups)
        if (!manager.LoadGroup(group) || !ExtractResourcesByName(&manager, group))
            return SHOT_RESOURCES;

    GetDirectDrawFaults().mCapturePresented = true;
    DDInterface display(&app);
    SDL_Window* window = SDL_CreateWindow("dialogs", 0, 0, 800, 600, SDL_WINDOW_SHOWN);
    if (window == nullptr)
        return SHOT_NO_WINDOW;
    if (display.Init(SDL_GetWindowID(window), true) != RESULT_OK)
        return SHOT_INIT;
    app.mWidgetManager->mImage = display.GetScreenImage();
    Backdrop backdrop;
    backdrop.Resize(0, 0, 800, 600);
    app.mWidgetManager->AddWidget(&backdrop);

    PlayerInfo profile;
    profile.mName = "Ada";
    profile.mHighestStage = 1;
    app.mProfile = &profile;
    LevelInfo level;
    level.mDialogText = "Clear every orange peg to win the level. Green pegs give you your power!";
    app.mLevel = &level;
    ShotBoard board;

    auto shot = [&](const std::string& name) {
        app.mWidgetManager->MarkAllDirty();
        app.mWidgetManager->DrawScreen();
        if (!display.Present())
            return SHOT_PRESENT;
        PresentedFrame frame = GetPresentedFrame();
        if (frame.mWidth <= 0)
            return SHOT_PRESENT;
        ImageLib::Image png;
        png.mWidth = frame.mWidth;
        png.mHeight = frame.mHeight;
        png.mBits = std::make_unique<uint32_t[]>(frame.mPixels.size());
        uint32_t first = frame.mPixels.empty() ? 0 : frame.mPixels[0] & 0xFFFFFF;
        bool varied = false;
        for (size_t i = 0; i < frame.mPixels.size(); ++i) {
            png.mBits[i] = 0xFF000000u | (frame.mPixels[i] & 0xFFFFFF);
            varied = varied || (frame.mPixels[i] & 0xFFFFFF) != first;
        }
        if (!varied)
            return SHOT_BLANK;
        return ImageLib::WritePNG(folder + "/" + name + ".png", png) ? SHOT_OK : SHOT_SAVE;
    };
    // Registers the dialog as its owner would, shows it standing, and takes it away after the shot.
    auto dialogShot = [&](const std::string& name, VexilDialog* dialog,
                          const std::function<void()>& prepare) {
        if (dialog->mWidth == 0 || dialog->mHeight == 0)
            LayoutDialog(dialog, dialog->mWidth > 0 ? dialog->mWidth : 350, false, -1);
        app.AddDialog(dialog->mId, dialog);
        if (prepare)
            prepare();
        const int result = shot(name);
        app.KillDialog(dialog->mId);
        app.ProcessSafeDeleteList();
        return result;
    };

    std::vector<std::function<int()>> shots = {
        [&] {
            auto* d = new VexilDialog(5, true, "Quit?", "Are you sure you want to\nquit the game?", "",
                                      Dialog::BUTTONS_YES_NO);
            d->mConnectors = true;
            LayoutDialog(d, 350, false, -1);
            return dialogShot("message_dialog", d, nullptr);
        },
        [&] {
            ListenerStub owner;
            PopupListWidget popup(&owner);
            popup.mTitle = "Peg Type";
            popup.mValueText = "Orange";
            for (const char* item : {"Blue", "Orange", "Purple", "Green", "None"})
                popup.AddItem(item);
            popup.Open(300, 200, 0);
            const int result = shot("popup_list");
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
                d->SetName("Ada");
                d->Finish();
                for (int i = 0; i < 12; ++i)
                    d->Update();
            });
        },
        [&] {
            auto* d = new UserDialog(&app, nullptr, "Ada");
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
            app.mGameMode = 4;
            app.mBoard = true;
            auto* d = new OptionsDialog(true);
            LayoutDialog(d, 440, false, -1);
            const int result = dialogShot("game_menu_challenge", d, nullptr);
            app.mGameMode = 0;
            app.mBoard = false;
            return result;
        },
        [&] {
            board.mDuel = false;
            auto* d = new CharacterDialog(&board, &profile);
            d->Resize((800 - d->mWidth) / 2, 60, d->mWidth, d->GetPreferredHeight(d->mWidth));
            return dialogShot("character_dialog", d, nullptr);
        },
        [&] {
            board.mDuel = true;
            profile.mDuelOption = true;
            auto* d = new CharacterDialog(&board, &profile);
            d->Resize((800 - d->mWidth) / 2, 40, d->mWidth, d->GetPreferredHeight(d->mWidth));
            d->Select(1, CharacterDialog::RANDOM_SLOT);
            d->mQuestionAlpha = {1.0f, 1.0f};
            const int result = dialogShot("character_dialog_duel", d, nullptr);
            board.mDuel = false;
            return result;
        },
        [&] {
            app.mGameMode = 1;
            profile.mAdventureCompletions = 1;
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
            d->Resize((800 - d->mWidth) / 2, 100, d->mWidth, d->mHeight);
            return dialogShot("stage_dialog", d, nullptr);
        },
        [&] {
            level.mStageIndex = 0;
            level.mLevelIndex = 0;
            level.mDialogText = "Move the mouse to aim. Click to fire!";
            auto* d = new StageDialog(&board, -1, false);
            d->Resize((800 - d->mWidth) / 2, 100, d->mWidth, d->mHeight);
            return dialogShot("stage_dialog_instructions", d, nullptr);
        },
        [&] {
            auto* d = new SlotMachineDialog(&board);
            d->Resize(250, 150, 300, 300);
            d->mAngle = 2.0f;
            d->StartSpin(nullptr, nullptr, 0.2f, 0, 0);
            for (int i = 0; i < 12; ++i)
                d->StepWheel();
            return dialogShot("slot_machine", d, nullptr);
        },
    };
    for (auto& take : shots)
        if (int result = take(); result != SHOT_OK)
            return result;
    app.mWidgetManager->RemoveWidget(&backdrop);
    return SHOT_OK;
}

TEST(DialogScreenshots, EveryDialogIsPresentedInAnXWindowAndSaved)
{
    XvfbServer server;
    if (!server.Start("1024x768x24"))
        GTEST_SKIP() << "Xvfb is not available";
    const std::string folder = std::string(LUMO_TEST_BIN_DIR) + "/../screenshots/dialogs";
    std::filesystem::create_directories(folder);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("DISPLAY", server.mDisplay.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        _exit(RunShots(std::filesystem::canonical(folder).string()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), SHOT_OK) << "the failure's number in ShotFailure";
    for (const char* name :
         {"message_dialog", "popup_list", "edit_dialog", "new_user_certificate", "user_dialog",
          "options_dialog", "game_menu_challenge", "character_dialog", "character_dialog_duel",
          "continue_dialog", "stage_dialog", "stage_dialog_instructions", "slot_machine"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name + ".png")) << name;
}

} // namespace
