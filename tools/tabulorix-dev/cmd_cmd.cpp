// cmd: runs engine commands in order on one engine and prints each result.
//   cmd [--new] [--open-json FILE] [--run 'ID {json}']...
// --new opens a blank workbook, --open-json a JSON workbook file; each --run executes one command
// (parameters default to {}) and prints its answer as compact JSON on one line, or the error's
// display text.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "dev_command.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/json/workbook.h"

namespace tabulorix::dev {
namespace {

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

int open_json(engine::EngineState& state, std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) {
    std::fprintf(stderr, "cannot read %.*s\n", int(path.size()), path.data());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string name = std::filesystem::path(path).filename().string();
  auto opened = json::open_workbook_json(ss.str(), name);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    return 1;
  }
  for (const std::string& notice : opened->notices) std::fprintf(stderr, "%s\n", notice.c_str());
  engine::add_document(
      state, engine::make_document(std::move(opened->workbook), std::string(path), "", true));
  return 0;
}

int run_cmd(std::span<const std::string_view> args) {
  engine::EngineState state = engine::new_engine_state();
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--new") {
      engine::new_document(state);
    } else if (a == "--open-json" && i + 1 < args.size()) {
      if (int rc = open_json(state, args[++i])) return rc;
    } else if (a == "--run" && i + 1 < args.size()) {
      std::string_view request = args[++i];
      std::size_t space = request.find(' ');
      std::string_view id = request.substr(0, space);
      base::json::Value params;
      if (space != std::string_view::npos) {
        auto parsed = base::json::parse_value(request.substr(space + 1));
        if (!parsed) {
          std::string msg = parsed.error().display();
          std::fprintf(stderr, "parameters of `%.*s`: %s\n", int(id.size()), id.data(),
                       msg.c_str());
          return 2;
        }
        params = std::move(*parsed);
      }
      auto r = engine::execute_command_text(state, id, std::move(params));
      print_line(r ? base::json::print_value(*r, base::json::Layout::Compact) : r.error());
    } else {
      std::fprintf(stderr, "cmd: unexpected argument `%.*s`\n", int(a.size()), a.data());
      return 2;
    }
  }
  return 0;
}

}  // namespace

TBX_DEV_COMMAND("cmd", "[--new] [--open-json FILE] [--run 'ID {json}']...", run_cmd);

}  // namespace tabulorix::dev
