#pragma once
#include "game/screens/VexilDialog.h"

namespace Lumo {

class BoardDialogHost;
class LevelInfo;

// The text of the level about to be played, beside the portrait of the stage's character or, for the first
// three levels of the first stage, with an instruction picture.
class StageDialog : public VexilDialog
{
public:
    static constexpr int STAGE_DIALOG_ID = 39;

    // stage -1 takes the application's current stage.
    StageDialog(BoardDialogHost* board, int stage, bool openCharacterDialogAfter);
    ~StageDialog() override;

    using VexilDialog::ButtonReleased;

    void Draw(Graphics* g) override;
    int GetPreferredHeight(int) override { return mHeight; }
    void ButtonReleased(int id) override;

    // Measures the text by a draw without a destination and sizes the dialog to it.
    void FitHeight();
    // The instruction picture of the level, or null for the portrait form.
    Image* InstructionPicture() const;

    BoardDialogHost* mBoard;
    int mTextHeight = 0;
    bool mOpenCharacterDialogAfter;
    int mStage;
};

} // namespace Lumo
