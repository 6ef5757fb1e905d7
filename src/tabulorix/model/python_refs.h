#pragma once
// The references written inside Python cell code (`xl("…")` literals) following a structural edit.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tabulorix/formula/ref_adjust.h"

namespace tabulorix::model {

// The code with its reference literals passed through `edits` of `edited_sheet`, for a cell held
// by `holding_sheet`; none when no literal changed. `shape_changed` is raised when a rewritten
// literal changed the shape of the range it names (the saved output no longer fits). Never fails.
std::optional<std::string> rewrite_python_code_refs(std::string_view code,
                                                    std::span<const formula::RefEdit> edits,
                                                    std::string_view edited_sheet,
                                                    std::string_view holding_sheet,
                                                    bool& shape_changed);

}  // namespace tabulorix::model
