#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/PlayerInfo.h"
#include "game/fx/VexilButton.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/VexilCheckbox.h"
#include "game/screens/VexilSlider.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

class OptionsDialogTest : public SkinTest
{
protected:
    // Lists the visible buttons in the fixed order of this table, not in their order on screen, so
    // the expected strings don't depend on the layout.
    std::string Visible(OptionsDialog& d)
    {
        std::string out;
        const std::pair<const char*, Widget*> buttons[] = {{"Help", d.mHelpButton.get()},
                                                           {"Demo", d.mDemoButton.get()},
                                                           {"MainMenu", d.mMainMenuButton.get()},
                                                           {"NewLevel", d.mNewLevelButton.get()},
                                                           {"NewChallenge", d.mNewChallengeButton.get()},
                                                           {"Spare", d.mSpareButton.get()}};
        for (const auto& [name, button] : buttons)
            if (button->mVisible)
                out += std::string(out.empty() ? "" : " ") + name;
        return out;
    }
    // Placed and registered as the application does, without the slide.
    OptionsDialog* Open(bool inGame)
    {
        // The layout runs before the dialog is registered, so tests find every widget in its final
        // place without waiting for an animation.
        auto* dialog = new OptionsDialog(inGame);
        LayoutDialog(dialog, 440, false, -1);
        mApp.AddDialog(dialog);
        return dialog;
    }
    // The dialog is found by its id, which all options dialogs share, so two shouldn't be open
    // together. Pointers and references into the dialog must not be used after this.
    void Close()
    {
        mApp.KillDialog(OptionsDialog::OPTIONS_DIALOG_ID);
        mApp.ProcessSafeDeleteList();
    }
    // The application only gets a pointer to this, and only in tests that set it.
    PlayerInfo mProfile;
};

// The dialog is built but not laid out. The demo button needs both a profile and finished loading,
// and the two modes that only play back or demonstrate, 5 and 6, keep just the main menu button.
// The expected extra heights move in steps of 32: 252, 284 and 316.
TEST_F(OptionsDialogTest, FacesShowTheirButtonsAndGrowByThem)
{
    struct Case
    {
        const char* name;
        bool inGame;
        int mode;
        bool profile;
        bool loaded;
        bool board;
        bool won;
        const char* visible;
        const char* newLevelLabel;
        int extra;
    } cases[] = {
        {"options with a profile", false, 0, true, true, false, false, "Help Demo", "New Level", 284},
        {"options while loading", false, 0, true, false, false, false, "Help", "New Level", 252},
        {"options without a profile", false, 0, false, true, false, false, "Help", "New Level", 252},
        {"quick play menu", true, 2, true, true, true, false, "Help MainMenu NewLevel", "New Level", 284},
        {"challenge menu", true, 4, true, true, true, false, "Help MainMenu NewLevel NewChallenge",
         "Restart Challenge", 316},
        {"adventure menu", true, 1, true, true, true, false, "Help MainMenu NewLevel", "Restart Level", 284},
        {"adventure menu, level won", true, 1, true, true, true, true, "Help MainMenu NewLevel", "Next Level",
         284},
        {"replay menu", true, 5, true, true, true, false, "MainMenu", "New Level", 252},
        {"demonstration menu", true, 6, true, true, true, false, "MainMenu", "New Level", 252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All of this must be set before the dialog is built, since the results are read straight
        // after construction.
        mApp.mGameMode = c.mode;
        mApp.mProfile = c.profile ? &mProfile : nullptr;
        mApp.mLoaded = c.loaded;
        mApp.mBoard = c.board;
        mApp.mLevelWon = c.won;
        OptionsDialog dialog(c.inGame);
        EXPECT_EQ(dialog.mDialogHeader, c.inGame ? "MENU" : "OPTIONS");
        EXPECT_EQ(dialog.mYesButton->mLabel, c.inGame ? "Back To Game" : "Done");
        EXPECT_EQ(Visible(dialog), c.visible);
        // The label is checked even where the button is hidden, so it must be set in every case.
        EXPECT_EQ(dialog.mNewLevelButton->mLabel, c.newLevelLabel);
        EXPECT_EQ(dialog.mExtraHeight, c.extra);
    }
}

// Checks positions relative to other widgets, so the test survives a change of the dialog's place
// or size.
TEST_F(OptionsDialogTest, ChallengeMenuStandsThreeButtonsOverMainMenuAndTheWonLevelHidesNewLevel)
{
    mApp.mGameMode = 4;
    mApp.mBoard = true;
    OptionsDialog* dialog = Open(true);
    const Widget& footer = *dialog->mYesButton;
    const Widget& menu = *dialog->mMainMenuButton;
    const Widget& restart = *dialog->mNewLevelButton;
    const Widget& help = *dialog->mHelpButton;
    Widget& challenge = *dialog->mNewChallengeButton;
    EXPECT_EQ(menu.mY + menu.mHeight + 30, footer.mY);
    // The main menu button is 32 pixels wider than the footer on either side, hence the 64 in its
    // width.
    EXPECT_EQ(menu.mX, footer.mX - 32) << "the footer is narrowed after the others took its size";
    EXPECT_EQ(menu.mWidth, footer.mWidth + 64);
    EXPECT_EQ(restart.mY + restart.mHeight, menu.mY);
    EXPECT_EQ(help.mY + help.mHeight, restart.mY);
    // Help and the new challenge button share a row. With a content width of 400, each would be
    // 198 wide, and the second would begin 203 pixels right of the first one's left edge.
    EXPECT_EQ(help.mWidth, dialog->ContentWidth() / 2 - 2);
    EXPECT_EQ(challenge.GetRect(), Rect(help.mX + help.mWidth + 5, help.mY, help.mWidth, help.mHeight));
    // Copied now because the dialog is gone after Close, while the comparison needs the next one
    // open.
    const int challengeHeight = dialog->mHeight;
    Close();

    mApp.mGameMode = 2;
    dialog = Open(true);
    // The same 32 pixels that separate 316 from 284 in the extra heights above.
    EXPECT_EQ(challengeHeight - dialog->mHeight, 32);
    Close();

    mApp.mGameMode = 1;
    mApp.mLevelWon = true;
    dialog = Open(true);
    // The face test sees this button visible for a won level, as it never lays the dialog out;
    // once laid out, it is hidden and help takes the full width.
    EXPECT_FALSE(dialog->mNewLevelButton->mVisible);
    EXPECT_EQ(dialog->mHelpButton->mWidth, dialog->mMainMenuButton->mWidth);
    Close();
}

// A refused setting springs back and shows a notice, while one that is merely not recommended
// stays on with a warning.
TEST_F(OptionsDialogTest, NoticesForWindowedModeAndAcceleration)
{
    mApp.mCanWindow = false;
    mApp.m3DSupported = false;
    OptionsDialog* dialog = Open(false);
    dialog->mFullscreenCheckbox->SetChecked(false, true);
    EXPECT_TRUE(dialog->mFullscreenCheckbox->mChecked);
    dialog->mAccelCheckbox->SetChecked(true, true);
    EXPECT_FALSE(dialog->mAccelCheckbox->mChecked);
    mApp.m3DSupported = true;
    mApp.m3DRecommended = false;
    dialog->mAccelCheckbox->SetChecked(true, true);
    EXPECT_TRUE(dialog->mAccelCheckbox->mChecked);
    mApp.m3DRecommended = true;
    // Switching off first makes the next call a real change. Neither call may add a notice, which
    // is why the log below holds three entries and not more.
    dialog->mAccelCheckbox->SetChecked(false, true);
    dialog->mAccelCheckbox->SetChecked(true, true);
    EXPECT_EQ(
        mApp.Take(),
        Log({"show 3 No Windowed Mode|Windowed mode is only available if your desktop is running in either "
             "16 "
             "bit or 32 bit color mode, which it is not.|OK|3",
             "show 0 Not Supported|Hardware Acceleration cannot be enabled on this computer.\nYour video "
             "card "
             "does not meet the minimum requirements for this game.|OK|3",
             "show 0 Warning|Your video card may not fully support this feature.\nIf you experience slower "
             "performance, please disable Hardware Acceleration.|OK|3"}));
    Close();
}

// The volume follows the thumb during the drag, but the sample click must wait for the release, or
// it would sound at every step.
TEST_F(OptionsDialogTest, SoundSliderClicksOnceWhenReleasedAtTheNewVolume)
{
    OptionsDialog* dialog = Open(false);
    VexilSlider& sfx = *dialog->mSfxSlider;
    // Puts the thumb at the left end, so that the press 5 pixels in takes hold of it.
    sfx.SetValue(0.0);
    const int y = sfx.mY + sfx.mHeight / 2;
    mApp.mWidgetManager->MouseMove(sfx.mX + 5, y);
    mApp.mWidgetManager->MouseDown(sfx.mX + 5, y, 1);
    // Throws away any sound made so far, so that only the drag and the release are counted.
    mApp.mSounds.Take();
    const std::string click = "play " + std::to_string(SOUND_BUTTON1);
    // Empties the sound log while counting, so each call reports the clicks since the last one.
    auto clicks = [&]() {
        int n = 0;
        for (const std::string& entry : mApp.mSounds.Take())
            n += entry == click;
        return n;
    };
    mApp.mWidgetManager->MouseDrag(sfx.mX + 40, y);
    mApp.mWidgetManager->MouseDrag(sfx.mX + 80, y);
    EXPECT_EQ(clicks(), 0);
    EXPECT_GT(mApp.GetSfxVolume(), 0.3);
    mApp.mWidgetManager->MouseUp(sfx.mX + 80, y, 1);
    EXPECT_EQ(clicks(), 1);
    EXPECT_DOUBLE_EQ(mApp.GetSfxVolume(), sfx.mValue);

    // The slider's fraction reaches the application as a percentage: 0.25 becomes 25.
    dialog->SliderValueChanged(OptionsDialog::FEVER_ID, 0.25);
    EXPECT_EQ(mApp.Take(), Log({"fever 25"}));
    Close();
}

// Every handler is called directly, past the widget manager, so it is the handlers themselves that
// must refuse while the slide runs.
TEST_F(OptionsDialogTest, ControlsDoNothingWhileTheDialogSlidesIn)
{
    // With windowed mode unavailable, an accepted uncheck of fullscreen would log a notice, so the
    // empty log proves that it was ignored.
    mApp.mCanWindow = false;
    OptionsDialog* dialog = Open(false);
    dialog->SlideIn(1);
    // The music volume is compared directly, as a change to it might not appear in the log.
    const double music = mApp.GetMusicVolume();
    dialog->SliderValueChanged(OptionsDialog::MUSIC_ID, 0.1);
    dialog->SliderValueChanged(OptionsDialog::FEVER_ID, 0.1);
    dialog->CheckboxChecked(OptionsDialog::FULLSCREEN_ID, false);
    dialog->ButtonReleased(OptionsDialog::HELP_ID);
    dialog->ButtonReleased(Dialog::ID_FOOTER);
    EXPECT_EQ(mApp.GetMusicVolume(), music);
    EXPECT_TRUE(mApp.Take().empty());
    Close();
}

TEST_F(OptionsDialogTest, ButtonsAskTheApplication)
{
    mApp.mProfile = &mProfile;
    // One stage short of what the demonstration needs; raising it to 2 on the same open dialog
    // unlocks it, so the lock is tested at each press.
    mProfile.mHighestStage = 1;
    OptionsDialog* dialog = Open(false);
    dialog->ButtonReleased(OptionsDialog::DEMO_ID);
    ASSERT_EQ(mApp.Take().size(), 1u) << "locked: only the notice, and the options stay";
    mProfile.mHighestStage = 2;
    dialog->ButtonReleased(OptionsDialog::DEMO_ID);
    dialog->ButtonReleased(OptionsDialog::HELP_ID);
    dialog->ButtonReleased(Dialog::ID_FOOTER);
    // Everything before "help 1" comes from the demo button, and the entries after it come from
    // the footer, which applies the options before it reports its release.
    EXPECT_EQ(mApp.Take(), Log({"mode 6", "apply options yes", "start game slide", "help 1",
                                "apply options yes", "released 19 1000"}));
    Close();

    mApp.mBoard = true;
    mApp.mGameMode = 4;
    dialog = Open(true);
    dialog->ButtonReleased(OptionsDialog::HELP_ID);
    dialog->ButtonReleased(OptionsDialog::MAIN_MENU_ID);
    dialog->ButtonReleased(OptionsDialog::NEW_LEVEL_ID);
    dialog->ButtonReleased(OptionsDialog::NEW_CHALLENGE_ID);
    // With the end-of-level screen up, the two restart buttons are pressed again. The log holds
    // "confirm restart -1" only once for the two presses of the new level button, so this state
    // changes what they ask for.
    mApp.mEndLevelUp = true;
    dialog->ButtonReleased(OptionsDialog::NEW_LEVEL_ID);
    dialog->ButtonReleased(OptionsDialog::NEW_CHALLENGE_ID);
    EXPECT_EQ(mApp.Take(), Log({"help 1", "leave game", "confirm restart -1", "confirm challenge",
                                "apply options yes", "confirm challenge", "finish challenge yes"}));
    Close();
}

} // namespace
