// xlsx-dump FILE [--sheet N]: what the part readers find in a workbook package, as JSON lines:
// the workbook's sheets, the shared-string count, the cells of sheet N (1-based) with the
// sheet-data counters, its conditional-format rules, validations and drawing anchors, and the
// warnings. A binary workbook also shows its defined names, the sheet's columns, merges and
// tables, and the external links.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/json/writer.h"
#include "dev_command.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/cell_scalar.h"
#include "vexil/xlsx/drawing_anchors.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/worksheet_builder.h"
#include "vexil/xlsx/xlsb/external_link.h"
#include "vexil/xlsx/xlsb/worksheet.h"
#include "vexil/xml/access.h"

namespace tabulorix::dev {
namespace {

using namespace vexil::xlsx;

void print_line(const std::string& line) { std::printf("%s\n", line.c_str()); }

std::string quoted(std::string_view text) {
  std::string out;
  base::json::append_quoted(out, text);
  return out;
}

std::string value_json(const XlsxCellValue& value) {
  using V = XlsxCellValue;
  std::string out;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Empty>) {
          out = R"("type":"empty")";
        } else if constexpr (std::is_same_v<T, V::Number>) {
          out = R"("type":"number","value":)";
          base::json::append_f64(out, v.value);
        } else if constexpr (std::is_same_v<T, V::SharedString>) {
          out = R"("type":"shared_string","value":)" + std::to_string(v.index);
        } else if constexpr (std::is_same_v<T, V::Text>) {
          out = R"("type":"text","value":)" + quoted(v.text.view());
        } else if constexpr (std::is_same_v<T, V::RichText>) {
          out = R"("type":"rich_text","value":)" + quoted(v.rich->text.view());
        } else if constexpr (std::is_same_v<T, V::Bool>) {
          out = std::string(R"("type":"bool","value":)") + (v.value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, V::Error>) {
          out = R"("type":"error","code":)" + std::to_string(v.code);
        } else if constexpr (std::is_same_v<T, V::Date>) {
          out = R"("type":"date","value":)" + quoted(v.text);
        } else {
          out = R"("type":"unparsed","value":)" + quoted(v.text);
        }
      },
      value.value);
  return out;
}

using base::json::Writer;

void optional_text(Writer& w, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  w.key(key);
  w.string(*value);
}
void optional_u32(Writer& w, std::string_view key, const std::optional<std::uint32_t>& value) {
  if (!value) return;
  w.key(key);
  w.u64(*value);
}
void optional_bool(Writer& w, std::string_view key, const std::optional<bool>& value) {
  if (!value) return;
  w.key(key);
  w.boolean(*value);
}

std::string sqref_text(const std::vector<vexil::sheetref::RangeRef>& ranges) {
  std::string out;
  for (const auto& range : ranges) {
    if (!out.empty()) out += ' ';
    out += xlsx_range_text(range);
  }
  return out;
}

// One line `{"<kind>":{...}}`, its fields written by `fields`.
template <class Fields>
void print_record(std::string_view kind, Fields&& fields) {
  Writer w(base::json::Layout::Compact);
  w.begin_object();
  w.key(kind);
  w.begin_object();
  fields(w);
  w.end_object();
  w.end_object();
  print_line(w.take());
}

void thresholds(Writer& w, const std::vector<XlsxCfvo>& cfvos) {
  w.key("cfvo");
  w.begin_array();
  for (const XlsxCfvo& cfvo : cfvos) {
    w.begin_object();
    optional_text(w, "type", cfvo.type);
    optional_text(w, "val", cfvo.val);
    optional_bool(w, "gte", cfvo.gte);
    w.end_object();
  }
  w.end_array();
}

// One line per rule, with the ranges of its conditionalFormatting element.
void print_cf_rules(const std::vector<XlsxConditionalFormatting>& formattings) {
  for (const XlsxConditionalFormatting& cf : formattings) {
    for (const XlsxCfRule& rule : cf.rules) {
      print_record("cf_rule", [&](Writer& w) {
        w.key("sqref");
        w.string(sqref_text(cf.sqref));
        optional_text(w, "type", rule.type);
        optional_u32(w, "priority", rule.priority);
        optional_u32(w, "dxf_id", rule.dxf_id);
        optional_text(w, "operator", rule.operator_);
        optional_text(w, "text", rule.text);
        optional_text(w, "time_period", rule.time_period);
        optional_u32(w, "rank", rule.rank);
        optional_bool(w, "stop_if_true", rule.stop_if_true);
        optional_bool(w, "bottom", rule.bottom);
        optional_bool(w, "percent", rule.percent);
        optional_bool(w, "above_average", rule.above_average);
        w.key("formulas");
        w.begin_array();
        for (const std::string& f : rule.formulas) w.string(f);
        w.end_array();
        if (rule.color_scale) {
          w.key("color_scale");
          w.begin_object();
          thresholds(w, rule.color_scale->cfvos);
          w.key("colors");
          w.u64(rule.color_scale->colors.size());
          w.end_object();
        }
        if (rule.data_bar) {
          w.key("data_bar");
          w.begin_object();
          thresholds(w, rule.data_bar->cfvos);
          w.end_object();
        }
        if (rule.icon_set) {
          w.key("icon_set");
          w.begin_object();
          optional_text(w, "icon_set", rule.icon_set->icon_set);
          thresholds(w, rule.icon_set->cfvos);
          w.end_object();
        }
      });
    }
  }
}

void print_validations(const std::optional<XlsxDataValidations>& validations) {
  if (!validations) return;
  for (const XlsxDataValidation& dv : validations->validations) {
    print_record("validation", [&](Writer& w) {
      w.key("sqref");
      w.string(sqref_text(dv.sqref));
      optional_text(w, "type", dv.type);
      optional_text(w, "operator", dv.operator_);
      optional_text(w, "formula1", dv.formula1);
      optional_text(w, "formula2", dv.formula2);
      optional_bool(w, "allow_blank", dv.allow_blank);
      optional_bool(w, "show_drop_down", dv.show_drop_down);
      optional_bool(w, "show_input_message", dv.show_input_message);
      optional_bool(w, "show_error_message", dv.show_error_message);
      optional_text(w, "error_style", dv.error_style);
      optional_text(w, "error_title", dv.error_title);
      optional_text(w, "error", dv.error);
      optional_text(w, "prompt_title", dv.prompt_title);
      optional_text(w, "prompt", dv.prompt);
    });
  }
}

void marker_json(Writer& w, std::string_view key, const XlsxCellMarker& m) {
  w.key(key);
  w.begin_object();
  w.key("col");
  w.u64(m.col);
  w.key("col_off");
  w.i64(m.col_off);
  w.key("row");
  w.u64(m.row);
  w.key("row_off");
  w.i64(m.row_off);
  w.end_object();
}

void print_anchor(const XlsxDrawingAnchor& anchor, bool alternate) {
  using P = XlsxAnchorPlacement;
  print_record("anchor", [&](Writer& w) {
    if (const auto* two = std::get_if<P::TwoCell>(&anchor.placement.value)) {
      w.key("kind");
      w.string("two_cell");
      optional_text(w, "edit_as", two->edit_as);
      marker_json(w, "from", two->from);
      marker_json(w, "to", two->to);
    } else if (const auto* one = std::get_if<P::OneCell>(&anchor.placement.value)) {
      w.key("kind");
      w.string("one_cell");
      marker_json(w, "from", one->from);
      w.key("cx");
      w.i64(one->cx);
      w.key("cy");
      w.i64(one->cy);
    } else {
      const auto& absolute = std::get<P::Absolute>(anchor.placement.value);
      w.key("kind");
      w.string("absolute");
      for (const auto& [key, value] :
           {std::pair{"x", absolute.x}, std::pair{"y", absolute.y}, std::pair{"cx", absolute.cx},
            std::pair{"cy", absolute.cy}}) {
        w.key(key);
        w.i64(value);
      }
    }
    w.key("content");
    w.string(anchor.content.name);
    if (alternate) {
      w.key("alternate_content");
      w.boolean(true);
    }
  });
}

// The anchors of the sheet's drawing part, those inside alternate content included.
std::optional<XlsxError> print_anchors(XlsxPackageReader& reader, const XlsxWorksheet& sheet) {
  if (!sheet.elements.drawing_rid) return std::nullopt;
  const vexil::opc::Relationship* rel =
      vexil::opc::opc_rel_by_id(sheet.rels, *sheet.elements.drawing_rid);
  if (!rel || rel->external) return std::nullopt;
  auto root = xlsx_read_part_xml_or_warn(reader, rel->resolved_target);
  if (!root) return std::move(root.error());
  if (!root->has_value()) return std::nullopt;
  for (const XlsxDrawingItem& item : xlsx_read_drawing_items((*root)->children)) {
    if (const auto* anchor = std::get_if<XlsxDrawingItem::Anchor>(&item.value)) {
      print_anchor(anchor->anchor, false);
      continue;
    }
    const auto& other = std::get<XlsxDrawingItem::Other>(item.value).element;
    if (other.name == "mc:AlternateContent")
      for (const XlsxDrawingAnchor& anchor : xlsx_read_alternate_content_anchors(other))
        print_anchor(anchor, true);
  }
  return std::nullopt;
}

void print_cells(const XlsxRow& row, const std::vector<XlsxRichText>& strings, bool date1904) {
  for (const XlsxCell& c : row.cells) {
    std::string ref;
    vexil::sheetref::sheetref_push_cell_a1(c.row, c.col, ref);
    std::string line = R"({"cell":)" + quoted(ref) + "," + value_json(c.value);
    if (c.style != 0) line += R"(,"style":)" + std::to_string(c.style);
    if (c.formula)
      line += R"(,"formula":)" + quoted(c.formula->text) + R"(,"formula_kind":)" +
              std::to_string(static_cast<int>(c.formula->kind));
    const XlsxScalar scalar = xlsx_cell_scalar(c.value, strings, date1904);
    if (const auto* t = std::get_if<XlsxScalar::Text>(&scalar.value))
      line += R"(,"text":)" + quoted(t->text.view());
    print_line(line + "}");
  }
}

// A binary worksheet: its cells through the row sink, then columns, merges and tables.
std::optional<XlsxError> dump_binary_sheet(XlsxPackageReader& reader, const std::string& part,
                                           const std::vector<std::uint8_t>& bytes,
                                           const std::vector<XlsxRichText>& strings,
                                           const XlsxWorkbook& book) {
  const XlsbRowSink sink = [&](XlsxRow&& row) -> std::expected<void, XlsxError> {
    print_cells(row, strings, book.date1904);
    return {};
  };
  const XlsbFormulaContext* context =
      reader.xlsb_formula_context ? &*reader.xlsb_formula_context : nullptr;
  auto sheet = xlsb_read_worksheet(bytes, reader.shared_string_count.value_or(0), context,
                                   reader.limits, reader.tally, reader.warnings, sink);
  if (!sheet) return std::move(sheet.error());
  std::string merges;
  for (const auto& m : sheet->worksheet.merges)
    merges += (merges.empty() ? "" : " ") + xlsx_range_text(m);
  print_line(R"({"rows_read":)" + std::to_string(sheet->tally.rows_read) + R"(,"cols":)" +
             std::to_string(sheet->worksheet.cols.size()) + R"(,"merges":)" + quoted(merges) + "}");
  sheet->worksheet.path = part;
  auto tables = xlsx_read_sheet_tables(reader, sheet->worksheet);
  if (!tables) return std::move(tables.error());
  for (const auto& [table_part, table] : *tables) {
    print_record("table", [&](Writer& w) {
      w.key("part");
      w.string(table_part);
      optional_text(w, "name", table.display_name ? table.display_name : table.name);
      w.key("ref");
      w.string(vexil::sheetref::sheetref_range_a1(table.range));
      w.key("columns");
      w.begin_array();
      for (const XlsxTableColumn& c : table.columns) w.string(c.name.value_or(""));
      w.end_array();
      w.key("auto_filter");
      w.boolean(table.auto_filter.has_value());
      w.key("sort_state");
      w.boolean(table.sort_state.has_value());
    });
  }
  return std::nullopt;
}

int xlsx_dump(std::span<const std::string_view> args) {
  std::optional<std::uint32_t> sheet;
  std::string path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sheet" && i + 1 < args.size()) {
      sheet = vexil::xml::parse_xml_u32(args[++i]).value_or(0);
    } else if (path.empty()) {
      path = std::string(args[i]);
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: tabulorix-dev xlsx-dump FILE [--sheet N]\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xlsx-dump: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const auto fail = [](const XlsxError& e) {
    print_line(R"({"error":)" + quoted(format_xlsx_error(e)) + "}");
    return 1;
  };
  auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
  if (!reader) return fail(reader.error());
  auto book = xlsx_open_workbook(*reader);
  if (!book) return fail(book.error());
  print_line(R"({"workbook_part":)" + quoted(reader->workbook_part) + R"(,"date1904":)" +
             (book->date1904 ? "true" : "false") + R"(,"sheets":)" +
             std::to_string(book->sheets.size()) + "}");
  for (const XlsxSheetEntry& s : book->sheets)
    print_line(R"({"sheet":)" + quoted(s.name) + R"(,"sheet_id":)" + std::to_string(s.sheet_id) +
               R"(,"state":)" + std::to_string(static_cast<int>(s.state)) + R"(,"target":)" +
               (s.target ? quoted(*s.target) : "null") + "}");
  auto strings = xlsx_read_shared_strings(*reader);
  if (!strings) return fail(strings.error());
  print_line(R"({"shared_strings":)" + std::to_string(strings->size()) + "}");
  if (reader->content_types) {
    for (const XlsxDefinedName& n : book->defined_names)
      print_line(R"({"name":)" + quoted(n.name) + R"(,"formula":)" + quoted(n.formula) +
                 (n.local_sheet_id ? R"(,"local_sheet_id":)" + std::to_string(*n.local_sheet_id)
                                   : std::string()) +
                 "}");
    auto links = xlsx_read_external_links(*reader, *book);
    if (!links) return fail(links.error());
    for (const XlsxExternalLinkSlot& slot : *links) {
      static constexpr const char* kStates[] = {"unreadable", "no_book", "book"};
      std::string line = R"({"external_link":)" + quoted(slot.part) + R"(,"state":")" +
                         kStates[static_cast<int>(slot.state.kind)] + "\"";
      if (slot.state.book) {
        line +=
            R"(,"target":)" + (slot.state.book->target ? quoted(*slot.state.book->target) : "null");
        line += R"(,"sheets":)" + std::to_string(slot.state.book->sheet_names.size());
        line += R"(,"names":)" + std::to_string(slot.state.book->defined_names.size());
      }
      print_line(line + "}");
    }
  }

  if (sheet) {
    if (*sheet == 0 || *sheet > book->sheets.size() || !book->sheets[*sheet - 1].target) {
      std::fprintf(stderr, "xlsx-dump: no worksheet %u\n", *sheet);
      return 1;
    }
    const std::string& part = *book->sheets[*sheet - 1].target;
    auto data =
        vexil::opc::opc_read_part(reader->package, part, reader->package.limits.max_part_bytes);
    if (!data) return fail(xlsx_part_error_from_opc(std::move(data.error())));
    if (!data->has_value()) return fail(xlsx_invalid("missing part " + part));
    const std::string_view text(reinterpret_cast<const char*>((*data)->data()), (*data)->size());
    XlsxSheetDataTally tally;
    const std::function<void(XlsxRow &&)> sink = [&](XlsxRow&& row) {
      print_cells(row, *strings, book->date1904);
    };
    if (reader->content_types) {
      if (auto error = dump_binary_sheet(*reader, part, **data, *strings, *book))
        return fail(*error);
      for (const std::string& w : reader->warnings.items())
        print_line(R"({"warning":)" + quoted(w) + "}");
      return 0;
    }
    auto result = xlsx_stream_sheet_rows(text, xlsx_part_xml_options(reader->limits), tally, sink);
    std::string line = R"({"rows_read":)" + std::to_string(tally.rows_read) +
                       R"(,"dropped_rows_and_cells":)" +
                       std::to_string(tally.dropped_rows_and_cells) + R"(,"dropped_cells":)" +
                       std::to_string(tally.dropped_cells);
    if (result.error)
      line += R"(,"xml_error":)" + quoted(vexil::xml::format_xml_error(*result.error));
    print_line(line + "}");
    if (result.root) {
      XlsxWorksheet worksheet;
      worksheet.path = part;
      worksheet.root = std::move(*result.root);
      auto rels = vexil::opc::opc_read_part_rels(reader->package, part);
      if (!rels) return fail(xlsx_part_error_from_opc(std::move(rels.error())));
      worksheet.rels = std::move(*rels);
      xlsx_read_worksheet_elements(worksheet);
      print_cf_rules(worksheet.elements.conditional_formattings);
      print_validations(worksheet.elements.data_validations);
      if (auto error = print_anchors(*reader, worksheet)) return fail(*error);
    }
  }
  for (const std::string& w : reader->warnings.items())
    print_line(R"({"warning":)" + quoted(w) + "}");
  return 0;
}

// xlsx-rebuild-sheet FILE N: worksheet N (1-based) read and built again, as part text.
int xlsx_rebuild_sheet(std::span<const std::string_view> args) {
  const auto n = args.size() == 2 ? vexil::xml::parse_xml_u32(args[1]) : std::nullopt;
  if (!n || *n == 0) {
    std::fprintf(stderr, "usage: tabulorix-dev xlsx-rebuild-sheet FILE N\n");
    return 2;
  }
  std::ifstream in{std::string(args[0]), std::ios::binary};
  if (!in) {
    std::fprintf(stderr, "xlsx-rebuild-sheet: cannot read %s\n", std::string(args[0]).c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const auto fail = [](const XlsxError& e) {
    std::fprintf(stderr, "xlsx-rebuild-sheet: %s\n", format_xlsx_error(e).c_str());
    return 1;
  };
  auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
  if (!reader) return fail(reader.error());
  auto book = xlsx_open_workbook(*reader);
  if (!book) return fail(book.error());
  if (*n > book->sheets.size() || !book->sheets[*n - 1].target) {
    std::fprintf(stderr, "xlsx-rebuild-sheet: no worksheet %u\n", *n);
    return 1;
  }
  XlsxWorksheet sheet;
  sheet.path = *book->sheets[*n - 1].target;
  auto data =
      vexil::opc::opc_read_part(reader->package, sheet.path, reader->package.limits.max_part_bytes);
  if (!data) return fail(xlsx_part_error_from_opc(std::move(data.error())));
  if (!data->has_value()) return fail(xlsx_invalid("missing part " + sheet.path));
  auto rels = vexil::opc::opc_read_part_rels(reader->package, sheet.path);
  if (!rels) return fail(xlsx_part_error_from_opc(std::move(rels.error())));
  sheet.rels = std::move(*rels);
  std::vector<XlsxRow> rows;
  XlsxSheetDataTally tally;
  const std::function<void(XlsxRow &&)> sink = [&](XlsxRow&& row) {
    rows.push_back(std::move(row));
  };
  auto streamed = xlsx_stream_sheet_rows(
      std::string_view(reinterpret_cast<const char*>((*data)->data()), (*data)->size()),
      xlsx_part_xml_options(reader->limits), tally, sink);
  if (streamed.error) {
    std::fprintf(stderr, "xlsx-rebuild-sheet: %s\n",
                 vexil::xml::format_xml_error(*streamed.error).c_str());
    return 1;
  }
  sheet.root = std::move(*streamed.root);
  xlsx_read_worksheet_elements(sheet);
  std::fputs(xlsx_build_worksheet_part(sheet, rows).c_str(), stdout);
  return 0;
}

TBX_DEV_COMMAND("xlsx-dump", "xlsx-dump FILE [--sheet N]", xlsx_dump);
TBX_DEV_COMMAND("xlsx-rebuild-sheet", "xlsx-rebuild-sheet FILE N", xlsx_rebuild_sheet);

}  // namespace
}  // namespace tabulorix::dev
