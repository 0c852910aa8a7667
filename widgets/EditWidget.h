#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "widgets/Widget.h"

namespace Lumo {

class EditListener;
class Font;

// One-line text entry: cursor and selection, horizontal scrolling, a mask character, limits by
// characters and pixels, editing keys, word selection, the clipboard and one level of undo.
class EditWidget : public Widget
{
public:
    enum
    {
        COLOR_BKG = 0,
        COLOR_OUTLINE = 1,
        COLOR_TEXT = 2,
        COLOR_HILITE = 3,
        COLOR_HILITE_TEXT = 4,
    };

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    using Widget::MarkDirty;
    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;

    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override;
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    virtual void ProcessKey(int keyCode, char ch);
    virtual void HiliteWord();
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    virtual void SetText(const std::string& text, bool leftPosToZero = true);
    virtual bool IsPartOfWord(char c);
    virtual int GetCharAt(int x, int y);
    virtual void FocusCursor(bool bigJump);

    void AddWidthCheckFont(Font* font, int width = -1);
    // The text as drawn: the text itself, or as many mask characters.
    const std::string& GetDisplayText();
    // Pixel width of the display text's first count characters (count clamped to the text); 0 without a font.
    int DisplayWidth(int count);

    int mId;
    std::string mText;
    std::string mMaskedText;
    std::unique_ptr<Font> mFont;
    std::vector<std::pair<std::unique_ptr<Font>, int>> mWidthCheckFonts;
    EditListener* mListener;
    bool mShowingCursor = false;
    bool mDrawSelOverride = false;
    bool mHadDoubleClick = false;
    int mCursorPos = 0;
    int mHilitePos = -1;
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    int mLeftPos = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mPasswordChar = 0;
    std::string mUndoText;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    int mLastModifyIdx = 0;

private:
    bool HasSelection() const { return mHilitePos != -1 && mHilitePos != mCursorPos; }
    bool IsKeyHeld(int key) const;
    void SetAppCursor(int kind);
    Font* EnsureFont();
    bool CanDraw(char c);
    void ApplyPixelLimits();
    void EraseSelection();
};

} // namespace Lumo
