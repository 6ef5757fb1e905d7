#include "tabulorix/xlsx/write/comments_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/write/package_parts.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xml::xml_escape_attr;
using vexil::xml::xml_escape_text;

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kThreaded =
    "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";

// yyyy-mm-ddThh:mm:ss and up to 21 more characters of fraction and zone.
bool is_date_time(std::string_view t) {
  if (t.size() < 19 || t.size() > 40) return false;
  for (std::size_t i = 0; i < 19; ++i) {
    const char c = t[i];
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0' ? !std::isdigit(static_cast<unsigned char>(c)) : c != want) return false;
  }
  return std::all_of(t.begin() + 19, t.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
           c == ':' || c == 'Z';
  });
}

std::string cell_name(const core::CellRef& at) { return core::cell_to_a1(at); }

}  // namespace

std::string person_id(PersonList& persons, const std::string& author) {
  const auto [it, added] = persons.index.try_emplace(author, persons.names.size());
  if (added) persons.names.push_back(author);
  return fmt::format("{{00000000-0000-4000-8002-{:012X}}}", it->second);
}

ThreadIds thread_ids_of_sheet(const model::Sheet& sheet, std::size_t sheet_index) {
  ThreadIds out;
  std::uint64_t running = 0;
  for (const auto& [at, c] : sheet.comments) {
    if (!c.threaded) continue;
    auto& ids = out[at];
    for (std::size_t i = 0; i <= c.replies.size(); ++i)
      ids.push_back(fmt::format("{{{:08X}-0000-4000-8001-{:012X}}}",
                                static_cast<std::uint32_t>(sheet_index), ++running));
  }
  return out;
}

std::string write_comments_part(const model::Sheet& sheet, const ThreadIds& threads) {
  std::vector<std::string> authors;
  std::unordered_map<std::string, std::size_t> author_index;
  std::string list;
  for (const auto& [at, c] : sheet.comments) {
    const auto thread = threads.find(at);
    const std::string author = thread != threads.end() ? "tc=" + thread->second.front() : c.author;
    const auto [it, added] = author_index.try_emplace(author, authors.size());
    if (added) authors.push_back(author);
    list += fmt::format("<comment ref=\"{}\" authorId=\"{}\"", cell_name(at), it->second);
    if (thread != threads.end())
      list += fmt::format(" shapeId=\"0\" xr:uid=\"{}\"", thread->second.front());
    std::string text = c.text;
    for (const auto& [who, reply] : c.replies) text += "\n" + who + ": " + reply;
    list += "><text><r>" + xlsx_text_element(text) + "</r></text></comment>";
  }
  std::string out(kXmlDeclaration);
  out += fmt::format("<comments xmlns=\"{}\"", kMain);
  if (!threads.empty())
    out +=
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "mc:Ignorable=\"xr\" "
        "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\"";
  out += "><authors>";
  for (const std::string& a : authors) out += "<author>" + xml_escape_text(a) + "</author>";
  return out + "</authors><commentList>" + list + "</commentList></comments>";
}

std::string write_threaded_comments_part(const model::Sheet& sheet, const ThreadIds& threads,
                                         PersonList& persons) {
  std::string out(kXmlDeclaration);
  out += fmt::format("<ThreadedComments xmlns=\"{}\" xmlns:x=\"{}\">", kThreaded, kMain);
  for (const auto& [at, ids] : threads) {
    const model::Comment& c = sheet.comments.at(at);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string& author = i == 0 ? c.author : c.replies[i - 1].first;
      const std::string& text = i == 0 ? c.text : c.replies[i - 1].second;
      out += fmt::format("<threadedComment ref=\"{}\"", cell_name(at));
      if (i < c.dates.size() && is_date_time(c.dates[i]))
        out += " dT=\"" + xml_escape_attr(c.dates[i]) + "\"";
      out += fmt::format(" personId=\"{}\" id=\"{}\"", person_id(persons, author), ids[i]);
      if (i == 0 && c.resolved) out += " done=\"1\"";
      if (i != 0) out += fmt::format(" parentId=\"{}\"", ids.front());
      out += "><text>" + xml_escape_text(text) + "</text></threadedComment>";
    }
  }
  return out + "</ThreadedComments>";
}

std::string write_persons_part(const PersonList& persons) {
  std::string out(kXmlDeclaration);
  out += fmt::format("<personList xmlns=\"{}\" xmlns:x=\"{}\">", kThreaded, kMain);
  for (std::size_t i = 0; i < persons.names.size(); ++i) {
    const std::string name = xml_escape_attr(persons.names[i]);
    out += fmt::format(
        "<person displayName=\"{0}\" id=\"{{00000000-0000-4000-8002-{1:012X}}}\" userId=\"{0}\" "
        "providerId=\"None\"/>",
        name, i);
  }
  return out + "</personList>";
}

std::string write_note_vml(const model::Sheet& sheet, std::string_view idmap,
                           std::uint64_t shape_base, std::string_view extra_shapes) {
  std::string out =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\">"
      "<o:idmap v:ext=\"edit\" data=\"" +
      std::string(idmap) +
      "\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" "
      "o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
      "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";
  std::uint64_t k = 0;
  for (const auto& [at, c] : sheet.comments) {
    static const model::NoteBox kDefault{{1, 15, 0, 2}, {3, 15, 4, 16}, std::nullopt};
    const model::NoteBox& box = c.note_box ? *c.note_box : kDefault;
    const auto [width, height] = box.size_pt.value_or(std::pair{108.0, 59.25});
    const auto column = [&](std::int64_t offset) {
      return std::clamp<std::int64_t>(std::int64_t{at.col} + offset, 0, 16'383);
    };
    const auto row = [&](std::int64_t offset) {
      return std::clamp<std::int64_t>(std::int64_t{at.row} + offset, 0, 1'048'575);
    };
    out += fmt::format(
        "<v:shape id=\"_x0000_s{}\" type=\"#_x0000_t202\" style=\"position:absolute;"
        "margin-left:59.25pt;margin-top:1.5pt;width:{}pt;height:{}pt;z-index:{};visibility:{}\" "
        "fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/>"
        "<v:shadow on=\"t\" color=\"black\" obscured=\"t\"/><v:path o:connecttype=\"none\"/>"
        "<v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"/>"
        "</v:textbox><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>"
        "<x:Anchor>{}, {}, {}, {}, {}, {}, {}, {}</x:Anchor><x:AutoFill>False</x:AutoFill>"
        "<x:Row>{}</x:Row><x:Column>{}</x:Column>{}</x:ClientData></v:shape>",
        shape_base + 1 + k, xlsx_format_number(width), xlsx_format_number(height), k + 1,
        c.visible ? "visible" : "hidden", column(box.from.col), box.from.col_px, row(box.from.row),
        box.from.row_px, column(box.to.col), box.to.col_px, row(box.to.row), box.to.row_px, at.row,
        at.col, c.visible ? "<x:Visible/>" : "");
    ++k;
  }
  out += extra_shapes;
  return out + "</xml>";
}

}  // namespace tabulorix::xlsx
