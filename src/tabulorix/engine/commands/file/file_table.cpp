#include "tabulorix/engine/commands/file/file_table.h"

#include "tabulorix/engine/commands/table_chart/object_routines.h"

namespace tabulorix::engine {

std::vector<CommandInfo> file_command_table() {
  using enum EnabledPredicate;
  using enum CommandFlags;
  return {
      with_handler(command("window.list", "Windows", {}, {"Window"}, always_enabled, ReadOnly,
                           R"~({} → [{window, doc, index, title, dirty, active, hidden}])~"),
                   handle_window_list),
  };
}

}  // namespace tabulorix::engine
