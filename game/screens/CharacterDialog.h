/*
 * Declares a dialog that keeps its choices in two columns of selectable grid entries, with
 * checkboxes, name buttons and dimmed images around them. Input arrives by three routes: its own
 * buttons, its checkboxes, and another dialog whose button release comes back through
 * DialogButtonReleased. State that exists twice sits in arrays of two elements. Widgets and dimmed
 * images are owned through unique_ptr, while board, profile and sound are bare pointers.
 */
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/VexilDialog.h"
#include "widgets/CheckboxListener.h"
#include "widgets/DialogListener.h"

namespace Lumo {

class BoardDialogHost;
class MemoryImage;
class PlayerInfo;
class SimpleButton;
class SoundInstance;
class VexilButton;
class VexilCheckbox;

// The choice of character (and power) before a game; in a duel both players choose, name themselves and
// pick a friend or the computer at one of four difficulties.
class CharacterDialog : public VexilDialog, public CheckboxListener, public DialogListener
{
public:
    static constexpr int CHARACTER_DIALOG_ID = 1;
    static constexpr int NAME_DIALOG_ID = 40;
    // The last slot index: slots run from 0 to 11, so this equals SLOT_COUNT - 1 and has to move
    // with it.
    static constexpr int RANDOM_SLOT = 11;
    static constexpr int SLOT_COUNT = 12;
    enum
    {
        FRIEND_ID = 0,
        COMPUTER_ID = 1,
        EASY_ID = 2,
        NORMAL_ID = 3,
        HARD_ID = 4,
        MASTER_ID = 5,
        EDIT_NAME1_ID = 100,
        EDIT_NAME2_ID = 101,
    };

    // The button is held by a unique_ptr, so an entry can be moved but not copied, and erasing it
    // from its column destroys the button.
    struct GridEntry
    {
        std::unique_ptr<VexilButton> mButton;
        bool mSelected = false;
    };

    CharacterDialog(BoardDialogHost* board, PlayerInfo* profile);
    // Defined out of line because the unique_ptr members point to types only declared here, and
    // destroying them needs the full types.
    ~CharacterDialog() override;

    using VexilDialog::ButtonPressed;
    using VexilDialog::ButtonReleased;
    using VexilDialog::Resize;

    void Update() override;
    void Draw(Graphics* g) override;
    void DrawAll(ModalFlags* flags, Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    int GetPreferredHeight(int width) override;
    void ButtonPressed(int id, int clickCount) override;
    void ButtonReleased(int id) override;
    void CheckboxChecked(int id, bool checked) override;
    // A mere press in another dialog changes nothing here; only its release is handled.
    void DialogButtonPressed(int, int) override {}
    void DialogButtonReleased(int dialogId, int buttonId) override;

    void Select(int column, int slot);
    void StoreChoices();
    void LayoutNames();
    void ShowDifficulty();
    void DrawInfo(int slot, Graphics* g);
    bool IsSlotOpen(int slot) const;
    // A copy of the image, greyed when asked, then darkened.
    static std::unique_ptr<MemoryImage> MakeDimImage(Image* image, bool grey);
    // The selected slot of a column, -1 for none.
    int SelectedSlot(int column) const;

    // Neither this pointer nor mProfile has a default value, so the constructor must set both.
    BoardDialogHost* mBoard;
    PlayerInfo* mProfile;
    std::array<std::unique_ptr<SimpleButton>, 2> mEditNameButtons;
    std::unique_ptr<VexilCheckbox> mFriendBox;
    std::unique_ptr<VexilCheckbox> mComputerBox;
    std::array<std::unique_ptr<VexilCheckbox>, 4> mDifficultyBoxes;
    std::unique_ptr<MemoryImage> mDimCharacters;
    std::unique_ptr<MemoryImage> mDimShadows;
    std::unique_ptr<MemoryImage> mDimRandom;
    SoundInstance* mCharacterSound = nullptr;
    std::array<std::string, 2> mNames;
    std::array<int, 2> mNameX{};
    std::array<float, 2> mQuestionAlpha{};
    std::array<int, 2> mHold{};
    bool mDuel = false;
    bool mChallengeDuel = false;
    bool mChanged = false;
    int mRevealCounter = 0;
    std::array<int, 2> mRevealedSlots{};
    float mFade = 1.0f;
    std::array<std::vector<GridEntry>, 2> mColumns;
    int mEditedName = 0;

private:
    void DrawColumn(int column, Graphics* g);
    void DrawSlot(int column, const GridEntry& entry, int slot, Graphics* g);
    void PlayCharacterSound(int slot);
    VexilCheckbox* DifficultyBox(int difficulty) const;
    int CheckedDifficulty() const;
    // The list is built for the caller and holds bare pointers, valid only as long as the widgets
    // behind them.
    std::vector<Widget*> FadedControls() const;
};

} // namespace Lumo
