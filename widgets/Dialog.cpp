/*
 * Shows a message box with a header, wrapped lines, a footer and up to two buttons, and records
 * which button was released. The dialog owns the buttons, but they sit beside it in the manager,
 * so it adds, removes, orders and positions them itself. A release reaches ButtonReleased, which
 * stores mResult and thereby ends the loop in WaitForResult. GetPreferredHeight and Draw go
 * through the same text blocks, so a change to the spacing in one has to be matched in the other.
 */
#include "widgets/Dialog.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/SysFont.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogListener.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// The application's text for the id, so a properties document can reword the buttons.
std::string AppText(const std::string& id, const std::string& defaultText)
{
    return gLumoAppBase != nullptr ? gLumoAppBase->GetString(id, defaultText) : defaultText;
}

} // namespace

const std::string gDialogYesString = "YES";
const std::string gDialogNoString = "NO";
const std::string gDialogOkString = "OK";
const std::string gDialogCancelString = "CANCEL";

namespace {

const char* const kDefaultFontFace = "Arial Unicode MS";
constexpr int kHeaderFontPoints = 14;
constexpr int kLinesFontPoints = 12;
constexpr int kDefaultButtonHeight = 24;
// Gap between the text blocks and above the buttons, and below the buttons.
constexpr int kBlockGap = 8;
// The lines are inset by this much on each side of the content area.
constexpr int kLinesInset = 2;
// How far a dragged dialog may leave the manager, and how far the grip keeps from its edges.
constexpr int kDragSlack = 8;

constexpr int kCursorArrow = 0;
constexpr int kCursorDragging = 2;

} // namespace

// The application becomes the listener if it also implements DialogListener. Otherwise, or with no
// application, the cast gives null, which the button handlers check for.
Dialog::Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
               const std::string& header, const std::string& lines, const std::string& footer, int buttonMode)
    : mDialogListener(dynamic_cast<DialogListener*>(gLumoAppBase)), mComponentImage(componentImage),
      mDialogHeader(header), mDialogFooter(footer), mDialogLines(lines), mButtonMode(buttonMode),
      mButtonHeight(buttonComponentImage != nullptr ? buttonComponentImage->GetHeight()
                                                    : kDefaultButtonHeight),
      mId(id), mIsModal(isModal)
{
    mHasAlpha = true;
    mHasTransparencies = true;
    mPriority = 1;

    // OK and Cancel share the ids of Yes and No, so both modes give the same results: 1000 for the
    // first button and 1001 for the second.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        const bool yesNo = buttonMode == BUTTONS_YES_NO;
        mYesButton = std::make_unique<DialogButton>(buttonComponentImage, ID_YES, this);
        mYesButton->mLabel = yesNo ? AppText("DIALOG_BUTTON_YES", gDialogYesString)
                                   : AppText("DIALOG_BUTTON_OK", gDialogOkString);
        mNoButton = std::make_unique<DialogButton>(buttonComponentImage, ID_NO, this);
        mNoButton->mLabel = yesNo ? AppText("DIALOG_BUTTON_NO", gDialogNoString)
                                  : AppText("DIALOG_BUTTON_CANCEL", gDialogCancelString);
    } else if (buttonMode == BUTTONS_FOOTER) {
        // The footer text becomes the label of a single button, and Draw and GetPreferredHeight
        // then leave out the footer line. Its id equals ID_YES, so it passes the checks in the
        // button handlers.
        mYesButton = std::make_unique<DialogButton>(buttonComponentImage, ID_FOOTER, this);
        mYesButton->mLabel = footer;
    }

    // Set after the buttons exist, so that the button label colours reach them.
    const int buttonText = buttonComponentImage != nullptr ? 255 : 0;
    // The rows follow the COLOR_ indices of Dialog. Button text is white over a button picture and
    // black over the plain bevel.
    const int colors[][3] = {
        {255, 255, 255},
        {255, 255, 0},
        {255, 255, 255},
        {buttonText, buttonText, buttonText},
        {buttonText, buttonText, buttonText},
        {80, 80, 80},
        {255, 255, 255},
    };
    SetColors(colors, 7);
}

Dialog::~Dialog()
{
    // The buttons are top-level widgets of the manager; never leave it pointing at deleted ones.
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()}) {
        // The owning pointers are destroyed after this body, so the buttons are still alive while
        // they are being removed.
        if (button != nullptr && button->mParent != nullptr)
            button->mParent->RemoveWidget(button);
    }
}

LumoAppBase* Dialog::App() const
{
    // Before the dialog joins a manager, and after it has left, the global application stands in.
    return mManager != nullptr ? mManager->mApp : gLumoAppBase;
}

void Dialog::EnsureFonts()
{
    // Only missing fonts are created, so one chosen through a setter stays.
    if (mHeaderFont == nullptr)
        mHeaderFont =
            std::make_unique<SysFont>(App(), kDefaultFontFace, kHeaderFontPoints, SysFont::ANSI_CHARSET);
    if (mLinesFont == nullptr)
        mLinesFont =
            std::make_unique<SysFont>(App(), kDefaultFontFace, kLinesFontPoints, SysFont::ANSI_CHARSET);
}

int Dialog::LinesWidth(int width) const
{
    // A width of 300 with content insets of 24 and no background insets leaves 300 - 48 - 4 = 248.
    return width - mContentInsets.mLeft - mContentInsets.mRight - mBackgroundInsets.mLeft -
           mBackgroundInsets.mRight - 2 * kLinesInset;
}

int Dialog::LinesSpacing()
{
    // Needs mLinesFont, so callers run EnsureFonts first.
    return mLinesFont->GetLineSpacing() + mLineSpacingOffset;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (mYesButton != nullptr)
        manager->AddWidget(mYesButton.get());
    if (mNoButton != nullptr)
        manager->AddWidget(mNoButton.get());
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // The buttons leave together with the dialog; they would otherwise stay behind in the manager
    // without it.
    if (mYesButton != nullptr)
        manager->RemoveWidget(mYesButton.get());
    if (mNoButton != nullptr)
        manager->RemoveWidget(mNoButton.get());
}

void Dialog::Update()
{
    Widget::Update();
}

void Dialog::OrderInManagerChanged()
{
    Widget::OrderInManagerChanged();
    if (mManager == nullptr)
        return;
    // The buttons are siblings, not children: keep them directly above the dialog.
    if (mYesButton != nullptr)
        mManager->PutInFront(mYesButton.get(), this);
    if (mNoButton != nullptr)
        mManager->PutInFront(mNoButton.get(), this);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    if (index != COLOR_BUTTON_TEXT && index != COLOR_BUTTON_TEXT_HILITE)
        return;
    // Dialog indices 3 and 4 become 0 and 1, the label and highlighted label colours in the
    // button's own table.
    const int buttonIndex = index == COLOR_BUTTON_TEXT ? 0 : 1;
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()}) {
        if (button != nullptr)
            button->SetColor(buttonIndex, color);
    }
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const int sides =
        mContentInsets.mLeft + mContentInsets.mRight + mBackgroundInsets.mLeft + mBackgroundInsets.mRight;
    // The buttons are placed in the same coordinates as the dialog, not relative to it, hence the
    // added x and y.
    const int buttonY = y + height - mContentInsets.mBottom - mBackgroundInsets.mBottom - mButtonHeight;
    const int buttonX = x + mBackgroundInsets.mLeft + mContentInsets.mLeft;
    if (mYesButton != nullptr && mNoButton != nullptr) {
        // For a dialog at x 100, 300 wide, with content insets of 24, a gap of 8 and no padding,
        // each button is (300 - 48 - 8) / 2 = 122 wide. Yes starts at 124 and No at 254, ending at
        // 376, which is 24 short of the right edge.
        const int buttonWidth = (width - 2 * mButtonSidePadding - sides - mButtonHorzSpacing) / 2;
        const int yesX = buttonX + mButtonSidePadding;
        mYesButton->Resize(yesX, buttonY, buttonWidth, mButtonHeight);
        mNoButton->Resize(yesX + buttonWidth + mButtonHorzSpacing, buttonY, buttonWidth, mButtonHeight);
    } else if (mYesButton != nullptr) {
        // A lone button fills the content width; mButtonSidePadding does not apply to it.
        mYesButton->Resize(buttonX, buttonY, width - sides, mButtonHeight);
    }
}

void Dialog::SetButtonFont(Font* font)
{
    for (DialogButton* button : {mYesButton.get(), mNoButton.get()}) {
        if (button != nullptr)
            button->SetFont(font);
    }
}

void Dialog::SetHeaderFont(Font* font)
{
    // The dialog owns a clone. Null drops the current font, and EnsureFonts brings back the
    // default at the next measuring or drawing. Nothing is resized here, so a caller that sized
    // the dialog by GetPreferredHeight has to ask again.
    mHeaderFont.reset(font != nullptr ? font->Clone() : nullptr);
}

void Dialog::SetLinesFont(Font* font)
{
    mLinesFont.reset(font != nullptr ? font->Clone() : nullptr);
}

int Dialog::GetPreferredHeight(int width)
{
    EnsureFonts();
    int height =
        mContentInsets.mTop + mContentInsets.mBottom + mBackgroundInsets.mTop + mBackgroundInsets.mBottom;
    // Gaps are added only between blocks that are present. A dialog with just a button row of 24
    // and insets of 24 needs 48 + 24 + 8 = 80, with no gap above the row.
    bool somethingBefore = false;
    if (!mDialogHeader.empty()) {
        // Draw moves the header up by its ascent padding, so the same amount is left out here.
        height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        somethingBefore = true;
    }
    if (!mDialogLines.empty()) {
        if (somethingBefore)
            height += mSpaceAfterHeader;
        // This Graphics serves only to measure the wrapped text; nothing is drawn through it.
        Graphics measure;
        measure.SetFont(mLinesFont.get());
        height += GetWordWrappedHeight(&measure, LinesWidth(width), mDialogLines, LinesSpacing());
        somethingBefore = true;
    }
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (somethingBefore)
            height += kBlockGap;
        height += mHeaderFont->GetLineSpacing();
        somethingBefore = true;
    }
    if (mYesButton != nullptr) {
        if (somethingBefore)
            height += kBlockGap;
        height += mButtonHeight + kBlockGap;
    }
    return height;
}

void Dialog::Draw(Graphics* g)
{
    const Rect background(mBackgroundInsets.mLeft, mBackgroundInsets.mTop,
                          mWidth - mBackgroundInsets.mLeft - mBackgroundInsets.mRight,
                          mHeight - mBackgroundInsets.mTop - mBackgroundInsets.mBottom);
    if (mComponentImage != nullptr) {
        g->DrawImageNineSlice(background, mComponentImage);
    } else {
        // The plain frame uses fixed margins and ignores the background insets. At a width of 300
        // the fill covers x 13 to 286 and the shadow 288 to 299.
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        g->SetColor(GetColor(COLOR_BKG));
        g->FillRect(13, 13, mWidth - 26, mHeight - 26);
        // The side shadow stops where the bottom one begins, because overlapping half-transparent
        // black would darken the corner.
        g->SetColor(Color(0, 0, 0, 128));
        g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        g->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }

    EnsureFonts();
    int y = mContentInsets.mTop + mBackgroundInsets.mTop;
    if (!mDialogHeader.empty()) {
        // Takes out the empty space above the glyphs, so the visible top of the header meets the
        // inset.
        y -= mHeaderFont->GetAscentPadding();
        g->SetFont(mHeaderFont.get());
        g->SetColor(GetColor(COLOR_HEADER));
        WriteCenteredLine(g, y + mHeaderFont->GetAscent(), mDialogHeader);
        y += mHeaderFont->GetHeight() + mSpaceAfterHeader;
    }

    g->SetFont(mLinesFont.get());
    g->SetColor(GetColor(COLOR_LINES));
    const Rect linesRect(mBackgroundInsets.mLeft + mContentInsets.mLeft + kLinesInset, y, LinesWidth(mWidth),
                         0);
    // The returned height places the footer below however many lines the text wrapped to.
    const int linesHeight = WriteWordWrapped(g, linesRect, mDialogLines, LinesSpacing(), mTextAlign);

    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        g->SetFont(mHeaderFont.get());
        g->SetColor(GetColor(COLOR_FOOTER));
        WriteCenteredLine(g, y + linesHeight + mHeaderFont->GetLineSpacing() + kBlockGap, mDialogFooter);
    }
}

void Dialog::ButtonPressed(int id)
{
    // A press is only reported. The result is set on release, so pressing and then sliding off a
    // button does not answer the dialog.
    if ((id == ID_YES || id == ID_NO) && mDialogListener != nullptr)
        mDialogListener->DialogButtonPressed(mId, id);
}

void Dialog::ButtonReleased(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Stored before the listener is called, so that the listener can already read it.
    mResult = id;
    if (mDialogListener != nullptr)
        mDialogListener->DialogButtonReleased(mId, id);
}

void Dialog::MouseDown(int x, int y, int, int clickCount)
{
    // The second press of a double click starts no drag.
    if (clickCount != 1)
        return;
    if (LumoAppBase* app = App())
        app->SetCursor(kCursorDragging);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

// Moves the dialog by the pointer's distance from the grip. With a manager 800 wide and a dialog
// 300 wide at 490, gripped at 50, a pointer at 90 asks for 530 but gets 800 - 300 + 8 = 508. The
// grip becomes 90 + 490 - 508 = 72, so the dialog follows as soon as the pointer turns back.
void Dialog::MouseDrag(int x, int y)
{
    if (!mDragging || mManager == nullptr)
        return;
    // The far limit first, so that a dialog wider than the manager still stops at the near one.
    const int newX =
        std::max(-kDragSlack, std::min(mX + x - mDragMouseX, mManager->mWidth - mWidth + kDragSlack));
    const int newY =
        std::max(-kDragSlack, std::min(mY + y - mDragMouseY, mManager->mHeight - mHeight + kDragSlack));
    // The grip follows the clamping, so the pointer keeps its place on the dialog.
    mDragMouseX = std::max(kDragSlack, std::min(x + mX - newX, mWidth - kDragSlack - 1));
    mDragMouseY = std::max(kDragSlack, std::min(y + mY - newY, mHeight - kDragSlack - 1));
    Move(newX, newY);
}

void Dialog::MouseUp(int, int, int, int)
{
    // A release that ends no drag leaves the cursor alone.
    if (!mDragging)
        return;
    if (LumoAppBase* app = App())
        app->SetCursor(kCursorArrow);
    mDragging = false;
}

bool Dialog::IsModal()
{
    return mIsModal;
}

int Dialog::WaitForResult(bool autoKill)
{
    LumoAppBase* host = App();
    // With no application there is no loop to run, so the current result comes back at once,
    // NO_RESULT if no button was released.
    if (host == nullptr)
        return mResult;
    // Saved so that a wait nested inside another on the same dialog puts the outer depth back.
    const int outerWait = mWaitDepth;
    mWaitDepth = host->mStepDepth;
    // The body is empty because the condition does the work: it runs one step, then checks that
    // the dialog is still in a manager and unanswered. At least one step runs even if a result was
    // already set.
    while (host->UpdateAppStep(nullptr) && mManager != nullptr && mResult == NO_RESULT) {
    }
    mWaitDepth = outerWait;
    if (autoKill)
        host->KillDialog(mId);
    return mResult;
}

} // namespace Lumo
