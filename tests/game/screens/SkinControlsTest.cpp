/*
 * Drives sliding dialogs, buttons and checkboxes through the widget manager or by direct calls,
 * then compares positions, frame rectangles, sounds and listener messages with numbers worked out
 * beforehand. The dialog tests place a dialog of known height, start a slide and step it one
 * update at a time, because a slide moves only while updates run. The control tests build widgets
 * with the factory functions and feed pointer events or updates to them. Widgets on the stack or
 * in a unique_ptr have to leave the manager or the application before they go out of scope, while
 * a closed heap dialog is left to the deferred delete list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/fx/VexilButton.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/VexilCheckbox.h"
#include "game/screens/VexilDialog.h"
#include "widgets/ButtonListener.h"
#include "widgets/CheckboxListener.h"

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
    // Ignores the width it is asked for, so wrapping text cannot change the height that the
    // placement arithmetic below starts from.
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
        // The bound turns a slide that never settles into a failed expectation instead of a hang.
        // The list holds the position after each update, so its last entry is the resting place
        // and the starting y is not in it.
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
    // The dialog is 200 pixels high and starts just out of view at y = -200, so the slide to y = 0
    // covers exactly 200 pixels.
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
    // Each step is a fifth of the rest, rounded down, but at least 10 and never more than what is
    // left. 200 / 5 = 40 leaves 160, then 32, and 128 / 5 gives 25. From 54 left the step is 10,
    // and at 44 left the fifth would be 8, so the minimum takes over until the last 4 pixels.
    EXPECT_EQ(steps, std::vector<int>({40, 32, 25, 20, 16, 13, 10, 10, 10, 10, 10, 4}));
    EXPECT_EQ(dialog.mY, 0);
    EXPECT_FALSE(dialog.IsAnimating());
    // The manager outlives this local dialog, so it must let go of the pointer before the dialog
    // is destroyed.
    mApp.mWidgetManager->RemoveWidget(&dialog);
}

TEST_F(SkinDialogTest, SlideStartsFromWhereTheDialogStandsOrFromYHundredWhenItIsAboveTheScreen)
{
    // Direction 1 comes from above and starts at minus the height, -150. Direction -1 comes from
    // below and starts at the screen height, 600. The place the dialog stood in becomes the
    // target, except that a y of -50 is replaced by 100.
    struct Case
    {
        int startY;
        int direction;
        int firstY;
        int target;
    } cases[] = {{-50, 1, -150, 100}, {250, 1, -150, 250}, {250, -1, 600, 250}};
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message: -499, 2501 and 2499.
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
    // Set after SlideIn and before the first update, so the whole slide runs with it. The dialog
    // then travels past its target of 200 down to 200 + 30 = 230 and turns round, which leaves the
    // direction at -1.
    dialog.mBounce = 30;
    std::vector<int> ys = SlideTrack(dialog);
    ASSERT_FALSE(ys.empty());
    // Starts below any y on the path, which begins at -100, so the first entry always replaces it.
    // The largest y is the lowest point on the screen.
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
    // On the heap because the closing slide ends by queueing the dialog for deletion, which a
    // stack object could not survive.
    auto* dialog = new FixedDialog(30, 120);
    dialog->Resize(200, 100, 300, 120);
    mApp.AddDialog(dialog);
    dialog->SlideOut(true);
    EXPECT_EQ(mApp.GetDialog(30), nullptr) << "the application forgets it at once";
    EXPECT_EQ(dialog->mParent, mApp.mWidgetManager) << "it keeps drawing while it rises";
    EXPECT_TRUE(dialog->mFlagsMod.mRemoveFlags & WF_MOUSE);
    int updates = 0;
    // Before each update the dialog must still be partly on screen and not yet queued; leaving the
    // parent and entering the queue have to happen in the same update. The limit of 50 stops the
    // loop if it never leaves.
    while (dialog->mParent != nullptr && updates < 50) {
        EXPECT_GT(dialog->mY, -120);
        EXPECT_TRUE(mApp.mDeferredDeletes.empty());
        Updates(1);
        ++updates;
    }
    // From y = 100 the positions run 60, 20, -20, -60, -100 and then -120. The sixth step is cut
    // to 20 pixels so that the dialog stops exactly at minus its height.
    EXPECT_EQ(dialog->mY, -120);
    EXPECT_EQ(updates, 6) << "a closing slide moves 40 pixels per update: 220 pixels";
    ASSERT_EQ(mApp.mDeferredDeletes.size(), 1u);
    EXPECT_EQ(mApp.mDeferredDeletes.front().second, dialog);
    // Empties the queue, which is where the dialog allocated above is finally deleted.
    mApp.ProcessSafeDeleteList();
}

TEST_F(SkinDialogTest, SlideOutForgetsOnlyItsOwnRegistration)
{
    FixedDialog registered(30, 100);
    // Shares id 30 with the other dialog but is never added. Forgetting by id alone would drop the
    // wrong one, so SlideOut has to compare the dialog itself.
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
    // Moves the dialog to y = 300 at once, yet the slide counts as ended only after one more
    // update. That is why the next press, the one that may start a drag, comes after Updates(1).
    dialog.SnapToTarget();
    EXPECT_EQ(dialog.mY, 300);
    Updates(1);
    EXPECT_FALSE(dialog.IsAnimating());
    dialog.MouseDown(10, 10, 0, 1);
    EXPECT_TRUE(dialog.mDragging);
    dialog.MouseUp(10, 10, 0, 1);
    dialog.SlideOut(false);
    // Undoes what SlideOut began: mouse and focus are no longer among the removed flags, and the
    // dialog takes the mouse again.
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
    // A top of -1 asks for no particular y. Without a reference or a main menu the dialog is
    // centred across, (800 - 300) / 2 = 250, with y at 150 unless that leaves less than 20 pixels
    // below: 600 - 500 - 20 = 80. For a height of 590 that gives -10, which is raised to 10. Over
    // a registered dialog it takes that dialog's y and centre, 100 + (400 - 300) / 2 = 150.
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
        // Registered just for the cases that want it and taken out again at the end of the pass,
        // since a dialog left behind would attract the placements of later cases.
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
    // The 150 pixels of header need 90 more around them, and 240 beats the 200 that was asked for.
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
    // Centred on the certificate, 170 + (460 - 300) / 2 = 250, and 140 pixels below its top at 90,
    // where an ordinary dialog would share the top.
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
    // Draw is called directly, so the test moves the origin to the dialog's corner itself.
    // Negative y values in the chain then still land on the screen above the dialog.
    g.Translate(dialog.mX, dialog.mY);
    dialog.Draw(&g);
    // Segment 16 x 24 and connector 24 x 32: segments at -56, -91, -126, -161 (the last still reaches y 0
    // of the screen: 150 + 24 - 161 >= 0), the connector at -26.
    const uint32_t* pixels = target.GetPixels();
    auto drawn = [&](int x, int y) { return (pixels[y * 800 + x] >> 24) != 0; };
    // The topmost segment spans y -11 to 13 on the screen, so row 1 lies inside it; one more link,
    // 35 pixels higher, would be wholly off screen. Row 90 falls between the segment that ends at
    // 83 and the one that begins at 94.
    EXPECT_TRUE(drawn(250, 150 - 161 + 12));
    EXPECT_TRUE(drawn(250, 150 - 26 + 4));
    EXPECT_FALSE(drawn(250, 150 - 56 - 4)) << "a gap between the chain's links";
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
    // The factories return raw pointers that the caller owns, hence the unique_ptr around each
    // result.
    std::unique_ptr<VexilButton> standard(CreateButton(nullptr, 4, &listener, "Go"));
    EXPECT_EQ(standard->mComponentImage, IMAGE_DLG_BUTTON3);
    EXPECT_EQ(standard->GetRect(), Rect(0, 0, 160, 40));
    // The pressed frame lies two rows of 40 pixels down the image.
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
    // A height of 0 gives the normal cell no area, while the pressed cell starts at the half of
    // the image, 104 / 2 = 52.
    EXPECT_EQ(image->mNormalRect, Rect(0, 0, 1, 0));
    EXPECT_EQ(image->mDownRect, Rect(0, 52, 100, 52));
    std::unique_ptr<VexilButton> same(CreateImageButton(3, &listener, IMAGE_DLG_RANDOM, true));
    EXPECT_EQ(same->GetRect(), Rect(0, 0, 64, 64)) << "a one-cell image is the frame itself";
    EXPECT_EQ(same->mDownRect, same->mOverRect);
    EXPECT_TRUE(same->mPressedGlow);
    // IMAGE_MM_LIGHTNING is 128 x 64 in four columns.
    std::unique_ptr<VexilButton> wide(CreateImageButton(3, &listener, IMAGE_MM_LIGHTNING, false));
    // The image is halved whatever its number of columns: 128 / 2 = 64 and not 128 / 4 = 32.
    EXPECT_EQ(wide->GetRect(), Rect(0, 0, 64, 64)) << "columns: side by side";
    EXPECT_EQ(wide->mDownRect, Rect(64, 0, 64, 64));

    std::unique_ptr<VexilButton> twoState(CreateTwoStateButton("Play", &listener));
    // IMAGE_DLG_PLAYBUTTON1 is 146 x 80, its two frames stacked.
    EXPECT_EQ(twoState->GetRect(), Rect(0, 0, 146, 40));
    EXPECT_EQ(twoState->mDownRect, Rect(0, 40, 146, 40));

    std::unique_ptr<VexilCheckbox> box0(CreateLabeledCheckbox(&listener, 3, "Fullscreen", 0));
    // The label takes 6 pixels a letter in the test font: 10 letters make 60 beside 60 for the
    // box, and "Easy" below makes 24 beside 30.
    EXPECT_EQ(box0->GetRect(), Rect(0, 0, 60 + 60, 32));
    EXPECT_EQ(box0->mHoverCheckedRect, Rect(0, 96, 96, 32));
    EXPECT_EQ(box0->mClickSound, SOUND_BUTTON2);
    std::unique_ptr<VexilCheckbox> box1(CreateLabeledCheckbox(&listener, 3, "Easy", 1));
    EXPECT_EQ(box1->GetRect(), Rect(0, 0, 24 + 30, 32));
    EXPECT_EQ(box1->mHoverCheckedRect.mWidth, 0);
    EXPECT_EQ(CreateCheckbox(1, &listener, 2), nullptr);
    EXPECT_EQ(ReplaceWithVexilButton(nullptr), nullptr);
}

TEST_F(SkinTest, KeptCheckedBoxStaysCheckedButStillClicks)
{
    Listener listener;
    // The first click checks the box and reports it. The second would normally uncheck it, but
    // here it changes nothing and sends no message, although both clicks sound.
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
    // Fading in adds 0.2 per update, so three updates give 0.6 and the sixth is held at 1.0.
    // Fading out is slower: five updates take off 0.4, which is 0.08 each.
    EXPECT_NEAR(box->mHoverAlpha, 0.6, 1e-9);
    Updates(3);
    EXPECT_EQ(box->mHoverAlpha, 1.0);
    mApp.mWidgetManager->MouseMove(400, 400);
    Updates(5);
    EXPECT_NEAR(box->mHoverAlpha, 0.6, 1e-9);
    mApp.mWidgetManager->RemoveWidget(box.get());
}

} // namespace
