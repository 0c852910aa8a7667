#include "game/editor/LevelEditor.h"

namespace Lumo {

// Defined by the input, creation and drawing files still to come.
void LevelEditor::Update() { Widget::Update(); }
void LevelEditor::Draw(Graphics*) {}
void LevelEditor::DrawObjectMarks(Graphics*, const Color&, PhysObj*) {}
void LevelEditor::DrawGrid(Graphics*) {}
void LevelEditor::UpdateGridImage() {}

} // namespace Lumo
