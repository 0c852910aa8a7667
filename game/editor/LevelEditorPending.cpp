#include "game/editor/LevelEditor.h"

namespace Lumo {

void LevelEditor::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
}

void LevelEditor::Autosave(bool) {}
void LevelEditor::DeleteSelection(bool, bool) {}
void LevelEditor::ClearLevel() {}
void LevelEditor::DiscardUndo() {}
void LevelEditor::TakeUndoSnapshot(bool) {}
void LevelEditor::Undo(bool) {}
void LevelEditor::NudgeSelection(int, int) {}
void LevelEditor::ShiftFollowerOrigin(PhysObj*, float, float) {}
void LevelEditor::MoveSelectionInList(bool, bool) {}
void LevelEditor::SetOrderMode(bool) {}
void LevelEditor::LinkMovers(bool) {}
void LevelEditor::DistributePhase() {}
void LevelEditor::ResetMovers() {}
void LevelEditor::LinkHole(bool) {}
void LevelEditor::SetShowPath(bool, bool) {}
void LevelEditor::ReversePolys() {}
void LevelEditor::MirrorSelection(bool, bool) {}
void LevelEditor::CopyGroupAttributes() {}
bool LevelEditor::SaveLevel(const std::string&) { return false; }
bool LevelEditor::LoadLevel(const std::string&) { return false; }
void LevelEditor::LoadNextLevel() {}
void LevelEditor::LoadAutosave(bool) {}
void LevelEditor::SyncGlobals(DataSync&) {}
void LevelEditor::CloseForTestPlay() {}
bool LevelEditor::SaveBuffer(int) { return false; }
void LevelEditor::CreatePanels() {}
void LevelEditor::DestroyPanels() {}
void LevelEditor::SetPanelCount(int) {}
void LevelEditor::RefreshPanels() {}
EditorWidget* LevelEditor::GetActivePanel() { return nullptr; }
EditorWidget* LevelEditor::GetPanelAt(int, int) { return nullptr; }
void LevelEditor::OpenPanelNearSelection(bool) {}
void LevelEditor::ShowKeyboardReference() {}
void LevelEditor::StepActivePanelGroup(int) {}

// Defined by the input, creation and drawing files still to come.
void LevelEditor::Update() { Widget::Update(); }
void LevelEditor::Draw(Graphics*) {}
void LevelEditor::DrawObjectMarks(Graphics*, const Color&, PhysObj*) {}
void LevelEditor::DrawGrid(Graphics*) {}
void LevelEditor::UpdateGridImage() {}

} // namespace Lumo
