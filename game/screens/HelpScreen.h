#pragma once
#include <memory>

#include "widgets/ButtonListener.h"
#include "widgets/CheckboxListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class ScreenHost;
class VexilButton;

// One row of a help page: up to three lines of text, and for a style shot its name and points.
struct HelpRow
{
    const char* mLines[3];
    const char* mName;
    const char* mPoints;
};

struct HelpPage
{
    const char* mTitle;
    const char* mIntro[2];
    HelpRow mRows[4];
};

// "How to Play": eleven pages of fixed text with pictures, paged with Previous and Next.
class HelpScreen : public Widget, public ButtonListener, public CheckboxListener
{
public:
    static constexpr int PAGE_COUNT = 11;
    static constexpr int OPTIONS_DIALOG_ID = 19;
    enum
    {
        OK_ID = 0,
        PREVIOUS_ID = 1,
        NEXT_ID = 2,
    };
    static const HelpPage PAGES[PAGE_COUNT];

    // Previous and Next are offered while the options dialog is open.
    HelpScreen(ScreenHost& app, bool paged);
    ~HelpScreen() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void ButtonReleased(int id) override;

    void SetPage(int page);
    // The column of the picture grid a page draws from; -1 for the page of the one large picture.
    static int PictureColumn(int page);
    // The baseline offset in a row of its first line, by the number of lines it has.
    static int FirstLineOffset(int lineCount, bool styleShot);
    static int LineCount(const HelpRow& row);

    ScreenHost& mApp;
    std::unique_ptr<VexilButton> mOkButton;
    std::unique_ptr<VexilButton> mPreviousButton;
    std::unique_ptr<VexilButton> mNextButton;
    bool mPaged = false;
    int mPage = 1;
};

} // namespace Lumo
