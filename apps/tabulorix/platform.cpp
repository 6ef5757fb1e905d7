// The desktop's platform services: file dialogs through zenity, links through xdg-open (both
// started with an argument list, never through a shell), and text on the clipboard through SDL.
// The HTML and picture clipboard slots stay empty, so the interface uses its text fallbacks:
// copied text goes out through the kit's platform output.
#include <SDL.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/log.h"
#include "base/utf8.h"
#include "startup.h"
#include "tabulorix/engine/commands/table_chart/links.h"

extern char** environ;

namespace tabulorix::app {

namespace {

bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() &&
        ::access((std::string(dir) + "/" + std::string(program)).c_str(), X_OK) == 0)
      return true;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs a dialog program, waits for it and returns its standard output's first line; none when
// it was cancelled (non-zero status), failed, or answered with no text.
std::optional<std::string> run_dialog(std::vector<std::string> args) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  pid_t pid = 0;
  auto argv = argv_of(args);
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    base::log_warn("tabulorix", fmt::format("{}: {}", args[0], std::strerror(rc)));
    return std::nullopt;
  }
  std::string out;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipefd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (const std::size_t nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
  if (out.empty() || !base::utf8_is_valid(out)) return std::nullopt;
  return out;
}

std::string filter_arg(std::string_view name, std::initializer_list<std::string_view> exts) {
  std::string f = fmt::format("--file-filter={} |", name);
  for (auto e : exts) f += fmt::format(" *.{}", e);
  return f;
}

std::optional<std::string> choose_open_file() {
  return run_dialog(
      {"zenity", "--file-selection",
       filter_arg("Spreadsheets",
                  {"xlsx", "xlsm", "xls", "xlsb", "ods", "csv", "tsv", "txt", "slk", "json"}),
       filter_arg("OOXML Workbook", {"xlsx", "xlsm"}),
       filter_arg("97-2003 Workbook (import)", {"xls"}),
       filter_arg("Binary Workbook (data import)", {"xlsb"}),
       filter_arg("OpenDocument Spreadsheet (data import)", {"ods"}), filter_arg("CSV", {"csv"})});
}

std::optional<std::string> choose_picture() {
  return run_dialog(
      {"zenity", "--file-selection", filter_arg("Pictures (PNG, JPEG)", {"png", "jpg", "jpeg"})});
}

struct SaveFormat {
  std::string_view label, ext;
};
constexpr SaveFormat kSaveFormats[] = {{"OOXML Workbook (.xlsx)", "xlsx"},
                                       {"CSV UTF-8 (.csv)", "csv"},
                                       {"Web Page (.html)", "html"},
                                       {"PDF (.pdf)", "pdf"}};

}  // namespace

// The default name and filter order of the save dialog for a suggested name.
std::pair<std::string, std::vector<std::string>> save_dialog_plan(const std::string& suggested) {
  const std::filesystem::path p(suggested);
  std::string name = p.filename().string();
  std::string stem = name, ext;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (stem.empty() || !base::utf8_is_valid(stem)) stem = "Book1";
  if (ext != "csv" && ext != "pdf" && ext != "xlsx" && ext != "html") ext = "xlsx";
  std::vector<std::string> order;
  for (const SaveFormat& f : kSaveFormats)
    if (f.ext == ext) order.push_back(std::string(f.ext));
  for (const SaveFormat& f : kSaveFormats)
    if (f.ext != ext) order.push_back(std::string(f.ext));
  return {stem + "." + ext, order};
}

// The link as handed to the opener, or the reason it is refused.
std::expected<std::string, std::string> link_open_argument(const std::string& target) {
  const auto checked = engine::check_link_target(target);
  const std::string quoted = fmt::format("\"{}\"", base::escape_for_log(target));
  const std::string lower = [&] {
    std::string l = checked.text;
    for (char& c : l)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return l;
  }();
  if (checked.kind != engine::LinkTarget::Kind::External ||
      !(lower.starts_with("http://") || lower.starts_with("https://") ||
        lower.starts_with("mailto:")))
    return std::unexpected(
        fmt::format("refused to open {}: only http, https and mailto links are opened", quoted));
  if (target.empty() || target.starts_with('-') || target.starts_with('/'))
    return std::unexpected(
        fmt::format("refused to open {}: it could be read as an option", quoted));
  std::string arg;
  for (char c : target) {
    switch (c) {
      case ' ':
        arg += "%20";
        break;
      case '"':
        arg += "%22";
        break;
      case ',':
        arg += "%2C";
        break;
      case '^':
        arg += "%5E";
        break;
      default:
        arg += c;
    }
  }
  return arg;
}

interface::PlatformHooks desktop_platform_hooks() {
  interface::PlatformHooks h;
  if (on_path("zenity")) {
    h.choose_open_file = choose_open_file;
    h.choose_picture = choose_picture;
    h.choose_save_file = [](const std::string& suggested) {
      auto [name, order] = save_dialog_plan(suggested);
      std::vector<std::string> args{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                    "--filename=" + name};
      for (const std::string& ext : order)
        for (const SaveFormat& f : kSaveFormats)
          if (f.ext == ext) args.push_back(filter_arg(f.label, {f.ext}));
      return run_dialog(std::move(args));
    };
  }
  h.open_link = [](const std::string& target) {
    auto arg = link_open_argument(target);
    if (!arg) {
      base::log_warn("tabulorix", arg.error());
      return;
    }
    std::vector<std::string> args{"xdg-open", *arg};
    auto argv = argv_of(args);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
      base::log_warn("tabulorix",
                     fmt::format("xdg-open {}: {}", base::escape_for_log(*arg), std::strerror(rc)));
      return;
    }
    // Reaped in the background: the opener may outlive the frame that started it.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  };
  h.clipboard_read_text = []() -> std::optional<std::string> {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* t = SDL_GetClipboardText();
    if (!t) return std::nullopt;
    std::string out(t);
    SDL_free(t);
    return out;
  };
  return h;
}

}  // namespace tabulorix::app
