/*
 * Tests a skinned button's hit test, blinking, sounds, drawing and caption colours, by direct
 * calls and through the widget manager's update and mouse passes. The fixture supplies an
 * application that logs its sounds, a manager of window size and a sheet with one colour per
 * button state. A derived fixture adds a font of three layers, whose colours the palette code
 * rewrites in place. The application pointer, the button font and the screen mover are globals, so
 * code that swaps one in also puts it back or clears it before its own object goes away.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/RecordingSounds.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/ButtonStyles.h"
#include "game/fx/VexilButton.h"
#include "game/fx/WidgetMover.h"
#include "graphics/FontData.h"
#include "graphics/FontTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

// An application whose sounds write down what they do.
class ButtonApp : public LumoAppBase
{
public:
    ButtonApp() { mSoundManager = &mSounds; }
    // The member sounds are destroyed before the base class destructor runs, so the base's pointer
    // to them has to be cleared here, or it would dangle during that destructor.
    ~ButtonApp() override { mSoundManager = nullptr; }

    RecordingSounds mSounds;
};

// Presses and releases go into one log, so a test checks their order as well as their number. The
// click count keeps its sign.
class Listener : public ButtonListener
{
public:
    void ButtonPressed(int id, int clicks) override
    {
        mLog.push_back("pressed " + std::to_string(id) + " " + std::to_string(clicks));
    }
    void ButtonReleased(int id) override { mLog.push_back("released " + std::to_string(id)); }
    Log mLog;
};

// Skinned buttons over a sheet of three 20 x 10 frames of different colours (normal blue, over green,
// down red), so a swapped frame shows in the pixels; the manager has the size of the game's window.
class VexilButtonTest : public ::testing::Test
{
protected:
    VexilButtonTest()
    {
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        mApp.mWidgetManager->Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        mSheet.Allocate(20, 30);
        uint32_t* pixels = mSheet.GetPixels();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                pixels[y * 20 + x] = y < 10 ? 0xFF0000FFu : y < 20 ? 0xFF00FF00u : 0xFFFF0000u;
        // The pixels were written straight into the buffer, so the image is told about the change
        // once they are all in place.
        mSheet.OnPixelsChanged();
    }

    // The button is as large as one frame and is not yet in the widget manager. The caller owns
    // it; a test that adds it to the manager must remove it again before the pointer frees it.
    std::unique_ptr<VexilButton> MakeButton(ButtonListener* listener = nullptr, int id = 1)
    {
        auto button = std::make_unique<VexilButton>(&mSheet, id, listener);
        button->Resize(0, 0, 20, 10);
        button->mNormalRect = Rect(0, 0, 20, 10);
        button->mOverRect = Rect(0, 10, 20, 10);
        button->mDownRect = Rect(0, 20, 20, 10);
        return button;
    }

    // Runs the widget manager's update pass n times.
    void Updates(int n)
    {
        // No application loop runs here, so the update count is raised by hand, before the pass,
        // and widgets see the new value during it.
        for (int i = 0; i < n; ++i) {
            ++mApp.mUpdateCount;
            mApp.mWidgetManager->UpdateFrame();
        }
    }

    ButtonApp mApp;
    MemoryImage mSheet;
};

} // namespace

// ---- Buttons ----

TEST_F(VexilButtonTest, HitAlphaTakesThePointerOnlyWhereTheImageIsOpaqueEnough)
{
    MemoryImage hit;
    hit.Allocate(4, 1);
    uint32_t* pixels = hit.GetPixels();
    pixels[0] = 0x00FFFFFF;
    pixels[1] = 0x80FFFFFF;
    pixels[2] = 0x81FFFFFF;
    pixels[3] = 0xFF000000;
    std::unique_ptr<VexilButton> button = MakeButton();
    button->mButtonImage = &hit;
    // The alpha must be above the threshold, not equal to it: at 0x80 the pixel with 0x80 lets the
    // pointer through and the one with 0x81 takes it. Colour plays no part, as opaque black
    // counts. Threshold 0 switches the test off, so even the clear pixel at 0,0 takes the pointer.
    // Points left of, right of or below the 4 x 1 image never do once there is a threshold.
    struct Case
    {
        int threshold, x, y;
        bool visible;
    } cases[] = {{0, 0, 0, true},    {0x80, 0, 0, false}, {0x80, 1, 0, false}, {0x80, 2, 0, true},
                 {0x80, 3, 0, true}, {0x80, 4, 0, false}, {0x80, 0, 1, false}, {0x80, -1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        button->mHitAlphaThreshold = c.threshold;
        EXPECT_EQ(button->IsPointVisible(c.x, c.y), c.visible);
    }
    button->mButtonImage = nullptr;
    EXPECT_TRUE(button->IsPointVisible(0, 0)) << "no hit image: everywhere";
}


TEST_F(VexilButtonTest, BlinkCountsPeriodsOnlyWhileTheApplicationHasTheFocus)
{
    std::unique_ptr<VexilButton> button = MakeButton();
    // Two periods of 60 give 2 * 60 - 1 = 119; passing false adds another 30, half a period, for
    // 149.
    button->StartBlink(2, true);
    EXPECT_EQ(button->mBlinkCounter, 119);
    button->StartBlink(2, false);
    EXPECT_EQ(button->mBlinkCounter, 149);
    mApp.mWidgetManager->AddWidget(button.get());
    // Nine updates take 149 to 140. The five without the focus take nothing, and the last 200 are
    // more than the 140 left, which shows that the counter stops at 0 and does not go negative.
    Updates(9);
    EXPECT_EQ(button->mBlinkCounter, 140);
    mApp.mHasFocus = false;
    Updates(5);
    EXPECT_EQ(button->mBlinkCounter, 140);
    mApp.mHasFocus = true;
    Updates(200);
    EXPECT_EQ(button->mBlinkCounter, 0);
    mApp.mWidgetManager->RemoveWidget(button.get());
}


TEST_F(VexilButtonTest, HoverSoundShiftsItsPitchAndWaitsThirtyUpdatesBeforeItRepeats)
{
    Listener listener;
    std::unique_ptr<VexilButton> button = MakeButton(&listener);
    button->mHoverSound = 7;
    button->mHoverPitch = 2.0f;
    mApp.mUpdateCount = 100;
    button->MouseEnter();
    EXPECT_EQ(mApp.mSounds.Take(), Log({"get 7", "pitch 7 2", "play 7"}));
    // 130 - 100 is exactly 30, which still counts as too soon.
    mApp.mUpdateCount = 130;
    button->MouseEnter();
    EXPECT_TRUE(mApp.mSounds.Take().empty()) << "within 30 updates";
    WidgetMover mover;
    SetScreenMover(&mover);
    Widget screen;
    mover.SlideIn(&screen, 1);
    // Now 31 updates have passed since the sound at 100, so the wait is over and only the slide
    // keeps the button silent. The last MouseEnter, at this same count, does ask for the sound;
    // the silent one at 130 therefore did not start the wait again.
    mApp.mUpdateCount = 131;
    button->MouseEnter();
    EXPECT_TRUE(mApp.mSounds.Take().empty()) << "not while the application's mover slides a screen";
    while (mover.IsMoving())
        mover.Update();
    // The mover is a local of this test, so the global pointer to it must be cleared before the
    // test ends.
    SetScreenMover(nullptr);
    // With no instance to be had the pitch cannot be shifted, so the button falls back to the
    // plain way of playing. That asks for an instance once more, hence the second "get 7" and no
    // "play".
    mApp.mSounds.mFree = false;
    button->MouseEnter();
    EXPECT_EQ(mApp.mSounds.Take(), Log({"get 7", "get 7"})) << "no free instance: played plainly";
}


TEST_F(VexilButtonTest, ButtonPressPlaysTheClickAndReportsTheSignedCount)
{
    Listener listener;
    std::unique_ptr<VexilButton> button = MakeButton(&listener, 6);
    button->mClickSound = 4;
    mApp.mWidgetManager->AddWidget(button.get());
    // The pointer has to be over the button before a press can reach it.
    mApp.mWidgetManager->MouseMove(5, 5);
    // A negative count stands for the right button. The listener gets the count of the press, sign
    // included, so the second press reports 2 although its release carries 1.
    mApp.mWidgetManager->MouseDown(5, 5, -1);
    mApp.mWidgetManager->MouseUp(5, 5, -1);
    EXPECT_TRUE(button->mReleasedWithRight);
    mApp.mWidgetManager->MouseDown(5, 5, 2);
    mApp.mWidgetManager->MouseUp(5, 5, 1);
    EXPECT_FALSE(button->mReleasedWithRight);
    EXPECT_EQ(listener.mLog, Log({"pressed 6 -1", "released 6", "pressed 6 2", "released 6"}));
    // One click sound for each press and release pair. Both fall on the same update count, so the
    // click has no waiting time of the kind the hover sound has.
    EXPECT_EQ(mApp.mSounds.Take(),
              Log({"get 4", "play 4", "get 4", "play 4"}));
    mApp.mWidgetManager->RemoveWidget(button.get());
}


TEST_F(VexilButtonTest, BlinkPulseAndFlashDrawsPutTheButtonBackAsTheyFoundIt)
{
    // Each call draws on a fresh 20 x 10 image and returns a copy of its 200 pixels, because the
    // image is gone when the call returns. Two results can then be compared pixel by pixel.
    auto draw = [&](VexilButton& button) {
        MemoryImage target;
        target.Allocate(20, 10);
        Graphics g(&target);
        button.Draw(&g);
        return std::vector<uint32_t>(target.GetPixels(), target.GetPixels() + 200);
    };
    // The counters 45 and 15 lie in different halves of the blink period of 60, so both sides of a
    // blink are drawn. The other cases each switch on one effect, and the last adds the pointer to
    // a pulse.
    struct Case
    {
        const char* name;
        bool pulse;
        int counter;
        float flash;
        bool glow;
        bool over;
        bool down;
    } cases[] = {{"pulse", true, 45, 0.0f, false, false, false},
                 {"blink lit", false, 45, 0.0f, false, false, false},
                 {"blink dark", false, 15, 0.0f, false, false, false},
                 {"flash", false, 0, 0.5f, false, false, false},
                 {"pressed glow", false, 0, 0.0f, true, true, true},
                 {"pulse under the pointer", true, 45, 0.0f, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VexilButton> button = MakeButton();
        button->mPulse = c.pulse;
        button->mBlinkPeriod = c.pulse ? 120 : 60;
        button->mBlinkCounter = c.counter;
        button->mFlash = c.flash;
        button->mPressedGlow = c.glow;
        button->mIsOver = c.over;
        button->mIsDown = c.down;
        // A value the checks below can tell from 0 and 1, should a draw leave its own alpha
        // behind.
        button->mOverAlpha = 0.25;
        draw(*button);
        EXPECT_EQ(button->mOverRect, Rect(0, 10, 20, 10));
        EXPECT_EQ(button->mDownRect, Rect(0, 20, 20, 10));
        EXPECT_EQ(button->mOverAlpha, 0.25);
        EXPECT_EQ(button->mIsOver, c.over);
    }
    // Under the pointer a pulsing button looks like a plain one.
    std::unique_ptr<VexilButton> pulsing = MakeButton();
    std::unique_ptr<VexilButton> plain = MakeButton();
    // The two buttons differ only in these pulse fields. Equal pixels under the pointer would
    // prove little if counter 1000 happened to look plain anyway, so the second comparison shows
    // that it does not.
    pulsing->mPulse = true;
    pulsing->mBlinkPeriod = 120;
    pulsing->mBlinkCounter = 1000;
    pulsing->mIsOver = plain->mIsOver = true;
    EXPECT_EQ(draw(*pulsing), draw(*plain));
    pulsing->mIsOver = plain->mIsOver = false;
    EXPECT_NE(draw(*pulsing), draw(*plain)) << "and pulses when the pointer leaves";
}

// ---- Caption styles ----

class ButtonStyleTest : public VexilButtonTest
{
protected:
    void SetUp() override
    {
        mGlyphs = std::make_unique<GlyphSheetApp>();
        // The glyph sheets are served by a second application object only while the font loads.
        LumoAppBase* saved = gLumoAppBase;
        mGlyphs->AddCoordinateSheet("sheet.png", 8, 8);
        Platform::MessageBoxScript script;
        // The order of the CreateLayer lines fixes the indices used below: 0 outline, 1 body, 2
        // glow. Only the glow starts with a multiplier of its own, 0.5, which the palette test
        // finds again as 127.
        mFont = std::make_unique<ImageFont>(
            mGlyphs.get(), WriteDescription("button.txt", "CreateLayer Outline;\n"
                                                          "LayerSetImage Outline 'sheet.png';\n"
                                                          "LayerSetImageMap Outline ('a') ((0 0 4 4));\n"
                                                          "LayerSetCharWidths Outline ('a') (5);\n"
                                                          "CreateLayer Main;\n"
                                                          "LayerSetImage Main 'sheet.png';\n"
                                                          "LayerSetImageMap Main ('a') ((0 0 4 4));\n"
                                                          "LayerSetCharWidths Main ('a') (5);\n"
                                                          "CreateLayer Glow;\n"
                                                          "LayerSetImage Glow 'sheet.png';\n"
                                                          "LayerSetImageMap Glow ('a') ((0 0 4 4));\n"
                                                          "LayerSetCharWidths Glow ('a') (5);\n"
                                                          "LayerSetColorMult Glow (0.5 0.5 0.5 1);\n"));
        gLumoAppBase = saved;
        mFont->EnsureLayers();
        // Layer() indexes this list without a check. A failed ASSERT in SetUp keeps the test body
        // from running, so a short list is never indexed there.
        ASSERT_EQ(mFont->mActiveLayerList.size(), 3u);
    }

    const FontLayer& Layer(int i) { return *mFont->mActiveLayerList[static_cast<size_t>(i)]->mBaseFontLayer; }

    // Declared before the font, which was given a raw pointer to it, so the font is destroyed
    // first.
    std::unique_ptr<GlyphSheetApp> mGlyphs;
    std::unique_ptr<ImageFont> mFont;
};

TEST_F(ButtonStyleTest, PaletteSetsOutlineAndBodyMultipliersAndTheGlowsAdditiveColour)
{
    // The factor scales alpha only, and the fraction is cut off: 255 * 0.5 gives 127, 255 * 0.3
    // gives 76 and 90 * 0.3 gives 27, while colour parts such as 0xFD stay whole. All rows share
    // one font, so a palette must set its values afresh; multiplying what the row before left
    // would drift.
    struct Case
    {
        int style;
        float factor;
        Color outline, body, glowAdd;
    } cases[] = {
        {0, 1.0f, Color(0, 38, 76, 204), Color(0xE7, 0xFF, 0xF3, 255), Color(25, 178, 76, 90)},
        {13, 1.0f, Color(15, 94, 20, 204), Color(0xD3, 0xF6, 0x5C, 255), Color(10, 221, 40, 90)},
        {22, 1.0f, Color(0x00, 0x6A, 0x29, 255), Color(0xFF, 0xFD, 0xE4, 255), Color(0xF6, 0xFF, 0x00, 90)},
        {18, 0.5f, Color(229, 51, 204, 127), Color(0xFD, 0xB6, 0xF7, 127), Color(255, 153, 255, 45)},
        {4, 0.3f, Color(0, 0, 127, 61), Color(0xEF, 0xB0, 0xFF, 76), Color(191, 153, 255, 27)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        BuildPalette(c.style, c.factor, mFont.get());
        EXPECT_EQ(Layer(0).mColorMult, c.outline);
        EXPECT_EQ(Layer(1).mColorMult, c.body);
        // The 127s are the font's own 0.5 multiplier, kept through every style; only the alpha
        // changes, from full to 0.
        EXPECT_EQ(Layer(2).mColorMult, Color(127, 127, 127, 0))
            << "the glow draws by its additive colour only";
        EXPECT_EQ(Layer(2).mColorAdd, c.glowAdd);
    }
}

TEST_F(ButtonStyleTest, StyleTwentyThreeAndCaptionsWithoutAStyleLeaveTheFontAlone)
{
    // Style 5 first gives the outline a known colour, so that "unchanged" means more than "never
    // set".
    BuildPalette(5, 1.0f, mFont.get());
    const Color outline = Layer(0).mColorMult;
    BuildPalette(23, 1.0f, mFont.get());
    BuildPalette(-1, 1.0f, mFont.get());
    EXPECT_EQ(Layer(0).mColorMult, outline);

    Font* saved = FONT_BUTTON;
    FONT_BUTTON = mFont.get();
    std::unique_ptr<VexilButton> button = MakeButton();
    EXPECT_EQ(button->mTextStyle, BUTTON_STYLE_NONE) << "a new button leaves the font alone";
    MemoryImage target;
    target.Allocate(200, 200);
    Graphics g(&target);
    // Hovered on purpose: the step to the next style must not turn "no style" into a real one.
    button->mIsOver = true;
    button->Draw(&g);
    EXPECT_EQ(Layer(0).mColorMult, outline);
    button->mTextStyle = 0;
    button->Draw(&g);
    EXPECT_EQ(Layer(0).mColorMult, GetButtonStyleColor(1, 0)) << "hovered: the style + 1";
    button->mIsDown = true;
    button->Draw(&g);
    EXPECT_EQ(Layer(0).mColorMult, GetButtonStyleColor(2, 0)) << "pressed under the mouse: the style + 2";
    // The font dies with the fixture, so the global must not go on pointing at it.
    FONT_BUTTON = saved;
}

TEST(ButtonStyleColours, MakeColorTruncatesEachFraction)
{
    // 0.5 * 255 = 127.5 and 0.1 * 255 = 25.5 become 127 and 25; rounding to nearest would give 128
    // and 26 and shift the palette values expected above.
    EXPECT_EQ(MakeColor(0.5f, 0.1f, 1.0f, 0.8f), Color(127, 25, 255, 204));
}
