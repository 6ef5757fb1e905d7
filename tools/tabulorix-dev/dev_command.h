#pragma once
// Subcommands of the developer tool register themselves with TBX_DEV_COMMAND; each lives in its
// own file, tools/tabulorix-dev/cmd_<name>.cpp, picked up by the build.

#include <span>
#include <string>
#include <string_view>

namespace tabulorix::dev {

// Receives the arguments after the subcommand name; returns the process exit code.
using CommandFn = int (*)(std::span<const std::string_view> args);

struct CommandInfo {
  std::string_view name;
  std::string_view usage;
  CommandFn run;
};

bool register_command(const CommandInfo& info);

}  // namespace tabulorix::dev

#define TBX_DEV_CONCAT2(a, b) a##b
#define TBX_DEV_CONCAT(a, b) TBX_DEV_CONCAT2(a, b)
#define TBX_DEV_COMMAND(name, usage, fn)                                   \
  static const bool TBX_DEV_CONCAT(tbx_dev_registered_, __LINE__) =        \
      ::tabulorix::dev::register_command({name, usage, fn})
