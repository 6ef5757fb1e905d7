#include "tabulorix/engine/command_types.h"

#include <gtest/gtest.h>

namespace tabulorix::engine {
namespace {

TEST(CommandError, DisplayTexts) {
  struct Case {
    CommandError error;
    const char* text;
  } cases[] = {
      {CommandError::unknown_command("foo.bar"), "unknown command `foo.bar`"},
      {CommandError::not_available("cell.set", "no workbook open"),
       "command `cell.set` is not available right now: no workbook open"},
      {CommandError::invalid_params("cell.set", "no such sheet"),
       "invalid parameters for `cell.set`: no such sheet"},
      {CommandError::no_workbook(), "no workbook open"},
      {CommandError::message("That undo group has already ended."),
       "That undo group has already ended."},
      {CommandError::confirm("replace the data in B2:C3?"),
       "confirm: replace the data in B2:C3? (run again with `overwrite: true`)"},
      {CommandError::approve("open the web page?"),
       "approve: open the web page? (run again with `approve: true`)"},
      {CommandError::internal("test.fault", "boom"),
       "internal error in `test.fault` (the workbook was kept as it was): boom"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_command_error(c.error), c.text);
}

}  // namespace
}  // namespace tabulorix::engine
