/*
 * Supplies an application, resource handles and a gtest base class with which dialogs and screens
 * can be built, updated and drawn in tests. The application answers state queries from public
 * fields that a test sets beforehand and writes the commands it receives to a log that Take
 * empties. The handles are globals, filled when SkinHandles is built and cleared when it is
 * destroyed, so two of these objects must not overlap in time. SkinTest holds both, sets an 800 x
 * 600 window and advances time by running update passes.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/RecordingSounds.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/GameDialogHost.h"
#include "graphics/MemoryImage.h"
#include "widgets/Dialog.h"
#include "widgets/DialogTestFont.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

namespace LumoTest {

// An application with the game's dialog host: it writes the host calls down and answers from its fields.
class ScreenTestApp : public Lumo::LumoAppBase, public Lumo::GameDialogHost
{
public:
    ScreenTestApp() { mSoundManager = &mSounds; }
    // The base class destructor runs after mSounds is already gone, so the pointer is cleared here
    // while it still refers to a living object.
    ~ScreenTestApp() override { mSoundManager = nullptr; }

    void DialogButtonReleased(int dialogId, int buttonId) override
    {
        Add("released " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }

    bool HasMainMenu() override { return mMainMenu; }
    int GetGameMode() override { return mGameMode; }
    // Stores the mode as well as logging it, so a later GetGameMode agrees with what the screen
    // has just set.
    void SetGameMode(int mode) override
    {
        mGameMode = mode;
        Add("mode " + std::to_string(mode));
    }
    Lumo::PlayerInfo* GetCurrentProfile() override { return mProfile; }
    bool IsLoadingComplete() override { return mLoaded; }
    const Lumo::LevelInfo* GetCurrentLevelInfo() override { return mLevel; }
    int GetCurrentStage() override { return mStage; }
    Lumo::Dialog* ShowDialog(int id, const std::string& header, const std::string& text,
                             const std::string& footer, int buttonMode) override
    {
        Add("show " + std::to_string(id) + " " + header + "|" + text + "|" + footer + "|" +
            std::to_string(buttonMode));
        // Returns null unless a test installs mShowDialog. A caller that goes on to use the dialog
        // needs that hook, while the log entry is made either way.
        return mShowDialog ? mShowDialog(id, header, text, footer, buttonMode) : nullptr;
    }
    void CloseDialog(int id) override
    {
        Add("close " + std::to_string(id));
        // By default the call is just logged and the dialog stays registered; a test that wants it
        // gone sets mCloseKills.
        if (mCloseKills)
            KillDialog(id);
    }
    double GetFeverVolume() override { return mFever; }
    void SetFeverVolume(double volume) override
    {
        mFever = volume;
        // Logged as a whole percentage cut towards zero, so 0.5 reads "fever 50", while 0.29 reads
        // "fever 28" because the product falls just short of 29.
        Add("fever " + std::to_string(static_cast<int>(volume * 100)));
    }
    bool IsFullScreen() override { return mFullScreen; }
    bool CanRunWindowed() override { return mCanWindow; }
    bool AreCustomCursorsOn() override { return mCursors; }
    bool IsDrawing3D() override { return m3D; }
    bool Is3DSupported() override { return m3DSupported; }
    bool Is3DRecommended() override { return m3DRecommended; }
    bool HasBoard() override { return mBoard; }
    bool IsBoardLevelWon() override { return mLevelWon; }
    bool IsEndLevelDialogUp() override { return mEndLevelUp; }
    void ShowHelpScreen(int page) override { Add("help " + std::to_string(page)); }
    void ApplyOptionsDialog(bool apply) override
    {
        Add(std::string("apply options") + (apply ? " yes" : " no"));
    }
    void StartGame(bool slideIn) override { Add(std::string("start game") + (slideIn ? " slide" : "")); }
    void DoLeaveGameDialog() override { Add("leave game"); }
    void ConfirmRestartOrNewLevel(int y) override { Add("confirm restart " + std::to_string(y)); }
    void ConfirmNewChallenge() override { Add("confirm challenge"); }
    void FinishNewChallenge(bool yes) override
    {
        Add(std::string("finish challenge ") + (yes ? "yes" : "no"));
    }
    void ResumeSavedGame(bool resume) override { Add(std::string("resume ") + (resume ? "yes" : "no")); }
    void ConfirmRestartAdventure() override { Add("confirm restart adventure"); }
    void CloseUserDialog(bool accept) override { Add(std::string("close users ") + (accept ? "yes" : "no")); }
    void ShowRenameUserDialog(const std::string& name) override { Add("rename " + name); }
    void ConfirmDeleteUser(const std::string& name) override { Add("delete " + name); }
    void ShowNewUserDialog() override { Add("new user"); }
    void SetLoadingContinueCountdown(int updates) override { Add("countdown " + std::to_string(updates)); }
    void FocusMainMenu() override { Add("focus main menu"); }

    void Add(const std::string& text) { mLog.push_back(text); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // The swap leaves the log empty, so successive calls return just what was added in
        // between.
        out.swap(mLog);
        return out;
    }

    RecordingSounds mSounds;
    std::vector<std::string> mLog;
    bool mMainMenu = false;
    int mGameMode = 0;
    // Borrowed, like mLevel: the test owns the object and must keep it alive while a screen may
    // ask for it.
    Lumo::PlayerInfo* mProfile = nullptr;
    bool mLoaded = true;
    const Lumo::LevelInfo* mLevel = nullptr;
    int mStage = 0;
    double mFever = 0.5;
    bool mFullScreen = true;
    bool mCanWindow = true;
    bool mCursors = false;
    bool m3D = false;
    bool m3DSupported = true;
    bool m3DRecommended = true;
    bool mBoard = false;
    bool mLevelWon = false;
    bool mEndLevelUp = false;
    bool mCloseKills = false;
    std::function<Lumo::Dialog*(int, const std::string&, const std::string&, const std::string&, int)>
        mShowDialog;
};

// Every image handle of the groups the dialogs draw from gets a plain picture of its table size, every font
// handle a logging test font of its own name and every sound handle its id; all are put back afterwards.
class SkinHandles
{
public:
    SkinHandles()
    {
// The table file is a list of RES_ lines, and these definitions turn each line into a binding. The
// trailing dots swallow the columns that are not needed here. The names are undefined afterwards
// because the destructor includes the same table with other meanings.
#define RES_IMAGE(id, group, w, h, rows, cols, ...) BindImage(Lumo::id, group, w, h, rows, cols);
// A handle equal to its own id lets a test predict a sound entry such as "play " followed by the
// number.
#define RES_SOUND(id, ...) Lumo::id = Lumo::id##_ID;
#define RES_FONT(id, ...) BindFont(Lumo::id, #id);
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    }
    // The body runs before the members are destroyed, so the global handles are reset before the
    // pictures and fonts they point to are freed.
    ~SkinHandles()
    {
#define RES_IMAGE(id, ...) Lumo::id = nullptr;
#define RES_SOUND(id, ...) Lumo::id = -1;
#define RES_FONT(id, ...) Lumo::id = nullptr;
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    }

    // The test font of a handle, to read what was drawn with it.
    DialogTestFont* Font(Lumo::Font* handle)
    {
        // The cast is unchecked, so the handle must be one that BindFont has filled.
        return static_cast<DialogTestFont*>(handle);
    }

private:
    void BindImage(Lumo::Image*& handle, const char* group, int w, int h, int rows, int cols)
    {
        static const char* const kGroups[] = {"Dialog", "Character", "MainMenu", "LevelSelect", "Init"};
        handle = nullptr;
        // Of the "Game" group just the 64 x 64 pictures are made; the groups listed above are
        // bound in full. Other handles stay null, so drawing with them needs a binding of its own.
        bool wanted = std::strcmp(group, "Game") == 0 && w == 64 && h == 64;
        for (const char* g : kGroups)
            wanted = wanted || std::strcmp(group, g) == 0;
        if (!wanted)
            return;
        auto image = std::make_unique<Lumo::MemoryImage>();
        image->Allocate(w, h);
        uint32_t* pixels = image->GetPixels();
        // Opaque, so a drawn pixel shows in the alpha channel, and with no colour channel above
        // 128, so a search for near-white pixels passes over it.
        for (int i = 0; i < w * h; ++i)
            pixels[i] = 0xFF406080u;
        image->mNumRows = rows;
        image->mNumCols = cols;
        image->OnPixelsChanged();
        // The handle borrows the picture that mImages owns. Moving the unique_ptr into the vector,
        // or growing the vector later, does not move the picture itself.
        handle = image.get();
        mImages.push_back(std::move(image));
    }
    void BindFont(Lumo::Font*& handle, const char* name)
    {
        mFonts.push_back(std::make_unique<DialogTestFont>(name));
        handle = mFonts.back().get();
    }

    std::vector<std::unique_ptr<Lumo::MemoryImage>> mImages;
    std::vector<std::unique_ptr<DialogTestFont>> mFonts;
};

// The application, the skin's handles and the manager's size of the game's window.
class SkinTest : public ::testing::Test
{
protected:
    SkinTest()
    {
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        mApp.mWidgetManager->Resize(Lumo::Rect(0, 0, 800, 600), Lumo::Rect(0, 0, 800, 600));
    }

    // Runs the widget manager's update pass n times.
    void Updates(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Counted up before the pass, so widgets that read the count see a new value in each
            // update.
            ++mApp.mUpdateCount;
            mApp.mWidgetManager->UpdateFrame();
        }
    }

    // Declared before the handles and therefore destroyed after them: when the application goes,
    // the global handles are already null.
    ScreenTestApp mApp;
    SkinHandles mHandles;
};

} // namespace LumoTest
