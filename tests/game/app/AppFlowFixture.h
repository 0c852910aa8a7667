#pragma once
#include "game/data/DefinitionFixture.h"
#include "TwoStageData.h"
#include "foundation/SystemHelpers.h"
#include "StandInScreens.h"
#include "game/data/ProfileMgr.h"
#include "game/data/StageMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/VexilDialog.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace AppFlowTest {

// The game application without its window and data set: two stages of five levels ("s<stage>l<level>"),
// profiles in a scratch data folder, and the screens of the factory the test installs.
class AppFlowFixture : public DefinitionTest::DefinitionFolderTest
{
protected:
    // The screens are plain widgets until the test installs its own (VexilorbApp::SetScreenFactory).
    void MakeApp()
    {
        DefinitionFolderTest::SetUp();
        Lumo::SetAppDataFolder(mFolder);
        mApp = std::make_unique<Lumo::VexilorbApp>();
        mApp->SetScreenFactory(std::make_unique<StandInScreens>());
        mApp->mWidgetManager->Resize(Lumo::Rect(0, 0, 800, 600), Lumo::Rect(0, 0, 800, 600));
        mApp->mStageMgr = std::make_unique<Lumo::StageMgr>(&mHost, mApp->mTrophyMgr.get());
        ASSERT_TRUE(mApp->mStageMgr->ReadGroups(Write("stages.cfg", DefinitionTest::TwoStagesOfFiveLevels()), false));
        mApp->mLoadingHandled = true;
    }
    void TearDown() override
    {
        for (int id = 0; id < 50; ++id)
            mApp->KillDialog(id);
        mApp->KillScreens(false);
        mApp->RemoveScreen(mApp->mBoard);
        mApp->mBoard = nullptr;
        mApp->mWidgetMover->Clear();
        mApp->ProcessSafeDeleteList();
        // Dialogs that slid out delete themselves when their slide ends, and no update runs here; the rest
        // belong to someone else.
        while (!mApp->mWidgetManager->mChildren.empty()) {
            Lumo::Widget* widget = mApp->mWidgetManager->mChildren.front();
            mApp->mWidgetManager->RemoveWidget(widget);
            if (auto* dialog = dynamic_cast<Lumo::VexilDialog*>(widget);
                dialog && dialog->mClosing && dialog->mDeleteWhenGone)
                delete dialog;
        }
        mApp.reset();
        Lumo::SetAppDataFolder("");
        if (!mOldFolder.empty())
            std::filesystem::current_path(mOldFolder);
        mOldFolder.clear();
    }

    // Level files are read from the working folder, as the data set's are: the test's own folder until
    // the test ends.
    void WorkInFolder()
    {
        if (mOldFolder.empty())
            mOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(mFolder);
    }

    Lumo::PlayerInfo* MakeProfile(const std::string& name)
    {
        Lumo::PlayerInfo* profile = mApp->mProfileMgr->CreateProfile(name);
        mApp->mProfile = profile;
        return profile;
    }
    // The slide the mover runs for a widget: its direction, 0 when none.
    int Slide(Lumo::Widget* widget)
    {
        Lumo::WidgetMove* move = widget ? mApp->mWidgetMover->FindMove(widget, false) : nullptr;
        return move ? move->mType : 0;
    }
    bool SlidesOut(Lumo::Widget* widget) { return mApp->mWidgetMover->IsSlidingOut(widget); }

    DefinitionTest::FakeHost mHost;
    std::unique_ptr<Lumo::VexilorbApp> mApp;
    std::filesystem::path mOldFolder;
};

} // namespace AppFlowTest
