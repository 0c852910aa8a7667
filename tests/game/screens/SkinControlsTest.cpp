#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/fx/ButtonStyles.h"
#include "game/fx/VexilButton.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/VexilCheckbox.h"
#include "game/screens/VexilDialog.h"
#include "graphics/FontData.h"
#include "graphics/FontTestSupport.h"
#include "graphics/ImageFont.h"
#include "platform/MessageBox.h"
#include "widgets/ButtonListener.h"
#include "widgets/CheckboxListener.h"
#include "widgets/Widget.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

// A dialog of a fixed preferred height, so placements do not depend on text measures.
class FixedDialog : public VexilDialog
{
public:
    FixedDialog(int id, int height, const std::string& header = "")
        : VexilDialog(id, false, header, "", "", Dialog::BUTTONS_NONE), mFixedHeight(height)
    {}
    int GetPreferredHeight(int) override { return mFixedHeight; }
    int mFixedHeight;
};

class SkinDialogTest : public SkinTest
{
protected:
    // The y after each update until the slide ends (at most 60 updates).
    std::vector<int> SlideTrack(VexilDialog& dialog)
    {
        std::vector<int> ys;
        for (int i = 0; i < 60 && dialog.IsAnimating(); ++i) {
            Updates(1);
            ys.push_back(dialog.mY);
        }
        return ys;
    }
};

TEST_F(SkinDialogTest, DropOfTwoHundredPixelsStepsByAFifthOfWhatIsLeftAndLandsOnTheTarget)
{
    FixedDialog dialog(30, 200);
    dialog.Resize(100, 0, 300, 200);
    mApp.mWidgetManager->AddWidget(&dialog);
    dialog.SlideIn(1);
    EXPECT_EQ(dialog.mY, -200);
    const std::string move = std::to_string(SOUND_DIALOG_MOVE_ID);
    EXPECT_EQ(mApp.mSounds.Take(), Log({"get " + move, "play " + move}));
    std::vector<int> ys = SlideTrack(dialog);
    std::vector<int> steps;
    int last = -200;
    for (int y : ys) {
        steps.push_back(y - last);
        last = y;
    }
    EXPECT_EQ(steps, std::vector<int>({40, 32, 25, 20, 16, 13, 10, 10, 10, 10, 10, 4}));
    EXPECT_EQ(dialog.mY, 0);
    EXPECT_FALSE(dialog.IsAnimating());
    mApp.mWidgetManager->RemoveWidget(&dialog);
}

TEST_F(SkinDialogTest, SlideStartsFromWhereTheDialogStandsOrFromYHundredWhenItIsAboveTheScreen)
{
    struct Case
    {
        int startY;
        int direction;
        int firstY;
        int target;
    } cases[] = {{-50, 1, -150, 100}, {250, 1, -150, 250}, {250, -1, 600, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startY * 10 + c.direction);
        FixedDialog dialog(30, 150);
        dialog.Resize(0, c.startY, 300, 150);
        mApp.mWidgetManager->AddWidget(&dialog);
        dialog.SlideIn(c.direction);
        EXPECT_EQ(dialog.mY, c.firstY);
        EXPECT_EQ(dialog.mSlideTarget, c.target);
        SlideTrack(dialog);
        EXPECT_EQ(dialog.mY, c.target);
        mApp.mWidgetManager->RemoveWidget(&dialog);
    }
}

TEST_F(SkinDialogTest, BounceOvershootsByItsDistanceThenComesBackUp)
{
    FixedDialog dialog(30, 100);
    dialog.Resize(0, 200, 300, 100);
    mApp.mWidgetManager->AddWidget(&dialog);
    dialog.SlideIn(1);
    dialog.mBounce = 30;
    std::vector<int> ys = SlideTrack(dialog);
    ASSERT_FALSE(ys.empty());
    int lowest = -1000;
    for (int y : ys)
        lowest = std::max(lowest, y);
    EXPECT_EQ(lowest, 230);
    EXPECT_EQ(ys.back(), 200);
    EXPECT_EQ(dialog.mSlideDirection, -1);
    mApp.mWidgetManager->RemoveWidget(&dialog);
}

TEST_F(SkinDialogTest, ClosedDialogLeavesAndIsQueuedForDeletionOnTheUpdateItsBottomEdgeLeavesTheScreen)
{
    auto* dialog = new FixedDialog(30, 120);
    dialog->Resize(200, 100, 300, 120);
    mApp.AddDialog(dialog);
    dialog->SlideOut(true);
    EXPECT_EQ(mApp.GetDialog(30), nullptr) << "the application forgets it at once";
    EXPECT_EQ(dialog->mParent, mApp.mWidgetManager) << "it keeps drawing while it rises";
    EXPECT_TRUE(dialog->mFlagsMod.mRemoveFlags & WF_MOUSE);
    int updates = 0;
    while (dialog->mParent != nullptr && updates < 50) {
        EXPECT_GT(dialog->mY, -120);
        EXPECT_TRUE(mApp.mDeferredDeletes.empty());
        Updates(1);
        ++updates;
    }
    EXPECT_EQ(dialog->mY, -120);
    EXPECT_EQ(updates, 6) << "a closing slide moves 40 pixels per update: 220 pixels";
    ASSERT_EQ(mApp.mDeferredDeletes.size(), 1u);
    EXPECT_EQ(mApp.mDeferredDeletes.front().second, dialog);
    mApp.ProcessSafeDeleteList();
}

TEST_F(SkinDialogTest, SlideOutForgetsOnlyItsOwnRegistration)
{
    FixedDialog registered(30, 100);
    FixedDialog stray(30, 100);
    registered.Resize(0, 0, 100, 100);
    mApp.AddDialog(&registered);
    stray.SlideOut(false);
    EXPECT_EQ(mApp.GetDialog(30), &registered);
    mApp.KillDialog(30, true, false);
}

TEST_F(SkinDialogTest, WhileSlidingPressesAreIgnoredAndSnapEndsTheSlideOnTheNextUpdate)
{
    FixedDialog dialog(30, 100);
    dialog.Resize(0, 300, 300, 100);
    mApp.mWidgetManager->AddWidget(&dialog);
    dialog.SlideIn(1);
    dialog.MouseDown(10, 10, 0, 1);
    EXPECT_FALSE(dialog.mDragging);
    dialog.SnapToTarget();
    EXPECT_EQ(dialog.mY, 300);
    Updates(1);
    EXPECT_FALSE(dialog.IsAnimating());
    dialog.MouseDown(10, 10, 0, 1);
    EXPECT_TRUE(dialog.mDragging);
    dialog.MouseUp(10, 10, 0, 1);
    dialog.SlideOut(false);
    dialog.ResetSlide();
    EXPECT_FALSE(dialog.IsAnimating());
    EXPECT_EQ(dialog.mFlagsMod.mRemoveFlags & (WF_MOUSE | WF_FOCUS), 0);
    EXPECT_TRUE(dialog.mMouseVisible);
    mApp.mWidgetManager->RemoveWidget(&dialog);
}

TEST_F(SkinDialogTest, LayoutDialogPlacements)
{
    FixedDialog reference(5, 300);
    reference.Resize(100, 40, 400, 300);
    struct Case
    {
        const char* name;
        bool mainMenu;
        bool withReference;
        bool centreAlways;
        int height;
        int top;
        int width;
        Rect expected;
    } cases[] = {
        {"centred without a main menu", false, false, false, 250, -1, 300, Rect(250, 150, 300, 250)},
        {"low dialog beside the main menu", true, false, false, 250, -1, 300, Rect(140, 150, 300, 250)},
        {"tall dialog beside the main menu", true, false, false, 300, -1, 300, Rect(250, 50, 300, 300)},
        {"centred on request", true, false, true, 250, -1, 300, Rect(250, 150, 300, 250)},
        {"over the lowest registered dialog", true, true, false, 250, -1, 300, Rect(150, 40, 300, 250)},
        {"kept above the bottom", false, false, false, 500, -1, 200, Rect(300, 80, 200, 500)},
        {"never above y 10", false, false, false, 590, -1, 200, Rect(300, 10, 200, 590)},
        {"asked top", false, false, false, 100, 30, 200, Rect(300, 30, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mApp.mMainMenu = c.mainMenu;
        if (c.withReference)
            mApp.AddDialog(&reference);
        FixedDialog dialog(30, c.height);
        LayoutDialog(&dialog, c.width, c.centreAlways, c.top);
        EXPECT_EQ(dialog.GetRect(), c.expected);
        if (c.withReference)
            mApp.KillDialog(5, true, false);
    }
}

TEST_F(SkinDialogTest, LayoutDialogWidensToTheHeaderAndDropsBelowTheCertificate)
{
    FixedDialog dialog(30, 100, std::string(25, 'H')); // 150 pixels in the test font
    LayoutDialog(&dialog, 200, false, -1);
    EXPECT_EQ(dialog.mWidth, 240);

    class Certificate : public FixedDialog
    {
    public:
        Certificate() : FixedDialog(10, 400) {}
        bool IsCertificate() const override { return true; }
    } certificate;
    certificate.Resize(170, 90, 460, 400);
    mApp.AddDialog(&certificate);
    FixedDialog over(40, 100);
    LayoutDialog(&over, 300, false, -1);
    EXPECT_EQ(over.GetRect(), Rect(250, 230, 300, 100));
    mApp.KillDialog(10, true, false);
}

TEST_F(SkinDialogTest, ConnectorChainReachesTheTopOfTheScreen)
{
    FixedDialog dialog(30, 100);
    dialog.Resize(100, 150, 300, 100);
    dialog.mConnectors = true;
    MemoryImage target;
    target.Allocate(800, 600);
    Graphics g(&target);
    g.Translate(dialog.mX, dialog.mY);
    dialog.Draw(&g);
    // Segment 16 x 24 and connector 24 x 32: segments at -56, -91, -126, -161 (the last still reaches y 0
    // of the screen: 150 + 24 - 161 >= 0), the connector at -26.
    const uint32_t* pixels = target.GetPixels();
    auto drawn = [&](int x, int y) { return (pixels[y * 800 + x] >> 24) != 0; };
    EXPECT_TRUE(drawn(250, 150 - 161 + 12));
    EXPECT_TRUE(drawn(250, 150 - 26 + 4));
    EXPECT_FALSE(drawn(250, 150 - 56 - 4)) << "a gap between the chain's links";
}

// ---- Button font styles ----

class ButtonStyleTest : public SkinTest
{
protected:
    void SetUp() override
    {
        mGlyphs = std::make_unique<GlyphSheetApp>();
        // The glyph sheets are served by a second application object only while the font loads.
        LumoAppBase* saved = gLumoAppBase;
        mGlyphs->AddCoordinateSheet("sheet.png", 8, 8);
        Platform::MessageBoxScript script;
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
        ASSERT_EQ(mFont->mActiveLayerList.size(), 3u);
    }

    const FontLayer& Layer(int i) { return *mFont->mActiveLayerList[static_cast<size_t>(i)]->mBaseFontLayer; }

    std::unique_ptr<GlyphSheetApp> mGlyphs;
    std::unique_ptr<ImageFont> mFont;
};

TEST_F(ButtonStyleTest, PaletteSetsOutlineAndBodyMultipliersAndTheGlowsAdditiveColour)
{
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
        EXPECT_EQ(Layer(2).mColorMult, Color(127, 127, 127, 0))
            << "the glow draws by its additive colour only";
        EXPECT_EQ(Layer(2).mColorAdd, c.glowAdd);
    }
}

TEST_F(ButtonStyleTest, StyleTwentyThreeAndCaptionsWithoutAStyleLeaveTheFontAlone)
{
    BuildPalette(5, 1.0f, mFont.get());
    const Color outline = Layer(0).mColorMult;
    BuildPalette(23, 1.0f, mFont.get());
    BuildPalette(-1, 1.0f, mFont.get());
    EXPECT_EQ(Layer(0).mColorMult, outline);

    Font* saved = FONT_BUTTON;
    FONT_BUTTON = mFont.get();
    std::unique_ptr<VexilButton> button(CreateImageButton(1, nullptr, IMAGE_DLG_MENU, false));
    EXPECT_EQ(button->mTextStyle, 23);
    MemoryImage target;
    target.Allocate(200, 200);
    Graphics g(&target);
    button->mIsOver = true;
    button->Draw(&g);
    EXPECT_EQ(Layer(0).mColorMult, outline);
    button->mTextStyle = 0;
    button->Draw(&g);
    EXPECT_EQ(Layer(0).mColorMult, GetButtonStyleColor(1, 0)) << "hovered: the style + 1";
    button->mIsDown = true;
    button->Draw(&g);
    EXPECT_EQ(Layer(0).mColorMult, GetButtonStyleColor(2, 0)) << "pressed under the mouse: the style + 2";
    FONT_BUTTON = saved;
}

TEST(ButtonStyleColours, MakeColorTruncatesEachFraction)
{
    EXPECT_EQ(MakeColor(0.5f, 0.1f, 1.0f, 0.8f), Color(127, 25, 255, 204));
}

// ---- Buttons ----

class Listener : public ButtonListener, public CheckboxListener
{
public:
    void ButtonPressed(int id, int clicks) override
    {
        mLog.push_back("pressed " + std::to_string(id) + " " + std::to_string(clicks));
    }
    void ButtonReleased(int id) override { mLog.push_back("released " + std::to_string(id)); }
    void CheckboxChecked(int id, bool checked) override
    {
        mLog.push_back("checked " + std::to_string(id) + (checked ? " on" : " off"));
    }
    Log mLog;
};

TEST_F(SkinTest, FactoriesGiveSizesFramesStylesAndSounds)
{
    Listener listener;
    std::unique_ptr<VexilButton> standard(CreateButton(nullptr, 4, &listener, "Go"));
    EXPECT_EQ(standard->mComponentImage, IMAGE_DLG_BUTTON3);
    EXPECT_EQ(standard->GetRect(), Rect(0, 0, 160, 40));
    EXPECT_EQ(standard->mDownRect, Rect(0, 80, 160, 40));
    EXPECT_EQ(standard->mClickSound, SOUND_BUTTON1);
    EXPECT_EQ(standard->mTextOffsetY, 5);
    EXPECT_EQ(standard->mTranslateX, 0);

    std::unique_ptr<VexilButton> text(CreateTextButton("More", 2, &listener));
    EXPECT_EQ(text->mComponentImage, IMAGE_DLG_PURPLEBUTTON);
    EXPECT_EQ(text->mTextStyle, 16);

    // IMAGE_DLG_MENU is 100 x 104 in two stacked frames; IMAGE_MM_CERTIFICATEOK 120 x 88 likewise.
    std::unique_ptr<VexilButton> image(CreateImageButton(3, &listener, IMAGE_DLG_MENU, false));
    EXPECT_EQ(image->GetRect(), Rect(0, 0, 100, 52));
    EXPECT_EQ(image->mNormalRect, Rect(0, 0, 1, 0));
    EXPECT_EQ(image->mDownRect, Rect(0, 52, 100, 52));
    std::unique_ptr<VexilButton> same(CreateImageButton(3, &listener, IMAGE_DLG_RANDOM, true));
    EXPECT_EQ(same->GetRect(), Rect(0, 0, 64, 64)) << "a one-cell image is the frame itself";
    EXPECT_EQ(same->mDownRect, same->mOverRect);
    EXPECT_TRUE(same->mPressedGlow);
    // IMAGE_MM_LIGHTNING is 128 x 64 in four columns.
    std::unique_ptr<VexilButton> wide(CreateImageButton(3, &listener, IMAGE_MM_LIGHTNING, false));
    EXPECT_EQ(wide->GetRect(), Rect(0, 0, 64, 64)) << "columns: side by side";
    EXPECT_EQ(wide->mDownRect, Rect(64, 0, 64, 64));

    std::unique_ptr<VexilButton> twoState(CreateTwoStateButton("Play", &listener));
    EXPECT_EQ(twoState->GetRect(), Rect(0, 0, 160, 50));
    EXPECT_EQ(twoState->mDownRect, Rect(0, 50, 160, 50));

    std::unique_ptr<VexilCheckbox> box0(CreateLabeledCheckbox(&listener, 3, "Fullscreen", 0));
    EXPECT_EQ(box0->GetRect(), Rect(0, 0, 60 + 60, 32));
    EXPECT_EQ(box0->mHoverCheckedRect, Rect(0, 96, 96, 32));
    EXPECT_EQ(box0->mClickSound, SOUND_BUTTON2);
    std::unique_ptr<VexilCheckbox> box1(CreateLabeledCheckbox(&listener, 3, "Easy", 1));
    EXPECT_EQ(box1->GetRect(), Rect(0, 0, 24 + 30, 32));
    EXPECT_EQ(box1->mHoverCheckedRect.mWidth, 0);
    EXPECT_EQ(CreateCheckbox(1, &listener, 2), nullptr);
    EXPECT_EQ(ReplaceWithVexilButton(nullptr), nullptr);
}

TEST_F(SkinTest, HitAlphaTakesThePointerOnlyWhereTheImageIsOpaqueEnough)
{
    MemoryImage hit;
    hit.Allocate(4, 1);
    uint32_t* pixels = hit.GetPixels();
    pixels[0] = 0x00FFFFFF;
    pixels[1] = 0x80FFFFFF;
    pixels[2] = 0x81FFFFFF;
    pixels[3] = 0xFF000000;
    std::unique_ptr<VexilButton> button(CreateButton(nullptr, 1, nullptr, ""));
    button->mButtonImage = &hit;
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

TEST_F(SkinTest, BlinkCountsPeriodsOnlyWhileTheApplicationHasTheFocus)
{
    std::unique_ptr<VexilButton> button(CreateButton(nullptr, 1, nullptr, ""));
    button->StartBlink(2, true);
    EXPECT_EQ(button->mBlinkCounter, 119);
    button->StartBlink(2, false);
    EXPECT_EQ(button->mBlinkCounter, 149);
    mApp.mWidgetManager->AddWidget(button.get());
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

TEST_F(SkinTest, HoverSoundShiftsItsPitchAndWaitsThirtyUpdatesBeforeItRepeats)
{
    Listener listener;
    std::unique_ptr<VexilButton> button(CreateButton(nullptr, 1, &listener, ""));
    button->mHoverSound = 7;
    button->mHoverPitch = 2.0f;
    mApp.mUpdateCount = 100;
    button->MouseEnter();
    EXPECT_EQ(mApp.mSounds.Take(), Log({"get 7", "pitch 7 2", "play 7"}));
    mApp.mUpdateCount = 130;
    button->MouseEnter();
    EXPECT_TRUE(mApp.mSounds.Take().empty()) << "within 30 updates";
    Lumo::WidgetMover mover;
    Lumo::SetScreenMover(&mover);
    Lumo::Widget screen;
    mover.SlideIn(&screen, 1);
    mApp.mUpdateCount = 131;
    button->MouseEnter();
    EXPECT_TRUE(mApp.mSounds.Take().empty()) << "not while the application's mover slides a screen";
    while (mover.IsMoving())
        mover.Update();
    Lumo::SetScreenMover(nullptr);
    mApp.mSounds.mFree = false;
    button->MouseEnter();
    EXPECT_EQ(mApp.mSounds.Take(), Log({"get 7", "get 7"})) << "no free instance: played plainly";
}

TEST_F(SkinTest, ButtonPressPlaysTheClickAndReportsTheSignedCount)
{
    Listener listener;
    std::unique_ptr<VexilButton> button(CreateButton(nullptr, 6, &listener, ""));
    mApp.mWidgetManager->AddWidget(button.get());
    mApp.mWidgetManager->MouseMove(5, 5);
    mApp.mWidgetManager->MouseDown(5, 5, -1);
    mApp.mWidgetManager->MouseUp(5, 5, -1);
    EXPECT_TRUE(button->mReleasedWithRight);
    mApp.mWidgetManager->MouseDown(5, 5, 2);
    mApp.mWidgetManager->MouseUp(5, 5, 1);
    EXPECT_FALSE(button->mReleasedWithRight);
    EXPECT_EQ(listener.mLog, Log({"pressed 6 -1", "released 6", "pressed 6 2", "released 6"}));
    EXPECT_EQ(mApp.mSounds.Take(),
              Log({"get " + std::to_string(SOUND_BUTTON1), "play " + std::to_string(SOUND_BUTTON1),
                   "get " + std::to_string(SOUND_BUTTON1), "play " + std::to_string(SOUND_BUTTON1)}));
    mApp.mWidgetManager->RemoveWidget(button.get());
}

TEST_F(SkinTest, KeptCheckedBoxStaysCheckedButStillClicks)
{
    Listener listener;
    std::unique_ptr<VexilCheckbox> box(CreateLabeledCheckboxAlt(&listener, 3, "Hard", 1));
    mApp.mWidgetManager->AddWidget(box.get());
    mApp.mWidgetManager->MouseMove(5, 5);
    mApp.mWidgetManager->MouseDown(5, 5, 1);
    mApp.mWidgetManager->MouseUp(5, 5, 1);
    mApp.mWidgetManager->MouseDown(5, 5, 1);
    mApp.mWidgetManager->MouseUp(5, 5, 1);
    EXPECT_TRUE(box->mChecked);
    EXPECT_EQ(listener.mLog, Log({"checked 3 on"}));
    int clicks = 0;
    for (const std::string& entry : mApp.mSounds.Take())
        clicks += entry == "play " + std::to_string(SOUND_BUTTON2);
    EXPECT_EQ(clicks, 2);
    mApp.mWidgetManager->RemoveWidget(box.get());
}

TEST_F(SkinTest, CheckboxHoverFadesInUnderThePointerAndOutAfterIt)
{
    std::unique_ptr<VexilCheckbox> box(CreateLabeledCheckbox(nullptr, 3, "Hard", 0));
    mApp.mWidgetManager->AddWidget(box.get());
    mApp.mWidgetManager->MouseMove(5, 5);
    Updates(3);
    EXPECT_NEAR(box->mHoverAlpha, 0.6, 1e-9);
    Updates(3);
    EXPECT_EQ(box->mHoverAlpha, 1.0);
    mApp.mWidgetManager->MouseMove(400, 400);
    Updates(5);
    EXPECT_NEAR(box->mHoverAlpha, 0.6, 1e-9);
    mApp.mWidgetManager->RemoveWidget(box.get());
}

TEST_F(SkinTest, BlinkPulseAndFlashDrawsPutTheButtonBackAsTheyFoundIt)
{
    // Frames of different colours, so a swapped frame shows in the pixels.
    MemoryImage sheet;
    sheet.Allocate(20, 30);
    uint32_t* pixels = sheet.GetPixels();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[y * 20 + x] = y < 10 ? 0xFF0000FFu : y < 20 ? 0xFF00FF00u : 0xFFFF0000u;
    sheet.OnPixelsChanged();
    auto draw = [&](VexilButton& button) {
        MemoryImage target;
        target.Allocate(20, 10);
        Graphics g(&target);
        button.Draw(&g);
        return std::vector<uint32_t>(target.GetPixels(), target.GetPixels() + 200);
    };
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
        std::unique_ptr<VexilButton> button(CreateButton(&sheet, 1, nullptr, ""));
        button->mPulse = c.pulse;
        button->mBlinkPeriod = c.pulse ? 120 : 60;
        button->mBlinkCounter = c.counter;
        button->mFlash = c.flash;
        button->mPressedGlow = c.glow;
        button->mIsOver = c.over;
        button->mIsDown = c.down;
        button->mOverAlpha = 0.25;
        draw(*button);
        EXPECT_EQ(button->mOverRect, Rect(0, 10, 20, 10));
        EXPECT_EQ(button->mDownRect, Rect(0, 20, 20, 10));
        EXPECT_EQ(button->mOverAlpha, 0.25);
        EXPECT_EQ(button->mIsOver, c.over);
    }
    // Under the pointer a pulsing button looks like a plain one.
    std::unique_ptr<VexilButton> pulsing(CreateButton(&sheet, 1, nullptr, ""));
    std::unique_ptr<VexilButton> plain(CreateButton(&sheet, 1, nullptr, ""));
    pulsing->mPulse = true;
    pulsing->mBlinkPeriod = 120;
    pulsing->mBlinkCounter = 1000;
    pulsing->mIsOver = plain->mIsOver = true;
    EXPECT_EQ(draw(*pulsing), draw(*plain));
    pulsing->mIsOver = plain->mIsOver = false;
    EXPECT_NE(draw(*pulsing), draw(*plain)) << "and pulses when the pointer leaves";
}

} // namespace
