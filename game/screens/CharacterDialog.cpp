/*
 * Lets the player pick a character from a grid, or two players from two grids with names, opponent
 * and difficulty. The constructor fills the selection from the profile and the Board, clicks
 * change it through Select, and the footer button writes it back through StoreChoices. If a duel
 * has a random choice, the footer starts a short reveal first, which Update counts and ends by
 * releasing the footer again. Update also moves one shared fade, which the drawing methods apply
 * to the portraits and DrawAll applies to the controls.
 */
#include "game/screens/CharacterDialog.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "foundation/StringHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/board/CharacterMgr.h"
#include "game/fx/VexilButton.h"
#include "game/look/ImageUtils.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/EditDialog.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SimpleButton.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/VexilCheckbox.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

int CharacterByUnlockOrder(int slot)
{
    return slot >= 0 && slot < CharacterMgr::ORDER_COUNT ? CharacterMgr::CharacterByUnlockOrder(slot) : -1;
}

int CharacterByConfigIndex(int character)
{
    return TrophyInfo::SlotOfCharacter(character);
}

namespace {

constexpr int kChallengeMode = 4;
// PlayCharacterSound adds the character number to this resource id, so character 3 plays id 138.
// The character sounds must therefore stay in one run in the resource table, in character order.
constexpr int kCharacterSoundBase = 135;
constexpr int kGridWidth = 61;
constexpr int kGridHeight = 62;
constexpr int kDimAlpha = 100;
// Going from 1.0 down to kDraggedFade takes 15 updates: 0.75 / 0.05.
constexpr float kFadeStep = 0.05f;
constexpr float kDraggedFade = 0.25f;

// Indexed by character number, not by grid slot; DrawInfo checks the number against 11 before it
// reads here.
const char* const kPowerNames[11] = {"Super Guide", "Multiball",   "Pyramid",      "Space Blast",
                                     "Flippers",    "Spooky Ball", "Flower Power", "Lucky Spin",
                                     "Fireball",    "Zen Ball",    "Electrobolt"};
// Label i belongs to difficulty i - 1: Easy is -1, Normal 0, Hard 1 and Master 2. DifficultyBox
// and CheckedDifficulty convert between the two.
const char* const kDifficultyLabels[4] = {"Easy", "Normal", "Hard", "Master"};

// The sound handle of a resource id; -1 for ids that are no sound.
int SoundHandleById(int id)
{
    switch (id) {
// The resource table is included as a list of macros. Images and fonts expand to nothing and a
// sound expands to a case, so the switch follows the table without a second list to maintain.
#define RES_IMAGE(...)
#define RES_SOUND(name, ...)                                                                                 \
    case name##_ID:                                                                                          \
        return name;
#define RES_FONT(...)
#include "game/data/ResourceTable.inc"
#undef RES_IMAGE
#undef RES_SOUND
#undef RES_FONT
    default:
        return -1;
    }
}

// Replaces the colour's own alpha instead of scaling it, and expects a fade from 0 to 1. The cast
// cuts the fraction off: 0.25 gives 63.
Color Faded(const Color& color, float fade)
{
    return Color(color.mRed, color.mGreen, color.mBlue, static_cast<int>(fade * 255));
}

} // namespace

// Board and profile may both be null: without a board the dialog is the one-player form, and
// without a profile, outside a challenge duel, no slot starts selected.
CharacterDialog::CharacterDialog(BoardDialogHost* board, PlayerInfo* profile)
    : VexilDialog(CHARACTER_DIALOG_ID, false, "", "", "Play Now!", BUTTONS_FOOTER), mBoard(board),
      mProfile(profile)
{
    mConnectors = true;
    mDuel = board != nullptr && board->IsDuel();
    // A challenge duel shows both grids, but its opponent, difficulty and names are fixed below.
    mChallengeDuel = mDuel && board->GetMode() == kChallengeMode;
    mDialogHeader = mDuel && !mChallengeDuel ? "Two Player Selection" : "Choose Character";
    SetTwoStateFrames(static_cast<VexilButton*>(mYesButton.get()),
                      mDuel ? IMAGE_DLG_PLAYBUTTON2 : IMAGE_DLG_PLAYBUTTON1);
    mWidth = mDuel ? 520 : 400;
    // The dimmed copies are made once here and reused for each draw. In a duel they are grey as
    // well as dark.
    mDimCharacters = MakeDimImage(IMAGE_CHR_CHARACTERS, mDuel);
    mDimShadows = MakeDimImage(IMAGE_CHR_CHARACTERSHADOWS, mDuel);
    mDimRandom = MakeDimImage(IMAGE_DLG_RANDOM, mDuel);

    // Counts the open slots from the left: mHighestStage of -1 gives 0, 0 gives 1, and 1 or more
    // gives 2. Without a profile 2 are open. IsSlotOpen repeats this sum, so the two must change
    // together.
    const int openCount = profile != nullptr ? std::min(2, std::max(0, profile->mHighestStage + 1)) : 2;
    for (int column = 0; column < 2; ++column) {
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            GridEntry entry;
            // The id packs column and slot, and ButtonPressed unpacks it with SLOT_COUNT: id 15 is
            // column 1, slot 3. The 12 here has to equal SLOT_COUNT.
            entry.mButton.reset(CreateButton(12 * column + slot, this, FormatString("Char %d", slot)));
            VexilButton* button = entry.mButton.get();
            // The button keeps the mouse handling and the hover state, while DrawSlot paints the
            // portrait from them.
            button->mDrawEnabled = false;
            const int row = slot / 2;
            const int k = slot % 2;
            // Two slots to a row, 71 pixels apart. In a duel the second grid starts at 520 - 160 =
            // 360, so its slot 3 lies at x 431 and y 105 + 72 = 177.
            const int x = (column == 0 ? 30 : mWidth - 160) + 71 * k;
            button->Resize(x, (mDuel ? 105 : 70) + 72 * row, kGridWidth, kGridHeight);
            if ((mDuel || column == 0) && slot >= openCount && slot != RANDOM_SLOT)
                button->SetDisabled(true);
            // The second column exists in a one-player game too, hidden, because StoreChoices
            // needs a selection in both.
            if (column == 1 && !mDuel)
                button->SetVisible(false);
            AddWidget(button);
            mColumns[static_cast<size_t>(column)].push_back(std::move(entry));
        }
    }

    mFriendBox.reset(CreateLabeledCheckboxAlt(this, FRIEND_ID, "Play a Friend", 0));
    mComputerBox.reset(CreateLabeledCheckboxAlt(this, COMPUTER_ID, "Play Computer", 0));
    // The ids run on from EASY_ID in the order of the labels; CheckboxChecked depends on that to
    // find the other boxes.
    for (int i = 0; i < 4; ++i)
        mDifficultyBoxes[static_cast<size_t>(i)].reset(
            CreateLabeledCheckboxAlt(this, EASY_ID + i, kDifficultyLabels[i], 1));
    for (int i = 0; i < 2; ++i)
        mEditNameButtons[static_cast<size_t>(i)].reset(
            CreateSimpleButton(IMAGE_DLG_EDITBUTTON, EDIT_NAME1_ID + i, this, 10, 10));
    // The controls are created in both forms and merely hidden outside a duel, so Resize and
    // DrawAll can use them without asking which form is shown. The play button is skipped because
    // the base class made it.
    for (Widget* control : FadedControls()) {
        if (control == mYesButton.get())
            continue;
        AddWidget(control);
        control->SetVisible(mDuel);
    }

    if (mChallengeDuel) {
        TrophyInfo* challenge = board->GetChallenge();
        const int level = board->GetLevelIndex();
        const TrophyInfo::Opponent* opponent = challenge != nullptr ? challenge->GetOpponent(level) : nullptr;
        // A level without a listed opponent can dictate the player's own slot through the
        // challenge's list. With an opponent, or outside the list, this stays -1 and the player
        // chooses freely.
        int forced = -1;
        if (challenge != nullptr && level >= 0 && level < static_cast<int>(challenge->mCharacters.size()) &&
            opponent == nullptr)
            forced = challenge->mCharacters[static_cast<size_t>(level)];
        if (forced >= 0 && forced < SLOT_COUNT) {
            for (int slot = 0; slot < SLOT_COUNT; ++slot) {
                VexilButton* button = mColumns[0][static_cast<size_t>(slot)].mButton.get();
                // The dictated slot is not disabled, since DrawSlot would then show it as a locked
                // shadow. It just stops taking the mouse.
                if (slot == forced)
                    button->mMouseVisible = false;
                else
                    button->SetDisabled(true);
            }
        }
        for (auto& button : mEditNameButtons)
            button->SetVisible(false);
        mNames[0] = profile != nullptr ? profile->mName : "";
        mNames[1] = "Computer";
        mComputerBox->mChecked = true;
        const int difficulty = opponent != nullptr ? opponent->mDifficulty : 0;
        // Values other than -1, 0 and 1 check the Master box.
        DifficultyBox(difficulty == -1 ? -1 : difficulty == 0 ? 0 : difficulty == 1 ? 1 : 2)->mChecked = true;
        // The boxes still show the setting of the challenge, but they can't be changed.
        mFriendBox->SetDisabled(true);
        mComputerBox->SetDisabled(true);
        for (auto& box : mDifficultyBoxes)
            box->SetDisabled(true);
        // Must follow the check of the computer box, which decides whether the difficulties are
        // visible.
        ShowDifficulty();
        Select(0,
               forced >= 0 ? forced : CharacterByConfigIndex(profile != nullptr ? profile->mCharacter : 0));
        const int opponentSlot = opponent != nullptr ? opponent->mSlot : 0;
        Select(1, opponentSlot);
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            VexilButton* button = mColumns[1][static_cast<size_t>(slot)].mButton.get();
            if (slot == opponentSlot)
                button->mMouseVisible = false;
            else
                button->SetDisabled(true);
        }
    } else if (profile != nullptr) {
        (profile->mDuelOption ? mComputerBox : mFriendBox)->mChecked = true;
        const int difficulty = profile->mDuelDifficulty;
        // A stored difficulty outside -1 to 2 falls back to 0, Normal, unlike a challenge's, which
        // falls to Master.
        DifficultyBox(difficulty == -1 || difficulty == 1 || difficulty == 2 ? difficulty : 0)->mChecked =
            true;
        ShowDifficulty();
        for (int column = 0; column < 2; ++column) {
            const int slot =
                CharacterByConfigIndex(column == 0 ? profile->mCharacter : profile->mDuelCharacter);
            // A stored character whose slot is locked or unknown falls back to slot 0, so both
            // columns have a selection after this.
            Select(column, IsSlotOpen(slot) ? slot : 0);
        }
        for (int i = 0; i < 2; ++i)
            mNames[static_cast<size_t>(i)] = board != nullptr ? board->GetDuelName(i) : "";
        // An empty stored name stands for the profile's own name. StoreChoices writes it that way,
        // so a renamed profile shows its new name here.
        if (mNames[0].empty())
            mNames[0] = profile->mName;
        if (mNames[1].empty())
            mNames[1] = "Player 2";
    }
    // Select set this flag while the stored choices were filled in; from here on it means that the
    // selection changed while the dialog was open.
    mChanged = false;
    LayoutNames();
}

CharacterDialog::~CharacterDialog()
{
    if (mCharacterSound != nullptr)
        mCharacterSound->Release();
    // The name dialog reports to this one: it goes with it rather than stay up answering nobody.
    if (Dialog* names = gLumoAppBase != nullptr ? gLumoAppBase->GetDialog(NAME_DIALOG_ID) : nullptr;
        names != nullptr && names->mDialogListener == this) {
        // The listener is cleared before the dialog is closed, so closing it can't call back into
        // an object that is being destroyed.
        names->mDialogListener = nullptr;
        gLumoAppBase->KillDialog(NAME_DIALOG_ID);
    }
    // The child widgets belong to this class's own pointers. They are taken out of the dialog
    // here, before the members that own them are destroyed.
    RemoveAllWidgets(false, false);
}

// Gathers the controls that paint themselves and so need the fade written into their colours. The
// constructor uses the same list to add and hide them.
std::vector<Widget*> CharacterDialog::FadedControls() const
{
    std::vector<Widget*> controls = {mFriendBox.get(), mComputerBox.get()};
    for (const auto& box : mDifficultyBoxes)
        controls.push_back(box.get());
    for (const auto& button : mEditNameButtons)
        controls.push_back(button.get());
    controls.push_back(mYesButton.get());
    return controls;
}

// Difficulty -1 is box 0 and 2 is box 3; values beyond either end are held to the nearest box, so
// the result can be used without a range check.
VexilCheckbox* CharacterDialog::DifficultyBox(int difficulty) const
{
    return mDifficultyBoxes[static_cast<size_t>(std::clamp(difficulty + 1, 0, 3))].get();
}

// The inverse of DifficultyBox. The first checked box wins, and with none checked the answer is 0,
// Normal.
int CharacterDialog::CheckedDifficulty() const
{
    for (int i = 0; i < 4; ++i)
        if (mDifficultyBoxes[static_cast<size_t>(i)]->mChecked)
            return i - 1;
    return 0;
}

// Guards the clicks as well as the stored choices; a slot of -1, from an unknown character, counts
// as closed.
bool CharacterDialog::IsSlotOpen(int slot) const
{
    if (slot == RANDOM_SLOT)
        return true;
    // The same count of open slots the grid enables, so a stored character never opens a locked slot.
    const int open = mProfile != nullptr ? std::min(2, std::max(0, mProfile->mHighestStage + 1)) : 2;
    return slot >= 0 && slot < open;
}

// Select marks at most one slot in a column. The result is -1 before a first choice and during the
// blank part of the reveal.
int CharacterDialog::SelectedSlot(int column) const
{
    const auto& entries = mColumns[static_cast<size_t>(column)];
    for (size_t slot = 0; slot < entries.size(); ++slot)
        if (entries[slot].mSelected)
            return static_cast<int>(slot);
    return -1;
}

// Moves the selection of one column. A slot of -1 matches no entry and so clears the column, which
// the reveal uses to blank it.
void CharacterDialog::Select(int column, int slot)
{
    // Slots above 1 other than the random one are brought back to 1, whoever asks for them.
    if (slot > 1 && slot != RANDOM_SLOT)
        slot = 1;
    mChanged = true;
    auto& entries = mColumns[static_cast<size_t>(column)];
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].mSelected = static_cast<int>(i) == slot;
    // The Board follows the first column at once in a one-player game or a challenge duel. In a
    // plain duel it learns the characters when StoreChoices runs.
    if (column == 0 && slot >= 0 && slot <= 10 && !(mDuel && !mChallengeDuel) && mBoard != nullptr)
        mBoard->SelectCharacter(CharacterByUnlockOrder(slot));
    MarkDirty();
}

// The difficulties matter against the computer alone, so they follow its box. Outside a duel they
// stay hidden as the constructor left them.
void CharacterDialog::ShowDifficulty()
{
    if (!mDuel)
        return;
    for (auto& box : mDifficultyBoxes)
        box->SetVisible(mComputerBox->mChecked);
}

// Centres each name on its grid and puts the edit button at the name's right end. A name 60 pixels
// wide in the first column starts at 60 and its button at 120. It has to run again after a name
// changes.
void CharacterDialog::LayoutNames()
{
    static const int kCentres[2] = {90, 425};
    for (int i = 0; i < 2; ++i) {
        const int width = FONT_OVERLOAD16OUTLINE != nullptr
                              ? FONT_OVERLOAD16OUTLINE->MeasureString(mNames[static_cast<size_t>(i)])
                              : 0;
        mNameX[static_cast<size_t>(i)] = kCentres[i] - width / 2;
        SimpleButton* edit = mEditNameButtons[static_cast<size_t>(i)].get();
        // The button stops 50 pixels before the dialog's right edge: in a dialog 520 wide, a
        // second name of 100 pixels would put it at 475, so it goes to 470.
        edit->Resize(std::min(mWidth - 50, kCentres[i] + width / 2), edit->mY, edit->mWidth, edit->mHeight);
    }
}

// The base class lays out first and the positions below replace its own. The boxes hang one below
// the other from the friend box, so that one must be placed before the rest.
void CharacterDialog::Resize(int x, int y, int width, int height)
{
    VexilDialog::Resize(x, y, width, height);
    mFriendBox->Resize(175, 110, 170, mFriendBox->mHeight);
    mComputerBox->Layout(LAY_SAME_WIDTH | LAY_SAME_HEIGHT | LAY_BELOW | LAY_SAME_LEFT, mFriendBox.get(), 0, 0,
                         0, 0);
    mDifficultyBoxes[0]->Layout(LAY_BELOW | LAY_SAME_LEFT | LAY_SET_WIDTH, mComputerBox.get(), 20, 5, 130, 0);
    for (size_t i = 1; i < mDifficultyBoxes.size(); ++i)
        mDifficultyBoxes[i]->Layout(LAY_SAME_WIDTH | LAY_SAME_HEIGHT | LAY_BELOW | LAY_SAME_LEFT,
                                    mDifficultyBoxes[i - 1].get(), 0, 0, 0, 0);
    // The Play button keeps its image's size, which the dialog's own layout of the footer replaced.
    if (auto* play = dynamic_cast<VexilButton*>(mYesButton.get())) {
        Image* image = play->mComponentImage;
        const int w = image != nullptr ? image->mWidth : play->mWidth;
        // The button image holds two states one above the other, so the button is half as high as
        // its image.
        const int h = image != nullptr ? image->mHeight / 2 : play->mHeight;
        // The play button is placed with the dialog's own x and y added, while the boxes above are
        // placed relative to the dialog.
        play->Resize(mDuel ? x + 204 : x + 217, mDuel ? y + height - 90 : y + height - 61, w, h);
    }
    // The loop sets y and keeps x, and LayoutNames sets x and keeps y. Draw puts the names 40
    // pixels below the buttons' y, at 100.
    if (mDuel) {
        for (auto& edit : mEditNameButtons)
            edit->Resize(edit->mX, 60, edit->mWidth, edit->mHeight);
        LayoutNames();
    }
}

int CharacterDialog::GetPreferredHeight(int)
{
    return mDuel ? 565 : 520;
}

// Keeps one sound at a time: the instance of the last click is released before a new one is
// fetched, and the destructor releases the final one. A slot without a sound, or an application
// without a sound manager, leaves the pointer null.
void CharacterDialog::PlayCharacterSound(int slot)
{
    if (mCharacterSound != nullptr) {
        mCharacterSound->Release();
        mCharacterSound = nullptr;
    }
    const int sound = slot == RANDOM_SLOT
                          ? SOUND_LEVELDONE
                          : SoundHandleById(kCharacterSoundBase + CharacterByUnlockOrder(slot));
    LumoAppBase* app = gLumoAppBase;
    if (sound == -1 || app == nullptr || app->mSoundManager == nullptr)
        return;
    mCharacterSound = app->mSoundManager->GetSoundInstance(static_cast<unsigned int>(sound));
    if (mCharacterSound != nullptr)
        mCharacterSound->Play(false, false);
}

// Selects on the press, not on the release. Clicks are dropped while the dialog slides or the
// reveal runs, because the reveal changes the selection itself.
void CharacterDialog::ButtonPressed(int id, int clickCount)
{
    if (IsAnimating() || mRevealCounter > 0 || clickCount < 1 || id < 0 || id >= 2 * SLOT_COUNT)
        return;
    const int column = id / SLOT_COUNT;
    const int slot = id % SLOT_COUNT;
    const VexilButton& button = *mColumns[static_cast<size_t>(column)][static_cast<size_t>(slot)].mButton;
    // Both tests are needed: a challenge can disable a slot that the profile has open.
    if (!IsSlotOpen(slot) || button.mDisabled || !button.mVisible)
        return;
    Select(column, slot);
    PlayCharacterSound(slot);
    // A double click also starts the game, as if the footer were released. A plain duel is left
    // out, since the other player may still be choosing.
    if (clickCount == 2 && !(mDuel && !mChallengeDuel))
        ButtonReleased(ID_FOOTER);
}

// mRevealCounter has three phases: 0 before a reveal, above 0 while it runs, and -1 once it is
// over. A footer release at 0 stores the choices, and one at -1 goes straight on to closing.
void CharacterDialog::ButtonReleased(int id)
{
    if (IsAnimating() || mRevealCounter > 0)
        return;
    if (id == ID_FOOTER) {
        if (mRevealCounter == 0) {
            // Comes before the reveal because it calls SetupPlayers, so GetDrawnCharacter below is
            // asked after the rules have been given the new choices.
            StoreChoices();
            if (mDuel && mBoard != nullptr && mBoard->IsPreGameWaiting()) {
                // The slots as chosen are kept, since Select is about to overwrite them and Update
                // must still know which columns were random.
                mRevealedSlots = {SelectedSlot(0), SelectedSlot(1)};
                if (mRevealedSlots[0] == RANDOM_SLOT || mRevealedSlots[1] == RANDOM_SLOT) {
                    for (int column = 0; column < 2; ++column)
                        Select(column, CharacterByConfigIndex(mBoard->GetDrawnCharacter(column)));
                    // The dialog takes no mouse input until the reveal is over.
                    mFlagsMod.mRemoveFlags |= WF_MOUSE;
                    mRevealCounter = 1;
                    // The dialog stays open; Update releases the footer again when the count has
                    // run out.
                    return;
                }
            }
        }
        // mBoard is read after this call, so the base class must not delete the dialog while it
        // handles the footer.
        VexilDialog::ButtonReleased(ID_FOOTER);
        if (mBoard != nullptr) {
            mBoard->ClearDialogPause();
            mBoard->FocusBoard();
        }
        return;
    }
    if (id != EDIT_NAME1_ID && id != EDIT_NAME2_ID)
        return;
    // Remembered for DialogButtonReleased, which is told the dialog's id but not which name was
    // being edited.
    mEditedName = id - EDIT_NAME1_ID;
    LumoAppBase* app = gLumoAppBase;
    if (app == nullptr)
        return;
    auto* names = new EditDialog(NAME_DIALOG_ID, "Enter Name", true);
    SetupNameEditWidget(names->mEditWidget.get());
    names->mDialogListener = this;
    names->SetText(mNames[static_cast<size_t>(mEditedName)]);
    LayoutDialog(names, 300, false, -1);
    app->AddDialog(NAME_DIALOG_ID, names);
    // Keeps the name dialog on a screen 800 wide. With mX at 140 the second name asks for 525, but
    // a dialog 300 wide ends up at 490. The inner max keeps the upper bound from falling below 10,
    // which std::clamp does not allow.
    const int x = std::clamp(mX + (mEditedName == 0 ? 20 : 385), 10, std::max(10, 800 - names->mWidth - 10));
    names->Resize(x, mY + 50, names->mWidth, names->mHeight);
    names->SlideIn(1);
}

// Takes the text over on OK alone, but closes the dialog for either answer. An empty text becomes
// the default: the profile's name for player one, \"Player 2\" for the other.
void CharacterDialog::DialogButtonReleased(int dialogId, int buttonId)
{
    LumoAppBase* app = gLumoAppBase;
    auto* names = app != nullptr ? dynamic_cast<EditDialog*>(app->GetDialog(NAME_DIALOG_ID)) : nullptr;
    if (dialogId == NAME_DIALOG_ID && names != nullptr && buttonId == ID_OK) {
        std::string name = names->GetCleanText();
        if (name.empty())
            name = mEditedName == 1 ? "Player 2" : (mProfile != nullptr ? mProfile->mName : "");
        mNames[static_cast<size_t>(mEditedName)] = name;
        LayoutNames();
    }
    if (GameDialogHost* host = GetGameDialogHost())
        host->CloseDialog(dialogId);
}

// Makes two groups of boxes act as radio buttons by clearing the others in the group of the one
// that was checked. CheckedDifficulty reads the first checked box, so a second one left on would
// hide the new choice.
void CharacterDialog::CheckboxChecked(int id, bool)
{
    if (IsAnimating())
        return;
    if (id == FRIEND_ID || id == COMPUTER_ID) {
        (id == FRIEND_ID ? mComputerBox : mFriendBox)->SetChecked(false, false);
        ShowDifficulty();
    } else if (id >= EASY_ID && id <= MASTER_ID) {
        for (int i = 0; i < 4; ++i)
            if (EASY_ID + i != id)
                mDifficultyBoxes[static_cast<size_t>(i)]->SetChecked(false, false);
    }
}

// Writes the selection to the profile and then has the Board set up its players. Without a
// profile, or with a column that has no selection, nothing is stored and SetupPlayers is not
// called.
void CharacterDialog::StoreChoices()
{
    const int slot1 = SelectedSlot(0);
    const int slot2 = SelectedSlot(1);
    if (slot1 < 0 || slot2 < 0 || mProfile == nullptr)
        return;
    const int first = CharacterByUnlockOrder(slot1);
    const int second = CharacterByUnlockOrder(slot2);
    // In a challenge duel the opponent and difficulty come from the challenge, so the player's
    // duel settings are left untouched.
    if (!mDuel || mChallengeDuel) {
        mProfile->SetCharacter(first);
    } else {
        mProfile->SetDuelOption(mComputerBox->mChecked);
        mProfile->SetDuelDifficulty(CheckedDifficulty());
        // Player one's character first, as the profile keeps them and as the dialog reads them back.
        mProfile->SetDuelCharacters(first, second);
        if (mBoard != nullptr) {
            // A first name equal to the profile's, ignoring case, is stored as empty, which the
            // constructor reads as the profile's current name.
            mBoard->SetDuelName(0, StrEqualsNoCase(mNames[0], mProfile->mName) ? "" : mNames[0]);
            const std::string second = mNames[1].empty() ? "Player2" : mNames[1];
            // The profile is marked for saving here only if the second name really changed.
            if (mBoard->GetDuelName(1) != second) {
                mBoard->SetDuelName(1, second);
                mProfile->mDirty = true;
            }
        }
    }
    // Comes last, when the profile holds the new characters. New characters are drawn if the
    // selection changed or player one stays on random, so a random choice gives a fresh character
    // even when nothing was clicked.
    if (mBoard != nullptr)
        mBoard->SetupPlayers(mChanged || slot1 == RANDOM_SLOT);
}

// Moves the fade, the question marks and the reveal by one step, so their lengths are counted in
// updates.
void CharacterDialog::Update()
{
    // The dialog turns see-through while it is dragged, but only with 3D drawing.
    const bool dragged = mDragging && GetGameDialogHost() != nullptr && GetGameDialogHost()->IsDrawing3D();
    mFade = dragged ? std::max(kDraggedFade, mFade - kFadeStep) : std::min(1.0f, mFade + kFadeStep);
    if (mBoard != nullptr)
        mBoard->SetDialogFade(mFade);

    VexilDialog::Update();
    // The mouse position below comes from the manager. Without one the reveal doesn't advance
    // either.
    if (mManager == nullptr)
        return;

    if (mDuel) {
        const int mouseX = mManager->mLastMouseX - mX;
        const int mouseY = mManager->mLastMouseY - mY;
        for (size_t column = 0; column < 2; ++column) {
            const auto& entries = mColumns[column];
            int left = entries[0].mButton->mX, top = entries[0].mButton->mY, right = left, bottom = top;
            // Slots 0 to 9 fill a full rectangle of five rows; slot 10 sits in the last row and is
            // tested on its own, so pointing at the random slot beside it does not count.
            for (int slot = 0; slot <= 9; ++slot) {
                const Widget& b = *entries[static_cast<size_t>(slot)].mButton;
                left = std::min(left, b.mX);
                top = std::min(top, b.mY);
                right = std::max(right, b.mX + b.mWidth);
                bottom = std::max(bottom, b.mY + b.mHeight);
            }
            const Rect box(left, top, right - left, bottom - top);
            Rect raised = entries[10].mButton->GetRect();
            // The rows leave a gap of 72 - 62 = 10 pixels. Raising the rectangle by as much closes
            // the gap above slot 10, so the mouse can cross it without leaving the area.
            raised.mY -= 10;
            if (box.Contains(mouseX, mouseY) || raised.Contains(mouseX, mouseY)) {
                // Over the portraits the question mark disappears within 5 updates. After the
                // mouse leaves, it waits 20 updates and then takes 10 to return.
                mHold[column] = 20;
                mQuestionAlpha[column] -= 0.2f;
            } else if (mHold[column] > 0) {
                --mHold[column];
            } else {
                mQuestionAlpha[column] += 0.1f;
            }
            mQuestionAlpha[column] = std::clamp(mQuestionAlpha[column], 0.0f, 1.0f);
        }
    }

    if (mRevealCounter > 0) {
        ++mRevealCounter;
        // The drawn characters show from the click on, the random columns go blank at 20, the
        // drawn character returns at 40, and at 120 the dialog closes.
        if (mRevealCounter == 20 || mRevealCounter == 40) {
            for (int column = 0; column < 2; ++column) {
                // A column whose character was picked by hand keeps its selection throughout.
                if (mRevealedSlots[static_cast<size_t>(column)] != RANDOM_SLOT)
                    continue;
                Select(column, mRevealCounter == 20
                                   ? -1
                                   : CharacterByConfigIndex(
                                         mBoard != nullptr ? mBoard->GetDrawnCharacter(column) : 0));
            }
            MarkDirty();
        } else if (mRevealCounter >= 120) {
            // Set before the footer is released: a value above 0 would make ButtonReleased return
            // at once, and 0 would store the choices and start the reveal again.
            mRevealCounter = -1;
            ButtonReleased(ID_FOOTER);
        }
    }
}

// Works on a copy, so the shared resource image keeps its colours. The result is null for an image
// that is not a MemoryImage, and the drawing code checks for that.
std::unique_ptr<MemoryImage> CharacterDialog::MakeDimImage(Image* image, bool grey)
{
    auto* source = dynamic_cast<MemoryImage*>(image);
    if (source == nullptr)
        return nullptr;
    auto copy = std::make_unique<MemoryImage>(*source);
    if (grey)
        MakeGrayscale(copy.get());
    // Black at alpha 100 laid over every pixel; see-through pixels stay see-through.
    uint32_t* pixels = copy->GetPixels();
    const size_t count = copy->PixelCount();
    for (size_t i = 0; pixels != nullptr && i < count; ++i) {
        const uint32_t p = pixels[i];
        // 155 parts of 255 are kept: a channel of 255 becomes 155 and one of 200 becomes 121.
        const uint32_t keep = 255 - kDimAlpha;
        const uint32_t r = ((p >> 16) & 0xFF) * keep / 255;
        const uint32_t g = ((p >> 8) & 0xFF) * keep / 255;
        const uint32_t b = (p & 0xFF) * keep / 255;
        pixels[i] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
    // The pixels were written directly, so the image has to be told before it is drawn.
    copy->OnPixelsChanged();
    return copy;
}

// Paints one slot in layers: frame, portrait, lock and question mark. The mirrored second column
// makes the characters of the two grids face each other's way.
void CharacterDialog::DrawSlot(int column, const GridEntry& entry, int slot, Graphics* g)
{
    const VexilButton& button = *entry.mButton;
    const Rect rect(button.mX, button.mY, button.mWidth, button.mHeight);
    const bool hovered = button.mIsOver;
    const double hover = button.mOverAlpha;
    // While the hover fades in or out, the dim portrait is drawn first and the bright one over it
    // at the hover's strength: 0.5 at full fade gives alpha 127.
    const bool partial = !entry.mSelected && hover > 0.0 && hover < 1.0;
    const Color overColor(255, 255, 255, static_cast<int>(hover * 255 * mFade));
    const Color plain(255, 255, 255, static_cast<int>(mFade * 255));

    // The frame of an unselected slot lies behind its portrait: the panel art is filled.
    if (!entry.mSelected && IMAGE_DLG_BLUEFRAME != nullptr) {
        g->SetTintImages(true);
        g->SetColor(plain);
        g->DrawImageNineSlice(Rect(rect.mX - 8, rect.mY - 8, rect.mWidth + 14, rect.mHeight + 14),
                              IMAGE_DLG_BLUEFRAME);
        g->SetTintImages(false);
    }
    g->PushState();
    // Set after the frame was drawn, because the frame reaches 8 pixels beyond the slot at the
    // left and top and 6 at the right and bottom, and would be cut off.
    g->ClipRect(rect);
    g->SetTintImages(mFade < 1.0f);
    g->SetColor(plain);
    if (slot == RANDOM_SLOT) {
        Image* full = IMAGE_DLG_RANDOM;
        Image* shown = hovered || entry.mSelected ? full : mDimRandom.get();
        if (partial)
            shown = mDimRandom.get();
        if (shown != nullptr)
            g->DrawImage(shown, rect.mX, rect.mY);
        if (partial && full != nullptr) {
            g->SetTintImages(true);
            g->SetColor(overColor);
            g->DrawImage(full, rect.mX, rect.mY);
        }
    } else {
        const int character = CharacterByUnlockOrder(slot);
        // A locked slot shows the shadow picture instead of the character.
        Image* dim = button.mDisabled ? static_cast<Image*>(mDimShadows.get()) : mDimCharacters.get();
        Image* shown = (hovered || entry.mSelected) && !partial ? IMAGE_CHR_CHARACTERS : dim;
        if (partial)
            shown = mDimCharacters.get();
        auto drawCell = [&](Image* image) {
            if (image == nullptr || image->mNumCols <= 0 || image->mNumRows <= 0)
                return;
            const int cw = image->mWidth / image->mNumCols;
            const int ch = image->mHeight / image->mNumRows;
            // The sheet is read row by row by character number: with 4 columns, character 7 is in
            // column 3 of row 1.
            const Rect src((character % image->mNumCols) * cw, (character / image->mNumCols) * ch, cw, ch);
            if (column == 1)
                g->DrawImageMirrored(image, rect.mX, rect.mY, src);
            else
                g->DrawImage(image, rect.mX, rect.mY, src);
        };
        drawCell(shown);
        if (partial) {
            g->SetTintImages(true);
            g->SetColor(overColor);
            drawCell(IMAGE_CHR_CHARACTERS);
        }
        if (button.mDisabled && IMAGE_LS_LOCK_SMALL != nullptr) {
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mFade * 60)));
            g->DrawImage(IMAGE_LS_LOCK_SMALL, rect.mX, rect.mY);
        }
    }
    const float question = mQuestionAlpha[static_cast<size_t>(column)];
    // In a duel a selected random slot carries a question mark, which fades while the mouse is
    // over that grid's portraits.
    if (mDuel && slot == RANDOM_SLOT && entry.mSelected && static_cast<int>(question * 255) > 0 &&
        IMAGE_DLG_QUESTIONMARK != nullptr) {
        Image* mark = IMAGE_DLG_QUESTIONMARK;
        g->SetTintImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(question * mFade * 255)));
        g->DrawImage(mark, rect.mX + (rect.mWidth - mark->mWidth) / 2,
                     rect.mY + (rect.mHeight - mark->mHeight) / 2);
    }
    // Undoes the clip, colour and tint together, so the next slot starts clean.
    g->PopState();
}

void CharacterDialog::DrawColumn(int column, Graphics* g)
{
    const auto& entries = mColumns[static_cast<size_t>(column)];
    for (size_t slot = 0; slot < entries.size(); ++slot)
        if (entries[slot].mButton->mVisible)
            DrawSlot(column, entries[slot], static_cast<int>(slot), g);
    // The selector is drawn after the slots because the frames overlap: in the first column, slot
    // 0's ends at 97 and slot 1's begins at 93, so a neighbour drawn later would cover its edge.
    const int selected = SelectedSlot(column);
    if (selected >= 0 && IMAGE_DLG_SELECTORFRAME != nullptr) {
        const Rect rect = entries[static_cast<size_t>(selected)].mButton->GetRect();
        g->DrawImageNineSlice(Rect(rect.mX - 8, rect.mY - 8, rect.mWidth + 14, rect.mHeight + 14),
                              IMAGE_DLG_SELECTORFRAME);
    }
}

// The grids are drawn over the dialog's own panel. A one-player game then adds the large portrait
// and text, and a duel adds the names and the joints.
void CharacterDialog::Draw(Graphics* g)
{
    VexilDialog::Draw(g);
    for (int column = 0; column < (mDuel ? 2 : 1); ++column)
        DrawColumn(column, g);
    const Color white = Faded(Color::White, mFade);
    if (!mDuel) {
        DrawInfo(SelectedSlot(0), g);
        if (Image* widget = IMAGE_DLG_PLAYWIDGET1)
            g->DrawImage(widget, 185, mHeight - widget->mHeight - 6);
        return;
    }
    if (mComputerBox->mChecked && IMAGE_DLG_LJOINT != nullptr) {
        Image* joint = IMAGE_DLG_LJOINT;
        int y = mComputerBox->mY + mComputerBox->mHeight - 15;
        // Three joint images hang down beside the difficulty boxes, which are indented by 20
        // pixels for them, and overlap by 15 pixels.
        for (int i = 0; i < 3; ++i, y += joint->mHeight - 15)
            g->DrawImage(joint, mComputerBox->mX + 8, y);
    }
    if (mProfile != nullptr && FONT_OVERLOAD16OUTLINE != nullptr) {
        g->SetFont(FONT_OVERLOAD16OUTLINE);
        g->SetColor(white);
        for (int i = 0; i < 2; ++i)
            g->DrawString(mNames[static_cast<size_t>(i)], mNameX[static_cast<size_t>(i)],
                          mEditNameButtons[static_cast<size_t>(i)]->mY + 40);
    }
    if (Image* widget = IMAGE_DLG_PLAYWIDGET2)
        g->DrawImage(widget, 172, mHeight - widget->mHeight - 6);
}

// Draws the portrait, name, power and description of the selected slot. Without a picture it
// returns before the text, whose places are worked out from the picture's size.
void CharacterDialog::DrawInfo(int slot, Graphics* g)
{
    if (slot < 0 || slot >= SLOT_COUNT || FONT_OVERLOAD16OUTLINE == nullptr)
        return;
    const int character = CharacterByUnlockOrder(slot);
    Image* picture = nullptr;
    Rect src;
    std::string name;
    std::string text;
    if (slot == RANDOM_SLOT) {
        picture = IMAGE_LS_RANDOMLEVEL;
        if (picture != nullptr && picture->mNumCols > 0 && picture->mNumRows > 0) {
            src = Rect(0, 0, picture->mWidth / picture->mNumCols, picture->mHeight / picture->mNumRows);
            // The random picture is cut to the width of a character portrait, taken from its
            // middle: 200 wide against 160 starts at x 20. The frame thus keeps the same width for
            // either.
            const int narrow = IMAGE_CHR_CHARACTER1 != nullptr ? IMAGE_CHR_CHARACTER1->mWidth : src.mWidth;
            if (src.mWidth > narrow) {
                src.mX = (src.mWidth - narrow) / 2;
                src.mWidth = narrow;
            }
        }
        name = "Random";
        text = "Choose a random character.";
    } else {
        const int id = IMAGE_CHR_CHARACTER1_ID + character;
        // A number outside the cast gives an id outside this run, so the picture stays null and
        // nothing is drawn.
        if (id >= IMAGE_CHR_CHARACTER1_ID && id <= IMAGE_CHR_CHARACTER12_ID)
            picture = static_cast<Image*>(GetImageById(id));
        if (picture != nullptr)
            src = Rect(0, 0, picture->mWidth, picture->mHeight);
        if (mBoard != nullptr) {
            name = mBoard->GetCharacterName(character);
            text = mBoard->GetCharacterDescription(character);
        }
    }
    if (picture == nullptr)
        return;
    const Color white = Faded(Color::White, mFade);
    const bool tint = mFade < 1.0f;
    g->SetTintImages(tint);
    g->SetColor(white);
    g->DrawImage(picture, 180, 80, src);
    g->SetTintImages(false);
    const int pw = src.mWidth;
    const int ph = src.mHeight;
    if (IMAGE_DLG_SELECTORFRAME != nullptr)
        g->DrawImageNineSlice(Rect(172, 72, pw + 16, ph + 16), IMAGE_DLG_SELECTORFRAME);
    g->SetFont(FONT_OVERLOAD16OUTLINE);
    g->SetColor(white);
    // Centred on the frame, which is 16 wider than the picture: for a picture of 160 and a name of
    // 76 the text starts at 172 + 50 = 222.
    g->DrawString(name, 172 + (pw + 16 - FONT_OVERLOAD16OUTLINE->MeasureString(name)) / 2, ph + 113);
    // The description starts at 330 for portraits up to 195 high and moves down with taller ones:
    // 220 gives 355.
    if (Font* small = FONT_OVERLOAD12OUTLINE) {
        g->SetFont(small);
        if (character >= 0 && character < 11 && slot != RANDOM_SLOT) {
            const std::string power = kPowerNames[character];
            g->DrawString(power, 172 + (pw + 16 - small->MeasureString(power)) / 2, ph + 123);
        }
        // Below the name and power, where a tall portrait would cover it at its fixed place.
        WriteWordWrapped(g, Rect(182, std::max(330, ph + 135), pw - 4, ph + 16), text, -1, -1);
    }
}

// Writes the fade into the colours of the dialog and its controls before the base class draws
// them, since they paint themselves and know nothing of mFade.
void CharacterDialog::DrawAll(ModalFlags* flags, Graphics* g)
{
    const float fade = mFade;
    if (fade < 1.0f) {
        g->SetTintImages(true);
        g->SetColor(Faded(Color::White, fade));
    }
    // Written at full fade too, so the colours return to 255 after a drag. Alpha values set
    // elsewhere on these colours are lost.
    const int alpha = static_cast<int>(fade * 255);
    auto fadeColours = [alpha](Widget* widget) {
        for (Color& color : widget->mColors)
            color.mAlpha = alpha;
        widget->MarkDirty();
    };
    fadeColours(this);
    for (Widget* control : FadedControls()) {
        if (control == nullptr)
            continue;
        fadeColours(control);
        if (auto* box = dynamic_cast<VexilCheckbox*>(control))
            box->mStyleAlphaFactor = fade * fade;
        // This button keeps its three state colours outside mColors, so they are set one by one.
        if (auto* edit = dynamic_cast<SimpleButton*>(control)) {
            edit->mNormalColor.mAlpha = alpha;
            edit->mHoverColor.mAlpha = alpha;
            edit->mPressedColor.mAlpha = alpha;
        }
    }
    if (auto* play = dynamic_cast<VexilButton*>(mYesButton.get()))
        play->mStyleAlphaFactor = fade * fade;
    VexilDialog::DrawAll(flags, g);
    // The same Graphics goes on to later drawing, which must not inherit the fade.
    g->SetTintImages(false);
    g->SetColor(Color::White);
}

} // namespace Lumo
