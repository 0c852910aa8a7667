/*
 * Turns keys, the wheel and widget releases into moves of the game. Typed characters feed the word
 * matchers and space toggles the pause, Enter acts as a mouse press at the cursor, and the arrows
 * and wheel nudge the aim through the LogicMgr. The key handlers check for an open dialog or a
 * pause before they act on the game, while a button release is held back by the zoom overlay.
 */
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/board/TypedWord.h"
#include "game/fx/VexilButton.h"
#include <cctype>

namespace Lumo {

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;

char Lower(char c)
{
    // The step through unsigned char matters: std::tolower is undefined for a negative value other
    // than EOF, which a plain char can hold.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// Moves one letter forward per matching key, ignoring case, and returns true on the key that
// completes the word. The position then returns to 0, so it stays below the word's length between
// calls.
bool TypedWord::KeyChar(char c)
{
    if (mWord.empty())
        return false;
    if (Lower(mWord[mPosition]) != Lower(c)) {
        mPosition = 0;
        return false;
    }
    if (++mPosition < mWord.size())
        return false;
    mPosition = 0;
    return true;
}

void Board::MakeTypedWords()
{
    // Five, five, six, four, five, seven, five, seven and six letters.
    static const char* const WORDS[] = {"pegsy", "glint", "bounce", "zeal", "fever", "marbles", "lucky", "ricochet",
                                        "orbits"};
    for (const char* word : WORDS) {
        mTypedWords.emplace_back(std::make_unique<TypedWord>());
        mTypedWords.back()->SetWord(word);
    }
}

void Board::KeyChar(char c)
{
    // Space passes during a pause because it is also the key that ends it; an open dialog blocks
    // it too.
    if (mDialogOpen || (IsPaused() && c != ' '))
        return;
    for (auto& word : mTypedWords)
        word->KeyChar(c);
    if (c == ' ')
        Pause(mPauseCount == 0);
}

void Board::KeyDown(int key)
{
    // The held flags change before the dialog and pause test here and in KeyUp, so a key let go
    // during a pause does not stay marked as held.
    if (key == KEY_UP || key == KEY_DOWN)
        (key == KEY_UP ? mUpKeyHeld : mDownKeyHeld) = true;
    if (mDialogOpen || IsPaused())
        return;
    if (key == KEY_ESCAPE && mLogicMgr->mReplaying && !mReplayFileMode && mReplayDialog->IsInManager()) {
        // Esc leaves an instant replay as the column's Done does.
        StopReplay();
        MarkDirty();
        return;
    }
    // The cursor position less the Board's own mX and mY gives Board coordinates.
    if (key == KEY_ENTER)
        MouseDown(mServices->GetMouseX() - mX, mServices->GetMouseY() - mY, 0, 1);
    else if (key == KEY_LEFT)
        mLogicMgr->NudgeAim(-1);
    else if (key == KEY_RIGHT)
        mLogicMgr->NudgeAim(1);
}

void Board::KeyUp(int key)
{
    if (key == KEY_UP || key == KEY_DOWN)
        (key == KEY_UP ? mUpKeyHeld : mDownKeyHeld) = false;
    if (mDialogOpen || IsPaused())
        return;
    if (key == KEY_ENTER)
        MouseUp(mServices->GetMouseX() - mX, mServices->GetMouseY() - mY, 0, 1);
}

void Board::MouseWheel(int delta)
{
    if (!IsPaused())
        mLogicMgr->NudgeAim(delta);
}

bool Board::IsMouseOverReplayButton() const
{
    return mReplayButtonWidget && mReplayButtonWidget->mIsOver;
}

Widget* Board::ReplayButton() const
{
    return mReplayButtonWidget.get();
}

void Board::ButtonReleased(int id)
{
    if (mZoomOverlay != 0)
        return;
    if (id == 0) {
        mServices->OpenOptionsDialog();
        return;
    }
    const int state = mLogicMgr->mState;
    // An instant replay needs a snapshot to go back to and a moment with no shot under way, and it
    // is not started again while its column is up.
    if (id == 1 && (state == LogicMgr::STATE_AIMING || state == LogicMgr::STATE_LEVEL_OVER) && !mSnapshots.empty() &&
        !mReplayDialog->IsInManager()) {
        mReplayDialog->SetMode(mReplayButtonWidget->mReleasedWithRight, false, true);
        StartInstantReplay(-1);
        ShowReplayDialog();
    }
}

} // namespace Lumo
