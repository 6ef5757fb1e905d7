#include "tabulorix/xlsx/read/sheet_notes.h"

#include <fmt/format.h>

#include <string>
#include <tuple>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/xlsx/read/select.h"
#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint32_t kLastCol = 16'383;
constexpr std::uint32_t kLastRow = 1'048'575;

std::optional<core::CellRef> single_cell(std::string_view text) {
  const auto parsed = core::parse_cell_ref_prefix(text);
  if (!parsed || !parsed->rest.empty()) return std::nullopt;
  return core::CellRef{parsed->row, parsed->col};
}

}  // namespace

void apply_sheet_notes(const vexil::xlsx::XlsxComments& notes, model::Sheet& sheet) {
  for (const auto& note : notes.comments) {
    model::Comment c;
    if (note.author_id && *note.author_id < notes.authors.size())
      c.author = notes.authors[*note.author_id];
    std::string_view text = note.text.text.view();
    if (!c.author.empty() && text.size() > c.author.size() && text.starts_with(c.author) &&
        text[c.author.size()] == ':') {
      text.remove_prefix(c.author.size() + 1);
      if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    }
    c.text = std::string(text);
    sheet.comments.insert_or_assign(core::CellRef{note.cell.row, note.cell.col}, std::move(c));
  }
}

void apply_threaded_comments(const base::FlatMap<std::string, std::string>& persons,
                             const XlsxElement& root, model::Sheet& sheet) {
  base::FlatMap<std::string, core::CellRef> threads;
  // (parent id, author, text, date)
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> replies;
  for (const XlsxElement& e : root.children) {
    if (e.name != "threadedComment") continue;
    const auto ref = xml_attr(e, "ref");
    const auto cell = ref ? single_cell(*ref) : std::nullopt;
    if (!cell) continue;
    std::string author;
    if (const auto person = xml_attr(e, "personId")) {
      const auto it = persons.find(std::string(*person));
      if (it != persons.end()) author = it->second;
    }
    std::string text(xlsx_child_text(e, "text"));
    std::string date(xml_attr(e, "dT").value_or(""));
    if (const auto parent = xml_attr(e, "parentId")) {
      replies.emplace_back(std::string(*parent), std::move(author), std::move(text),
                           std::move(date));
      continue;
    }
    if (const auto id = xml_attr(e, "id")) threads.insert_or_assign(std::string(*id), *cell);
    model::Comment c;
    c.author = std::move(author);
    c.text = std::move(text);
    c.threaded = true;
    c.resolved = attr_flag(e, "done") == true;
    if (!date.empty()) c.dates.push_back(std::move(date));
    sheet.comments.insert_or_assign(*cell, std::move(c));
  }
  for (auto& [parent, author, text, date] : replies) {
    const auto thread = threads.find(parent);
    if (thread == threads.end()) continue;
    const auto it = sheet.comments.find(thread->second);
    if (it == sheet.comments.end()) continue;
    model::Comment& c = it->second;
    if (!date.empty()) {
      if (c.dates.size() <= c.replies.size()) c.dates.resize(c.replies.size() + 1);
      c.dates.push_back(std::move(date));
    }
    c.replies.emplace_back(std::move(author), std::move(text));
  }
}

void apply_note_shapes(std::span<const vexil::xlsx::XlsxVmlNote> shapes, model::Sheet& sheet) {
  for (const auto& shape : shapes) {
    const auto it = sheet.comments.find(core::CellRef{shape.row, shape.col});
    if (it == sheet.comments.end()) continue;
    model::Comment& c = it->second;
    if (shape.visible && !c.threaded) c.visible = true;
    if (!shape.anchor) continue;
    const auto& a = *shape.anchor;
    if (std::max(a[0], a[4]) > kLastCol || std::max(a[2], a[6]) > kLastRow) continue;
    const std::int64_t col = shape.col;
    const std::int64_t row = shape.row;
    const bool default_place = a[0] == col + 1 && a[1] == 15 && a[2] == row && a[3] == 2 &&
                               a[4] == col + 3 && a[5] == 15 && a[6] == row + 4 && a[7] == 16;
    if (default_place && shape.size && shape.size->first == 108 && shape.size->second == 59.25) {
      c.note_box.reset();
      continue;
    }
    model::NoteBox box;
    box.from = {std::int64_t{a[0]} - col, a[1], std::int64_t{a[2]} - row, a[3]};
    box.to = {std::int64_t{a[4]} - col, a[5], std::int64_t{a[6]} - row, a[7]};
    box.size_pt = shape.size;
    c.note_box = box;
  }
}

std::expected<void, XlsxReadError> read_sheet_notes(XlsxReadContext& context,
                                                    const vexil::xlsx::XlsxWorksheet& worksheet,
                                                    std::string_view sheet_name,
                                                    model::Sheet& sheet) {
  if (!context.package) return {};
  auto notes = vexil::xlsx::xlsx_read_sheet_comments(*context.package, worksheet);
  if (!notes) return std::unexpected(std::move(notes.error()));
  if (*notes) apply_sheet_notes(**notes, sheet);

  for (const auto& r : worksheet.rels.items) {
    if (r.external || vexil::opc::opc_rel_type_last_segment(r) != "threadedComment") continue;
    vexil::opc::OpcPackage& opc = context.package->package;
    auto bytes = vexil::opc::opc_read_part(opc, r.resolved_target, opc.limits.max_part_bytes);
    if (!bytes) return std::unexpected(xlsx_error_from_opc(std::move(bytes.error())));
    if (!bytes->has_value()) {
      context.notices.push_warning(fmt::format("missing part {}", r.resolved_target));
      continue;
    }
    auto root = xlsx_parse_xml(std::span<const std::uint8_t>(**bytes));
    if (!root) return std::unexpected(std::move(root.error()));
    apply_threaded_comments(context.persons, *root, sheet);
  }

  if (sheet.comments.empty()) return {};
  auto shapes = vexil::xlsx::xlsx_read_vml_notes(*context.package, worksheet);
  if (!shapes) {
    context.notices.push_warning(fmt::format("sheet \"{}\": note drawing could not be read ({})",
                                             sheet_name, format_open_error(shapes.error())));
    return {};
  }
  apply_note_shapes(*shapes, sheet);
  return {};
}

}  // namespace tabulorix::xlsx
