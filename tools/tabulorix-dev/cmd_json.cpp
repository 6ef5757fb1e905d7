// json: the JSON module from the command line.
//   json fmt FLOAT [--f32]                       the written form of a number
//   json read FILE                               "ok", or the error line (exit 1); a file
//                                                named for a workbook record ("cells_…",
//                                                "styles_…", "theme_…") is read as that record
//                                                and "ok" is followed by its counts
//   json rewrite FILE                            such a record written back in the pretty form
//   json roundtrip FILE                          read, write (both layouts), read again and
//                                                compare: "ok", or what differs (exit 1)
//   json gen [--seed S] [--bytes N] [--compact]  deterministic generic JSON on stdout
//   json gen-record KIND [--seed S]              a generated record of the workbook format
//                                                (CellStore, StyleTable, Theme, FilterCriterion,
//                                                the sheet-object records, Sheet)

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
#include "tabulorix/engine/json/cells.h"
#include "tabulorix/engine/json/comments.h"
#include "tabulorix/engine/json/entries.h"
#include "tabulorix/engine/json/filters.h"
#include "tabulorix/engine/json/generate.h"
#include "tabulorix/engine/json/generate_objects.h"
#include "tabulorix/engine/json/rules.h"
#include "tabulorix/engine/json/sheet.h"
#include "tabulorix/engine/json/styles.h"
#include "tabulorix/engine/json/tables.h"
#include "tabulorix/engine/json/theme.h"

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
  if (auto kind = engine::record_kind_of_file_name(name); !kind.empty()) {
    auto summary = engine::read_record_json(kind, text);
    if (!summary) {
      std::printf("%s\n", summary.error().display().c_str());
      return 1;
    }
    std::printf("ok: %s\n", summary->c_str());
    return 0;
  }
  auto v = base::json::parse_value(text);
  if (!v) {
    std::printf("%s\n", v.error().display().c_str());
    return 1;
  }
  std::printf("ok\n");
  return 0;
}

int json_rewrite(std::span<const std::string_view> args) {
  if (args.size() != 2) return 2;
  std::string text;
  if (!slurp(args[1], text)) return 2;
  const std::string name = std::filesystem::path(args[1]).filename().string();
  auto out = engine::rewrite_record_json(engine::record_kind_of_file_name(name), text);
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
  if (args.size() != 2) return 2;
  std::string text;
  if (!slurp(args[1], text)) return 2;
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
    if (auto s = engine::json_write_cell_store(w, engine::generate_cell_store(seed, 200)); !s)
      out = std::unexpected(s.error());
    else
      out = w.take();
  } else if (args[1] == "StyleTable") {
    j::Writer w;
    auto table = model::StyleTable(engine::generate_styles(seed, 12));
    if (auto s = engine::json_write_style_table(w, table); !s)
      out = std::unexpected(s.error());
    else
      out = w.take();
  } else if (args[1] == "Theme") {
    out = j::write_json(engine::generate_theme(seed));
  } else if (args[1] == "FilterCriterion") {
    out = j::write_json(engine::generate_filter_criteria(seed, 8));
  } else if (args[1] == "Comment") {
    out = j::write_json(engine::generate_comments(seed, 4));
  } else if (args[1] == "Hyperlink") {
    out = j::write_json(engine::generate_hyperlinks(seed, 4));
  } else if (args[1] == "CondFormat") {
    out = j::write_json(engine::generate_cond_formats(seed, 20));
  } else if (args[1] == "Validation") {
    out = j::write_json(engine::generate_validations(seed, 4));
  } else if (args[1] == "Table") {
    out = j::write_json(engine::generate_tables(seed, 3));
  } else if (args[1] == "AutoFilter") {
    out = j::write_json(engine::generate_auto_filters(seed, 1).front());
  } else if (args[1] == "Slicer") {
    out = j::write_json(engine::generate_slicers(seed, 3));
  } else if (args[1] == "Sparkline") {
    out = j::write_json(engine::generate_sparklines(seed, 3));
  } else if (args[1] == "Sheet") {
    out = j::write_json(engine::generate_sheet(seed));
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
               "       tabulorix-dev json roundtrip FILE\n"
               "       tabulorix-dev json gen [--seed S] [--bytes N] [--compact]\n"
               "       tabulorix-dev json gen-record KIND [--seed S]\n");
  return 2;
}

}  // namespace

TBX_DEV_COMMAND(
    "json",
    "fmt FLOAT [--f32] | read FILE | rewrite FILE | roundtrip FILE | gen [--seed S] [--bytes N] "
    "[--compact] | gen-record KIND [--seed S]",
    json_main);

}  // namespace tabulorix::dev
