#include "tabulorix/interface/frame/file_bridge.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/windows.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/json/workbook.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/probe.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::interface {

namespace json = base::json;
namespace fs = std::filesystem;

namespace {

std::string& sample_folder() {
  static std::string folder;
  return folder;
}

std::string fail(std::string_view id, std::string_view why) {
  return fmt::format("command `{}`: {}", id, why);
}

std::string lower_extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::unexpected(fmt::format("cannot open {}: {}", path, ec.message()));
  if (size > kMaxOpenFileBytes)
    return std::unexpected(fmt::format("{} is larger than 2 GiB and cannot be opened", path));
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot open {}", path));
  std::vector<std::uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (static_cast<std::uint64_t>(in.gcount()) != size)
    return std::unexpected(fmt::format("cannot read {}", path));
  return bytes;
}

json::Value opened_result(const engine::EngineState& engine,
                          const std::vector<std::string>& notes) {
  json::Object o;
  o.set("document", json::Value::u64(engine.documents.back()->id));
  if (!notes.empty()) {
    json::Array warnings;
    for (const std::string& n : notes) warnings.emplace_back(n);
    o.set("warnings", json::Value(std::move(warnings)));
  }
  return json::Value(std::move(o));
}

std::expected<json::Value, std::string> open_path(engine::EngineState& engine, std::string_view id,
                                                  const std::string& path) {
  auto bytes = read_whole(path);
  if (!bytes) return std::unexpected(fail(id, bytes.error()));
  model::Workbook workbook;
  std::vector<std::string> notes;
  const std::string ext = lower_extension(path);
  if (ext == ".json") {
    auto wb = tabulorix::json::read_workbook_json(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!wb) return std::unexpected(fail(id, wb.error().display()));
    workbook = std::move(*wb);
  } else {
    auto read = xlsx::read_workbook_package(*bytes);
    if (!read) return std::unexpected(fail(id, xlsx::format_open_error(read.error())));
    workbook = std::move(read->workbook);
    notes = std::move(read->notices);
  }
  engine::add_document(engine, engine::make_document(std::move(workbook), path, "", true));
  return opened_result(engine, notes);
}

std::expected<json::Value, std::string> save_active(engine::EngineState& engine,
                                                    std::string_view id, const json::Value& args) {
  engine::Document* doc = engine::active_document_or_null(engine);
  if (!doc) return std::unexpected(fail(id, "no workbook open"));
  const json::Object* o = args.as_object();
  const json::Value* p = o ? o->find("path") : nullptr;
  std::string path = p && p->as_string() ? *p->as_string() : doc->path.value_or("");
  if (path.empty())
    return std::unexpected(fail(id, "this workbook has no file yet; use Save As to choose one"));
  const std::string ext = lower_extension(path);
  std::string bytes;
  if (ext == ".json") {
    auto text = tabulorix::json::save_workbook_json(*doc->workbook);
    if (!text) return std::unexpected(fail(id, text.error()));
    bytes = std::move(*text);
  } else if (ext == ".xlsx" || ext == ".xlsm") {
    auto written = xlsx::write_workbook_package(*doc->workbook, xlsx::package_kind_of_path(path),
                                                fs::path(path).filename().string());
    if (!written) return std::unexpected(fail(id, xlsx::format_open_error(written.error())));
    bytes.assign(written->bytes.begin(), written->bytes.end());
  } else {
    return std::unexpected(fail(id, fmt::format("workbooks cannot be saved as {} yet", ext)));
  }
  if (auto w = atomic_write(path, bytes); !w) return std::unexpected(fail(id, w.error()));
  doc->path = path;
  doc->saved = doc->workbook;
  doc->from_file = true;
  json::Object r;
  r.set("path", json::Value(path));
  return json::Value(std::move(r));
}

std::expected<json::Value, std::string> close_active(engine::EngineState& engine,
                                                     std::string_view id, const json::Value& args) {
  if (!engine::active_document_or_null(engine))
    return std::unexpected(fail(id, "no workbook open"));
  const json::Object* o = args.as_object();
  const json::Value* force = o ? o->find("force") : nullptr;
  const bool forced = force && force->as_bool() && *force->as_bool();
  if (!forced && engine::document_modified(*engine.documents[engine.active_document]))
    return std::unexpected(fail(id, "the workbook has unsaved changes"));
  engine::remove_document(engine, engine.active_document);
  return json::Value();
}

}  // namespace

void set_sample_folder(std::string folder) { sample_folder() = std::move(folder); }

std::expected<void, std::string> atomic_write(const std::string& path, std::string_view bytes) {
  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0)
    return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
  auto fail_with = [&](int err) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(err)));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_with(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (::fsync(fd) != 0) return fail_with(errno);
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(fmt::format("cannot write {}: {}", path, std::strerror(err)));
  }
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

std::optional<std::expected<json::Value, std::string>> run_file_bridge(engine::EngineState& engine,
                                                                       std::string_view id,
                                                                       const json::Value& args) {
  const json::Object* o = args.as_object();
  auto text_arg = [&](std::string_view key) -> std::optional<std::string> {
    const json::Value* v = o ? o->find(key) : nullptr;
    if (v && v->as_string()) return *v->as_string();
    return std::nullopt;
  };
  if (id == "file.open") {
    const auto path = text_arg("path");
    if (!path) return std::unexpected(fail(id, "missing `path`"));
    return open_path(engine, id, *path);
  }
  if (id == "file.save" || id == "file.saveAs") return save_active(engine, id, args);
  if (id == "file.close") return close_active(engine, id, args);
  if (id == "window.close") {
    const json::Value* w = o ? o->find("window") : nullptr;
    const json::Number* n = w ? w->as_number() : nullptr;
    const std::optional<std::uint64_t> target =
        n && n->repr == json::Number::Repr::U64 ? std::optional(n->u) : engine.active_window;
    const engine::DocWindow* win = nullptr;
    for (const auto& dw : engine.windows)
      if (target && dw.id == *target) win = &dw;
    if (!win) return std::unexpected(fail(id, "no such window"));
    std::size_t siblings = 0;
    for (const auto& dw : engine.windows) siblings += dw.document == win->document ? 1 : 0;
    const engine::Document* doc = engine::find_document(engine, win->document);
    // The last window of a workbook closes the workbook: never silently with unsaved changes.
    if (siblings == 1 && doc && engine::document_modified(*doc))
      return std::unexpected(fail(id, "the workbook has unsaved changes"));
    engine::close_window(engine, win->id);
    return json::Value();
  }
  if (id == "file.new") {
    if (const auto sample = text_arg("sample")) {
      if (*sample != "sales")
        return std::unexpected(
            fail(id, fmt::format("unknown sample \"{}\" (use \"sales\")", *sample)));
      auto opened = open_path(engine, id, (fs::path(sample_folder()) / "sales.xlsx").string());
      if (!opened) return opened;
      // A sample is a new, untitled workbook, not the file it was made from.
      engine::Document& doc = *engine.documents.back();
      doc.path.reset();
      doc.untitled_name = "Sales";
      doc.from_file = false;
      return opened;
    }
    engine::new_document(engine);
    return json::Value();
  }
  return std::nullopt;
}

}  // namespace tabulorix::interface
