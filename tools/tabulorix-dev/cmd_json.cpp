// json: the JSON module from the command line.
//   json fmt FLOAT [--f32]                       the written form of a number
//   json read FILE                               "ok", or the error line (exit 1); a file
//                                                named for a workbook record ("cells_…",
//                                                "styles_…", "theme_…") is read as that record
//                                                and "ok" is followed by its counts; any other
//                                                file is opened as a JSON workbook
//   json rewrite FILE                            such a record written back in the pretty form
//   json roundtrip FILE [--out OUT]              a JSON workbook opened and saved: "ok" when the
//                                                bytes are the file's, else where they first
//                                                differ (exit 1); --out writes the saved bytes
//                                                (through a temporary file in OUT's folder). Any
//                                                other JSON: read, write (both layouts), read
//                                                again and compare
//   json gen [--seed S] [--bytes N] [--compact]  deterministic generic JSON on stdout
//   json gen-record KIND [--seed S]              a generated record of the workbook format
//                                                (CellStore, StyleTable, Theme, FilterCriterion,
//                                                the sheet-object records, Sheet, Macro), or a
//                                                whole workbook file (Workbook;
//                                                WorkbookKept with macros of a newer format)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "base/decimal.h"
#include "base/json/generate.h"
#include "base/json/reader.h"
#include "base/json/writer.h"
#include "dev_command.h"
#include "tabulorix/json/cells.h"
#include "tabulorix/json/comments.h"
#include "tabulorix/json/entries.h"
#include "tabulorix/json/filters.h"
#include "tabulorix/json/generate.h"
#include "tabulorix/json/generate_objects.h"
#include "tabulorix/json/generate_workbook.h"
#include "tabulorix/json/macros.h"
#include "tabulorix/json/rules.h"
#include "tabulorix/json/sheet.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/json/tables.h"
#include "tabulorix/json/theme.h"
#include "tabulorix/json/workbook.h"

namespace tabulorix::dev {
namespace {

bool parse_u64(std::string_view s, std::uint64_t& out) {
  auto d = base::parse_decimal(s);
  if (!d || *d < 0 || *d != static_cast<double>(static_cast<std::uint64_t>(*d))) return false;
  out = static_cast<std::uint64_t>(*d);
  return true;
}

int json_fmt(std::span<const std::string_view> args) {
  if (args.size() < 2) return 2;
  const bool f32 = args.size() > 2 && args[2] == "--f32";
  std::string out;
  // Non-finite numbers have no decimal text of their own; both forms write them as null.
  if (args[1] == "nan" || args[1] == "inf" || args[1] == "-inf") {
    std::printf("null\n");
    return 0;
  }
  if (f32) {
    auto f = base::parse_decimal_f32(args[1]);
    if (!f) {
      std::fprintf(stderr, "not a number: %.*s\n", int(args[1].size()), args[1].data());
      return 1;
    }
    out = base::json::format_f32(*f);
  } else {
    auto d = base::parse_decimal(args[1]);
    if (!d) {
      std::fprintf(stderr, "not a number: %.*s\n", int(args[1].size()), args[1].data());
      return 1;
    }
    out = base::json::format_f64(*d);
  }
  std::printf("%s\n", out.c_str());
  return 0;
}

bool slurp(std::string_view path, std::string& out) {
  std::ifstream in(std::string(path), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %.*s\n", int(path.size()), path.data());
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  out = std::move(buf).str();
  return true;
}

int json_read(std::span<const std::string_view> args) {
  if (args.size() != 2) return 2;
  std::string text;
  if (!slurp(args[1], text)) return 2;
  const std::string name = std::filesystem::path(args[1]).filename().string();
  if (auto kind = json::record_kind_of_file_name(name); !kind.empty()) {
    auto summary = json::read_record_json(kind, text);
    if (!summary) {
      std::printf("%s\n", summary.error().display().c_str());
      return 1;
    }
    std::printf("ok: %s\n", summary->c_str());
    return 0;
  }
  if (name.starts_with("scenarios_") || name.starts_with("values_")) {
    auto v = base::json::parse_value(text);
    if (!v) {
      std::printf("%s\n", v.error().display().c_str());
      return 1;
    }
    std::printf("ok\n");
    return 0;
  }
  auto wb = json::read_workbook_json(text);
  if (!wb) {
    std::printf("%s\n", wb.error().display().c_str());
    return 1;
  }
  std::printf("ok: %zu sheets\n", wb->sheets.size());
  return 0;
}

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so that a failed
// write never leaves a half-written file in its place.
bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// 1-based line and byte column of `offset` in `text`.
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// A JSON workbook opened and saved again.
int workbook_roundtrip(std::string_view path, std::string_view text, std::string_view out_path) {
  const std::string name = std::filesystem::path(path).filename().string();
  auto opened = json::open_workbook_json(text, name);
  if (!opened) {
    std::printf("%s\n", opened.error().c_str());
    return 1;
  }
  for (const std::string& notice : opened->notices) std::fprintf(stderr, "%s\n", notice.c_str());
  auto saved = json::save_workbook_json(opened->workbook);
  if (!saved) {
    std::printf("%s\n", saved.error().c_str());
    return 1;
  }
  if (!out_path.empty() && !write_file_atomically(std::filesystem::path(out_path), *saved)) {
    std::fprintf(stderr, "cannot write %.*s\n", int(out_path.size()), out_path.data());
    return 1;
  }
  if (*saved == text) {
    std::printf("ok\n");
    return 0;
  }
  const auto [diff, _] = std::mismatch(saved->begin(), saved->end(), text.begin(), text.end());
  const std::size_t offset = static_cast<std::size_t>(diff - saved->begin());
  const auto [line, column] = line_column(text, offset);
  std::printf(
      "the saved text differs from the file at line %zu column %zu (%zu bytes saved, %zu "
      "read)\n",
      line, column, saved->size(), text.size());
  return 1;
}

int json_rewrite(std::span<const std::string_view> args) {
  if (args.size() != 2) return 2;
  std::string text;
  if (!slurp(args[1], text)) return 2;
  const std::string name = std::filesystem::path(args[1]).filename().string();
  auto out = json::rewrite_record_json(json::record_kind_of_file_name(name), text);
  if (!out) {
    std::printf("%s\n", out.error().display().c_str());
    return 1;
  }
  std::printf("%s\n", out->c_str());
  return 0;
}

// The value read back from each written form must equal the first reading, and writing it again
// must give the same text.
int json_roundtrip(std::span<const std::string_view> args) {
  std::string_view out_path;
  if (args.size() == 4 && args[2] == "--out")
    out_path = args[3];
  else if (args.size() != 2)
    return 2;
  std::string text;
  if (!slurp(args[1], text)) return 2;
  // A text that reads as a workbook is one; anything else is checked as plain JSON.
  if (json::read_workbook_json(text)) return workbook_roundtrip(args[1], text, out_path);
  if (!out_path.empty()) return 2;
  auto v = base::json::parse_value(text);
  if (!v) {
    std::printf("%s\n", v.error().display().c_str());
    return 1;
  }
  for (auto [layout, name] : {std::pair{base::json::Layout::Pretty, "pretty"},
                              std::pair{base::json::Layout::Compact, "compact"}}) {
    const std::string written = base::json::print_value(*v, layout);
    auto again = base::json::parse_value(written);
    if (!again) {
      std::printf("the %s form does not read back: %s\n", name, again.error().display().c_str());
      return 1;
    }
    if (!(*again == *v)) {
      std::printf("the %s form reads back as a different value\n", name);
      return 1;
    }
    if (base::json::print_value(*again, layout) != written) {
      std::printf("the %s form is not stable: writing it again gives other text\n", name);
      return 1;
    }
  }
  std::printf("ok\n");
  return 0;
}

int json_gen(std::span<const std::string_view> args) {
  std::uint64_t seed = 1, bytes = 1 << 20;
  auto layout = base::json::Layout::Pretty;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--compact") {
      layout = base::json::Layout::Compact;
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      if (!parse_u64(args[++i], seed)) return 2;
    } else if (args[i] == "--bytes" && i + 1 < args.size()) {
      if (!parse_u64(args[++i], bytes)) return 2;
    } else {
      return 2;
    }
  }
  std::string text = base::json::generate_json_text(seed, bytes, layout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int json_gen_record(std::span<const std::string_view> args) {
  if (args.size() < 2) return 2;
  std::uint64_t seed = 1;
  if (args.size() == 4 && args[2] == "--seed") {
    if (!parse_u64(args[3], seed)) return 2;
  } else if (args.size() != 2) {
    return 2;
  }
  namespace j = base::json;
  std::expected<std::string, j::JsonError> out;
  if (args[1] == "CellStore") {
    j::Writer w;
    if (auto s = json::json_write_cell_store(w, json::generate_cell_store(seed, 200)); !s)
      out = std::unexpected(s.error());
    else
      out = w.take();
  } else if (args[1] == "StyleTable") {
    j::Writer w;
    auto table = model::StyleTable(json::generate_styles(seed, 12));
    if (auto s = json::json_write_style_table(w, table); !s)
      out = std::unexpected(s.error());
    else
      out = w.take();
  } else if (args[1] == "Theme") {
    out = j::write_json(json::generate_theme(seed));
  } else if (args[1] == "FilterCriterion") {
    out = j::write_json(json::generate_filter_criteria(seed, 8));
  } else if (args[1] == "Comment") {
    out = j::write_json(json::generate_comments(seed, 4));
  } else if (args[1] == "Hyperlink") {
    out = j::write_json(json::generate_hyperlinks(seed, 4));
  } else if (args[1] == "CondFormat") {
    out = j::write_json(json::generate_cond_formats(seed, 20));
  } else if (args[1] == "Validation") {
    out = j::write_json(json::generate_validations(seed, 4));
  } else if (args[1] == "Table") {
    out = j::write_json(json::generate_tables(seed, 3));
  } else if (args[1] == "AutoFilter") {
    out = j::write_json(json::generate_auto_filters(seed, 1).front());
  } else if (args[1] == "Slicer") {
    out = j::write_json(json::generate_slicers(seed, 3));
  } else if (args[1] == "Sparkline") {
    out = j::write_json(json::generate_sparklines(seed, 3));
  } else if (args[1] == "Sheet") {
    out = j::write_json(json::generate_sheet(seed));
  } else if (args[1] == "Macro") {
    out = j::write_json(json::generate_macros(seed, 3));
  } else if (args[1] == "Workbook" || args[1] == "WorkbookKept") {
    // The file as saved: no line break after the closing brace.
    auto kept = args[1] == "Workbook" ? json::KeptMacros::None : json::KeptMacros::Some;
    auto saved = json::save_workbook_json(json::generate_workbook(seed, kept));
    if (!saved) {
      std::printf("%s\n", saved.error().c_str());
      return 1;
    }
    std::fwrite(saved->data(), 1, saved->size(), stdout);
    return 0;
  } else {
    return 2;
  }
  if (!out) {
    std::printf("%s\n", out.error().display().c_str());
    return 1;
  }
  std::printf("%s\n", out->c_str());
  return 0;
}

int json_main(std::span<const std::string_view> args) {
  if (!args.empty()) {
    int rc = 2;
    if (args[0] == "fmt") rc = json_fmt(args);
    if (args[0] == "read") rc = json_read(args);
    if (args[0] == "rewrite") rc = json_rewrite(args);
    if (args[0] == "roundtrip") rc = json_roundtrip(args);
    if (args[0] == "gen") rc = json_gen(args);
    if (args[0] == "gen-record") rc = json_gen_record(args);
    if (rc != 2) return rc;
  }
  std::fprintf(stderr,
               "usage: tabulorix-dev json fmt FLOAT [--f32]\n"
               "       tabulorix-dev json read FILE\n"
               "       tabulorix-dev json rewrite FILE\n"
               "       tabulorix-dev json roundtrip FILE [--out OUT]\n"
               "       tabulorix-dev json gen [--seed S] [--bytes N] [--compact]\n"
               "       tabulorix-dev json gen-record KIND [--seed S]\n");
  return 2;
}

}  // namespace

TBX_DEV_COMMAND("json",
                "fmt FLOAT [--f32] | read FILE | rewrite FILE | roundtrip FILE [--out OUT] | gen "
                "[--seed S] [--bytes N] "
                "[--compact] | gen-record KIND [--seed S]",
                json_main);

}  // namespace tabulorix::dev
