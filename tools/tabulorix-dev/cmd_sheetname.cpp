// tabulorix-dev sheetname NAME [EXISTING...]: checks NAME as a new sheet name in a workbook whose
// sheets bear the EXISTING names; prints the refusal or "ok".
#include <cstdio>

#include "dev_command.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::dev {
namespace {

int run(std::span<const std::string_view> args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: tabulorix-dev sheetname NAME [EXISTING...]\n");
    return 2;
  }
  std::vector<base::Arc<model::Sheet>> sheets;
  for (auto name : args.subspan(1)) sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet(name)));
  if (auto message = model::validate_sheet_name(sheets, args[0], std::nullopt)) {
    std::printf("%s\n", message->c_str());
    return 1;
  }
  std::printf("ok\n");
  return 0;
}

TBX_DEV_COMMAND("sheetname", "NAME [EXISTING...]", run);

}  // namespace
}  // namespace tabulorix::dev
