#include "tabulorix/import/ods_import.h"

#include <algorithm>
#include <string>

#include "base/unicode.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/probe.h"
#include "vexil/ods/content.h"
#include "vexil/ods/values.h"

namespace tabulorix::import {
namespace {

constexpr std::string_view kDataOnlyNotice =
    "ODS data-only import: formulas become their saved results and will not recalculate. Source "
    "formatting, charts, images and other features are not imported. Save a new .xlsx file; ODS "
    "saving is not supported.";
constexpr std::string_view kRenamedNotice =
    "Some ODS sheet names were shortened or renamed to valid, unique XLSX sheet names.";
constexpr std::string_view kValueNotice =
    "Some ODS values or formula caches were unsupported or missing; their displayed text (or raw "
    "value) was kept as text. A formula without either is marked [Unavailable ODS formula result].";

XlsxError error_from_reader(const vexil::ods::OdsError& e) {
  using K = vexil::ods::OdsError::Kind;
  switch (e.kind) {
    case K::Invalid:
      return {XlsxError::Kind::Invalid, e.message};
    case K::Malformed:
      return {XlsxError::Kind::Xml, e.message};
    case K::Encrypted:
      return {XlsxError::Kind::Invalid, "encrypted ODS files are not supported"};
    case K::TooLarge:
      return {XlsxError::Kind::TooLarge, e.message};
  }
  return {XlsxError::Kind::Invalid, e.message};
}

std::string_view strip_apostrophes(std::string_view name) {
  while (!name.empty() && name.front() == '\'') name.remove_prefix(1);
  while (!name.empty() && name.back() == '\'') name.remove_suffix(1);
  return name;
}

struct ImportedCell {
  model::Cell cell;
  bool unsupported = false;
};

ImportedCell import_cell(const vexil::ods::OdsCell& c, model::StyleTable& styles) {
  using T = vexil::ods::OdsValueType;
  ImportedCell out;
  const auto value = vexil::ods::ods_cell_value(c);
  if (!value) {
    out.unsupported = true;
    std::string text;
    if (!c.text.empty())
      text = c.text;
    else if (!c.value)
      text = c.formula ? "[Unavailable ODS formula result]" : "[Unsupported ODS value]";
    else
      text = *c.value;
    out.cell.value = core::Value::text(text);
    return out;
  }
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, double>)
          out.cell.value = core::Value::number(v);
        else if constexpr (std::is_same_v<V, std::string>)
          out.cell.value = core::Value::text(v);
        else if constexpr (std::is_same_v<V, bool>)
          out.cell.value = core::Value::boolean(v);
      },
      *value);
  std::string_view format;
  switch (c.value_type) {
    case T::Percentage:
      format = "0.00%";
      break;
    case T::Currency:
      format = "#,##0.00";
      break;
    case T::Date:
      format =
          vexil::ods::ods_parse_date_value(*c.value).tag == vexil::ods::DateParse::Tag::DateTime
              ? "yyyy-mm-dd hh:mm:ss.000"
              : "yyyy-mm-dd";
      break;
    case T::Time:
      format = "[h]:mm:ss.000";
      break;
    default:
      break;
  }
  if (!format.empty()) out.cell.style = model::style_with_number_format(styles, 0, format);
  return out;
}

}  // namespace

std::expected<WorkbookRead, XlsxError> import_ods(std::span<const std::uint8_t> bytes) {
  if (!xlsx::is_ods_package(bytes))
    return std::unexpected(XlsxError{XlsxError::Kind::Invalid, "missing or invalid ODS mimetype"});
  vexil::ods::OdsOptions options;
  auto doc = vexil::ods::ods_open(bytes, options);
  if (!doc) return std::unexpected(error_from_reader(doc.error()));

  WorkbookRead read{model::new_workbook(), {}};
  model::Workbook& wb = read.workbook;
  wb.sheets.clear();
  ReaderNotices notices;
  notices.push_warning(std::string(kDataOnlyNotice));
  xlsx::SheetNameRegister names;
  bool renamed = false, value_notice = false;
  for (std::size_t p = 0; p < doc->sheets.size(); ++p) {
    vexil::ods::OdsSheet& source = doc->sheets[p];
    const std::string proposed(base::trim_white_space(strip_apostrophes(source.name)));
    std::string name = xlsx::unique_sheet_name(names, proposed, p);
    if (model::validate_sheet_name(wb.sheets, name, std::nullopt)) {
      name = model::next_sheet_name(wb.sheets);
      names.names.insert(base::ascii_to_lower(name));
    }
    model::Sheet sheet = model::new_sheet(name);
    if (!renamed && name != source.name) {
      notices.push_warning(std::string(kRenamedNotice));
      renamed = true;
    }
    for (vexil::ods::OdsCellEntry& entry : source.cells) {
      ImportedCell cell = import_cell(entry.cell, wb.styles);
      if (cell.unsupported && !value_notice) {
        notices.push_warning(std::string(kValueNotice));
        value_notice = true;
      }
      model::cell_store_set(sheet.cells, entry.row, entry.col, std::move(cell.cell));
    }
    // Release the reader's copy of the sheet as soon as it is in the model.
    source.cells = {};
    for (const vexil::ods::OdsMergedRange& m : source.merges)
      sheet.merges.push_back(
          core::RangeRef{{std::min(m.first_row, m.last_row), std::min(m.first_col, m.last_col)},
                         {std::max(m.first_row, m.last_row), std::max(m.first_col, m.last_col)}});
    wb.sheets.push_back(base::Arc<model::Sheet>::make(std::move(sheet)));
  }
  wb.active_sheet = 0;
  read.notices = notices.items();
  return read;
}

}  // namespace tabulorix::import
