// tabulorix-dev open FILE [--recalc] [--csv SHEET] [--notices]: reads a workbook through the
// application's open path (content first, then the name's extension; the finishing passes but not
// the row fit) and prints its sheets ("1. Name  A1:D20") and, with --notices, the reader's
// notices. With --recalc every formula is recalculated first. With --csv only the values of one
// sheet (its name or 1-based position) are printed as CSV in General display; notices then go to
// standard error.
#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fs.h"
#include "dev_command.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/files/open.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"

namespace tabulorix::dev {
namespace {

xlsx::WorkbookRead* g_opened = nullptr;

constexpr const char* kUsage =
    "usage: tabulorix-dev open FILE [--recalc] [--csv SHEET] [--notices] [--objects]\n";

void put_csv_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::optional<std::size_t> find_sheet(const model::Workbook& wb, std::string_view which) {
  if (auto by_name = model::sheet_index_by_name(wb.sheets, which)) return by_name;
  std::size_t n = 0;
  for (const char c : which) {
    if (c < '0' || c > '9' || n > wb.sheets.size()) return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (which.empty() || n == 0 || n > wb.sheets.size()) return std::nullopt;
  return n - 1;
}

// The rows first..last (inclusive) as CSV lines.
std::string csv_rows(const model::Sheet& sheet, std::uint32_t first, std::uint32_t last,
                     std::uint32_t last_col) {
  std::string out;
  for (std::uint32_t r = first; r <= last; ++r) {
    for (std::uint32_t c = 0; c <= last_col; ++c) {
      if (c > 0) out += ',';
      const core::Value* value = model::cell_value_ref(sheet, r, c);
      if (value) put_csv_field(out, core::value_display_text(*value));
    }
    out += '\n';
  }
  return out;
}

std::string ranges_text(const std::vector<core::RangeRef>& ranges) {
  std::string out;
  for (const core::RangeRef& r : ranges) {
    if (!out.empty()) out += ' ';
    out += core::range_to_a1(r);
  }
  return out;
}

std::string_view cf_kind_name(model::CfRule::Kind kind) {
  static constexpr std::string_view kNames[] = {
      "CellIs", "Expression",   "ContainsText", "NotContainsText", "BeginsWith", "EndsWith",
      "Blanks", "NoBlanks",     "Errors",       "NoErrors",        "Duplicate",  "Unique",
      "Top10",  "AboveAverage", "TimePeriod",   "ColorScale",      "DataBar",    "IconSet"};
  return kNames[static_cast<std::size_t>(kind)];
}

// What the sheets hold besides cells, one line per record.
void print_objects(const model::Workbook& wb) {
  for (const auto& sheet_ptr : wb.sheets) {
    const model::Sheet& s = *sheet_ptr;
    std::printf("sheet %s\n", s.name.c_str());
    if (s.protection) {
      const char* password =
          !s.protection->password                                                      ? "none"
          : std::holds_alternative<model::PasswordHashLegacy>(*s.protection->password) ? "legacy"
                                                                                       : "hashed";
      std::printf("  protection password=%s select_locked=%d select_unlocked=%d\n", password,
                  s.protection->select_locked, s.protection->select_unlocked);
    }
    for (const auto& r : s.edit_ranges)
      std::printf("  edit range %s %s\n", r.title.c_str(), ranges_text(r.ranges).c_str());
    for (const auto& cf : s.cond_formats)
      std::printf("  conditional format %s %.*s priority=%u\n", ranges_text(cf.ranges).c_str(),
                  int(cf_kind_name(cf.rule.kind()).size()), cf_kind_name(cf.rule.kind()).data(),
                  cf.priority);
    for (const auto& v : s.validations)
      std::printf("  validation %s kind=%d f1=%s\n", ranges_text(v.ranges).c_str(),
                  static_cast<int>(v.kind), v.f1.c_str());
    for (const auto& [cell, link] : s.hyperlinks)
      std::printf("  hyperlink %s %s%s\n", core::cell_to_a1(cell).c_str(), link.target.c_str(),
                  link.external ? " external" : "");
    for (const auto& t : s.tables)
      std::printf("  table %u %s %s filters=%zu\n", t.id, t.name.c_str(),
                  core::range_to_a1(t.range).c_str(), t.filter.size());
    if (s.autofilter)
      std::printf("  autofilter %s filters=%zu\n", core::range_to_a1(s.autofilter->range).c_str(),
                  s.autofilter->criteria.size());
    for (const auto& [cell, c] : s.comments)
      std::printf("  %s %s %s: %s replies=%zu\n", c.threaded ? "thread" : "note",
                  core::cell_to_a1(cell).c_str(), c.author.c_str(), c.text.c_str(),
                  c.replies.size());
    for (const auto& sp : s.sparklines)
      std::printf("  sparkline %s %s\n", core::cell_to_a1(sp.cell).c_str(), sp.source.c_str());
    for (const auto& [cell, picture] : s.cell_pictures)
      if (picture)
        std::printf("  cell picture %s %s %zu bytes alt=%s\n", core::cell_to_a1(cell).c_str(),
                    picture->mime.c_str(), picture->data.size(), picture->alt.c_str());
    std::size_t python = 0;
    model::cell_store_for_each(s.cells, [&](std::uint32_t, std::uint32_t, const model::Cell& c) {
      python += c.py ? 1 : 0;
    });
    if (python > 0) std::printf("  python cells %zu\n", python);
  }
}

// Rows are formatted in blocks on worker threads and written in order, so the output is the
// one a single thread writes.
void write_csv(const model::Sheet& sheet) {
  constexpr std::uint32_t kBlockRows = 4096;
  const auto used = model::sheet_used_range(sheet);
  if (!used) return;
  const std::uint32_t last_row = used->end.row;
  const std::uint32_t last_col = used->end.col;
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  for (std::uint64_t first = 0; first <= last_row;) {
    std::vector<std::future<std::string>> blocks;
    for (std::size_t w = 0; w < workers && first <= last_row; ++w) {
      const auto from = static_cast<std::uint32_t>(first);
      const auto to =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(first + kBlockRows - 1, last_row));
      try {
        blocks.push_back(
            std::async(std::launch::async, csv_rows, std::cref(sheet), from, to, last_col));
      } catch (const std::system_error&) {
        std::promise<std::string> done;
        done.set_value(csv_rows(sheet, from, to, last_col));
        blocks.push_back(done.get_future());
      }
      first = std::uint64_t{to} + 1;
    }
    for (auto& block : blocks) {
      const std::string text = block.get();
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  }
}

}  // namespace

std::expected<xlsx::WorkbookRead, xlsx::XlsxReadError> read_workbook(
    const std::string& path, std::span<const std::uint8_t> bytes) {
  auto opened = files::open_workbook_file_bytes(path, bytes, nullptr, false);
  if (!opened)
    return std::unexpected(xlsx::XlsxReadError{xlsx::XlsxReadError::Kind::Invalid, opened.error()});
  return xlsx::WorkbookRead{std::move(opened->workbook), std::move(opened->notices)};
}

namespace {

int run_open(std::span<const std::string_view> args) {
  std::string path;
  bool recalc = false;
  bool notices = false;
  bool objects = false;
  std::optional<std::string_view> csv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--recalc") {
      recalc = true;
    } else if (args[i] == "--notices") {
      notices = true;
    } else if (args[i] == "--objects") {
      objects = true;
    } else if (args[i] == "--csv" && i + 1 < args.size()) {
      csv = args[++i];
    } else if (path.empty() && !args[i].starts_with("--")) {
      path = std::string(args[i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto bytes = base::read_file_limited(path);
  if (!bytes) {
    std::fprintf(stderr, "open: %s\n", bytes.error().c_str());
    return 1;
  }
  auto read = read_workbook(path, *bytes);
  if (!read) {
    std::fprintf(stderr, "open: %s\n", read.error().text.c_str());
    return 1;
  }
  // The process ends with the command: the system takes the workbook's memory back at once,
  // where freeing it would go cell by cell. A global keeps it reachable for leak checkers.
  g_opened = new xlsx::WorkbookRead(std::move(*read));
  model::Workbook& wb = g_opened->workbook;
  if (recalc) {
    const bool ran = calc::run_with_eval_stack([&] {
      calc::RecalcState state;
      calc::recalc_all(state, wb);
    });
    if (!ran) {
      std::fputs("open: could not start the evaluation thread\n", stderr);
      return 1;
    }
  }
  FILE* info = csv ? stderr : stdout;
  if (notices)
    for (const auto& n : g_opened->notices) std::fprintf(info, "notice: %s\n", n.c_str());
  if (objects) {
    print_objects(wb);
    return 0;
  }
  if (!csv) {
    for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
      const auto used = model::sheet_used_range(*wb.sheets[i]);
      std::printf("%zu. %s  %s\n", i + 1, wb.sheets[i]->name.c_str(),
                  used ? core::range_to_a1(*used).c_str() : "(empty)");
    }
    return 0;
  }
  const auto index = find_sheet(wb, *csv);
  if (!index) {
    std::fprintf(stderr, "open: no sheet `%.*s`\n", int(csv->size()), csv->data());
    return 1;
  }
  write_csv(*wb.sheets[*index]);
  return 0;
}

}  // namespace
TBX_DEV_COMMAND(
    "open",
    "FILE [--recalc] [--csv SHEET] [--notices] [--objects]  read a workbook, ODS or CSV file",
    run_open);
}  // namespace tabulorix::dev
