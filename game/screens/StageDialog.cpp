/*
 * Shows a level's text before play, with either a character portrait or an instruction picture,
 * and hands control back to the board on Ok. Layout and measuring share one path: FitHeight runs
 * Draw on an empty Graphics, Draw records the wrapped height in mTextHeight, and the dialog is
 * resized from that. InstructionPicture decides between the two forms for both of them, so they
 * cannot disagree.
 */
#include "game/screens/StageDialog.h"

#include <algorithm>

#include "game/data/LevelInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/GameDialogHost.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

namespace {

constexpr int kWidth = 400;
constexpr int kMinHeight = 220;
constexpr int kOverlayCountdown = 20;

// Null when there is no host, so callers have to test the result.
const LevelInfo* CurrentLevel()
{
    GameDialogHost* host = GetGameDialogHost();
    return host != nullptr ? host->GetCurrentLevelInfo() : nullptr;
}

} // namespace

StageDialog::StageDialog(BoardDialogHost* board, int stage, bool openCharacterDialogAfter)
    : VexilDialog(STAGE_DIALOG_ID, false, "Pinzo Wisdom", "", "Ok", BUTTONS_FOOTER), mBoard(board),
      mOpenCharacterDialogAfter(openCharacterDialogAfter), mStage(stage)
{
    mConnectors = true;
    mWidth = kWidth;
    if (mStage == -1) {
        GameDialogHost* host = GetGameDialogHost();
        mStage = host != nullptr ? host->GetCurrentStage() : 0;
    }
    if (const LevelInfo* level = CurrentLevel(); level != nullptr && !level->mDialogTitle.empty())
        mDialogHeader = level->mDialogTitle;
    // Has to come last, because its trial draw uses the stage and the header set above. Inside a
    // constructor the call to Draw reaches this class's own version, not one from a further
    // derived class.
    FitHeight();
}

StageDialog::~StageDialog() = default;

// Also null when the picture itself is not loaded, in which case the dialog falls back to the
// portrait.
Image* StageDialog::InstructionPicture() const
{
    const LevelInfo* level = CurrentLevel();
    if (level == nullptr || level->mStageIndex != 0 || level->mLevelIndex < 0 || level->mLevelIndex > 2)
        return nullptr;
    Image* const pictures[3] = {IMAGE_DLG_INSTRUCTIONS, IMAGE_DLG_INSTRUCTIONS2, IMAGE_DLG_INSTRUCTIONS3};
    return pictures[level->mLevelIndex];
}

void StageDialog::FitHeight()
{
    Graphics measure;
    // Called for its side effect of setting mTextHeight, which must be known before the height is
    // worked out.
    Draw(&measure);
    // The instruction picture stands below its text.
    Image* picture = InstructionPicture();
    const int pictureHeight = picture != nullptr ? picture->GetHeight() : 0;
    // A text 100 high without a picture gives 100 + 160 = 260; one 40 high gives 200 and is raised
    // to 220. With a picture 150 high, the text of 40 needs 40 + 162 + 160 = 362.
    Resize(mX, mY, kWidth,
           std::max(kMinHeight, mTextHeight + (picture != nullptr ? pictureHeight + 12 : 0) + 160));
}

void StageDialog::Draw(Graphics* g)
{
    VexilDialog::Draw(g);
    const LevelInfo* level = CurrentLevel();
    g->SetColor(Color::White);
    g->SetFont(FONT_PLAINOUTLINE);
    const int spacing = FONT_PLAINOUTLINE != nullptr ? FONT_PLAINOUTLINE->GetLineSpacing() : 0;
    Image* picture = InstructionPicture();
    if (picture == nullptr) {
        Image* cells = IMAGE_CHR_CHARACTERS;
        const int character = CharacterByUnlockOrder(mStage);
        // The column and row tests guard the divisions below, and a negative character has no cell
        // to show.
        if (cells != nullptr && cells->mNumCols > 0 && cells->mNumRows > 0 && character >= 0) {
            const int cw = cells->mWidth / cells->mNumCols;
            const int ch = cells->mHeight / cells->mNumRows;
            // The clip limits drawing to one cell and must not outlast it, hence the saved state.
            g->PushState();
            g->ClipRect(35, 80, cw, ch);
            // The sheet is read row by row: with 4 columns, character 6 is column 2 of row 1.
            g->DrawImage(
                cells, 35, 80,
                Rect((character % cells->mNumCols) * cw, (character / cells->mNumCols) * ch, cw, ch));
            g->PopState();
            if (IMAGE_DLG_SELECTORFRAME != nullptr)
                g->DrawImageNineSlice(Rect(27, 72, cw + 16, ch + 16), IMAGE_DLG_SELECTORFRAME);
        }
        if (level != nullptr && FONT_PLAINOUTLINE != nullptr) {
            g->SetColor(Color::White);
            mTextHeight = WriteWordWrapped(g, Rect(110, 75, ContentRight() - mX - 110, 0), level->mDialogText,
                                           spacing, -1);
        }
        return;
    }
    // Without a level or a font, mTextHeight keeps its last value, 0 at first, and the picture
    // moves up accordingly.
    if (level != nullptr && FONT_PLAINOUTLINE != nullptr)
        mTextHeight =
            WriteWordWrapped(g, Rect(32, 75, picture->GetWidth() + 100, 0), level->mDialogText, spacing, 0);
    // Below the text, clear of it with the frame.
    const int y = 72 + std::max(0, mTextHeight) + 12;
    g->SetColor(Color(0, 0, 68));
    g->FillRect(82, y, picture->GetWidth(), picture->GetHeight());
    g->DrawImage(picture, 82, y);
    // The frame reaches 8 pixels beyond the picture on each side, which the 12 pixel gap under the
    // text leaves room for.
    if (IMAGE_DLG_SELECTORFRAME != nullptr)
        g->DrawImageNineSlice(Rect(74, y - 8, picture->GetWidth() + 16, picture->GetHeight() + 16),
                              IMAGE_DLG_SELECTORFRAME);
}

void StageDialog::ButtonReleased(int id)
{
    // A press during the animation is dropped entirely, so the board is not resumed from a dialog
    // still in motion.
    if (IsAnimating())
        return;
    VexilDialog::ButtonReleased(id);
    if (id != ID_FOOTER || mBoard == nullptr)
        return;
    // The board's dialog pause is lifted and focus returned before the character dialog may open,
    // so that dialog starts from a resumed board.
    mBoard->ClearDialogPause();
    mBoard->SetOverlayCountdown(kOverlayCountdown);
    mBoard->FocusBoard();
    if (mOpenCharacterDialogAfter)
        mBoard->OpenCharacterDialog(true);
}

} // namespace Lumo
