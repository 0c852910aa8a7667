#pragma once

namespace Lumo {

class Widget;

// The board's dialogs go straight into the application's widget manager and leave it through their parent.
void AddToAppManager(Widget* dialog);
void RemoveFromParent(Widget* dialog);

} // namespace Lumo
