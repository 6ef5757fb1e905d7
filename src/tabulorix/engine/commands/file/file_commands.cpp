#include "tabulorix/engine/commands/file/file_commands.h"

#include <algorithm>
#include <cmath>

#include "base/base64.h"
#include "base/fs.h"
#include "base/utf8.h"
#include "tabulorix/engine/commands/file/samples.h"
#include "tabulorix/engine/commit_passes.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/engine/windows.h"
#include "tabulorix/files/open.h"
#include "tabulorix/files/save.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/xlsx/read/probe.h"

namespace tabulorix::engine {
namespace {

namespace json = base::json;
using files::FileKind;

constexpr std::uint64_t kOpenRowFitBudget = 50'000'000;
constexpr std::size_t kShownNotices = 5;

constexpr std::string_view kDistinctCountWarning =
    "This workbook has a PivotTable with a Distinct Count value field. In the .xlsx file it is "
    "stored as a plain Count plus a marker that only Tabulorix reads, so others' Refresh turns it "
    "into a plain count.";

const json::Value* member(const json::Value& params, std::string_view key) {
  const json::Object* o = params.as_object();
  return o ? o->find(key) : nullptr;
}
const std::string* text_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v ? v->as_string() : nullptr;
}
bool flag_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v && v->as_bool() && *v->as_bool();
}

void request_dialog(EngineState& engine, std::string name, json::Object args = {}) {
  engine.pending_effects.push_back(PendingEffect{PendingEffect::Kind::InterfaceAction,
                                                 std::move(name), json::Value(std::move(args))});
}
void request_message(EngineState& engine, std::string_view text) {
  json::Object args;
  args.set("text", std::string(text));
  request_dialog(engine, "message", std::move(args));
}

CommandError message_error(std::string text) { return CommandError::message(std::move(text)); }

// The last path component, or none for a path without one or one that is not UTF-8.
std::optional<std::string> file_name_part(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || !base::utf8_is_valid(last))
    return std::nullopt;
  return std::string(last);
}
std::string file_stem(std::string_view path) {
  auto name = file_name_part(path);
  if (!name) return "Book";
  const std::size_t dot = name->find_last_of('.');
  return dot == std::string::npos || dot == 0 ? *name : name->substr(0, dot);
}
std::optional<std::string> extension_of(std::string_view path) {
  auto name = file_name_part(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->find_last_of('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

json::Value result_object(std::initializer_list<std::pair<std::string, json::Value>> members) {
  json::Object o;
  for (const auto& [k, v] : members) o.set(k, v);
  return json::Value(std::move(o));
}

bool is_pristine(const EngineState& engine) {
  if (engine.documents.size() != 1 || engine.active_document != 0) return false;
  const Document& d = *engine.documents[0];
  if (d.path || document_modified(d) || !d.undo.empty()) return false;
  return std::all_of(d.workbook->sheets.begin(), d.workbook->sheets.end(), [](const auto& s) {
    bool any = false;
    model::walk_cells_in(s->cells, model::kWholeStore,
                         [&](std::uint32_t, std::uint32_t, const model::Cell&) {
                           any = true;
                           return false;
                         });
    return !any;
  });
}

std::vector<std::array<std::uint32_t, 3>> distinct_count_fields(const model::Workbook& wb) {
  std::vector<std::array<std::uint32_t, 3>> out;
  for (std::size_t s = 0; s < wb.sheets.size(); ++s)
    for (std::size_t p = 0; p < wb.sheets[s]->pivots.size(); ++p) {
      const auto& values = wb.sheets[s]->pivots[p].values;
      for (std::size_t v = 0; v < values.size(); ++v)
        if (values[v].func == model::PivotFunc::DistinctCount)
          out.push_back({std::uint32_t(s), std::uint32_t(p), std::uint32_t(v)});
    }
  return out;
}

CommandResult pdf_seam(std::string_view path) {
  return std::unexpected(message_error(file_name_part(path).value_or(std::string(path)) +
                                       ": PDF export is not available yet. Save as .xlsx, .csv, "
                                       ".tsv, .json or .html."));
}

CommandResult export_active_sheet(EngineState& engine, const json::Value& params,
                                  std::string_view ext) {
  const std::string* path = text_param(params, "path");
  if (!path) return std::unexpected(CommandError::invalid_params("file.export", "missing `path`"));
  auto doc = active_document(engine);
  if (!doc) return std::unexpected(doc.error());
  model::Workbook copy = *(*doc)->workbook;
  if (member(params, "sheet")) {
    auto sheet = param_sheet(engine, params);
    if (!sheet) return std::unexpected(sheet.error());
    copy.active_sheet = std::uint32_t(*sheet);
  }
  const std::string suffix = "." + std::string(ext);
  const std::string target = path->ends_with(suffix) ? *path : *path + suffix;
  std::expected<std::vector<std::uint8_t>, std::string> bytes;
  if (ext == "csv" && flag_param(params, "values")) {
    auto text =
        files::csv_of_active_sheet(copy, copy.csv_delimiter.value_or(','), files::CsvMode::Values);
    if (!text) return std::unexpected(message_error(text.error()));
    bytes = std::vector<std::uint8_t>(text->begin(), text->end());
  } else {
    bytes = files::encode_workbook_for_path(copy, target);
  }
  if (!bytes) return std::unexpected(message_error(bytes.error()));
  if (auto written = base::write_file_replacing(target, *bytes); !written)
    return std::unexpected(message_error(written.error()));
  return result_object({{"path", target}, {"bytes", json::Value::u64(bytes->size())}});
}

std::expected<std::uint64_t, CommandError> window_of(const EngineState& engine,
                                                     const json::Value& params,
                                                     std::string_view command) {
  WindowReference ref;
  const json::Value* w = member(params, "window");
  const json::Value* d = member(params, "doc");
  auto id_of = [](const json::Value* v) -> std::optional<std::uint64_t> {
    const auto* n = v ? v->as_number() : nullptr;
    if (n && n->repr == json::Number::Repr::U64) return n->u;
    return std::nullopt;
  };
  if (w && !w->is_null()) {
    auto id = id_of(w);
    if (!id)
      return std::unexpected(
          CommandError::invalid_params(std::string(command), "`window` must be a window id"));
    ref = WindowId{*id};
  } else if (d && !d->is_null()) {
    auto id = id_of(d);
    if (!id)
      return std::unexpected(
          CommandError::invalid_params(std::string(command), "`doc` must be a workbook id"));
    ref = DocumentId{*id};
  }
  auto resolved = resolve_window(engine, ref);
  if (!resolved && resolved.error().kind == CommandErrorKind::Message)
    return std::unexpected(
        CommandError::invalid_params(std::string(command), resolved.error().text));
  return resolved;
}

}  // namespace

std::optional<std::string> open_notices_message(const std::vector<std::string>& notices) {
  std::vector<const std::string*> shown;
  for (const auto& n : notices)
    if (n != files::kPasswordNotice) shown.push_back(&n);
  if (shown.empty()) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < shown.size() && i < kShownNotices; ++i) {
    if (i) text += "\n\n";
    text += *shown[i];
  }
  if (shown.size() > kShownNotices)
    text += "\n\n" + std::to_string(shown.size() - kShownNotices) + " additional import warnings.";
  return text;
}

void fit_row_heights_after_open(model::Workbook& workbook) {
  RowFitState state{0, kOpenRowFitBudget};
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    std::vector<std::uint32_t> rows;
    model::cell_store_for_each(workbook.sheets[s]->cells,
                               [&](std::uint32_t r, std::uint32_t, const model::Cell&) {
                                 if (rows.empty() || rows.back() != r) rows.push_back(r);
                               });
    RowFitState sheet_state{s, state.budget};
    sheet_state.widths = std::move(state.widths);
    for (const std::uint32_t row : rows) {
      if (sheet_state.budget == 0) break;
      const model::LineInfo* before = workbook.sheets[s]->rows.find(row);
      const std::optional<float> stated =
          before && before->size ? std::optional<float>(*before->size) : std::nullopt;
      refresh_row_heights(workbook, s, row, sheet_state);
      if (!stated) continue;
      const model::LineInfo* after = workbook.sheets[s]->rows.find(row);
      if (!after || !after->size || *stated > *after->size + 0.5f) {
        model::LineInfo info = after ? *after : model::LineInfo{};
        info.size = *stated;
        model::sheet_make_mut(workbook, s).rows.set(row, info);
      }
    }
    state.budget = sheet_state.budget;
    state.widths = std::move(sheet_state.widths);
  }
}

CommandResult handle_file_new(EngineState& engine, const json::Value& params) {
  if (const std::string* sample = text_param(params, "sample")) {
    auto wb = new_sample_workbook(*sample);
    if (!wb)
      return std::unexpected(
          CommandError::invalid_params("file.new", "unknown sample `" + *sample + "`"));
    add_document(engine, make_document(std::move(*wb), std::nullopt, sample_title(*sample), false));
  } else {
    new_document(engine);
  }
  const Document* d = active_document_or_null(engine);
  return result_object({{"index", json::Value::u64(engine.active_document)},
                        {"title", d ? document_name(*d) : std::string()}});
}

CommandResult handle_file_open(EngineState& engine, const json::Value& params) {
  const std::string* b64 = text_param(params, "base64");
  const std::string* path = text_param(params, "path");
  std::vector<std::uint8_t> bytes;
  std::string name;
  if (b64) {
    auto decoded = base::decode_base64_data_url(*b64);
    if (!decoded)
      return std::unexpected(CommandError::invalid_params("file.open", "invalid base64"));
    bytes = std::move(*decoded);
    const std::string* given = text_param(params, "name");
    name = given ? *given : "Book.xlsx";
  } else if (path) {
    for (std::size_t i = 0; i < engine.documents.size(); ++i)
      if (engine.documents[i]->path == *path) {
        activate_document(engine, i);
        return result_object({{"index", json::Value::u64(i)}, {"alreadyOpen", true}});
      }
    auto read = base::read_file_limited(*path);
    if (!read) return std::unexpected(message_error(read.error()));
    bytes = std::move(*read);
    name = *path;
  } else {
    request_dialog(engine, "open");
    return json::Value();
  }
  const xlsx::FileKind content = xlsx::probe_file_kind(bytes);
  std::optional<vexil::decrypt::SecretBytes> password;
  if (const std::string* p = text_param(params, "password"))
    password = vexil::decrypt::secret_from_text(*p);
  auto opened = files::open_workbook_file_bytes(name, bytes, password ? &*password : nullptr,
                                                flag_param(params, "csvAsText"));
  password.reset();
  if (!opened) return std::unexpected(message_error(opened.error()));
  fit_row_heights_after_open(opened->workbook);
  if (path) {
    if (auto folder = base::absolute_parent_folder(*path))
      opened->workbook.source_folder = std::pair(*folder, std::uint8_t{0});
  }
  const auto kind = files::file_kind_from_extension(name);
  const bool imported = kind == FileKind::Xls || kind == FileKind::Xlsb || kind == FileKind::Ods ||
                        content == xlsx::FileKind::BinaryWorkbook ||
                        content == xlsx::FileKind::OpenDocument ||
                        content == xlsx::FileKind::LegacyWorkbook;
  const std::string doc_name =
      imported ? file_stem(name) + " (imported).xlsx" : file_name_part(name).value_or("Book");
  std::optional<std::string> bound;
  if (path && !imported && content != xlsx::FileKind::EncryptedPackage) bound = *path;
  if (is_pristine(engine)) remove_document(engine, 0);
  Document doc = make_document(std::move(opened->workbook), bound, doc_name, true);
  if (!kind && content == xlsx::FileKind::Package) doc.save_format = std::uint8_t(FileKind::Xlsx);
  const std::size_t index = add_document(engine, std::move(doc));
  if (auto message = open_notices_message(opened->notices)) request_message(engine, *message);
  const Document& d = *engine.documents[index];
  json::Array sheets, warnings;
  for (const auto& s : d.workbook->sheets) sheets.push_back(s->name);
  for (const auto& n : opened->notices) warnings.push_back(n);
  return result_object({{"index", json::Value::u64(index)},
                        {"title", document_name(d)},
                        {"sheets", json::Value(std::move(sheets))},
                        {"warnings", json::Value(std::move(warnings))}});
}

CommandResult handle_file_save(EngineState& engine, const json::Value& params) {
  std::string target;
  if (const std::string* p = text_param(params, "path")) {
    target = *p;
  } else {
    const Document* d = active_document_or_null(engine);
    if (!d || !d->path) {
      request_dialog(engine, "saveAs");
      return json::Value();
    }
    target = *d->path;
  }
  if (auto ext = extension_of(target);
      ext && ext->size() == 3 && base::ascii_to_lower(*ext) == "pdf")
    return pdf_seam(target);
  auto active = active_document(engine);
  if (!active) return std::unexpected(active.error());
  Document& doc = **active;
  std::optional<FileKind> kind = files::file_kind_from_extension(target);
  if (!kind && doc.path == target && doc.save_format) kind = FileKind(*doc.save_format);
  const base::Arc<model::Workbook> workbook = doc.workbook;
  auto bytes = kind ? files::workbook_to_file_bytes(*workbook, target, *kind)
                    : files::encode_workbook_for_path(*workbook, target);
  if (!bytes) return std::unexpected(message_error(bytes.error()));
  if (auto written = base::write_file_replacing(target, *bytes); !written)
    return std::unexpected(message_error(written.error()));
  if (kind == FileKind::Xlsx || kind == FileKind::Json) {
    bool warn = false;
    if (kind == FileKind::Xlsx) {
      auto fields = distinct_count_fields(*workbook);
      warn = !fields.empty() &&
             (doc.distinct_count_fields.empty() ||
              std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
                return std::find(doc.distinct_count_fields.begin(), doc.distinct_count_fields.end(),
                                 f) == doc.distinct_count_fields.end();
              }));
      doc.distinct_count_fields = std::move(fields);
    }
    doc.saved = doc.workbook;
    doc.path = target;
    if (warn) request_message(engine, kDistinctCountWarning);
  }
  return result_object({{"path", target}, {"bytes", json::Value::u64(bytes->size())}});
}

CommandResult handle_file_save_as(EngineState& engine, const json::Value& params) {
  if (!text_param(params, "path")) {
    request_dialog(engine, "saveAs");
    return json::Value();
  }
  return handle_file_save(engine, params);
}

CommandResult handle_file_save_bytes(EngineState& engine, const json::Value& params) {
  const std::string* given = text_param(params, "format");
  const std::string format = given ? *given : "xlsx";
  auto active = active_document(engine);
  if (!active) return std::unexpected(active.error());
  const Document& doc = **active;
  const std::string name = file_stem(document_name(doc)) + "." + format;
  auto bytes = files::encode_workbook_for_path(*doc.workbook, name);
  if (!bytes) return std::unexpected(message_error(bytes.error()));
  if (format == "xlsx" && !distinct_count_fields(*doc.workbook).empty())
    request_message(engine, kDistinctCountWarning);
  return result_object({{"name", name},
                        {"base64", base::encode_base64(*bytes)},
                        {"bytes", json::Value::u64(bytes->size())}});
}

CommandResult handle_file_close(EngineState& engine, const json::Value& params) {
  if (!flag_param(params, "document") && engine.active_window) {
    const DocWindow* w = nullptr;
    for (const auto& win : engine.windows)
      if (win.id == *engine.active_window) w = &win;
    if (w && std::count_if(engine.windows.begin(), engine.windows.end(),
                           [&](const DocWindow& x) { return x.document == w->document; }) >= 2) {
      close_window(engine, w->id);
      return result_object({{"closed", true}, {"document", false}});
    }
  }
  auto active = active_document(engine);
  if (!active) return std::unexpected(active.error());
  if (!flag_param(params, "force") && document_modified(**active)) {
    json::Object args;
    args.set("title", document_name(**active));
    request_dialog(engine, "saveChanges", std::move(args));
    return result_object({{"closed", false}, {"dirty", true}});
  }
  remove_document(engine, engine.active_document);
  return result_object({{"closed", true}});
}

CommandResult handle_file_export_csv(EngineState& engine, const json::Value& params) {
  return export_active_sheet(engine, params, "csv");
}
CommandResult handle_file_export_html(EngineState& engine, const json::Value& params) {
  return export_active_sheet(engine, params, "html");
}

CommandResult handle_file_properties(EngineState& engine, const json::Value& params) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    model::DocProps& p = ctx.workbook.props;
    const std::pair<const char*, std::string*> fields[] = {
        {"title", &p.title},     {"subject", &p.subject},   {"author", &p.author},
        {"company", &p.company}, {"keywords", &p.keywords}, {"description", &p.description}};
    json::Object out;
    for (const auto& [key, field] : fields) {
      if (const std::string* text = text_param(params, key)) *field = *text;
      out.set(key, *field);
    }
    return json::Value(std::move(out));
  });
}

CommandResult handle_file_options(EngineState& engine, const json::Value&) {
  request_dialog(engine, "options");
  const Document* d = active_document_or_null(engine);
  if (!d) return result_object({{"calculation", json::Value()}});
  const model::CalcSettings& c = d->workbook->calc;
  const char* mode = c.mode == model::CalcMode::Manual                  ? "manual"
                     : c.mode == model::CalcMode::AutomaticExceptTables ? "automaticExceptTables"
                                                                        : "automatic";
  json::Object calc;
  calc.set("mode", mode);
  calc.set("iterative", c.iterative);
  calc.set("maxIterations", json::Value::u64(c.max_iterations));
  calc.set("maxChange",
           std::isfinite(c.max_change) ? json::Value::f64(c.max_change) : json::Value());
  calc.set("precisionAsDisplayed", c.precision_as_displayed);
  return result_object({{"calculation", json::Value(std::move(calc))}});
}

CommandResult handle_window_activate(EngineState& engine, const json::Value& params) {
  const json::Value* w = member(params, "window");
  const json::Value* d = member(params, "doc");
  const json::Value* index = member(params, "index");
  const bool has_ref = (w && !w->is_null()) || (d && !d->is_null());
  std::uint64_t id = 0;
  if (const auto* n = index ? index->as_number() : nullptr;
      !has_ref && n && n->repr == json::Number::Repr::U64) {
    if (n->u >= engine.documents.size())
      return std::unexpected(CommandError::invalid_params("window.activate", "no such window"));
    auto pick = preferred_window(engine.windows, engine.documents[n->u]->id);
    if (!pick)
      return std::unexpected(CommandError::invalid_params("window.activate", "no such window"));
    id = *pick;
  } else if (has_ref) {
    auto resolved = window_of(engine, params, "window.activate");
    if (!resolved) return std::unexpected(resolved.error());
    id = *resolved;
  } else {
    return std::unexpected(CommandError::invalid_params("window.activate", "missing `window`"));
  }
  for (auto& win : engine.windows)
    if (win.id == id) win.hidden = false;
  activate_window(engine, id, true);
  return json::Value();
}

CommandResult handle_window_close(EngineState& engine, const json::Value& params) {
  auto resolved = window_of(engine, params, "window.close");
  if (!resolved) return std::unexpected(resolved.error());
  std::uint64_t doc_id = 0;
  for (const auto& win : engine.windows)
    if (win.id == *resolved) doc_id = win.document;
  const auto count = std::count_if(engine.windows.begin(), engine.windows.end(),
                                   [&](const DocWindow& x) { return x.document == doc_id; });
  if (count >= 2) {
    close_window(engine, *resolved);
    return result_object({{"closed", true}, {"document", false}});
  }
  const Document* doc = find_document(engine, doc_id);
  if (!doc) return std::unexpected(CommandError::no_workbook());
  if (!flag_param(params, "force") && document_modified(*doc)) {
    activate_window(engine, *resolved, true);
    json::Object args;
    args.set("title", document_name(*doc));
    request_dialog(engine, "saveChanges", std::move(args));
    return result_object({{"closed", false}, {"dirty", true}});
  }
  close_window(engine, *resolved);
  return result_object({{"closed", true}, {"document", true}});
}

}  // namespace tabulorix::engine
