/*
 * Shared fixture for level editor tests: it builds a Board with a real LevelEditor, shows the
 * editor in an 800 by 600 widget manager and offers helpers to add pegs, select objects, step
 * frames and read the Board's list. File access goes to the working folder through FolderServices,
 * and message boxes are answered by EditorTestApp without a user. The constructor leaves the
 * editor open; tests that need another start call Close() and later Open().
 */
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/StandIns.h"
#include "common/TestEnv.h"
#include "game/editor/EditorFolder.h"
#include "game/board/Board.h"
#include "foundation/PathHelpers.h"
#include "game/editor/EditorWidget.h"
#include "game/editor/MyEdit.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEditorFiles.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/physics/PegInfo.h"
#include "game/screens/SkinFixture.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "widgets/WidgetManager.h"

namespace LumoTest {

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The Board reads its level files from the working folder, as the game does.
struct FolderServices : LumoTest::StandInServices
{
    // On failure bytes is left as it was; on success its old contents are replaced.
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    void SetWindowTitleSuffix(const std::string& suffix) override { mTitles.push_back(suffix); }
    int GetGameMode() const override { return mGameMode; }
    std::vector<std::string> mTitles;
    int mGameMode = 0;
};

// An application whose message boxes are answered from a queue (Yes when it is empty) and logged.
class EditorTestApp : public ScreenTestApp
{
public:
    // Logs each box as caption|text|flags, then takes answers from the front of the queue. With
    // mAnswers holding only 7, the first box returns 7 and the next returns 6, which is Yes.
    int MsgBox(const std::string& text, const std::string& caption, uint32_t flags) override
    {
        mBoxes.push_back(caption + "|" + text + "|" + std::to_string(flags));
        if (mAnswers.empty())
            return 6;
        const int answer = mAnswers.front();
        mAnswers.pop_front();
        return answer;
    }
    std::vector<std::string> mBoxes;
    std::deque<int> mAnswers;
};

// A Board with its level editor shown in a widget manager of the game's window size, working in a folder
// of its own.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        mApp.mWidgetManager->Resize(Lumo::Rect(0, 0, 800, 600), Lumo::Rect(0, 0, 800, 600));
        // The factory is a static setting of Board, so it has to be in place before the Board is
        // made. It is cleared right afterwards so that it does not carry over to Boards made
        // elsewhere in the test program.
        Lumo::InstallLevelEditorFactory();
        mBoard = std::make_unique<Lumo::Board>(mServices, LumoTest::NoDialogs());
        Lumo::Board::SetEditorFactory(nullptr);
        mEditor = dynamic_cast<Lumo::LevelEditor*>(&mBoard->Editor());
        Open();
    }
    ~EditorTest() override
    {
        // mEditor was obtained from the Board, so it is taken out of its parent before the Board
        // goes.
        Close();
        mBoard.reset();
    }

    void Open()
    {
        // An editor that is already in a manager is left alone, so calling this twice does not add
        // it twice.
        if (mEditor->mManager != nullptr)
            return;
        mEditor->Resize(0, 0, 800, 600);
        mApp.mWidgetManager->AddWidget(mEditor);
        mApp.mWidgetManager->SetFocus(mEditor);
        // Hands the editor its own panel count, so the number stays the same but the call runs
        // with the editor inside the manager.
        mEditor->SetPanelCount(mEditor->mPanelCount);
    }
    void Close()
    {
        // Goes through the parent, whichever widget that is. Without one it does nothing, so the
        // destructor may follow a test that closed the editor itself.
        if (mEditor->mParent != nullptr)
            mEditor->mParent->RemoveWidget(mEditor);
    }

    void Updates(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The count rises before the frame runs, so widgets see the new value during their
            // update.
            ++mApp.mUpdateCount;
            mApp.mWidgetManager->UpdateFrame();
        }
    }

    // Builds a round peg of radius 10 and adds it through the editor rather than straight to the
    // Board. The returned reference keeps the object alive even if the Board lets go of it.
    Lumo::RefPtr<Lumo::PhysObj> AddPeg(float x, float y, int pegType = 1)
    {
        Lumo::RefPtr<Lumo::Ball> peg(new Lumo::Ball(true));
        peg->mRadius = 10.0f;
        peg->SetPosition(x, y);
        // Must come before GetPeg(), whose result is dereferenced on the next line.
        peg->SetPeg(true);
        peg->GetPeg()->mType = pegType;
        Lumo::RefPtr<Lumo::PhysObj> object(peg.Get());
        mEditor->AddToBoard(object.Get());
        return object;
    }

    // Objects of the Board in list order.
    std::vector<Lumo::PhysObj*> List() const
    {
        // Plain pointers, which do not keep the objects alive once the Board drops them.
        std::vector<Lumo::PhysObj*> out;
        for (const auto& object : mBoard->Objects())
            out.push_back(object.Get());
        return out;
    }
    // X positions in the same order as List(), so a test can check the order of objects by
    // comparing numbers.
    std::vector<float> Xs() const
    {
        std::vector<float> out;
        for (const auto& object : mBoard->Objects())
            out.push_back(object->GetX());
        return out;
    }

    void Select(const Lumo::RefPtr<Lumo::PhysObj>& object, bool current = false)
    {
        mEditor->SelectObject(object.Get(), current);
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }

    // Members are built in this order and destroyed in reverse: the folder comes first because
    // mFolder reads its path, and the services stand before the Board that is built on them.
    EditorFolder mWorkFolder;
    const std::string mFolder = mWorkFolder.Path();
    Platform::TestClock mClock{1000};
    EditorTestApp mApp;
    SkinHandles mHandles;
    FolderServices mServices;
    std::unique_ptr<Lumo::Board> mBoard;
    Lumo::LevelEditor* mEditor = nullptr;
};

} // namespace LumoTest
