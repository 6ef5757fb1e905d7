#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

std::string format_command_error(const CommandError& error) {
  switch (error.kind) {
    case CommandErrorKind::UnknownCommand:
      return "unknown command `" + error.id + "`";
    case CommandErrorKind::NotAvailable:
      return "command `" + error.id + "` is not available right now: " + error.text;
    case CommandErrorKind::InvalidParams:
      return "invalid parameters for `" + error.id + "`: " + error.text;
    case CommandErrorKind::NoWorkbook:
      return "no workbook open";
    case CommandErrorKind::Message:
      break;
    case CommandErrorKind::Confirm:
      return "confirm: " + error.text + " (run again with `overwrite: true`)";
    case CommandErrorKind::Approve:
      return "approve: " + error.text + " (run again with `approve: true`)";
    case CommandErrorKind::Internal:
      return "internal error in `" + error.id +
             "` (the workbook was kept as it was): " + error.text;
  }
  return error.text;
}

}  // namespace tabulorix::engine
