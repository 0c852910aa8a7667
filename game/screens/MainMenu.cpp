/*
 * Runs the main menu on top of the lounge: its eight buttons, hints, locked modes and a hidden
 * scene. A button press or a click on the character or a trophy room object mostly ends in
 * ButtonReleased, which stores a game mode in the host; unless the host's continue dialog takes
 * over, StartSelectedMode then opens that mode or explains why it is locked. Update advances the
 * timed parts and refreshes the hover area that MouseDown tests. Entering buttons in the order of
 * MELODY starts the hidden scene, and clicks are ignored whenever mSceneAlpha differs from 1.
 */
#include "game/fx/VexilButton.h"
#include "game/screens/ScreenText.h"
#include "game/screens/MainMenu.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/LoungeHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "game/screens/SkinFactories.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace Lumo {

namespace {

constexpr const char* UNLOCKED_CURVE =
    "b+0,1,0.008571,3.5,#### S~### G#### ,~### S$### >~### `#### M~###";
constexpr const char* DUEL_LOCKED = "^FFFF00^DUEL MODE LOCKED!^oldclr^\nThis mode lets you compete against a friend or "
                                    "the computer.\n\n^FFFF00^To Unlock:^oldclr^\nFinish Stage 1 of Adventure Mode!";
// StartSelectedMode uses this text as a printf format with a single int, so it must keep exactly
// one %d, and a literal percent sign would have to be doubled.
constexpr const char* CHALLENGE_LOCKED =
    "^FFFF00^CHALLENGE MODE LOCKED!^oldclr^\nThis mode presents %d challenges for advanced players.\n\n"
    "^FFFF00^To Unlock:^oldclr^\nFinish Stage 2 of Adventure Mode!";

// The hover pitches in semitones make the eight buttons a major scale.
struct MenuButtonDef
{
    int id;
    // Null for the Quit button, which is made from text alone. The constructor picks the kind of
    // button by id before it dereferences this pointer.
    Image** image;
    const char* label;
    int x, y;
    float pitch;
};

} // namespace

// Button ids in the order in which the pointer must enter them. Where an id repeats, the pointer
// has to leave the button and enter it again. Read as steps of a major scale starting at 100, the
// sequence is the opening of the Ode to Joy.
const int MainMenu::MELODY[MainMenu::MELODY_LENGTH] = {102, 102, 103, 104, 104, 103, 102, 101,
                                                       100, 100, 101, 102, 102, 101, 101};

MainMenu::MainMenu(LoungeHost& host) : InstituteLounge(host)
{
    const MenuButtonDef buttons[8] = {
        {ADVENTURE, &IMAGE_MM_ADVENTURE, "", 588, 27, 0},      {SOLO, &IMAGE_MM_SOLO, "", 577, 172, 2},
        {DUEL, &IMAGE_MM_DUEL, "", 577, 314, 4},               {CHALLENGE, &IMAGE_MM_CHALLENGE, "", 588, 456, 5},
        {REPLAYS, &IMAGE_DLG_BROWNBUTTON1, "Replays", 417, 554, 7},
        {OPTIONS, &IMAGE_DLG_BROWNBUTTON1, "Options", 264, 554, 9},
        {STATS, &IMAGE_DLG_BROWNBUTTON1, "Stats", 108, 554, 11},
        {QUIT, nullptr, "Quit", 7, 542, 12}};
    // Each button keeps its table index in mButtons. PlaceButtons finds positions by that index,
    // so the order and coordinates of both tables must agree.
    for(size_t i = 0; i < std::size(buttons); ++i)
    {
        const MenuButtonDef& def = buttons[i];
        VexilButton* button = nullptr;
        // The picture buttons are recognised by their ids, so no other button may get an id at or
        // below CHALLENGE.
        if(def.id <= CHALLENGE)
            button = CreateImageButton(def.id, this, *def.image, false);
        else if(def.id == QUIT)
            button = CreateTextButton(def.label, def.id, this);
        else
            button = CreateButton(*def.image, def.id, this, def.label);
        button->mHoverSound = SOUND_MOUSEOVER;
        button->mHoverPitch = def.pitch;
        button->Move(def.x, def.y);
        mButtons[i] = button;
        AddWidget(button);
    }
    mUnlockedCurve.SetCurve(UNLOCKED_CURVE);
    // Time 0 means that the label is at rest; Update steps the curve further only once its time
    // has left 0.
    mUnlockedCurve.SetTime(0);
    PlaceButtons();
    RefreshProgress();
    PlaceHintAnchor();
    UpdateHintText(0, std::string(), 0, false);
}

// The screen owns its buttons. Each is removed from the widget tree before it is deleted, so the
// tree never holds a dangling pointer, and a loop still playing is stopped through the host first.
MainMenu::~MainMenu()
{
    ReleaseGallopLoop();
    for(ButtonWidget*& button : mButtons)
    {
        RemoveWidget(button);
        delete button;
        button = nullptr;
    }
}

ButtonWidget* MainMenu::Button(int id)
{
    for(ButtonWidget* button : mButtons)
        if(button && button->mId == id)
            return button;
    return nullptr;
}

// Update calls this every time, so a button moved by other code is back at its place on the next
// update.
void MainMenu::PlaceButtons()
{
    const IntPoint places[8] = {{588, 27}, {577, 172}, {577, 314}, {588, 456},
                                {417, 554}, {264, 554}, {108, 554}, {7, 542}};
    for(size_t i = 0; i < mButtons.size(); ++i)
        if(mButtons[i])
            mButtons[i]->Move(places[i].mX, places[i].mY);
}

// Takes over the profile's adventure position, which ButtonReleased later hands to the host. A
// missing profile or a negative value counts as 0. The hint is rebuilt only while the general hint
// 0 is showing, so a hint for a hovered button is not replaced.
void MainMenu::RefreshProgress()
{
    const PlayerInfo* profile = mHost.GetProfile();
    mMenuStage = profile ? std::max(0, profile->mAdventureStage) : 0;
    mMenuLevel = profile ? std::max(0, profile->mAdventureLevel) : 0;
    UpdateTrophyRoom(true);
    if(mHintId == 0)
        UpdateHintText(0, std::string(), 0, true);
}

// Back at time 0, the curve no longer passes the running test in Update, so this also stops a
// label animation in progress.
void MainMenu::ClearHintState() { mUnlockedCurve.SetTime(0); }

void MainMenu::PlaceHintAnchor()
{
    mHintAnchorY = 182;
    mHintAnchorX = ShowsGlimmix() ? 262 : 312;
}

// Without a profile nothing counts as locked, here and in IsDuelLocked. A highest stage of 1 opens
// the duel mode and 2 opens the challenges, in line with the texts above.
bool MainMenu::IsChallengeLocked()
{
    const PlayerInfo* profile = mHost.GetProfile();
    return profile && profile->mHighestStage < 2;
}

bool MainMenu::IsDuelLocked()
{
    const PlayerInfo* profile = mHost.GetProfile();
    return profile && profile->mHighestStage < 1;
}

// Returns the address of the visible character's x position so that UpdateEasterEgg can move it,
// or null when neither is shown; callers must test for null.
float* MainMenu::HostX()
{
    if(ShowsTamble())
        return &mTambleX;
    if(ShowsGlimmix())
        return &mGlimmixX;
    return nullptr;
}

// Plays the hidden scene by tick: the menu fades out over ticks 0 to 50, stays hidden until 550
// and is back at 600. A tick of -1 means that nothing is running.
void MainMenu::UpdateEasterEgg()
{
    const int T = mEasterEggTick;
    if(T < 0)
        return;
    float* hostX = HostX();
    if(T == 0)
    {
        // The character's position is kept as a whole number and written back at tick 600, so the
        // slide leaves no rounding drift behind.
        mSavedHostX = hostX ? static_cast<int>(*hostX) : 0;
        HideAllBubbles();
        ReleaseGallopLoop();
    }
    if(T == 30 || T == 70)
        mHost.PlaySound(SOUND_GALLOP);
    else if(T == 178)
        mHost.PlaySound(SOUND_EASTER_EGG_KALDRIN_DROP);
    else if(T == 179)
        mHost.PlaySound(SOUND_NEIGH);
    else if(T == 190 && mGallopLoop == 0)
        mGallopLoop = mHost.StartSoundLoop(SOUND_GALLOP);
    // A handle of 0 means that no loop is playing, either because tick 190 has not come or because
    // the host could not start one; the scene then goes on without it.
    if(mGallopLoop != 0)
    {
        static CurvedVal volume;
        volume.SetCurve("b+0,1,0,6,~###     p~###    1####");
        mHost.SetSoundLoopVolume(mGallopLoop, volume.Evaluate(T / 100.0));
    }
    if(T >= 50 && T <= 550)
        mSceneAlpha = 0;
    else
    {
        // At tick 25 a is 0.5, which gives an alpha of about 0.35 and moves the character about
        // 194 pixels to the left; tick 575 mirrors this on the way back. The lower bound matters
        // because pow with a fractional exponent has no real result for a negative base.
        const float a = T < 50 ? 1 - T / 50.0f : 1 - (600 - T) / 50.0f;
        mSceneAlpha = std::pow(std::max(a, 0.0f), 1.5f);
        if(hostX)
            *hostX = mSavedHostX + (1 - mSceneAlpha) * -300;
    }
    if(T == 600)
    {
        if(hostX)
            *hostX = static_cast<float>(mSavedHostX);
        // MouseDown and ButtonReleased compare this with 1 exactly, so it is set outright and not
        // left to the result of the fade.
        mSceneAlpha = 1;
        mEasterEggTick = -1;
        PlaceHintAnchor();
        UpdateHintText(0, std::string(), 0, false);
        ReleaseGallopLoop();
    }
    else
        ++mEasterEggTick;
}

// Clearing the handle makes a second call harmless; the start and end of the scene and the
// destructor all call this without checking.
void MainMenu::ReleaseGallopLoop()
{
    if(mGallopLoop != 0)
        mHost.StopSoundLoop(mGallopLoop);
    mGallopLoop = 0;
}

void MainMenu::Update()
{
    UpdateEasterEgg();
    UpdateLounge();
    MarkDirty();
    // MouseDown uses this rectangle too, so a click is judged by the character shown at the last
    // update.
    mHostRect = ShowsGlimmix() ? Rect(110, 200, 140, 300) : Rect(36, 180, 250, 300);
    const IntPoint pointer = GetPointer();
    const int px = pointer.mX;
    const int py = pointer.mY;
    if(mEasterEggTick < 0 && px >= mHostRect.mX && px < mHostRect.mX + mHostRect.mWidth && py >= mHostRect.mY &&
       py < mHostRect.mY + mHostRect.mHeight)
    {
        // The glow gains 0.03 per update and reaches its limit of 0.35 after 12 updates; it fades
        // at the same rate. During the hidden scene the character does not react to the pointer.
        mCharacterGlow = std::min(mCharacterGlow + 0.03f, 0.35f);
        if(ShowsTamble())
            UpdateHintText(1, std::string(), 20, false);
        else if(ShowsGlimmix())
            UpdateHintText(11, std::string(), 20, false);
        mCharacterHovered = true;
    }
    else
    {
        mCharacterGlow = std::max(mCharacterGlow - 0.03f, 0.0f);
        mCharacterHovered = false;
    }
    PlaceButtons();
    PlaceHintAnchor();
    UpdateMenuHint(false);
    if(mMouseMoveDelay > 0)
        --mMouseMoveDelay;
    if(mHost.Is3D() && mHost.HasInputFocus())
        MarkDirty();
    // Runs once per profile, as the flag is stored in it and the profile marked as changed. The
    // single Step takes the label's curve off time 0, and the next test then keeps it running
    // until it has finished.
    if(PlayerInfo* profile = mHost.GetProfile(); profile && !profile->mChallengeNoticeGiven && !IsChallengeLocked())
    {
        profile->mChallengeNoticeGiven = true;
        profile->mDirty = true;
        mUnlockedCurve.Step();
    }
    if(mUnlockedCurve.GetTime() != 0 && !mUnlockedCurve.HasFinished())
        mUnlockedCurve.Step();
    if(mBubbles.empty())
        UpdateHintText(0, std::string(), 0, false);
}

void MainMenu::UpdateMenuHint(bool force)
{
    // No hints appear under an open dialog, or before the mouse has really been moved on this
    // screen, unless the caller forces it.
    if(!force && (mHost.GetDialogCount() > 0 || !mMouseMoved))
        return;
    static constexpr int ORDER[8][2] = {{ADVENTURE, 1}, {SOLO, 2}, {DUEL, 3},    {CHALLENGE, 4},
                                        {STATS, 9},     {REPLAYS, 6}, {OPTIONS, 7}, {QUIT, 8}};
    for(const auto& entry : ORDER)
    {
        ButtonWidget* button = Button(entry[0]);
        // A button that is held down keeps its hint even when the pointer has slipped off it. The
        // first match in ORDER wins, and the trophy room objects get their turn only when no
        // button matches.
        if(button && (button->mIsOver || button->mIsDown))
        {
            UpdateHintText(entry[1], std::string(), 20, false);
            return;
        }
    }
    UpdateDecorHint();
}

void MainMenu::Resize(int x, int y, int width, int height)
{
    InstituteLounge::Resize(x, y, width, height);
    // Mouse moves are not counted during the next 10 updates, so a pointer that merely rests over
    // a button when the screen appears brings up no hint.
    mMouseMoveDelay = 10;
    mMouseMoved = false;
}

void MainMenu::MouseMove(int x, int y)
{
    InstituteLounge::MouseMove(x, y);
    if(mMouseMoveDelay == 0)
        mMouseMoved = true;
}

void MainMenu::MouseDown(int x, int y, int clickCount)
{
    if(mSceneAlpha != 1.0f)
        return;
    // Hovered trophy room objects come before the character, and the first one found takes the
    // click. Kinds 0 and 2 act like the Adventure and Challenge buttons, including the check for
    // sliding screens; the others start a quick play with their group.
    for(const auto& decor : mDecors)
    {
        if(!decor->mHovered)
            continue;
        mHost.PlaySound(SOUND_BUTTON1);
        if(decor->mKind == 0)
            ButtonReleased(ADVENTURE);
        else if(decor->mKind == 2)
            ButtonReleased(CHALLENGE);
        else
            mHost.StartQuickPlay(decor->mGroup);
        return;
    }
    if(x >= mHostRect.mX && x < mHostRect.mX + mHostRect.mWidth && y >= mHostRect.mY &&
       y < mHostRect.mY + mHostRect.mHeight && (clickCount == 1 || clickCount == -1))
    {
        if(ShowsGlimmix())
            mHost.ShowAdDialog(false, true);
        else
            ButtonReleased(ADVENTURE);
        return;
    }
    InstituteLounge::MouseDown(x, y, clickCount);
}

void MainMenu::ButtonReleased(int id)
{
    if(mSceneAlpha != 1.0f || mHost.IsSliding())
        return;
    InstituteLounge::ButtonReleased(id);
    mRandomPick = false;
    auto releasedWithRight = [this](int buttonId) {
        // The cast holds because the constructor puts nothing but VexilButton objects into
        // mButtons.
        auto* button = static_cast<VexilButton*>(Button(buttonId));
        return button && button->mReleasedWithRight;
    };
    switch(id)
    {
    case ADVENTURE:
        mHost.SetGameMode(1);
        mHost.SetAdventurePosition(mMenuStage, mMenuLevel);
        break;
    case SOLO:
        mHost.SetGameMode(2);
        // Releasing Solo or Duel with the right button asks for a random level. StartSelectedMode
        // reads this flag later, so it is cleared at the start of every accepted release to keep
        // an old choice from carrying over.
        mRandomPick = releasedWithRight(SOLO);
        break;
    case DUEL:
        mHost.SetGameMode(3);
        mRandomPick = releasedWithRight(DUEL);
        break;
    case CHALLENGE:
        mHost.SetGameMode(4);
        break;
    case REPLAYS:
        mHost.StartReplayBrowsing();
        return;
    case OPTIONS:
        mHost.DoOptionsDialog();
        return;
    case STATS:
        mHost.ShowAdventureScreen();
        return;
    case QUIT:
        mHost.DoQuitDialog();
        return;
    default:
        return;
    }
    // Only the four game modes get here, as the other buttons have returned. The host must already
    // hold the mode, because StartSelectedMode takes it from there and has no parameter for it.
    if(!mHost.DoContinueDialog(true))
        StartSelectedMode();
}

void MainMenu::StartSelectedMode()
{
    PlayerInfo* profile = mHost.GetProfile();
    switch(mHost.GetGameMode())
    {
    case 1:
        // A finished adventure starts over only if the profile asks for it; the reset has to come
        // before the host starts the adventure.
        if(profile && profile->mAdventureCompletions > 0 && profile->ShouldResetAdventure())
            profile->ResetAdventure();
        mHost.StartAdventure();
        return;
    case 3:
        // A locked duel stops at the dialog. An open one falls through to the solo case, since
        // both modes choose their level in the same way.
        if(IsDuelLocked())
        {
            ShowLockedDialog(DUEL_LOCKED);
            return;
        }
        [[fallthrough]];
    case 2:
        // A random level needs a profile; without one even a right click leads to the level
        // screen.
        if(mRandomPick && profile)
            mHost.StartRandomLevel();
        else
            mHost.ShowLevelScreen();
        return;
    case 4:
        if(IsChallengeLocked())
        {
            const TrophyMgr* trophies = mHost.GetTrophies();
            char text[512];
            std::snprintf(text, sizeof(text), CHALLENGE_LOCKED, trophies ? trophies->CountTrophies(true) : 0);
            ShowLockedDialog(text);
            return;
        }
        mHost.ShowTrophyScreen();
        return;
    default:
        return;
    }
}

void MainMenu::ShowLockedDialog(const std::string& text) { mHost.ShowLockedDialog(text); }

void MainMenu::ButtonMouseEnter(int id)
{
    // A wrong button among ids 100 to 104 sends the melody back to step 0, even if it would have
    // been a correct first note: after 102, 102, a third 102 resets it, and the next 102 counts as
    // step one. Other ids leave the progress alone.
    if(id == MELODY[mMelodyStep])
        ++mMelodyStep;
    else if(id >= 100 && id <= 104)
        mMelodyStep = 0;
    if(mMelodyStep == MELODY_LENGTH)
    {
        StartEasterEgg();
        // Must go back to 0 here, as the next entry would otherwise read past the end of MELODY.
        mMelodyStep = 0;
    }
}

void MainMenu::StartEasterEgg()
{
    if(mEasterEggTick >= 0)
        return;
    mEasterEggTick = 0;
    mHost.PlaySound(SOUND_DECAL_WIN);
    // Slightly below 1, so that clicks are blocked at once, before the first update of the scene.
    mSceneAlpha = 0.999f;
    HideAllBubbles();
}

void MainMenu::Draw(Graphics* g)
{
    // The background goes first, then the lounge, and the four frame pieces last so that they
    // cover its edges. The right and bottom pieces are placed from the far edges by their own
    // size.
    CoverScreen(g, mWidth, mHeight);
    InstituteLounge::Draw(g);
    if(IMAGE_MM_LEFT)
        g->DrawImage(IMAGE_MM_LEFT, 0, 0);
    if(IMAGE_MM_TOP)
        g->DrawImage(IMAGE_MM_TOP, 46, 0);
    if(IMAGE_MM_RIGHT)
        g->DrawImage(IMAGE_MM_RIGHT, mWidth - IMAGE_MM_RIGHT->GetWidth(), 0);
    if(IMAGE_MM_BOTTOM)
        g->DrawImage(IMAGE_MM_BOTTOM, 64, mHeight - IMAGE_MM_BOTTOM->GetHeight());
}

void MainMenu::DrawLockedModes(Graphics* g)
{
    // A mode not yet open is dimmed, face and hover alike, and carries a padlock, so that it does not read
    // as one of the open ones; pressing it still explains how to open it.
    for(const auto& [id, locked] : {std::pair{DUEL, IsDuelLocked()}, std::pair{CHALLENGE, IsChallengeLocked()}})
    {
        ButtonWidget* button = Button(id);
        if(!locked || !button || !button->mVisible)
            continue;
        // The shade stays 6 pixels inside the button on every side, leaving its rim at full
        // brightness.
        const Rect face(button->mX + 6, button->mY + 6, button->mWidth - 12, button->mHeight - 12);
        g->SetColor(Color(16, 12, 36, 150));
        g->FillRect(face);
        // The padlock hangs on the button's top right corner, clear of its label.
        if(Image* lock = IMAGE_LS_LOCK_SMALL)
            g->DrawImage(lock, button->mX + button->mWidth - lock->GetWidth() + 4, button->mY - 8);
    }
    g->SetColor(Color(255, 255, 255));
}

void MainMenu::DrawOverlay(Graphics* g)
{
    InstituteLounge::DrawOverlay(g);
    DrawLockedModes(g);
    if(!IsUnlockedLabelShown() || !FONT_NEWLEVELS)
        return;
    ButtonWidget* solo = Button(SOLO);
    ButtonWidget* challenge = Button(CHALLENGE);
    // Unlike the colour, which ends up white, the tint setting is put back to what the caller had.
    const bool tint = g->GetTintImages();
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, static_cast<int>(mUnlockedCurve.GetValue() * 255)));
    g->SetFont(FONT_NEWLEVELS);
    // The label takes its x from the Solo button and its y from the Challenge button, which puts
    // it at (643, 542). Neither pointer is tested, since both buttons exist from the constructor
    // to the destructor.
    g->DrawString("UNLOCKED", solo->mX + 66, challenge->mY + 86);
    g->SetColor(Color(255, 255, 255));
    g->SetTintImages(tint);
}

} // namespace Lumo
