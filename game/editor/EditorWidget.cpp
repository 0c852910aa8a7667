/*
 * Shows one group of an object's values in a row of edit fields and writes typed or picked text
 * back. Keys and popup picks don't write at once: they mark a row in mRowChanged with a comparison
 * text in mBaseline, and Update decides which marked rows to apply. ApplyRow works both ways,
 * reading a value into its field or writing the field to the object, and a write re-shows the
 * other rows. The popup lists either groups or a row's choices; in preview mode, picks are written
 * while browsing and undone unless one is clicked.
 */
#include "game/editor/EditorWidget.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "foundation/StringHelpers.h"
#include "game/data/ResourceBindings.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/MyEdit.h"
#include "game/screens/PopupListWidget.h"
#include "graphics/DrawShadowed.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbuttonWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Field i starts at 80 + 90 * i from the panel's left edge, so field 2 starts at 260. The step is
// 10 wider than a field, which leaves the gap.
constexpr int kFieldLeft = 80;
constexpr int kFieldStep = 90;
constexpr int kFieldTop = 20;
constexpr int kFieldWidth = 80;
constexpr int kFieldHeight = 24;
constexpr int kGroupColumn = 200;

// A finite number at the start of the text, as "%lf" reads one; false when there is none.
bool ScanNumber(const std::string& text, double& out)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    // Typed "inf" and "nan" are valid to strtod, hence the finite test. Text after the number is
    // ignored: "12abc" reads as 12.
    if (end == start || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// A 32-bit hexadecimal value taken as signed; false without digits or beyond 32 bits.
bool ScanHex(const std::string& text, int32_t& out)
{
    const std::string trimmed = Trim(text);
    // strtoull accepts a sign and wraps negative input round to a huge value, so signs are refused
    // first.
    if (trimmed.empty() || trimmed[0] == '-' || trimmed[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(trimmed.c_str(), &end, 16);
    // The 64-bit result lets nine-digit input be seen as too large rather than cut off. "FFFFFFFF"
    // passes and becomes -1.
    if (end == trimmed.c_str() || errno == ERANGE || value > 0xFFFFFFFFull)
        return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

// '-' is no operator, because "-5" must stay an absolute number. Subtraction is written "+-5".
bool IsRelative(const std::string& text)
{
    // Every operator needs an operand: a lone '*' would otherwise multiply by nothing, that is by 0.
    return text.size() >= 2 && (text[0] == '+' || text[0] == '*' || text[0] == '/');
}

// Unlike IsRelative, this accepts a lone operator, so Update treats half-typed text such as "*" as
// waiting for Enter.
bool StartsWithOperator(const std::string& text)
{
    return !text.empty() && (text[0] == '+' || text[0] == '*' || text[0] == '/');
}

} // namespace

EditorWidget::EditorWidget(LevelEditor* editor) : mEditor(editor)
{
    mHasTransparencies = true;
    for (int i = 0; i < ROWS; ++i)
        mFields[static_cast<size_t>(i)] = std::make_unique<MyEdit>(i, this);
    for (int i = 0; i < ROWS; ++i) {
        // The fields form a tab ring. Adding ROWS - 1 instead of subtracting 1 keeps the index
        // from going negative at field 0.
        mFields[static_cast<size_t>(i)]->mTabNext = mFields[static_cast<size_t>((i + 1) % ROWS)].get();
        mFields[static_cast<size_t>(i)]->mTabPrev = mFields[static_cast<size_t>((i + ROWS - 1) % ROWS)].get();
    }
    // The ids 0 and 1 come back through ButtonReleased, where 0 steps to the previous group and 1
    // to the next.
    mUpButton = std::make_unique<ScrollbuttonWidget>(0, this);
    mUpButton->mArrowType = 1;
    mDownButton = std::make_unique<ScrollbuttonWidget>(1, this);
    mDownButton->mArrowType = 2;
    mPopup = std::make_unique<PopupListWidget>(this);
    // No groups exist yet, so this leaves mGroup null and hides the fields until SetDefinitions
    // supplies some.
    SetGroup(0);
}

EditorWidget::~EditorWidget()
{
    // Closing quietly: the popup must not call back into a panel that is going away.
    mPopup->Close(false);
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
    // The fields are separate widgets in the manager, so they must be taken out before their
    // owning pointers free them.
    for (auto& field : mFields)
        if (field->mParent != nullptr)
            field->mParent->RemoveWidget(field.get());
}

int EditorWidget::UpdateCount()
{
    return gLumoAppBase != nullptr ? gLumoAppBase->mUpdateCount : 0;
}

// mGroup points into mGroups and is stale once the vector is replaced; SetGroup has to follow to
// point it at the new data. The index is kept and clamped to the new size.
void EditorWidget::SetDefinitions(std::vector<EditorGroup> groups,
                                  std::map<std::string, EditorChoiceList> choiceLists)
{
    mGroups = std::move(groups);
    mChoiceLists = std::move(choiceLists);
    SetGroup(mGroupIndex);
}

void EditorWidget::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    for (auto& field : mFields)
        manager->AddWidget(field.get());
}

void EditorWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    for (auto& field : mFields)
        if (field->mParent != nullptr)
            field->mParent->RemoveWidget(field.get());
    mPopup->Close(false);
}

// The fields lie beside the panel in the manager, not inside it, so raising the panel would cover
// them. They are put back in front of it, and the popup is raised last to stay above them.
void EditorWidget::OrderInManagerChanged()
{
    Widget::OrderInManagerChanged();
    if (mManager == nullptr)
        return;
    for (auto it = mFields.rbegin(); it != mFields.rend(); ++it)
        if ((*it)->mParent == mManager)
            mManager->PutInFront(it->get(), this);
    if (mPopup->mParent == mManager)
        mManager->BringToFront(mPopup.get());
}

void EditorWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // Fields are placed in the manager's coordinates, hence the added x and y; Draw subtracts mX
    // and mY again to get panel positions.
    for (int i = 0; i < ROWS; ++i)
        Field(i).Resize(x + kFieldLeft + kFieldStep * i, y + kFieldTop, kFieldWidth, kFieldHeight);
    mUpButton->Resize(x + width - 85, y + 10, 16, 16);
    mDownButton->Resize(x + width - 85, y + 28, 16, 16);
}

void EditorWidget::MouseDown(int x, int y, int clickCount)
{
    // A negative click count opens the group list at the mouse. Adding mX and mY turns the panel
    // position into one for the popup.
    if (clickCount < 0)
        ShowChoices(-1, false, x + mX, y + mY, PopupListWidget::OPEN_BOTTOM_EDGE);
    else
        FocusEditor();
}

void EditorWidget::FocusEditor()
{
    if (mManager != nullptr)
        mManager->SetFocus(mEditor);
}

void EditorWidget::ButtonReleased(int id)
{
    StepGroup(id == 0 ? -1 : 1);
}

// Only notes the entry. Update consumes the mark, and it matters just for operator text, which
// waits for it.
void EditorWidget::EditTextEntered(int id, const std::string&)
{
    if (id >= 0 && id < ROWS)
        mRowEntered[static_cast<size_t>(id)] = true;
}

bool EditorWidget::AllowKey(int id, int)
{
    // The baseline is taken at the first key since the last Update. Later keys in the same update
    // leave it alone, so Update compares against the text before the whole burst.
    if (id >= 0 && id < ROWS && !mRowChanged[static_cast<size_t>(id)]) {
        mBaseline[static_cast<size_t>(id)] = Field(id).mText;
        mRowChanged[static_cast<size_t>(id)] = true;
    }
    return true;
}

bool EditorWidget::AllowChar(int id, char)
{
    return AllowKey(id, 0);
}

void EditorWidget::Draw(Graphics* g)
{
    g->SetColor(Color::FromInt(0x80000000u));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Color::White);
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    if (mGroup == nullptr || FONT_SMALL == nullptr)
        return;
    g->SetFont(FONT_SMALL);
    const int height = g->MeasureWrappedText(mGroup->mName, kGroupColumn);
    const int y = (mHeight - height) / 2 + 5;
    g->SetColor(Color::Black);
    // The black copy goes first, two pixels right of and below the white one, as a shadow.
    g->DrawWrappedText(mGroup->mName, Rect(10, y, kGroupColumn, height));
    g->SetColor(Color::White);
    g->DrawWrappedText(mGroup->mName, Rect(8, y - 2, kGroupColumn, height));
    const int rows = std::min(ROWS, static_cast<int>(mGroup->mRows.size()));
    for (int i = 0; i < rows; ++i) {
        const MyEdit& field = Field(i);
        const std::string& label = mGroup->mRows[static_cast<size_t>(i)].mLabel;
        // Centres the label over its field: a 50-wide label on an 80-wide field starts 15 in.
        const int x = field.mX - mX + (field.mWidth - FONT_SMALL->MeasureString(label)) / 2;
        DrawShadowed(g, label, x, field.mY - mY - 4, 0, 2);
    }
}

// Both limits matter: a definition may hold more rows than there are fields, or fewer.
bool EditorWidget::HasRow(int row) const
{
    return mGroup != nullptr && row >= 0 && row < ROWS && row < static_cast<int>(mGroup->mRows.size());
}

std::string EditorWidget::GetRowLabel(int row) const
{
    return HasRow(row) ? mGroup->mRows[static_cast<size_t>(row)].mLabel : std::string();
}

const EditorChoiceList* EditorWidget::FindChoiceList(int row) const
{
    if (!HasRow(row))
        return nullptr;
    const EditorRow& r = mGroup->mRows[static_cast<size_t>(row)];
    // A row that names no choice list uses the one named like its key, if there is one.
    auto it = mChoiceLists.find(r.mChoiceList.empty() ? r.mKey : r.mChoiceList);
    return it == mChoiceLists.end() ? nullptr : &it->second;
}

void EditorWidget::SetGroup(int index)
{
    const int last = static_cast<int>(mGroups.size()) - 1;
    // With no groups last is -1, and the outer max still yields index 0.
    mGroupIndex = std::max(0, std::min(index, last));
    mGroup = mGroups.empty() ? nullptr : &mGroups[static_cast<size_t>(mGroupIndex)];

    bool focusHidden = false;
    for (int i = 0; i < ROWS; ++i) {
        MyEdit& field = Field(i);
        field.SetText("");
        // Edits not yet applied belong to the old group's rows and are dropped, or they would be
        // written under the new group's keys.
        mRowChanged[static_cast<size_t>(i)] = false;
        const bool visible = HasRow(i) && mGroup->mRows[static_cast<size_t>(i)].mKind != ROW_NONE;
        if (!visible && field.mHasFocus) {
            focusHidden = true;
            // Only the first hidden row is noted, so stepping through several short groups still
            // remembers where the focus started.
            if (mHiddenFocusRow < 0)
                mHiddenFocusRow = i;
        }
        field.SetVisible(visible);
    }

    WidgetManager* manager = Field(0).mManager;
    if (manager != nullptr) {
        // Gives the focus back once the noted row is visible again. If row 5 had the focus, a
        // three-row group moves it to the first visible field, and a later group that shows row 5
        // returns it there.
        if (mHiddenFocusRow >= 0 && mHiddenFocusRow < ROWS && Field(mHiddenFocusRow).mVisible &&
            !focusHidden) {
            MyEdit& field = Field(mHiddenFocusRow);
            mHiddenFocusRow = -1;
            manager->SetFocus(&field);
        } else if (focusHidden) {
            // The noted row must survive the focus move, so that a later group can give its focus back.
            const int noted = mHiddenFocusRow;
            auto visible = std::find_if(mFields.begin(), mFields.end(), [](auto& f) { return f->mVisible; });
            if (visible != mFields.end())
                manager->SetFocus(visible->get());
            else
                manager->SetFocus(mEditor);
            mHiddenFocusRow = noted;
        }
    }
    // The fields were blanked above, so the same object is read again under the new group's keys.
    ShowObject(mShownObject.Get(), -1);
}

void EditorWidget::StepGroup(int delta)
{
    SetGroup(mGroupIndex + delta);
    mFocusTick = UpdateCount();
}

// Row skipRow keeps its text and its changed mark; -1 shows all rows. Global rows are filled even
// when object is null, because ApplyRow picks their target itself.
void EditorWidget::ShowObject(EditValObj* object, int skipRow)
{
    if (mGroup == nullptr)
        return;
    mShownObject = object;
    const int rows = std::min(ROWS, static_cast<int>(mGroup->mRows.size()));
    for (int i = 0; i < rows; ++i) {
        if (i == skipRow)
            continue;
        Field(i).SetText("");
        mRowChanged[static_cast<size_t>(i)] = false;
        ApplyRow(object, i, false);
    }
}

void EditorWidget::RefreshRows(int skipRow)
{
    ShowObject(mEditor->mCurrentObj.Get(), skipRow);
}

void EditorWidget::FollowCurrentObject()
{
    EditValObj* current = mEditor->mCurrentObj.Get();
    // Re-shows only on a change of object; doing it each update would wipe text while it is being
    // typed.
    if (current != mShownObject.Get())
        ShowObject(current, -1);
}

void EditorWidget::ShowValue(EditValObj* object, int i)
{
    const EditorRow& row = mGroup->mRows[static_cast<size_t>(i)];
    MyEdit& field = Field(i);
    EditVal value;
    // An object without this key leaves the field as it is, which ShowObject has already blanked.
    if (!EditValObj::GetEditVal(object, row.mKey, value))
        return;
    switch (row.mKind) {
    case ROW_NUMBER:
        field.SetText(FormatString("%g", value.GetNumber()));
        break;
    case ROW_HEX2:
    case ROW_HEX4:
    case ROW_HEX6:
    case ROW_HEX8: {
        // Needs the hex kinds to be consecutive: ROW_HEX6 is two past ROW_HEX2 and gives 2 * 3 = 6
        // digits. The digits are a minimum width, so larger values are not cut.
        const int digits = 2 * (row.mKind - ROW_HEX2 + 1);
        const auto bits = static_cast<uint32_t>(TruncateToInt32(value.GetNumber()));
        field.SetText(FormatString("%0*X", digits, bits));
        break;
    }
    case ROW_YESNO:
        field.SetText(value.GetNumber() == 0 ? "n" : "y");
        break;
    case ROW_TEXT:
        field.SetText(value.GetString());
        break;
    default:
        field.SetText("");
        break;
    }
    if (field.mText.empty())
        return;
    if (const EditorChoiceList* choices = FindChoiceList(i)) {
        for (const EditorChoice& choice : *choices) {
            // Compares with the formatted text, so a choice value must be spelled as shown: a
            // two-digit hex 10 matches "0A", not "A".
            if (choice.mValue == field.mText) {
                field.SetText(choice.mLabel);
                mRowChanged[static_cast<size_t>(i)] = false;
                break;
            }
        }
    }
}

// Text that can't be read, or a key the object lacks, leaves the value unchanged. On a value of
// 10, "*2" gives 20, "/4" gives 2.5 and "+-3" gives 7.
void EditorWidget::ApplyNumber(EditValObj* object, const EditorRow& row, const std::string& text)
{
    if (text.empty())
        return;
    double result = 0.0;
    if (IsRelative(text)) {
        EditVal current;
        double operand = 0.0;
        if (!EditValObj::GetEditVal(object, row.mKey, current) || !ScanNumber(text.substr(1), operand))
            return;
        // Rounding to float comes before the zero test below, so a divisor such as 1e-50, which
        // becomes 0 as a float, is refused too.
        operand = static_cast<float>(operand);
        if (text[0] == '+') {
            result = current.GetNumber() + operand;
        } else if (text[0] == '*') {
            result = current.GetNumber() * operand;
        } else {
            if (operand == 0.0)
                return;
            result = current.GetNumber() / operand;
        }
        if (!std::isfinite(result))
            return;
    } else if (!ScanNumber(text, result)) {
        return;
    }
    EditVal value(result);
    EditValObj::SetEditVal(object, row.mKey, value, mPreviewing);
}

void EditorWidget::ApplyHex(EditValObj* object, const EditorRow& row, const std::string& text)
{
    int32_t bits = 0;
    if (!ScanHex(text, bits))
        return;
    // The bits are stored as a signed number, so "FFFFFFFF" is written as -1; ShowValue turns it
    // back into the same digits.
    EditVal value(static_cast<double>(bits));
    EditValObj::SetEditVal(object, row.mKey, value, mPreviewing);
}

void EditorWidget::ApplyRow(EditValObj* object, int i, bool apply)
{
    if (!HasRow(i))
        return;
    const EditorRow& row = mGroup->mRows[static_cast<size_t>(i)];
    // A global row ignores the object passed in, which is why callers may pass null for it.
    EditValObj* target = row.mGlobal ? static_cast<EditValObj*>(mEditor->mGlobalEditVal.Get()) : object;
    MyEdit& field = Field(i);
    if (target == nullptr) {
        field.SetText("");
        return;
    }
    // True only for values written while browsing a preview popup before a click. It is reset on
    // the ways out below, so it covers this one row.
    mPreviewing = mPreview && !mChoiceClicked;
    if (!apply) {
        ShowValue(target, i);
        mPreviewing = false;
        return;
    }
    const std::string text = field.mText;
    switch (row.mKind) {
    case ROW_NUMBER:
        ApplyNumber(target, row, text);
        break;
    case ROW_HEX2:
    case ROW_HEX4:
    case ROW_HEX6:
    case ROW_HEX8:
        ApplyHex(target, row, text);
        break;
    case ROW_YESNO: {
        // Anything but "y" in either case writes 0, including an empty field.
        EditVal value(StrEqualsNoCase(text, "y") ? 1.0 : 0.0);
        EditValObj::SetEditVal(target, row.mKey, value, mPreviewing);
        break;
    }
    case ROW_TEXT: {
        EditVal value(text);
        EditValObj::SetEditVal(target, row.mKey, value, mPreviewing);
        break;
    }
    default:
        field.SetText("");
        break;
    }
    mPreviewing = false;
    // One write may change what other rows show, so they are read again. Row i is skipped to keep
    // the user's text and cursor. Selected objects that aren't on display need no refresh.
    if (object == mShownObject.Get() || row.mGlobal)
        RefreshRows(i);
}

// Writes the fields as they stand to each selected object, without looking at the changed marks.
void EditorWidget::ApplyRowsToSelection()
{
    for (int i = 0; i < ROWS; ++i)
        for (const auto& object : mEditor->mSelection)
            ApplyRow(object.Get(), i, true);
}

void EditorWidget::Update()
{
    Widget::Update();
    // Must come before the marks are read: a new current object clears them, so keys typed for the
    // previous object don't land on it.
    FollowCurrentObject();
    std::array<bool, ROWS> apply{};
    std::array<bool, ROWS> relative{};
    for (size_t i = 0; i < static_cast<size_t>(ROWS); ++i) {
        if (!mRowChanged[i])
            continue;
        const std::string& text = mFields[i]->mText;
        if (StartsWithOperator(text)) {
            relative[i] = true;
            // Operator text waits for Enter. Applied while typing, "*12" would first multiply by 1
            // and then by 12, and "+12" would add 1 and then 12.
            apply[i] = mRowEntered[i];
        } else {
            // Plain text is applied as it is typed. A key that changes nothing, such as a cursor
            // key, leaves it equal to the baseline and writes nothing.
            apply[i] = text != mBaseline[i];
        }
    }
    mRowChanged.fill(false);
    mRowEntered.fill(false);
    // ApplyPendingRows reads mGroup without a test, so a missing group must be caught here.
    if (mGroup != nullptr && std::find(apply.begin(), apply.end(), true) != apply.end())
        ApplyPendingRows(apply, relative);
}

void EditorWidget::ApplyPendingRows(const std::array<bool, ROWS>& apply, const std::array<bool, ROWS>& relative)
{
    const int rows = std::min(ROWS, static_cast<int>(mGroup->mRows.size()));
    // Applying one row re-shows the others; rows edited in the same update must keep what was typed.
    std::array<std::string, ROWS> typed;
    for (int i = 0; i < rows; ++i)
        typed[static_cast<size_t>(i)] = Field(i).mText;
    for (int i = 0; i < rows; ++i) {
        if (!apply[static_cast<size_t>(i)])
            continue;
        // An earlier row's write may have re-read this field from the object, so the typed text is
        // put back before it is applied.
        if (Field(i).mText != typed[static_cast<size_t>(i)])
            Field(i).SetText(typed[static_cast<size_t>(i)]);
        if (mGroup->mRows[static_cast<size_t>(i)].mGlobal) {
            // Written once, not once per selected object; otherwise "+5" on a global value would
            // be added for each of them.
            ApplyRow(nullptr, i, true);
        } else if (mEditor->mSingleSelect) {
            if (mShownObject.Get() != nullptr)
                ApplyRow(mShownObject.Get(), i, true);
        } else {
            // The shown object may be re-read while the selection is applied; keep it alive meanwhile.
            RefPtr<EditValObj> shown = mShownObject;
            for (const auto& object : mEditor->mSelection)
                ApplyRow(object.Get(), i, true);
        }
        // Replaces the operator text by its result: "+5" on 10 leaves 15 in the field.
        if (relative[static_cast<size_t>(i)] && mShownObject.Get() != nullptr)
            ApplyRow(mShownObject.Get(), i, false);
    }
}

void EditorWidget::ClosePopupQuietly()
{
    mPopup->Close(false);
}

// Row -1 lists the groups. For a value row, flags of -1 places the popup just above the field and
// ignores x and y.
void EditorWidget::ShowChoices(int row, bool preview, int x, int y, int flags)
{
    mPopup->mList->mFont = FONT_SMALL;
    mPopup->mMaxWidth = 200;
    mPopup->mMaxHeight = 200;
    std::string title = "Choose Group";
    const EditorChoiceList* choices = nullptr;
    if (row != -1) {
        if (!HasRow(row)) {
            ClosePopupQuietly();
            return;
        }
        title = GetRowLabel(row);
        choices = FindChoiceList(row);
    }

    ClosePopupQuietly();
    mPopup->ClearItems();
    // Holds one value per popup line in the same order; ChoiceMade looks values up by line number,
    // so the two must be cleared and filled together.
    mPopupValues.clear();
    mPopup->mTitle = title;
    mChoiceRow = row;
    mPreview = preview;
    mChoiceClicked = false;
    // Taken before a preview can write anything, since ListClosed relies on Undo to bring back
    // this state.
    mEditor->TakeUndoSnapshot(false);

    mPopup->mTitleTextColor = Color::White;
    mPopup->mTitleFont = FONT_SMALL;
    if (preview) {
        mPopup->mTitleBkgColor = Color(0, 0, 128, 192);
        mPopup->mList->SetColor(ListWidget::COLOR_BKG, Color(255, 255, 255, 192));
    } else {
        mPopup->mTitleBkgColor = Color::FromInt(0x4040A0);
        mPopup->mList->SetColor(ListWidget::COLOR_BKG, Color::White);
    }

    auto addLine = [this](const std::string& value, const std::string& text) {
        mPopupValues.push_back(value);
        mPopup->AddItem(text);
    };
    if (row == -1) {
        // Group lines carry no value, because ChoiceMade uses the line number itself as the group
        // index.
        for (const EditorGroup& group : mGroups)
            addLine(std::string(), group.mName);
    } else if (choices != nullptr) {
        for (const EditorChoice& choice : *choices)
            addLine(choice.mValue, choice.mLabel);
    } else {
        // The empty value makes ChoiceMade ignore a pick of this line.
        addLine(std::string(), "No Choices");
    }

    mPopup->mValueText.clear();
    if (row != -1 && flags == -1) {
        const MyEdit& field = Field(row);
        mPopup->Open(field.mX, field.mY - 15, PopupListWidget::OPEN_BOTTOM_EDGE);
        return;
    }
    if (row != -1) {
        mPopup->mTitle.append(": ");
        mPopup->mValueText = Trim(Field(row).mText);
    }
    mPopup->Open(x, y, flags);
}

void EditorWidget::ChoiceMade(int line, bool clicked)
{
    if (line < 0 || line >= static_cast<int>(mPopupValues.size()))
        return;
    if (mChoiceRow >= 0 && mChoiceRow < ROWS) {
        if (clicked)
            mChoiceClicked = true;
        const std::string& value = mPopupValues[static_cast<size_t>(line)];
        if (value.empty())
            return;
        if (!mPopup->mValueText.empty())
            mPopup->mValueText = value;
        // Only fills the field and marks the row; the object is written in the next Update.
        SetRowText(line, value, mChoiceRow);
    } else if (mChoiceRow == -1) {
        SetGroup(line);
        mFocusTick = UpdateCount();
    }
}

void EditorWidget::ListClicked(int, int index, int clickCount)
{
    if (clickCount > 0)
        ChoiceMade(index, true);
}

void EditorWidget::ListHiliteChanged(int, int, int newIndex)
{
    // Outside preview mode, moving the highlight has no effect and only a click picks a line.
    if (mPreview)
        ChoiceMade(newIndex, false);
}

void EditorWidget::ListClosed(int)
{
    if (mPreview && !mChoiceClicked) {
        // A previewed value still waiting for the next update must not land on the restored objects.
        if (mChoiceRow >= 0 && mChoiceRow < ROWS)
            mRowChanged[static_cast<size_t>(mChoiceRow)] = false;
        // Undo runs first so that the rows are read from the restored values.
        mEditor->Undo(true);
        RefreshRows(-1);
    }
    // Later edits through the fields are not previews.
    mPreview = false;
    FocusEditor();
    mChoiceRow = -1;
}

void EditorWidget::CycleChoice(int row, bool up)
{
    const EditorChoiceList* list = FindChoiceList(row);
    // A list whose first value is empty is not cycled. Past this test at least one value is
    // usable, so the searches below always find a line.
    if (list == nullptr || list->empty() || list->front().mValue.empty())
        return;
    const int count = static_cast<int>(list->size());
    MyEdit& field = Field(row);
    const std::string text = Trim(field.mText);
    auto valueAt = [list](int i) -> const std::string& { return (*list)[static_cast<size_t>(i)].mValue; };

    int n = 0;
    if (field.mChoiceIndex >= 0 && field.mChoiceIndex < count && StrEqualsNoCase(valueAt(field.mChoiceIndex), text)) {
        n = field.mChoiceIndex;
    } else {
        for (int i = 0; i < count; ++i) {
            if (StrEqualsNoCase(valueAt(i), text)) {
                n = i;
                break;
            }
        }
    }

    int next = -1;
    if (up) {
        // Takes the nearest line with a value in the chosen direction, skipping empty ones. The
        // second loop applies at the end of the list and stays there instead of wrapping: with
        // "a", "", "b", down goes from "a" to "b" and then remains on "b".
        for (int i = n - 1; i >= 0 && next < 0; --i)
            if (!valueAt(i).empty())
                next = i;
        for (int i = 0; i < count && next < 0; ++i)
            if (!valueAt(i).empty())
                next = i;
    } else {
        for (int i = n + 1; i < count && next < 0; ++i)
            if (!valueAt(i).empty())
                next = i;
        for (int i = count - 1; i >= 0 && next < 0; --i)
            if (!valueAt(i).empty())
                next = i;
    }
    SetRowText(next, valueAt(next), row);
}

void EditorWidget::SetRowText(int choiceIndex, const std::string& text, int row)
{
    if (row < 0 || row >= ROWS)
        return;
    MyEdit& field = Field(row);
    field.mChoiceIndex = choiceIndex;
    field.SetText(text);
    field.mHilitePos = -1;
    mRowChanged[static_cast<size_t>(row)] = true;
    // The baseline is made to differ from the text, so Update sees a change even when the same
    // value is picked again.
    mBaseline[static_cast<size_t>(row)] = text.empty() ? "xxx" : "";
}

// The help text is an ordinary choice list in the definitions; its labels are the lines and its
// values are unused here.
void EditorWidget::FillKeyboardHelp(PopupListWidget& list)
{
    auto it = mChoiceLists.find("help_keyboard");
    if (it == mChoiceLists.end()) {
        list.AddItem("No keyboard help found");
        return;
    }
    for (const EditorChoice& choice : it->second)
        list.AddItem(choice.mLabel);
}

void EditorWidget::NoteRowUse(int row)
{
    mFocusRow = row;
    // Using a row gives up the remembered hidden one, so a later group change doesn't pull the
    // focus away.
    mHiddenFocusRow = -1;
    mFocusTick = UpdateCount();
}

} // namespace Lumo
