/*
 * Opens, closes and answers dialogs by number on an app that has not gone through its start-up. A
 * closed dialog leaves the lookup by number at once but stays a child of the widget manager while
 * it slides out. A test that closes one therefore keeps its own pointer, and removes and deletes
 * the widget itself.
 */
#include <gtest/gtest.h>

#include "game/app/VexilorbApp.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/OptionsDialog.h"
#include "widgets/DialogButton.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

class VexilorbAppDialogHostTest : public ::testing::Test
{
protected:
    VexilorbAppDialogHostTest() { mApp.mWidgetManager->Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600)); }
    // Runs before mApp is destroyed, so dialogs a test left open are killed and the delete list is
    // emptied while the app still exists. A number that is already closed has to be harmless here,
    // as 11 and 19 are after their own tests.
    ~VexilorbAppDialogHostTest() override
    {
        for (int id : {10, 11, 19})
            mApp.KillDialog(id);
        mApp.ProcessSafeDeleteList();
    }
    VexilorbApp mApp;
};

TEST_F(VexilorbAppDialogHostTest, NoticesDropInAsSkinnedDialogsAndCloseBySliding)
{
    EXPECT_EQ(GetGameDialogHost(), static_cast<GameDialogHost*>(&mApp));
    Dialog* shown =
        mApp.ShowDialog(11, "Enter Your Name", "Please enter your name.", "OK", Dialog::BUTTONS_FOOTER);
    auto* skinned = dynamic_cast<VexilDialog*>(shown);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(mApp.GetDialog(11), shown);
    EXPECT_TRUE(skinned->IsAnimating());
    mApp.CloseDialog(11);
    EXPECT_EQ(mApp.GetDialog(11), nullptr);
    EXPECT_TRUE(skinned->mClosing);
    EXPECT_EQ(skinned->mParent, mApp.mWidgetManager) << "it slides away before it leaves";
    mApp.mWidgetManager->RemoveWidget(skinned);
    delete skinned;
}

TEST_F(VexilorbAppDialogHostTest, OptionsOpenAsDialogNineteenAndCloseWithoutApplying)
{
    static_cast<GameDialogHost&>(mApp).DoOptionsDialog();
    auto* options = dynamic_cast<OptionsDialog*>(mApp.GetDialog(19));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->mDialogHeader, "OPTIONS");
    mApp.ApplyOptionsDialog(false);
    EXPECT_EQ(mApp.GetDialog(19), nullptr);
    EXPECT_TRUE(options->mClosing);
    mApp.mWidgetManager->RemoveWidget(options);
    delete options;
}

TEST_F(VexilorbAppDialogHostTest, ACertificateWithoutANameAsksForOne)
{
    mApp.ShowNewUserDialog();
    auto* certificate = dynamic_cast<NewUserDialog*>(mApp.GetDialog(10));
    ASSERT_NE(certificate, nullptr);
    EXPECT_TRUE(certificate->IsCertificate());
    EXPECT_FALSE(certificate->mNoButton->mVisible) << "no profile to go back to";
    // OK with no name entered makes no profile; it puts notice 11 over certificate 10.
    mApp.DialogButtonReleased(10, Dialog::ID_OK);
    ASSERT_NE(mApp.GetDialog(11), nullptr);
    EXPECT_EQ(dynamic_cast<VexilDialog*>(mApp.GetDialog(11))->mDialogHeader, "Enter Your Name");
    EXPECT_EQ(mApp.GetDialog(10), certificate) << "the certificate stays";
}

} // namespace
