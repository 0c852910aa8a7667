/*
 * Wraps a single edit widget in an OK/Cancel dialog and filters what can be entered. Typed
 * characters pass through AllowChar and pasted text through AllowText; name mode permits letters,
 * digits and blanks, the other mode some punctuation too. Enter counts as a release of OK. The
 * filters let repeated blanks through, so CleanEnteredText tidies them when the text is fetched
 * with GetCleanText.
 */
#include "game/screens/EditDialog.h"

#include <cctype>

#include "game/screens/SkinFactories.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kNameChars = 12;
constexpr int kTextChars = 32;

bool IsLetterOrDigit(char c)
{
    // The cast is needed because isalnum is undefined for negative values other than EOF, and a
    // plain char can be negative.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsFileNamePunctuation(char c)
{
    return c == ' ' || c == '_' || c == '-' || c == '(' || c == ')';
}

} // namespace

std::string CleanEnteredText(const std::string& text)
{
    std::string clean;
    for (char c : text) {
        // The empty test drops leading blanks and the back test drops repeats, so at most one
        // trailing blank is left for the step below: "  Al   B " becomes "Al B".
        if (c == ' ' && (clean.empty() || clean.back() == ' '))
            continue;
        clean += c;
    }
    if (!clean.empty() && clean.back() == ' ')
        clean.pop_back();
    return clean;
}

EditDialog::EditDialog(int id, const std::string& header, bool nameMode)
    : VexilDialog(id, true, header, "", "", BUTTONS_OK_CANCEL), mEditWidget(CreateEditWidget(this)),
      mNameMode(nameMode)
{
    mEditWidget->mMaxChars = nameMode ? kNameChars : kTextChars;
}

EditDialog::~EditDialog()
{
    // The edit widget is freed with the members after this body, so it must leave its parent
    // first.
    if (mEditWidget->mParent != nullptr)
        mEditWidget->mParent->RemoveWidget(mEditWidget.get());
}

void EditDialog::AddedToManager(WidgetManager* manager)
{
    VexilDialog::AddedToManager(manager);
    manager->AddWidget(mEditWidget.get());
    // The widget is added before it gets the focus, so the player can type at once without
    // clicking.
    manager->SetFocus(mEditWidget.get());
}

void EditDialog::RemovedFromManager(WidgetManager* manager)
{
    VexilDialog::RemovedFromManager(manager);
    manager->RemoveWidget(mEditWidget.get());
}

void EditDialog::Draw(Graphics* g)
{
    VexilDialog::Draw(g);
    DrawWidgetGlow(mEditWidget.get(), g);
}

void EditDialog::Resize(int x, int y, int width, int height)
{
    VexilDialog::Resize(x, y, width, height);
    mEditWidget->Resize(ContentLeft() + 20, ContentTop() + 10, ContentWidth() - 40, mEditWidget->mHeight);
}

int EditDialog::GetPreferredHeight(int width)
{
    return VexilDialog::GetPreferredHeight(width) + 60;
}

void EditDialog::EditTextEntered(int, const std::string&)
{
    ButtonReleased(ID_OK);
}

bool EditDialog::AllowChar(int, char c)
{
    if (IsLetterOrDigit(c))
        return true;
    if (mNameMode)
        return c == ' ';
    // File names never start with a blank or punctuation.
    const EditWidget& edit = *mEditWidget;
    // Punctuation typed with the cursor at 0, or over a selection that has an end at 0, would
    // become the first character.
    return IsFileNamePunctuation(c) && !edit.mText.empty() && edit.mCursorPos != 0 && edit.mHilitePos != 0;
}

bool EditDialog::AllowText(int, const std::string& text)
{
    // A pasted text obeys the same rule as typing.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // One refused character rejects the whole paste. For file names "a(2)" passes, while "(2)"
        // fails at index 0.
        const bool allowed = IsLetterOrDigit(c) || (mNameMode ? c == ' ' : IsFileNamePunctuation(c) && i > 0);
        if (!allowed)
            return false;
    }
    return true;
}

void EditDialog::SetText(const std::string& text)
{
    mEditWidget->SetText(text, true);
}

std::string EditDialog::GetText() const
{
    return mEditWidget->mText;
}

} // namespace Lumo
