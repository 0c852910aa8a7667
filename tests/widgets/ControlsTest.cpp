/*
 * Drives buttons, hyperlinks, checkboxes and sliders through a real WidgetManager, with mouse
 * calls as input and no window. Results are read in two ways: a listener turns callbacks into
 * lines of text, and drawing goes to a 200 x 100 memory image whose pixels are compared. Time
 * passes only through UpdateFrame, so held ticks and fades are exact counts of calls. Tests that
 * look at pixels must draw first, since input alone does not change the image.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/BoxFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/CheckboxListener.h"
#include "widgets/DialogButton.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/Slider.h"
#include "widgets/SliderListener.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using LumoTest::BoxFont;

namespace {

using Log = std::vector<std::string>;

// Records every callback as one line of text, so a test can compare kind, id, value and order in a
// single expectation.
class Listener : public ButtonListener, public CheckboxListener, public SliderListener
{
public:
    void ButtonPressed(int id, int count) override { Add("pressed", id, count); }
    void ButtonReleased(int id) override { Add("released", id); }
    void ButtonHeldTick(int id) override { Add("held", id); }
    void ButtonMouseEnter(int id) override { Add("enter", id); }
    void ButtonMouseLeave(int id) override { Add("leave", id); }
    void CheckboxChecked(int id, bool checked) override { Add("checked", id, checked ? 1 : 0); }
    void SliderValueChanged(int id, double value) override
    {
        // to_string gives six decimals and the cut keeps four characters, so 0.5 becomes
        // "0.500000" and then "0.50". Digits are dropped, not rounded.
        mLog.push_back("slider " + std::to_string(id) + " " + std::to_string(value).substr(0, 4));
    }

    // Hands over the log and leaves it empty, so each expectation sees just the events since the
    // previous Take.
    Log Take()
    {
        Log out;
        out.swap(mLog);
        return out;
    }

    Log mLog;

private:
    // The default -99 means that there is no second value. A callback that really passed -99 would
    // be logged without it.
    void Add(const std::string& what, int id, int extra = -99)
    {
        mLog.push_back(what + " " + std::to_string(id) + (extra == -99 ? "" : " " + std::to_string(extra)));
    }
};

class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest() : mManager(&mApp)
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        mManager.Resize(Rect(0, 0, 200, 100), Rect(0, 0, 200, 100));
        ClearScreen();
        // The image has the same size as the manager's area, and it is filled before the manager
        // is given it to draw on.
        mManager.mImage = &mScreen;
    }
    ~ControlsTest() override { mManager.RemoveAllWidgets(false, false); }

    // A picture of w x h pixels of one colour.
    std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t argb)
    {
        auto image = std::make_unique<MemoryImage>(&mApp);
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h), argb);
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }
    // Opaque black, so that pictures copy onto it unchanged.
    void ClearScreen()
    {
        std::vector<uint32_t> black(200 * 100, 0xFF000000);
        mScreen.SetPixels(black.data(), 200, 100, true);
    }
    // The row stride is fixed at 200 to match ClearScreen; x must stay in 0..199 and y in 0..99.
    uint32_t Pixel(int x, int y) { return mScreen.GetPixels()[y * 200 + x]; }
    // Marking everything dirty forces a full repaint, whatever the widgets asked for themselves. A
    // test of whether a widget asks for its own repaint must call DrawScreen alone.
    void Redraw()
    {
        mManager.MarkAllDirty();
        mManager.DrawScreen();
    }

    LumoAppBase mApp;
    NativeDisplay mDisplay;
    MemoryImage mScreen{&mApp};
    Listener mListener;
    // Declared last, so it is destroyed first, while the app, display, image and listener it works
    // with still exist.
    WidgetManager mManager;
};

TEST_F(ControlsTest, ButtonClickNeedsReleaseOverIt)
{
    ButtonWidget button(7, &mListener);
    button.Resize(10, 10, 50, 20);
    mManager.AddWidget(&button);
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mManager.UpdateFrame();
    mManager.MouseUp(20, 20, 1);
    EXPECT_EQ(mListener.Take(), (Log{"enter 7", "pressed 7 1", "held 7", "released 7"}));

    mManager.MouseDown(20, 20, 2);
    mManager.MouseMove(150, 80);
    mManager.UpdateFrame(); // not over it: no held tick
    mManager.MouseUp(150, 80, 1);
    // The press is reported with its count of 2, but letting go outside gives no "released".
    EXPECT_EQ(mListener.Take(), (Log{"pressed 7 2", "leave 7"}));

    // A release while the window lacks the focus is no click either.
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mManager.mHasFocus = false;
    mManager.MouseUp(20, 20, 1);
    EXPECT_EQ(mListener.Take(), (Log{"enter 7", "pressed 7 1"}));
}

TEST_F(ControlsTest, PlainButtonBevelFlipsWhenPressedOrInverted)
{
    ButtonWidget button(1, &mListener);
    button.Resize(10, 10, 50, 20);
    mManager.AddWidget(&button);
    // Pressing and inverting each swap the two bevel colours, so doing both gives the look of a
    // button at rest.
    struct Case
    {
        const char* name;
        bool inverted;
        bool press;
        uint32_t topLeft, bottomRight;
    };
    const Case cases[] = {
        {"at rest", false, false, 0xFFFFFFFF, 0xFF000000},
        {"pressed", false, true, 0xFF000000, 0xFFFFFFFF},
        {"inverted at rest", true, false, 0xFF000000, 0xFFFFFFFF},
        {"inverted pressed", true, true, 0xFFFFFFFF, 0xFF000000},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        button.mInverted = tc.inverted;
        mManager.MouseMove(20, 20);
        if (tc.press)
            mManager.MouseDown(20, 20, 1);
        Redraw();
        EXPECT_EQ(Pixel(10, 10), tc.topLeft);
        // The last pixel inside the button: 10 + 50 - 1 = 59 across and 10 + 20 - 1 = 29 down.
        EXPECT_EQ(Pixel(59, 29), tc.bottomRight);
        EXPECT_EQ(Pixel(30, 20), 0xFFD4D4D4u); // background colour 5
        if (tc.press)
            mManager.MouseUp(20, 20, 1);
    }
}

TEST_F(ControlsTest, ButtonPicturesFollowTheState)
{
    auto normal = Solid(20, 10, 0xFF0000FF);
    auto over = Solid(20, 10, 0xFF00FF00);
    auto down = Solid(20, 10, 0xFFFF0000);
    auto disabled = Solid(20, 10, 0xFF808080);
    ButtonWidget button(1, &mListener);
    // The button is given plain pointers; the images stay owned by the locals above and must live
    // as long as it draws.
    button.mButtonImage = normal.get();
    button.mOverImage = over.get();
    button.mDownImage = down.get();
    button.mDisabledImage = disabled.get();
    button.Resize(0, 0, 20, 10);
    mManager.AddWidget(&button);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
    mManager.MouseMove(5, 5);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
    mManager.MouseDown(5, 5, 1);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    mManager.MouseUp(5, 5, 1);
    // The pointer is still over the button here, so this also shows that the disabled picture wins
    // over the hover one.
    button.SetDisabled(true);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFF808080u);
}

TEST_F(ControlsTest, HoverFadeRunsPerUpdate)
{
    auto normal = Solid(20, 10, 0xFF0000FF);
    auto over = Solid(20, 10, 0xFF00FF00);
    ButtonWidget button(1, &mListener);
    button.mButtonImage = normal.get();
    button.mOverImage = over.get();
    button.mOverAlphaFadeInSpeed = 0.1;
    button.Resize(0, 0, 20, 10);
    mManager.AddWidget(&button);
    mManager.MouseMove(5, 5);
    for (int i = 0; i < 9; i++)
        mManager.UpdateFrame();
    // Nine steps of 0.1 leave the fade short of full, so the pixel is a mix of both pictures. The
    // tenth has to land on exactly 1.0, where the hover picture shows unmixed.
    EXPECT_LT(button.mOverAlpha, 1.0);
    Redraw();
    const uint32_t blended = Pixel(5, 5);
    EXPECT_NE(blended, 0xFF0000FFu);
    EXPECT_NE(blended, 0xFF00FF00u);
    mManager.UpdateFrame();
    EXPECT_EQ(button.mOverAlpha, 1.0);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
    // No fade-out speed: the hover picture goes at once.
    mManager.MouseMove(150, 50);
    EXPECT_EQ(button.mOverAlpha, 0.0);
    // With a fade-out speed it starts from full and steps down per update.
    button.mOverAlphaFadeOutSpeed = 0.25;
    mManager.MouseMove(5, 5);
    mManager.MouseMove(150, 50);
    // No update ran between entering and leaving, so the 1.0 cannot come from the fade-in; leaving
    // itself sets it.
    EXPECT_EQ(button.mOverAlpha, 1.0);
    mManager.UpdateFrame();
    EXPECT_DOUBLE_EQ(button.mOverAlpha, 0.75);
    // Three of these steps go from 0.75 to 0; the other two check that the value stops there and
    // does not go negative.
    for (int i = 0; i < 5; i++)
        mManager.UpdateFrame();
    EXPECT_EQ(button.mOverAlpha, 0.0);
}

TEST_F(ControlsTest, LabelIsPlacedByJustificationAndFont)
{
    ButtonWidget button(1, &mListener);
    BoxFont font;
    button.SetFont(&font);
    button.mLabel = "ab"; // 20 pixels wide
    button.Resize(10, 10, 60, 20);
    mManager.AddWidget(&button);
    // The button keeps its own copy of the font, so the draw calls are recorded on that copy and
    // not on the local one.
    auto* clone = static_cast<BoxFont*>(button.mFont.get());
    ASSERT_NE(clone, &font);
    struct Case
    {
        int justify;
        int x;
    };
    // y = (ascent + height - ascent / 6 - 1) / 2 = (8 + 20 - 1 - 1) / 2 = 13
    for (const Case& tc : {Case{0, 20}, Case{1, 40}, Case{-1, 0}}) {
        button.mLabelJustify = tc.justify;
        // The copy keeps adding to its list, so it is emptied before each draw to leave exactly
        // one call.
        clone->mCalls.clear();
        Redraw();
        ASSERT_EQ(clone->mCalls.size(), 1u);
        EXPECT_EQ(clone->mCalls[0].mX, tc.x) << tc.justify;
        EXPECT_EQ(clone->mCalls[0].mY, 13);
    }
}

TEST_F(ControlsTest, ALabelWithoutAFontGetsTheDefaultSystemFont)
{
    ButtonWidget plain(1, &mListener);
    plain.Resize(0, 0, 60, 20);
    ButtonWidget labelled(2, &mListener);
    labelled.mLabel = "OK";
    labelled.Resize(0, 30, 60, 20);
    mManager.AddWidget(&plain);
    mManager.AddWidget(&labelled);
    Redraw();
    // Drawing without a label must not create a font.
    EXPECT_EQ(plain.mFont, nullptr);
    EXPECT_NE(labelled.mFont, nullptr);
}

TEST_F(ControlsTest, HyperlinkDrawsUnderlinedInItsHoverColour)
{
    HyperlinkWidget link(&mListener);
    BoxFont font;
    link.SetFont(&font);
    link.mLabel = "ab";
    link.mColor = Color(0, 0, 255);
    link.mOverColor = Color(255, 0, 0);
    link.mUnderlineSize = 2;
    link.Resize(0, 0, 40, 20);
    mManager.AddWidget(&link);
    EXPECT_TRUE(link.mDoFinger);
    Redraw();
    // x = (40 - 20) / 2 = 10, baseline y = (8 + 20) / 2 - 1 = 13, underline rows 16 and 17.
    EXPECT_EQ(Pixel(10, 16), 0xFF0000FFu);
    // The far corner of the underline: column 10 + 20 - 1 = 29 in the second of its two rows. The
    // next check, one row lower, must still find the black screen.
    EXPECT_EQ(Pixel(29, 17), 0xFF0000FFu);
    EXPECT_EQ(Pixel(10, 18), 0xFF000000u);
    mManager.MouseMove(15, 10);
    EXPECT_EQ(mApp.mCursorKind, 1); // the hand
    // DrawScreen without MarkAllDirty: the new colour appears only if the hover made the link ask
    // for a repaint.
    mManager.DrawScreen();
    EXPECT_EQ(Pixel(10, 16), 0xFFFF0000u);
    mManager.MouseMove(150, 50);
    EXPECT_EQ(mApp.mCursorKind, 0);
}

TEST_F(ControlsTest, DialogButtonShiftsItsLabelWhenDown)
{
    // The skin is one flat colour, so it looks the same at any button size and a pixel of another
    // colour must belong to the label.
    auto skin = Solid(9, 9, 0xFF102030);
    DialogButton button(skin.get(), 3, &mListener);
    BoxFont font;
    button.SetFont(&font);
    button.mLabel = "ab";
    button.Resize(0, 0, 60, 20);
    mManager.AddWidget(&button);
    auto* clone = static_cast<BoxFont*>(button.mFont.get());
    Redraw();
    EXPECT_EQ(Pixel(0, 0), 0xFF102030u);
    ASSERT_EQ(clone->mCalls.size(), 1u);
    // x = (60 - 20) / 2 = 20, y = (8 + 20 - 1 - 1 - 1) / 2 = 12; the first box covers 20..28 x 4..11.
    EXPECT_EQ(clone->mCalls[0].mX, 20);
    EXPECT_EQ(clone->mCalls[0].mY, 12);
    EXPECT_EQ(Pixel(20, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(29, 5), 0xFF102030u);
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, 1);
    Redraw();
    // Pressed: everything after the skin moves by (1, 1).
    EXPECT_EQ(Pixel(20, 4), 0xFF102030u);
    EXPECT_EQ(Pixel(29, 5), 0xFFFFFFFFu);
    mManager.MouseUp(5, 5, 1);
}

TEST_F(ControlsTest, CheckboxFlipsOnAnyButton)
{
    // Without a picture the box draws its own outline, background and cross, which the pixel
    // checks below rely on.
    Checkbox box(nullptr, nullptr, 4, &mListener);
    box.Resize(0, 0, 10, 10);
    mManager.AddWidget(&box);
    // Each press and release flips the state once, whatever the count, so three of them go on,
    // off, on.
    for (int count : {1, -1, 3}) {
        mManager.MouseDown(5, 5, count);
        mManager.MouseUp(5, 5, count);
    }
    EXPECT_EQ(mListener.Take(), (Log{"checked 4 1", "checked 4 0", "checked 4 1"}));
    EXPECT_TRUE(box.IsChecked());
    // The second argument decides whether the listener hears of the change.
    box.SetChecked(false, false);
    EXPECT_TRUE(mListener.Take().empty());
    box.SetChecked(true, true);
    EXPECT_EQ(mListener.Take(), (Log{"checked 4 1"}));
    Redraw();
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu); // outline
    EXPECT_EQ(Pixel(5, 1), 0xFF505050u); // background
    const uint32_t cross = Pixel(4, 4);
    // The cross is checked by channel: red and green nearly full and blue at zero, which leaves
    // room for a slightly darker shade.
    EXPECT_GE((cross >> 16) & 0xFF, 0xF0u);
    EXPECT_GE((cross >> 8) & 0xFF, 0xF0u);
    EXPECT_EQ(cross & 0xFF, 0u);
    box.SetChecked(false, false);
    Redraw();
    // The same pixel shows the background once unchecked, so the colour found above did come from
    // the cross.
    EXPECT_EQ(Pixel(4, 4), 0xFF505050u);
}

TEST_F(ControlsTest, CheckboxSheetPicksItsSourceRectangle)
{
    std::vector<uint32_t> pixels(20 * 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++)
            pixels[static_cast<size_t>(y * 20 + x)] = x < 10 ? 0xFF111111 : 0xFF222222;
    MemoryImage sheet(&mApp);
    sheet.SetPixels(pixels.data(), 20, 10, true);
    Checkbox box(&sheet, nullptr, 4, &mListener);
    // The rectangles are in sheet coordinates as x, y, width and height: the left half is used for
    // unchecked, the right half for checked.
    box.mUncheckedRect = Rect(0, 0, 10, 10);
    box.mCheckedRect = Rect(10, 0, 10, 10);
    box.Resize(0, 0, 10, 10);
    mManager.AddWidget(&box);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFF111111u);
    box.SetChecked(true, false);
    Redraw();
    EXPECT_EQ(Pixel(5, 5), 0xFF222222u);
}

// Adds a slider 110 pixels wide with a thumb of 10, which leaves 100 pixels of travel: one pixel
// is worth 0.01 and the value is the thumb's left edge divided by 100.
class SliderTest : public ControlsTest
{
protected:
    SliderTest() : mThumb(Solid(10, 10, 0xFFFFFFFF))
    {
        mSlider.mThumbImage = mThumb.get();
        mSlider.Resize(0, 0, 110, 10);
        mManager.AddWidget(&mSlider);
    }
    // Runs before mSlider is destroyed, so the manager lets go of it while it still exists. The
    // base destructor would come too late, after the members of this class are gone.
    ~SliderTest() override { mManager.RemoveAllWidgets(false, false); }

    std::unique_ptr<MemoryImage> mThumb;
    Slider mSlider{9, &mListener};
};

TEST_F(SliderTest, TrackClickJumpsAndReportsAtRelease)
{
    mManager.MouseMove(55, 5);
    mManager.MouseDown(55, 5, 1);
    // The click centres the thumb on the pointer: (55 - 5) / 100 = 0.5. The value changes at the
    // press, while the listener hears of it at the release.
    EXPECT_DOUBLE_EQ(mSlider.mValue, 0.5);
    EXPECT_TRUE(mListener.Take().empty());
    mManager.MouseUp(55, 5, 1);
    EXPECT_EQ(mListener.Take(), (Log{"slider 9 0.50"}));
}

TEST_F(SliderTest, DraggingPastTheEndsClampsAndStopsReporting)
{
    // Thumb at 0..9; grab it at 4.
    mManager.MouseMove(4, 5);
    EXPECT_EQ(mApp.mCursorKind, 2);
    mManager.MouseDown(4, 5, 1);
    ASSERT_TRUE(mSlider.mDragging);
    // The thumb was grabbed 4 pixels from its left edge and keeps that offset, so a pointer at 54
    // puts the edge at 50.
    mManager.MouseMove(54, 5);
    EXPECT_DOUBLE_EQ(mSlider.mValue, 0.5);
    mManager.MouseMove(300, 5);
    mManager.MouseMove(400, 5);
    mManager.MouseMove(-50, 5);
    mManager.MouseMove(-80, 5);
    mManager.MouseUp(-80, 5, 1);
    // Moving from 300 to 400 or from -50 to -80 leaves the clamped value as it was and reports
    // nothing. The second "0.00" comes from the release, which reports even without a change.
    EXPECT_EQ(mListener.Take(), (Log{"slider 9 0.50", "slider 9 1.00", "slider 9 0.00", "slider 9 0.00"}));
    EXPECT_FALSE(mSlider.mDragging);
    EXPECT_EQ(mApp.mCursorKind, 0);
}

TEST_F(SliderTest, NarrowTrackDrawsOnlyTheEndCells)
{
    // Cells of 10 x 4: left red, middle green, right blue.
    std::vector<uint32_t> pixels(30 * 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 30; x++)
            pixels[static_cast<size_t>(y * 30 + x)] = x < 10 ? 0xFFFF0000 : x < 20 ? 0xFF00FF00 : 0xFF0000FF;
    MemoryImage track(&mApp);
    track.SetPixels(pixels.data(), 30, 4, true);
    mSlider.mTrackImage = &track;
    // Without a thumb nothing covers the track pixels that are sampled.
    mSlider.mThumbImage = nullptr;
    struct Case
    {
        int width;
        const char* row; // r, g, b or . per 5-pixel step along the track's middle row
    };
    // At width 15 the left cell covers 0..9 and the right one 5..14, so the samples at 0, 5, 10
    // and 15 read r, b, b and black. At width 45 the right cell starts at 35, and middle copies at
    // 10, 20 and 30 fill the space up to there.
    const Case cases[] = {
        {15, "rbb."}, // narrower than two cells: the right cell overdraws the left
        {20, "rrbb"},
        {45, "rrgggggbb."}, // three middle copies, clipped where the right cell begins
    };
    for (const Case& tc : cases) {
        // The slider changes width between cases, so pixels left from an earlier one could show up
        // where a dot is expected.
        ClearScreen();
        mSlider.Resize(0, 0, tc.width, 10);
        Redraw();
        std::string row;
        // The expected string sets how many samples are taken; a dot at its end checks that
        // nothing is drawn past the slider.
        for (int x = 0; x < static_cast<int>(std::string(tc.row).size()); x++) {
            uint32_t p = Pixel(x * 5, 4);
            row += p == 0xFFFF0000 ? 'r' : p == 0xFF00FF00 ? 'g' : p == 0xFF0000FF ? 'b' : '.';
        }
        EXPECT_EQ(row, tc.row) << tc.width;
    }
}

} // namespace
