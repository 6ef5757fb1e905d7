#include "tabulorix/files/save.h"

#include <fmt/format.h>

#include "base/decimal.h"
#include "base/utf8.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/files/html_export.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/json/workbook.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/numfmt/format_value.h"
#include "tabulorix/xlsx/read/package.h"
#include "tabulorix/xlsx/write/package_writer.h"
#include "vexil/csv/delimited.h"

namespace tabulorix::files {
namespace {

constexpr std::uint64_t kMiB = 1'048'576;

std::vector<std::uint8_t> to_bytes(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::string last_component_text(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || !base::utf8_is_valid(last)) return {};
  return std::string(last);
}

std::string csv_error(std::uint64_t cap, const std::string& detail) {
  return "the CSV would be " + detail + ", over the limit of " + std::to_string(cap / kMiB) +
         " MiB; export a smaller range";
}

bool date1904(const model::Workbook& wb) { return wb.date_system == model::DateSystem::D1904; }

std::string values_field(const model::Workbook& wb, const model::Sheet& sheet, std::uint32_t row,
                         std::uint32_t col) {
  const core::Value value = model::cell_value(sheet, row, col);
  if (value.is_text()) return std::string(value.as_text());
  if (value.is_number() && std::isfinite(value.as_number())) {
    const double x = value.as_number();
    const auto format = display::number_format_cache(
        display::effective_cell_style(wb, sheet, row, col).num_fmt.view());
    const auto [date_part, time_part] = numfmt::number_format_datetime_parts(*format, x);
    if (date_part != 2)
      if (auto parts = core::serial_to_date_parts(date1904(wb), x))
        return iso_datetime_text(*parts, date_part == 1, time_part == 1);
    return base::format_shortest(x, base::FloatLayout::Fixed);
  }
  return display::format_value_cached(wb, value, "General");
}

SaveResult package_bytes(const model::Workbook& workbook, std::string_view path,
                         const PackagePreparation& prepare) {
  std::optional<model::Workbook> copy;
  if (prepare) {
    auto prepared = prepare(workbook);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    copy = std::move(*prepared);
  }
  xlsx::WriteCallbacks callbacks;
  callbacks.is_known_function = [](std::string_view name) {
    return functions::lookup_function(name) != nullptr;
  };
  auto written =
      xlsx::write_workbook_package(copy ? *copy : workbook, xlsx::package_kind_of_path(path),
                                   last_component_text(path), callbacks);
  if (!written) return std::unexpected(xlsx::format_open_error(written.error()));
  return std::move(written->bytes);
}

}  // namespace

std::string iso_datetime_text(const core::DateParts& p, bool shows_date, bool shows_time) {
  std::string date = fmt::format("{:04}-{:02}-{:02}", p.year, p.month, p.day);
  std::string time = fmt::format("{:02}:{:02}:{:02}", p.hour, p.minute, p.second);
  if (p.millisecond != 0) time += fmt::format(".{:03}", p.millisecond);
  if (shows_date && shows_time) return date + "T" + time;
  if (shows_time) return time;
  return date;
}

std::expected<std::string, std::string> write_csv(const model::Workbook& workbook,
                                                  const model::Sheet& sheet, std::uint8_t separator,
                                                  std::uint64_t cap, CsvMode mode) {
  const auto used = model::sheet_used_range(sheet);
  if (!used) return std::string();
  const char32_t sep = separator == 0 ? U',' : char32_t{separator};
  std::string sep_text;
  base::utf8_append(sep_text, sep);
  const std::uint64_t rows = std::uint64_t{used->end.row} + 1;
  const std::uint64_t cols = std::uint64_t{used->end.col} + 1;
  std::uint64_t estimate = 0;
  if (__builtin_mul_overflow((cols - 1) * sep_text.size() + 2, rows, &estimate))
    estimate = UINT64_MAX;
  if (estimate > cap)
    return std::unexpected(csv_error(
        cap, fmt::format("at least {} MiB ({} rows by {} columns)", estimate / kMiB, rows, cols)));
  std::string out;
  out.reserve(static_cast<std::size_t>(estimate));
  auto too_large = [&](std::uint64_t row) {
    return std::unexpected(
        csv_error(cap, fmt::format("more than {} MiB (stopped at row {})", cap / kMiB, row)));
  };
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (c > 0) out += sep_text;
      const std::string field = mode == CsvMode::Displayed
                                    ? display::cell_export_text(workbook, sheet, r, c)
                                    : values_field(workbook, sheet, r, c);
      if (field.empty()) continue;
      if (out.size() + vexil::csv::csv_quoted_len(field, sep) > cap) return too_large(r + 1ull);
      vexil::csv::csv_write_field(out, field, sep);
    }
    out += "\r\n";
    if (out.size() > cap) return too_large(r + 1ull);
  }
  return out;
}

std::expected<std::string, std::string> csv_of_active_sheet(const model::Workbook& workbook,
                                                            std::uint8_t separator, CsvMode mode) {
  if (workbook.active_sheet >= workbook.sheets.size()) return std::string();
  auto text =
      write_csv(workbook, *workbook.sheets[workbook.active_sheet], separator, kMaxCsvBytes, mode);
  if (!text) return std::unexpected("the file is too large: " + text.error());
  return text;
}

SaveResult workbook_to_file_bytes(const model::Workbook& workbook, std::string_view path,
                                  FileKind kind, const PackagePreparation& prepare) {
  const auto refuse = [](const char* what) { return std::unexpected(std::string(what)); };
  switch (kind) {
    case FileKind::Xlsx:
      return package_bytes(workbook, path, prepare);
    case FileKind::Xls:
      return refuse(
          "The 97-2003 binary format (.xls) is supported for import only. Save as .xlsx or "
          "another supported export format.");
    case FileKind::Xlsb:
      return refuse(
          "XLSB is supported for data import only. Save as .xlsx or another supported export "
          "format.");
    case FileKind::Ods:
      return refuse(
          "ODS is supported for data import only. Save as .xlsx or another supported export "
          "format.");
    case FileKind::Sylk:
      return refuse(
          "SYLK (.slk) is supported for import only. Save as .xlsx or another supported export "
          "format.");
    case FileKind::Csv:
    case FileKind::Tsv: {
      const std::uint8_t sep =
          kind == FileKind::Tsv ? std::uint8_t{'\t'} : workbook.csv_delimiter.value_or(',');
      auto text = csv_of_active_sheet(workbook, sep, CsvMode::Displayed);
      if (!text) return std::unexpected(std::move(text.error()));
      return to_bytes(*text);
    }
    case FileKind::Json: {
      auto text = json::save_workbook_json(workbook);
      if (!text) return std::unexpected(std::move(text.error()));
      return to_bytes(*text);
    }
    case FileKind::Html: {
      auto page = export_html(workbook, workbook.active_sheet);
      if (!page) return std::unexpected(std::move(page.error()));
      return to_bytes(*page);
    }
  }
  return std::unexpected(std::string("unknown file format"));
}

SaveResult encode_workbook_for_path(const model::Workbook& workbook, std::string_view path,
                                    const PackagePreparation& prepare) {
  const auto kind = file_kind_from_extension(path);
  std::string name = last_component_text(path);
  if (name.empty()) name = base::utf8_lossy(path);
  if (!kind) {
    return std::unexpected(name +
                           ": unknown file format. Save as .xlsx, .csv, .tsv, .json or .html.");
  }
  return workbook_to_file_bytes(workbook, path, *kind, prepare);
}

}  // namespace tabulorix::files
