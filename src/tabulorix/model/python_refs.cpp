#include "tabulorix/model/python_refs.h"

namespace tabulorix::model {

// Python code keeps its references as written until literal rewriting exists; the callers already
// handle every answer this can give.
std::optional<std::string> rewrite_python_code_refs(std::string_view /*code*/,
                                                    std::span<const formula::RefEdit> /*edits*/,
                                                    std::string_view /*edited_sheet*/,
                                                    std::string_view /*holding_sheet*/,
                                                    bool& /*shape_changed*/) {
  return std::nullopt;
}

}  // namespace tabulorix::model
