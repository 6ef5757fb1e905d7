#include "tabulorix/model/python_refs.h"

#include "tabulorix/model/python_rewrite.h"

namespace tabulorix::model {

std::optional<std::string> rewrite_python_code_refs(std::string_view code,
                                                    std::span<const formula::RefEdit> edits,
                                                    std::string_view edited_sheet,
                                                    std::string_view holding_sheet,
                                                    bool& shape_changed) {
  if (edits.empty()) return std::nullopt;
  PyCellsMoved moved{std::string(edited_sheet), {edits.begin(), edits.end()}};
  return rewrite_python_references(code, moved, holding_sheet, shape_changed);
}

}  // namespace tabulorix::model
