#pragma once
#include <memory>

namespace Lumo {

class AIRulesView;
class DebugRulesView;
class LogicMgr;

// The rules as the computer opponent and the debug manager read and change them.
std::unique_ptr<AIRulesView> MakeAIRulesView(LogicMgr& rules);
std::unique_ptr<DebugRulesView> MakeDebugRulesView(LogicMgr& rules);

} // namespace Lumo
