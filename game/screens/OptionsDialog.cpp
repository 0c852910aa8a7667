/*
 * Runs one dialog that serves both as the main menu's options and as the menu of a running game.
 * The constructor reads the current settings, chooses the visible buttons from the game mode and
 * adds up the height they need. Resize then chains the sliders and checkboxes down from the top
 * and the buttons up from the footer. The controls are owned here but live in the manager beside
 * the dialog, so joining, leaving and restacking walk the list from Controls. Slider changes take
 * effect at once, while checkbox changes are only vetted here.
 */
#include "game/screens/OptionsDialog.h"

#include "app/LumoAppBase.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilCheckbox.h"
#include "game/screens/VexilSlider.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kModeAdventure = 1;
constexpr int kModeChallenge = 4;
constexpr int kModeReplay = 5;
constexpr int kModeDemo = 6;
constexpr int kDemoUnlockStage = 2;
constexpr int kNoticeDialogId = 3;
constexpr int kAccelNoticeId = 0;
constexpr int kLockedDialogId = 42;

GameDialogHost& Host()
{
    // A default-built host stands in when none is registered, so callers can use the reference
    // without a null test. It is static, so the same object is returned on later calls.
    static GameDialogHost none;
    GameDialogHost* host = GetGameDialogHost();
    return host != nullptr ? *host : none;
}

constexpr int kSameSize = LAY_SAME_WIDTH | LAY_SAME_HEIGHT;

} // namespace

OptionsDialog::OptionsDialog(bool inGame)
    : VexilDialog(OPTIONS_DIALOG_ID, true, inGame ? "MENU" : "OPTIONS", "", inGame ? "Back To Game" : "Done",
                  BUTTONS_FOOTER),
      mMusicSlider(std::make_unique<VexilSlider>(MUSIC_ID, this)),
      mSfxSlider(std::make_unique<VexilSlider>(SFX_ID, this)),
      mFeverSlider(std::make_unique<VexilSlider>(FEVER_ID, this)),
      mFullscreenCheckbox(CreateLabeledCheckbox(this, FULLSCREEN_ID, "Fullscreen", 0)),
      mCursorsCheckbox(CreateLabeledCheckbox(this, CURSORS_ID, "Custom Cursors", 0)),
      mAccelCheckbox(CreateLabeledCheckbox(this, ACCEL_ID, "3D Acceleration", 0)),
      mColorblindCheckbox(CreateLabeledCheckbox(this, COLORBLIND_ID, "Colorblind Mode", 0)),
      mHelpButton(CreateButton(HELP_ID, this, "Help")), mDemoButton(CreateButton(DEMO_ID, this, "Demo")),
      mMainMenuButton(CreateButton(MAIN_MENU_ID, this, "Main Menu")),
      mNewLevelButton(CreateButton(NEW_LEVEL_ID, this, "New Level")),
      mNewChallengeButton(CreateButton(NEW_CHALLENGE_ID, this, "New Challenge")),
      mSpareButton(CreateButton(SPARE_ID, this, "")), mInGame(inGame)
{
    mConnectors = true;
    // The static_cast is unchecked: it relies on the footer button having been made as a
    // VexilButton.
    SetTwoStateFrames(static_cast<VexilButton*>(mYesButton.get()), IMAGE_DLG_PLAYBUTTON1);

    GameDialogHost& host = Host();
    LumoAppBase* app = gLumoAppBase;
    mMusicSlider->mLabel = "Music Volume";
    mSfxSlider->mLabel = "Sound Effects";
    mFeverSlider->mLabel = "Fever Volume";
    mMusicSlider->SetValue(app != nullptr ? app->GetMusicVolume() : 0.0);
    mSfxSlider->SetValue(app != nullptr ? app->GetSfxVolume() : 0.0);
    mFeverSlider->SetValue(host.GetFeverVolume());
    PlayerInfo* profile = host.GetCurrentProfile();
    mFullscreenCheckbox->mChecked = host.IsFullScreen();
    mCursorsCheckbox->mChecked = host.AreCustomCursorsOn();
    mAccelCheckbox->mChecked = host.IsDrawing3D();
    mColorblindCheckbox->mChecked = profile != nullptr && profile->mColorblind;

    // A label set here is seen only in a game, as the button is hidden otherwise. Modes other than
    // challenge and adventure keep "New Level".
    const int mode = host.GetGameMode();
    if (inGame && mode == kModeChallenge)
        mNewLevelButton->mLabel = "Restart Challenge";
    else if (mode == kModeAdventure)
        mNewLevelButton->mLabel = host.HasBoard() && host.IsBoardLevelWon() ? "Next Level" : "Restart Level";

    // A replay or demo offers neither a restart nor help, which leaves Main Menu as the only
    // button above the footer.
    const bool replayOrDemo = inGame && (mode == kModeReplay || mode == kModeDemo);
    mDemoButton->SetVisible(!inGame && profile != nullptr && host.IsLoadingComplete());
    mMainMenuButton->SetVisible(inGame);
    mNewLevelButton->SetVisible(inGame && !replayOrDemo);
    mNewChallengeButton->SetVisible(inGame && mode == kModeChallenge);
    mHelpButton->SetVisible(!replayOrDemo);
    mSpareButton->SetVisible(false);

    // The base height includes the Main Menu row when it is shown, and each further row adds 32.
    // An adventure game gets 252 + 32 = 284, a challenge 252 + 32 + 32 = 316, and the main menu
    // with Help and Demo 220 + 32 + 32 = 284. A new row of buttons has to be counted here as well
    // as placed in Resize.
    mExtraHeight = mMainMenuButton->mVisible ? 252 : 220;
    if (mDemoButton->mVisible)
        mExtraHeight += 32;
    if (mHelpButton->mVisible)
        mExtraHeight += 32;
    // A challenge has three action buttons besides Main Menu: Help and New Challenge share a row,
    // and the restart button takes this extra one.
    if (IsChallengeMenu())
        mExtraHeight += 32;
}

OptionsDialog::~OptionsDialog()
{
    // The manager holds bare pointers to these controls, so any still attached must be taken out
    // before the unique_ptrs free them.
    for (Widget* control : Controls())
        if (control->mParent != nullptr)
            control->mParent->RemoveWidget(control);
}

std::vector<Widget*> OptionsDialog::Controls() const
{
    // A new control has to be listed here too, or it will neither join the manager nor be detached
    // on destruction.
    return {mMusicSlider.get(),        mSfxSlider.get(),       mFeverSlider.get(),
            mFullscreenCheckbox.get(), mCursorsCheckbox.get(), mAccelCheckbox.get(),
            mColorblindCheckbox.get(), mHelpButton.get(),      mDemoButton.get(),
            mMainMenuButton.get(),     mNewLevelButton.get(),  mNewChallengeButton.get(),
            mSpareButton.get()};
}

bool OptionsDialog::IsChallengeMenu() const
{
    return mInGame && Host().GetGameMode() == kModeChallenge;
}

bool OptionsDialog::IsLevelOver() const
{
    GameDialogHost& host = Host();
    // Having no board counts as over, so callers also take this path when no game is on the table.
    return !host.HasBoard() || host.IsEndLevelDialogUp() || host.IsBoardLevelWon();
}

void OptionsDialog::AddedToManager(WidgetManager* manager)
{
    VexilDialog::AddedToManager(manager);
    for (Widget* control : Controls())
        manager->AddWidget(control);
    // Puts the newly joined controls in front of the dialog, which would otherwise be free to
    // cover them.
    OrderInManagerChanged();
}

void OptionsDialog::RemovedFromManager(WidgetManager* manager)
{
    VexilDialog::RemovedFromManager(manager);
    for (Widget* control : Controls())
        manager->RemoveWidget(control);
}

void OptionsDialog::OrderInManagerChanged()
{
    VexilDialog::OrderInManagerChanged();
    if (mManager == nullptr)
        return;
    // The parent test skips controls that are not in this manager, since the order can change
    // before they have joined or after they have left.
    for (Widget* control : Controls())
        if (control->mParent == mManager)
            mManager->PutInFront(control, this);
}

void OptionsDialog::Draw(Graphics* g)
{
    VexilDialog::Draw(g);
    if (Image* widget = IMAGE_DLG_PLAYWIDGET1)
        g->DrawImageNineSlice(Rect(36, mHeight - widget->GetHeight() - 6, 370, widget->GetHeight()), widget);
}

void OptionsDialog::Resize(int x, int y, int width, int height)
{
    VexilDialog::Resize(x, y, width, height);
    const int left = ContentLeft();
    const int top = ContentTop();
    const int contentWidth = ContentWidth();
    // The slider is as wide as its highlight image plus 10; without the image only those 10
    // remain.
    const int sliderWidth =
        (IMAGE_DLG_SLIDERHILIGHT != nullptr ? IMAGE_DLG_SLIDERHILIGHT->GetWidth() : 0) + 10;

    mMusicSlider->Resize(left + 190, top - 10, sliderWidth, 36);
    // Each Layout call reads the position of the widget it names, so that widget must be placed
    // first. On screen the fever slider comes second and sound effects third, unlike the order of
    // their ids.
    mFeverSlider->Layout(kSameSize | LAY_BELOW | LAY_SAME_LEFT, mMusicSlider.get(), 0, 0, 0, 0);
    mSfxSlider->Layout(kSameSize | LAY_BELOW | LAY_SAME_LEFT, mFeverSlider.get(), 0, 0, 0, 0);

    // The checkboxes form two columns, each 182 wide and 5 apart: Fullscreen over Custom Cursors
    // on the left, 3D Acceleration over Colorblind Mode on the right.
    mFullscreenCheckbox->Layout(LAY_SET_LEFT | LAY_BELOW | LAY_SET_WIDTH, mSfxSlider.get(), left, 8, 182, 0);
    mCursorsCheckbox->Layout(LAY_SAME_WIDTH | LAY_BELOW | LAY_SAME_LEFT, mFullscreenCheckbox.get(), 0, 0, 0,
                             0);
    mAccelCheckbox->Layout(LAY_SAME_WIDTH | LAY_RIGHT | LAY_SAME_TOP, mFullscreenCheckbox.get(), 5, 0, 0, 0);
    mColorblindCheckbox->Layout(LAY_SAME_WIDTH | LAY_BELOW | LAY_SAME_LEFT, mAccelCheckbox.get(), 0, 0, 0, 0);

    Widget* footer = mYesButton.get();
    // The buttons below are all placed from the footer, so without one there is nothing to anchor
    // them to.
    if (footer == nullptr)
        return;
    // Width of two buttons side by side with a gap of 5: a content width of 371 gives 183, and 183
    // + 5 + 183 is 371 again.
    const int halfWidth = contentWidth / 2 - 2;
    if (mInGame) {
        mMainMenuButton->Layout(kSameSize | LAY_SAME_LEFT | LAY_ABOVE, footer, 0, -30, 0, 0);
        // From the footer upwards a challenge stacks Main Menu, the restart button, then Help and
        // New Challenge side by side.
        if (IsChallengeMenu()) {
            mNewLevelButton->Layout(kSameSize | LAY_SAME_LEFT | LAY_ABOVE, mMainMenuButton.get(), 0, 0, 0, 0);
            mHelpButton->Layout(LAY_SAME_HEIGHT | LAY_SET_WIDTH | LAY_SAME_LEFT | LAY_ABOVE,
                                mNewLevelButton.get(), 0, 0, halfWidth, 0);
            mNewChallengeButton->Layout(kSameSize | LAY_RIGHT | LAY_SAME_TOP, mHelpButton.get(), 5, 0, 0, 0);
        } else if (IsLevelOver()) {
            mHelpButton->Layout(kSameSize | LAY_SAME_LEFT | LAY_ABOVE, mMainMenuButton.get(), 0, 0, 0, 0);
            // Help has taken the full row, so the restart button goes. Later calls to Resize don't
            // show it again; visibility is otherwise set in the constructor.
            mNewLevelButton->SetVisible(false);
        } else {
            mHelpButton->Layout(LAY_SAME_HEIGHT | LAY_SET_WIDTH | LAY_SAME_LEFT | LAY_ABOVE,
                                mMainMenuButton.get(), 0, 0, halfWidth, 0);
            mNewLevelButton->Layout(kSameSize | LAY_RIGHT | LAY_SAME_TOP, mHelpButton.get(), 5, 0, 0, 0);
        }
    } else if (mHelpButton->mVisible) {
        mHelpButton->Layout(kSameSize | LAY_SAME_LEFT | LAY_ABOVE, footer, 0, -30, 0, 0);
        mDemoButton->Layout(kSameSize | LAY_SAME_LEFT | LAY_ABOVE, mHelpButton.get(), 0, 0, 0, 0);
    }
    // The footer is narrowed last because the buttons above copy its left edge and width. Done
    // earlier, they would be inset by 32 on both sides too.
    footer->Resize(footer->mX + 32, footer->mY, footer->mWidth - 64, footer->mHeight);
}

int OptionsDialog::GetPreferredHeight(int width)
{
    return VexilDialog::GetPreferredHeight(width) + mExtraHeight;
}

void OptionsDialog::SliderValueChanged(int id, double value)
{
    // Changes that arrive while the dialog is animating are dropped, not kept for later.
    if (IsAnimating())
        return;
    LumoAppBase* app = gLumoAppBase;
    if (id == MUSIC_ID && app != nullptr) {
        app->SetMusicVolume(value);
    } else if (id == SFX_ID && app != nullptr) {
        app->SetSfxVolume(value);
        // The test sound is held back during a drag, which would otherwise set it off at every
        // step of the slider.
        if (!mSfxSlider->mDragging && SOUND_BUTTON1 != -1)
            app->PlaySample(SOUND_BUTTON1);
    } else if (id == FEVER_ID) {
        Host().SetFeverVolume(value);
    }
}

void OptionsDialog::CheckboxChecked(int id, bool checked)
{
    if (IsAnimating())
        return;
    GameDialogHost& host = Host();
    // Unticking Fullscreen asks for windowed mode. If the desktop can't give it, a notice appears
    // and the box is ticked again to match the mode that stays.
    if (id == FULLSCREEN_ID && !checked && !host.CanRunWindowed()) {
        host.ShowDialog(
            kNoticeDialogId, "No Windowed Mode",
            "Windowed mode is only available if your desktop is running in either 16 bit or 32 bit "
            "color mode, which it is not.",
            "OK", BUTTONS_FOOTER);
        mFullscreenCheckbox->SetChecked(true, false);
    } else if (id == ACCEL_ID && checked) {
        // Missing support clears the tick again, while a card that is merely not recommended gets
        // a warning and keeps it. Turning acceleration off needs no check.
        if (!host.Is3DSupported()) {
            mAccelCheckbox->SetChecked(false, false);
            host.ShowDialog(
                kAccelNoticeId, "Not Supported",
                "Hardware Acceleration cannot be enabled on this computer.\nYour video card does not "
                "meet the minimum requirements for this game.",
                "OK", BUTTONS_FOOTER);
        } else if (!host.Is3DRecommended()) {
            host.ShowDialog(kAccelNoticeId, "Warning",
                            "Your video card may not fully support this feature.\nIf you experience slower "
                            "performance, please disable Hardware Acceleration.",
                            "OK", BUTTONS_FOOTER);
        }
    }
}

void OptionsDialog::ButtonReleased(int id)
{
    if (IsAnimating())
        return;
    VexilDialog::ButtonReleased(id);
    GameDialogHost& host = Host();
    switch (id) {
    case HELP_ID:
        host.ShowHelpScreen(1);
        // With no board there is no game to return to, so the options are applied right away.
        if (!host.HasBoard())
            host.ApplyOptionsDialog(true);
        break;
    case DEMO_ID: {
        PlayerInfo* profile = host.GetCurrentProfile();
        // No profile counts as locked. A highest stage of 1 is still refused, and 2 is enough.
        if (profile == nullptr || profile->mHighestStage < kDemoUnlockStage) {
            Dialog* locked =
                host.ShowDialog(kLockedDialogId, "Locked",
                                "^FFFF00^DEMO MODE LOCKED!^oldclr^\nThis mode shows how the Masters "
                                "play.\n\n^FFFF00^To Unlock:^oldclr^\nFinish Stage 2 of Adventure Mode!",
                                "Ok", BUTTONS_FOOTER);
            // The host returns a plain Dialog pointer. The dynamic_cast gives null for another
            // type or for a null pointer, and the decoration is then skipped.
            if (auto* skinned = dynamic_cast<VexilDialog*>(locked))
                skinned->mConnectors = true;
        } else {
            host.SetGameMode(kModeDemo);
            host.ApplyOptionsDialog(true);
            host.StartGame(true);
        }
        break;
    }
    case MAIN_MENU_ID:
        host.DoLeaveGameDialog();
        break;
    case NEW_LEVEL_ID:
        // An unfinished level asks for confirmation first. For a finished one Resize hides this
        // button except in a challenge, where it stays and leads to the other branch.
        if (!IsLevelOver())
            host.ConfirmRestartOrNewLevel(-1);
        else
            host.ApplyOptionsDialog(true);
        break;
    case NEW_CHALLENGE_ID:
        host.ConfirmNewChallenge();
        // With no board or with the end-of-level dialog up, no run is in progress, so the new
        // challenge is completed at once.
        if (!host.HasBoard() || host.IsEndLevelDialogUp())
            host.FinishNewChallenge(true);
        break;
    default:
        break;
    }
}

} // namespace Lumo
