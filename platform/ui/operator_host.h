// Internal: the operator script given in CORVANE_OPERATOR.
#pragma once
#include <string>

namespace platform::ui::detail {

// Runs the script on a thread of its own; problems go to stderr.
void StartOperatorScript(const std::string& script);

}  // namespace platform::ui::detail
