/*
 * Writes the generated editor panel definitions to a scratch folder, runs the checker over them
 * and parses the file. Each row's key is then put to live objects: a global row to the level
 * editor's own value holder, any other row to five board objects, where one answer is enough. The
 * values are not looked at, just whether the key was known.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/StandIns.h"
#include "common/TestEnv.h"
#include "game/board/Board.h"
#include "game/editor/EditorDefinitions.h"
#include "game/editor/LevelEditor.h"
#include "game/physics/Ball.h"
#include "game/physics/Brick.h"
#include "game/physics/Emitter.h"
#include "game/physics/Hole.h"
#include "game/physics/Poly.h"
#include "tools/datagen/EditorPanels.h"

using namespace Lumo;
using namespace Lumo::DataGen;

namespace {

// Every row of the shipped panels names a property that some object kind (or, for a global row, the
// editor) really answers, and every choice list a row names exists: a misspelt key would leave its field
// blank and drop what is typed into it.
TEST(EditorPanelsTest, TheShippedPanelsReadBackAndEveryRowNamesARealProperty)
{
    const std::string folder = LumoTest::ScratchDir() + "/panels";
    std::filesystem::create_directories(folder + "/LevelEditor");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the checker reads the file.
    std::ofstream(folder + "/" + EditorDefinitions::FILE_NAME) << BuildEditorPanels();
    ASSERT_EQ(CheckEditorPanels(folder), "");
    EditorDefinitions definitions;
    std::string error;
    ASSERT_TRUE(ReadEditorDefinitions(folder + "/" + EditorDefinitions::FILE_NAME, definitions, error)) << error;

    LumoAppBase app;
    InstallLevelEditorFactory();
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    // The board has to get its editor while the factory is installed, for the factory is cleared
    // before Editor() is asked. Left set, it would carry over to boards built later in the
    // process.
    Board::SetEditorFactory(nullptr);
    auto* editor = dynamic_cast<LevelEditor*>(&board.Editor());
    ASSERT_NE(editor, nullptr);

    RefPtr<Ball> peg(new Ball(true));
    peg->SetPeg(true);
    peg->EnsureMover();
    std::vector<RefPtr<EditValObj>> kinds = {peg.Get(), new Brick(), new Poly(), new Hole(), new Emitter()};
    int curveRows = 0;
    for (const EditorGroup& group : definitions.mGroups) {
        EXPECT_LE(group.mRows.size(), 8u) << group.mName << ": a panel shows eight rows";
        for (const EditorRow& row : group.mRows) {
            EditVal value;
            bool known = false;
            if (row.mGlobal) {
                known = EditValObj::GetEditVal(editor->mGlobalEditVal.Get(), row.mKey, value);
            } else {
                // Once one kind has answered, the short-circuit skips the lookup for the rest.
                for (const RefPtr<EditValObj>& kind : kinds)
                    known = known || EditValObj::GetEditVal(kind.Get(), row.mKey, value);
            }
            EXPECT_TRUE(known) << group.mName << ": " << row.mKey;
            if (!row.mChoiceList.empty()) {
                EXPECT_EQ(definitions.mChoiceLists.count(row.mChoiceList), 1u) << row.mChoiceList;
            }
            curveRows += row.mLabel.find("_CV") != std::string::npos;
        }
    }
    EXPECT_GT(curveRows, 0) << "the emitter's curves go to the curve hand-off";
    ASSERT_EQ(definitions.mChoiceLists.count("help_keyboard"), 1u);
    // operator[] would add an empty list for a missing name; the assertion above rules that out.
    EXPECT_GT(definitions.mChoiceLists["help_keyboard"].size(), 10u);
}

} // namespace
