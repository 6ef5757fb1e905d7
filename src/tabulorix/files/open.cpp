#include "tabulorix/files/open.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/calc/eval/function_call.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/value.h"
#include "tabulorix/files/infer_number_format.h"
#include "tabulorix/files/python_cells.h"
#include "tabulorix/functions/function_record.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/import/csv_import.h"
#include "tabulorix/import/ods_import.h"
#include "tabulorix/import/xls_import.h"
#include "tabulorix/json/macros.h"
#include "tabulorix/json/workbook.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/probe.h"
#include "tabulorix/xlsx/read/xlsb_import.h"
#include "vexil/csv/decode.h"
#include "vexil/csv/sylk.h"
#include "vexil/decrypt/package.h"
#include "vexil/opc/read.h"

namespace tabulorix::files {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kMaxPartBytes = 536'870'912;
constexpr std::uint64_t kMiB = 1'048'576;

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

std::string last_component(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

xlsx::ArrayFunctionRegistry array_registry() {
  const xlsx::ReadOptions options = registry_read_options();
  xlsx::ArrayFunctionRegistry registry;
  registry.function_is_registered = options.is_known_function;
  registry.registry_argument_is_scalar = [kind = options.argument_kind](std::string_view name,
                                                                        std::size_t index) {
    return kind(name, index) == 1;
  };
  return registry;
}

OpenedWorkbook from_read(xlsx::WorkbookRead read) {
  return OpenedWorkbook{std::move(read.workbook), std::move(read.notices)};
}

std::string oversized_part_message(std::string_view name, const std::string& part,
                                   std::uint64_t size) {
  const std::string size_text = size >= kMaxPartBytes + kMiB
                                    ? std::to_string(size / kMiB) + " MB"
                                    : "more than " + std::to_string(kMaxPartBytes / kMiB) + " MB";
  const std::string advice =
      part.find("worksheets/") != std::string::npos
          ? "To open it, split the data across several sheets, since the limit applies to each "
            "part, or save the sheet as CSV, which keeps only its values."
          : "To open it, save the data as CSV, which keeps only its values.";
  return "We can't open " + quoted(name) + ": its part " + part + " unpacks to " + size_text +
         ", over Tabulorix's limit of " + std::to_string(kMaxPartBytes / kMiB) +
         " MB for one part (a guard against damaged or malicious files). " + advice;
}

OpenResult read_package(std::string_view name, Bytes bytes) {
  auto read = xlsx::read_workbook_package(bytes, registry_read_options());
  if (read) return from_read(std::move(*read));
  if (read.error().kind == xlsx::XlsxReadError::Kind::TooLarge) {
    vexil::opc::PackageLimits limits = xlsx::default_package_limits;
    limits.max_part_bytes = kMaxPartBytes;
    if (auto part = vexil::opc::opc_find_oversized_part(bytes, limits))
      return std::unexpected(oversized_part_message(name, part->first, part->second));
  }
  return std::unexpected("We can't open " + quoted(name) + ": " +
                         xlsx::format_open_error(read.error()));
}

OpenResult imported(std::string_view name,
                    std::expected<xlsx::WorkbookRead, xlsx::XlsxReadError> read) {
  if (!read)
    return std::unexpected("We can't import " + quoted(name) + ": " +
                           xlsx::format_open_error(read.error()));
  return from_read(std::move(*read));
}

OpenResult import_delimited(std::string_view name, Bytes bytes, std::uint8_t delimiter,
                            bool csv_as_text) {
  import::CsvImportOptions options;
  options.cell_limit = kMaxOpenedTextCells;
  options.typed_values = !csv_as_text;
  options.delimiter = delimiter;
  auto read = import::import_csv(bytes, options);
  if (!read) return std::unexpected(xlsx::format_open_error(read.error()));
  OpenedWorkbook opened = from_read(std::move(*read));
  name_sheet_after_file(opened.workbook, name);
  if (delimiter == '\t') opened.workbook.csv_delimiter.reset();
  return opened;
}

OpenResult read_text_kinds(std::string_view name, Bytes bytes, std::optional<FileKind> ext,
                           bool csv_as_text) {
  if (ext == FileKind::Tsv) return import_delimited(name, bytes, '\t', csv_as_text);
  if (ext == FileKind::Json) {
    auto opened = json::open_workbook_json(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        last_component(name));
    if (!opened) return std::unexpected(std::move(opened.error()));
    return OpenedWorkbook{std::move(opened->workbook), std::move(opened->notices)};
  }
  if (ext == FileKind::Sylk) {
    auto opened = import_sylk(name, bytes);
    if (opened) name_sheet_after_file(opened->workbook, name);
    return opened;
  }
  return import_delimited(name, bytes, 0, csv_as_text);
}

bool has_any_cell(const std::vector<HtmlRow>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const HtmlRow& r) { return !r.empty(); });
}

OpenResult dispatch(std::string_view name, Bytes bytes, bool csv_as_text) {
  const std::optional<FileKind> ext = file_kind_from_extension(name);
  const xlsx::FileKind content = xlsx::probe_file_kind(bytes);
  switch (content) {
    case xlsx::FileKind::Package:
      return read_package(name, bytes);
    case xlsx::FileKind::BinaryWorkbook:
      return imported(name, xlsx::import_xlsb(bytes, array_registry()));
    case xlsx::FileKind::OpenDocument:
      return imported(name, import::import_ods(bytes));
    case xlsx::FileKind::LegacyWorkbook: {
      vexil::xls::XlsReadLimits limits;
      limits.max_records = 40'000'000;
      limits.max_cells = 4'000'000;
      limits.max_text_bytes = 268'435'456;
      auto read = import::import_xls(bytes, limits, array_registry());
      if (!read)
        return std::unexpected("We can't open " + quoted(name) + ": " +
                               xlsx::format_open_error(read.error()));
      return from_read(std::move(*read));
    }
    case xlsx::FileKind::CompoundFile:
      return std::unexpected(quoted(name) +
                             " is a legacy binary file but not a workbook (no workbook stream). "
                             "Tabulorix can't open it.");
    default:
      break;
  }
  if (ext == FileKind::Xlsb) return imported(name, xlsx::import_xlsb(bytes, array_registry()));
  if (ext == FileKind::Ods) return imported(name, import::import_ods(bytes));
  if (ext == FileKind::Xlsx && content != xlsx::FileKind::TextFile)
    return read_package(name, bytes);
  if (ext != FileKind::Json && bytes.size() <= kMaxHtmlOpenBytes && starts_like_html(bytes)) {
    const std::string text = vexil::csv::decode_text_bytes(bytes);
    const auto rows = read_html_tables(text, kMaxHtmlTableRows, kMaxHtmlTableCols);
    if (has_any_cell(rows)) return open_html_table_as_workbook(name, text, rows, ext, csv_as_text);
  }
  return read_text_kinds(name, bytes, ext, csv_as_text);
}

std::string decrypt_message(std::string_view name, const vexil::decrypt::DecryptError& e) {
  using K = vexil::decrypt::DecryptError::Kind;
  switch (e.kind) {
    case K::PasswordRequired:
    case K::PasswordIncorrect:
      return "The password is incorrect. Check that Caps Lock is off and try again.";
    case K::EncryptionUnsupported:
      return quoted(name) + " uses " + e.text +
             " encryption, which Tabulorix can't open yet. Remove the password in the program "
             "that made the file and try again.";
    case K::DamagedFile:
      return "We can't open " + quoted(name) + ": the encrypted file is damaged (" + e.text + ").";
    default:
      return "We can't open " + quoted(name) + ": " + vexil::decrypt::format_decrypt_error(e);
  }
}

}  // namespace

std::optional<FileKind> file_kind_from_extension(std::string_view path) {
  const std::string last = last_component(path);
  if (last.empty() || last == "..") return std::nullopt;
  const std::size_t dot = last.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string ext = base::ascii_to_lower(std::string_view(last).substr(dot + 1));
  if (ext.empty() || !base::utf8_is_valid(ext)) return std::nullopt;
  static constexpr std::pair<std::string_view, FileKind> kTable[] = {
      {"xlsx", FileKind::Xlsx}, {"xlsm", FileKind::Xlsx},   {"xltx", FileKind::Xlsx},
      {"xltm", FileKind::Xlsx}, {"xls", FileKind::Xls},     {"xlt", FileKind::Xls},
      {"xlsb", FileKind::Xlsb}, {"ods", FileKind::Ods},     {"csv", FileKind::Csv},
      {"tsv", FileKind::Tsv},   {"tab", FileKind::Tsv},     {"txt", FileKind::Tsv},
      {"json", FileKind::Json}, {"qzjson", FileKind::Json}, {"htm", FileKind::Html},
      {"html", FileKind::Html}, {"slk", FileKind::Sylk}};
  for (const auto& [e, kind] : kTable)
    if (e == ext) return kind;
  return std::nullopt;
}

xlsx::ReadOptions registry_read_options() {
  xlsx::ReadOptions options;
  options.is_known_function = [](std::string_view name) {
    return functions::lookup_function(name) != nullptr;
  };
  options.argument_kind = [](std::string_view name, std::size_t index) -> std::uint8_t {
    const functions::FunctionDef* fn = functions::lookup_function(name);
    return fn ? functions::repeating_entry(fn->arg_kinds, index) : std::uint8_t{functions::kScalar};
  };
  options.is_evaluator_name = [](std::string_view name) {
    return calc::is_evaluator_special_name(base::ascii_to_upper(name)) ||
           functions::lookup_function(name) != nullptr;
  };
  return options;
}

bool starts_like_html(Bytes bytes) {
  const std::string text =
      vexil::csv::decode_text_bytes(bytes.first(std::min(bytes.size(), kHtmlSniffBytes)));
  std::string_view t = text;
  while (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
  t = base::trim_start_white_space(t);
  while (t.starts_with("<!--")) {
    const std::size_t end = t.find("-->", 4);
    if (end == std::string_view::npos) break;
    t = base::trim_start_white_space(t.substr(end + 3));
  }
  std::string head;
  for (std::size_t i = 0, n = 0; i < t.size() && n < 16; ++n) {
    const std::size_t start = i;
    base::utf8_next(t, i);
    for (std::size_t k = start; k < i; ++k) head += base::ascii_lower(t[k]);
  }
  for (std::string_view p : {"<!doctype html", "<html", "<table", "<head", "<body", "<meta"})
    if (std::string_view(head).starts_with(p)) return true;
  return false;
}

OpenResult read_workbook_bytes(std::string_view name, Bytes bytes, bool csv_as_text) {
  return dispatch(name, bytes, csv_as_text);
}

OpenResult open_workbook_bytes(std::string_view name, Bytes bytes, bool csv_as_text,
                               const FinishHooks& hooks) {
  auto opened = dispatch(name, bytes, csv_as_text);
  if (opened) finish_opened_workbook(*opened, hooks);
  return opened;
}

OpenResult open_workbook_file_bytes(std::string_view name, Bytes bytes,
                                    const vexil::decrypt::SecretBytes* password, bool csv_as_text,
                                    const FinishHooks& hooks) {
  if (xlsx::probe_file_kind(bytes) != xlsx::FileKind::EncryptedPackage)
    return open_workbook_bytes(name, bytes, csv_as_text, hooks);
  if (!password) {
    auto probe = vexil::decrypt::decrypt_ooxml_package(bytes, nullptr);
    if (probe) OPENSSL_cleanse(probe->data(), probe->size());
    if (!probe && probe.error().kind != vexil::decrypt::DecryptError::Kind::PasswordRequired)
      return std::unexpected(decrypt_message(name, probe.error()));
    return std::unexpected(quoted(name) + " is password-protected. Enter its password to open it.");
  }
  auto plain = vexil::decrypt::decrypt_ooxml_package(bytes, password);
  if (!plain) return std::unexpected(decrypt_message(name, plain.error()));
  OpenResult opened =
      xlsx::probe_file_kind(*plain) == xlsx::FileKind::EncryptedPackage
          ? std::unexpected("We can't open " + quoted(name) +
                            ": the encrypted file is damaged (it holds another encrypted file).")
          : open_workbook_bytes(name, *plain, csv_as_text, hooks);
  OPENSSL_cleanse(plain->data(), plain->size());
  if (opened) opened->notices.insert(opened->notices.begin(), std::string(kPasswordNotice));
  return opened;
}

OpenResult import_sylk(std::string_view name, Bytes bytes) {
  auto read = vexil::csv::sylk_read(bytes);
  if (!read) {
    const auto& e = read.error();
    using K = vexil::csv::SylkError;
    if (e.kind == K::Kind::NotSylk)
      return std::unexpected("We can't open " + quoted(name) +
                             ": it isn't a SYLK file (it doesn't start with an ID record).");
    if (e.limit == K::Limit::Bytes)
      return std::unexpected("We can't open " + quoted(name) +
                             ": the SYLK file is larger than 512 MB.");
    if (e.limit == K::Limit::Cells)
      return std::unexpected("We can't open " + quoted(name) + ": the SYLK file has more than " +
                             std::to_string(e.count) + " cells.");
    return std::unexpected("We can't open " + quoted(name) + ": " +
                           vexil::csv::format_sylk_error(e) + ".");
  }
  model::Workbook wb = model::new_workbook();
  model::Sheet sheet = model::new_blank_sheet(wb.sheets.empty() ? "Sheet1" : wb.sheets[0]->name);
  std::uint64_t skipped = read->skipped;
  base::FlatMap<std::string, std::uint32_t> style_of_format;
  for (auto& entry : read->cells) {
    model::Cell cell;
    if (entry.cell.value) {
      std::visit(
          [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
              cell.value = core::Value::number(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
              cell.value = core::Value::text(v);
            } else if constexpr (std::is_same_v<T, vexil::csv::SylkBool>) {
              cell.value = core::Value::boolean(v.value);
            } else {
              const auto kind = core::parse_error_literal(v.text);
              cell.value = kind ? core::Value::error(*kind) : core::Value::text(v.text);
            }
          },
          *entry.cell.value);
    }
    if (entry.cell.formula) {
      model::CellFormula f = model::formula_from_text(*entry.cell.formula);
      if (model::formula_tree(f))
        cell.formula = model::share_formula(std::move(f));
      else
        ++skipped;
    }
    if (entry.cell.format) {
      auto [it, fresh] = style_of_format.try_emplace(*entry.cell.format, 0);
      if (fresh) {
        model::Style style = model::default_style();
        style.num_fmt = base::SharedText(*entry.cell.format);
        it->second = model::intern_style(wb.styles, std::move(style));
      }
      cell.style = it->second;
    }
    model::set_cell(sheet, entry.row, entry.col, std::move(cell));
  }
  for (const auto& w : read->col_widths) {
    const double px = w.width <= 0 ? 0 : w.width < 1 ? w.width * 12 : w.width * 7 + 5;
    const auto width = static_cast<float>(std::round(px));
    for (std::uint32_t c = w.first; c <= std::min<std::uint32_t>(w.last, 16'383); ++c) {
      model::LineInfo& info = sheet.cols.get_or_insert(c);
      info.size = width;
      info.custom = true;
    }
  }
  if (wb.sheets.empty())
    wb.sheets.push_back(base::make_arc<model::Sheet>(std::move(sheet)));
  else
    wb.sheets[0] = base::make_arc<model::Sheet>(std::move(sheet));
  OpenedWorkbook opened{std::move(wb), {}};
  if (skipped > 0)
    opened.notices.push_back(std::string(name) + ": " + std::to_string(skipped) +
                             " SYLK records Tabulorix couldn't read were skipped");
  return opened;
}

std::string html_rows_as_tsv(const std::vector<HtmlRow>& rows, bool as_text) {
  std::string out;
  for (const HtmlRow& row : rows) {
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (j) out += '\t';
      const HtmlCell& cell = row[j];
      if (cell.number && !as_text) {
        out += core::number_to_general_text(*cell.number);
        continue;
      }
      if (cell.text.find_first_of("\t\n\r\"") == std::string::npos) {
        out += cell.text;
        continue;
      }
      out += '"';
      for (const char c : cell.text) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += '\n';
  }
  return out;
}

OpenResult open_html_table_as_workbook(std::string_view name, std::string_view text,
                                       const std::vector<HtmlRow>& rows,
                                       std::optional<FileKind> extension_kind, bool csv_as_text) {
  const std::string tsv = html_rows_as_tsv(rows, csv_as_text);
  import::CsvImportOptions options;
  options.cell_limit = kMaxOpenedTextCells;
  options.typed_values = !csv_as_text;
  options.delimiter = '\t';
  auto read = import::import_csv(
      std::span(reinterpret_cast<const std::uint8_t*>(tsv.data()), tsv.size()), options);
  if (!read) return std::unexpected(xlsx::format_open_error(read.error()));
  OpenedWorkbook opened = from_read(std::move(*read));
  model::Workbook& wb = opened.workbook;
  if (!wb.sheets.empty()) {
    base::FlatMap<std::uint32_t, std::uint32_t> header_style;
    model::Sheet* sheet = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < rows[i].size(); ++j) {
        const HtmlCell& cell = rows[i][j];
        if (!cell.header || base::trim_white_space(cell.text).empty()) continue;
        if (!sheet) sheet = &model::sheet_make_mut(wb, 0);
        const auto r = static_cast<std::uint32_t>(i), c = static_cast<std::uint32_t>(j);
        const std::uint32_t old = model::cell_style_index(*sheet, r, c);
        auto [it, fresh] = header_style.try_emplace(old, 0);
        if (fresh) {
          model::Style style = model::style_at(wb.styles, old);
          style.font.bold = true;
          style.align.h = model::HAlign::Center;
          it->second = model::intern_style(wb.styles, std::move(style));
        }
        model::set_cell_style(*sheet, r, c, it->second);
      }
  }
  // The page's own worksheet name, else the file's stem.
  std::optional<std::string> page_name;
  const std::string lower = base::ascii_to_lower(text);
  if (const std::size_t open = lower.find("<x:name>"); open != std::string::npos) {
    const std::size_t from = open + 8;
    if (const std::size_t close = lower.find("</x:name>", from); close != std::string::npos) {
      std::string n = normalize_spaces(text.substr(from, close - from));
      if (!n.empty()) page_name = std::move(n);
    }
  }
  if (page_name)
    rename_first_sheet(wb, *page_name);
  else
    name_sheet_after_file(wb, name);
  wb.csv_delimiter.reset();
  if (extension_kind != FileKind::Html)
    opened.notices.insert(opened.notices.begin(),
                          quoted(name) +
                              " is a web page (HTML), not a workbook in the format its name says: "
                              "its table was opened as a sheet. Save as .xlsx to keep your "
                              "changes.");
  return opened;
}

void name_sheet_after_file(model::Workbook& workbook, std::string_view name) {
  const std::string last = last_component(name);
  const std::size_t dot = last.find_last_of('.');
  std::string stem = dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
  if (!base::utf8_is_valid(stem)) stem = "Sheet1";
  rename_first_sheet(workbook, stem);
}

void rename_first_sheet(model::Workbook& workbook, std::string_view text) {
  std::string cleaned;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < 31;) {
    const std::size_t start = i;
    const char32_t c = base::utf8_next(text, i);
    if (c == '*' || c == '/' || c == ':' || c == '?' || c == '[' || c == '\\' || c == ']') continue;
    cleaned.append(text.substr(start, i - start));
    ++chars;
  }
  std::string_view t = cleaned;
  while (!t.empty() && t.front() == '\'') t.remove_prefix(1);
  while (!t.empty() && t.back() == '\'') t.remove_suffix(1);
  if (t.empty() || base::ascii_eq_ignore_case(t, "history") || workbook.sheets.empty()) return;
  model::sheet_make_mut(workbook, 0).name = std::string(t);
}

void finish_opened_workbook(OpenedWorkbook& opened, const FinishHooks& hooks) {
  if (hooks.collect_engine_data) hooks.collect_engine_data(opened.workbook);
  for (auto& notice : json::load_stored_macros(opened.workbook))
    opened.notices.push_back(std::move(notice));
  if (auto notice = restore_python_cells(opened.workbook)) opened.notices.push_back(*notice);
  for (auto& notice : check_python_code_lengths(opened.workbook))
    opened.notices.push_back(std::move(notice));
}

}  // namespace tabulorix::files
