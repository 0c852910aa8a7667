/*
 * Runs the game headless twice on the same small editing session, once recording its input and
 * once playing it back, and compares the level bytes both runs end with. The recorded run is
 * forked off and hands its bytes back through a file, while the playback runs in the test's own
 * process. EditingApp pushes its scripted SDL events only while recording, so a playback has just
 * the recording to act on. Its ShutdownHook saves the results before the board goes, and
 * RunEditing copies them out of the app. Both tests switch the working folder first and restore it
 * before asserting.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "game/StandIns.h"
#include "common/TestEnv.h"
#include "foundation/Buffer.h"
#include "game/board/Board.h"
#include "game/editor/EditorWidget.h"
#include "game/editor/MyEdit.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelEditorFiles.h"
#include "foundation/PathHelpers.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/physics/PegInfo.h"
#include "game/screens/SkinFixture.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

// The last scripted input comes at update 80, so 40 more updates let it take effect before
// UpdateFrames ends the run.
constexpr int LAST_UPDATE = 120;

// The Board reads its levels through the application, so a playback takes the recorded bytes.
struct RecordedFiles : LumoTest::StandInServices
{
    // Leaves bytes untouched when the application can't supply the file.
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override
    {
        Buffer buffer;
        if (!gLumoAppBase->ReadBufferFromFile(path, &buffer))
            return false;
        bytes.assign(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetDataLen());
        return true;
    }
};

// What the recorded run does: edit through the property panel, or browse the autosaves.
enum class Script
{
    PanelEdits,
    BrowseAutosaves,
};

// The game's window with a Board and its editor open on a small level; the recorded run clicks into the
// property panel's fields and types new values, the playback takes the same input from the recording.
class EditingApp : public AppTest::HeadlessApp
{
public:
    explicit EditingApp(Script script) : mScript(script)
    {
        mWidth = 800;
        mHeight = 600;
        mAutoStartLoading = true;
        mLoadingHandled = false;
    }
    // Sets up the same board, pegs and panel for both runs: a different start could give different
    // bytes even with the same input.
    void InitHook() override
    {
        // The factory has to be in place when the Board is made, since its editor comes from
        // there; it is taken out again below so that later boards don't pick it up.
        InstallLevelEditorFactory();
        mBoard = std::make_unique<Board>(mFiles, LumoTest::NoDialogs());
        // Differs from the autosave names, so the path kept at shutdown shows whether a load
        // replaced it.
        mBoard->mLevelPath = "levels/plain.dat";
        Board::SetEditorFactory(nullptr);
        mEditor = dynamic_cast<LevelEditor*>(&mBoard->Editor());
        for (float x : {100.0f, 200.0f, 300.0f}) {
            RefPtr<Ball> peg(new Ball(true));
            peg->mRadius = 10.0f;
            peg->SetPosition(x, 200.0f);
            peg->SetPeg(true);
            mEditor->AddToBoard(peg.Get());
        }
        mEditor->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mEditor);
        mWidgetManager->SetFocus(mEditor);
        mEditor->SetPanelCount(1);
        mEditor->mPanels[0]->SetDefinitions(
            {{"Where", {{ROW_NUMBER, "physobj_xpos", "x", "", false}, {ROW_NUMBER, "physobj_ypos", "y", "", false}}}},
            {});
        // The first peg, at x 100 and y 200, is the one the panel's two fields show and edit.
        mEditor->SelectObject(mBoard->Objects().front().Get(), true);
    }
    // Takes the level and its path while the board still exists. The editor leaves its parent
    // before the board is reset, so that the widget tree doesn't keep a pointer to it.
    void ShutdownHook() override
    {
        mLevel = EditedLevelBytes(*mEditor);
        mLevelPath = mBoard->mLevelPath;
        if (mEditor->mParent != nullptr)
            mEditor->mParent->RemoveWidget(mEditor);
        mBoard.reset();
    }

    void Type(std::initializer_list<SDL_Keycode> keys)
    {
        for (SDL_Keycode key : keys) {
            AppTest::PushKey(mMainWindow, true, key, 0);
            AppTest::PushKey(mMainWindow, false, key, 0);
        }
    }
    // Printable characters come as text, as the desktop types them.
    void TypeText(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = mMainWindow;
        // The event holds a fixed array, so a longer text would be cut to fit; "+150" and "77" are
        // well within it.
        std::snprintf(e.text.text, sizeof(e.text.text), "%s", text);
        SDL_PushEvent(&e);
    }
    // Reads the position from the field at the time of the click, so it follows the panel's
    // layout. The motion goes first, so that the pointer is over the field when the button goes
    // down.
    void ClickField(int row)
    {
        const Widget& field = mEditor->mPanels[0]->Field(row);
        const int x = field.mX + 10, y = field.mY + 10;
        AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, x, y);
        AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT);
        AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT);
    }

    // Answers 6 without waiting for a user and notes the caption, so a playback that does ask
    // leaves an entry in mBoxes.
    int MsgBox(const std::string& text, const std::string& caption, uint32_t flags) override
    {
        (void)text;
        (void)flags;
        mBoxes.push_back(caption);
        return 6;
    }

    // Input is queued after the base class has done its update, so a later one handles it. The
    // gaps between the steps give a click time to move the focus before the typing starts.
    void UpdateFrames() override
    {
        AppTest::HeadlessApp::UpdateFrames();
        // This one key is the whole browsing script: the folder read, the question and the load
        // follow from it.
        if (mRecording && mScript == Script::BrowseAutosaves && mUpdateCount == 20)
            AppTest::PushKey(mMainWindow, true, SDLK_r, KMOD_LCTRL);
        if (mRecording && mScript == Script::PanelEdits) {
            switch (mUpdateCount) {
            case 20:
                ClickField(0);
                break;
            case 30:
                // End puts the caret behind the text wherever the click left it, and three
                // backspaces clear "100". The plus sign makes the edit relative, 100 + 150 = 250,
                // and such an edit is applied only on Return.
                Type({SDLK_END, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE});
                TypeText("+150");
                Type({SDLK_RETURN});
                break;
            case 50:
                ClickField(1);
                break;
            case 60:
                // Clears "200" in the same way. A plain number is absolute and needs no Return, so
                // 77 is already applied when Escape comes at update 80.
                Type({SDLK_END, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE});
                TypeText("77");
                break;
            case 80:
                Type({SDLK_ESCAPE});
                break;
            default:
                break;
            }
        }
        if (mUpdateCount >= LAST_UPDATE)
            Shutdown();
    }

    Script mScript;
    // Declared before mBoard, so it is destroyed after the board that was given it.
    RecordedFiles mFiles;
    std::unique_ptr<Board> mBoard;
    // Not owned here, and not to be used once ShutdownHook has reset the board.
    LevelEditor* mEditor = nullptr;
    std::vector<uint8_t> mLevel;
    std::vector<std::string> mBoxes;
    std::string mLevelPath;
};

// What is left of a run after its app and board are gone.
struct RunResult
{
    std::vector<uint8_t> mLevel;
    std::vector<std::string> mBoxes;
    std::string mLevelPath;
};

// The clock starts at 1000 in both modes, so time can't make the runs differ. The app is declared
// last and so destroyed first, while the clock and the skin handles still exist. The level is
// there to copy only because Shutdown comes before the return.
RunResult RunEditing(const std::string& mode, const std::string& recording, Script script)
{
    Platform::TestClock clock(1000);
    LumoTest::SkinHandles handles;
    EditingApp app(script);
    const std::string demo = "-demofile=" + recording;
    const char* argv[] = {"game", mode.c_str(), demo.c_str()};
    app.SetCommandLine(3, argv);
    app.Init();
    app.Start();
    app.Shutdown();
    return {app.mLevel, app.mBoxes, app.mLevelPath};
}

// Records a run in a process of its own, as a program's run is, and answers the level it ended with.
std::vector<uint8_t> RecordRun(const std::string& folder, const std::string& recording, Script script)
{
    const std::string recordedFile = folder + "/recorded.dat";
    pid_t child = fork();
    if (child == 0) {
        const std::vector<uint8_t> level = RunEditing("-record", recording, script).mLevel;
        std::ofstream out(recordedFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(level.data()), static_cast<std::streamsize>(level.size()));
        // Closed by hand because _exit runs no destructors, and bytes still in the stream's buffer
        // would be lost.
        out.close();
        // Leaves at once, so the child doesn't go on with the test program it was forked from. An
        // empty level counts as a failure.
        _exit(level.empty() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A failed fork, a death by signal and a nonzero exit code all give an empty vector, which the
    // tests check for before they compare further.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream in(recordedFile, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pegs in a row at x 50, 90, 130 and so on; their number tells one file from another.
std::vector<uint8_t> LevelOfPegs(int count)
{
    std::vector<RefPtr<PhysObj>> pegs;
    for (int i = 0; i < count; ++i) {
        RefPtr<Ball> peg(new Ball(true));
        peg->mRadius = 10.0f;
        peg->SetPosition(50.0f + 40.0f * static_cast<float>(i), 400.0f);
        peg->SetPeg(true);
        pegs.push_back(peg.Get());
    }
    return LevelFile::Write(pegs);
}

// Replaces an existing file. A relative path is taken from the working folder, and its directory
// has to exist.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(EditorRecordPlaybackTest, APlayedBackEditingRunEndsWithTheSameLevelBytes)
{
    const std::string folder = LumoTest::ScratchDir() + "/editrun";
    Platform::CreateFolderPath(folder);
    const std::string old = GetCurrentDir();
    Platform::SetCurrentFolder(folder);
    const std::string recording = folder + "/editing.dmo";
    const std::vector<uint8_t> recorded = RecordRun(folder, recording, Script::PanelEdits);
    // Nothing is scripted in this mode, so the pegs would stay where InitHook put them if the
    // recording didn't drive the run.
    const std::vector<uint8_t> replayed = RunEditing("-play", recording, Script::PanelEdits).mLevel;
    Platform::SetCurrentFolder(old);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(replayed, recorded);

    // The edits did happen: the first peg moved by 150 to x 250, and to y 77.
    std::vector<RefPtr<PhysObj>> objects;
    ASSERT_TRUE(LevelFile::Read(recorded.data(), recorded.size(), objects, nullptr));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->GetX(), 250.0f);
    EXPECT_EQ(objects[0]->GetY(), 77.0f);
}

// Browsing the autosaves reads the folder, asks and loads: a playback must pick the same file from what
// the recorded run saw, even after the ring has moved on, and ask nobody.
TEST(EditorRecordPlaybackTest, BrowsingTheAutosavesPlaysBackToTheSameLevelWhateverTheFolderHoldsLater)
{
    const std::string folder = LumoTest::ScratchDir() + "/browserun";
    Platform::CreateFolderPath(folder + "/LevelEditor");
    const std::string old = GetCurrentDir();
    Platform::SetCurrentFolder(folder);
    // The peg counts tell where a level came from: 1 for autosave 3, 2 for autosave 5, and 3 for
    // the board as InitHook builds it.
    WriteFile("LevelEditor/autosave3.dat", LevelOfPegs(1));
    WriteFile("LevelEditor/autosave5.dat", LevelOfPegs(2));
    const std::string recording = folder + "/browsing.dmo";
    const std::vector<uint8_t> recorded = RecordRun(folder, recording, Script::BrowseAutosaves);

    // The ring moves on: the newest autosave is gone and a newer one came.
    Platform::DeleteFile("LevelEditor/autosave5.dat");
    // Four pegs here, so a playback that looked at the folder as it is now would end with
    // different bytes.
    WriteFile("LevelEditor/autosave9.dat", LevelOfPegs(4));
    const RunResult replayed = RunEditing("-play", recording, Script::BrowseAutosaves);
    Platform::SetCurrentFolder(old);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(replayed.mLevel, recorded);
    EXPECT_TRUE(replayed.mBoxes.empty()) << "the recorded answer stands in for the question";
    EXPECT_EQ(replayed.mLevelPath, "LevelEditor/autosave5.dat") << "the file the recorded run saw and picked";
    std::vector<RefPtr<PhysObj>> objects;
    ASSERT_TRUE(LevelFile::Read(recorded.data(), recorded.size(), objects, nullptr));
    EXPECT_EQ(objects.size(), 2u) << "the newest autosave of the recorded run, number 5";
}

} // namespace
