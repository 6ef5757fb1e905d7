// Page setup, protection and row/column records in JSON: defaults of absent keys, the writer's
// omissions and the value forms. Error texts live in the fixture folders.

#include "tabulorix/json/print.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"
#include "tabulorix/json/lines.h"
#include "tabulorix/json/protection.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

constexpr std::string_view kRequired =
    R"({"orientation": "Portrait", "paper": "Letter", "margins": [0.7, 0.7, 0.75, 0.75, 0.3, 0.3],
        "scale": 100, "gridlines": false, "headings": false, "center_h": false, "center_v": false,
        "header": "", "footer": "", "row_breaks": [], "col_breaks": []})";

template <class T>
std::string compact(const T& v) {
  return *json::write_json(v, json::Layout::Compact);
}

TEST(EngineJsonPrint, RequiredKeysGiveTheDefaultsAndWriteBackWithoutFirstPage) {
  auto p = json::read_json<model::PrintSettings>(kRequired);
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(*p, model::default_print_settings());
  const std::string out = compact(*p);
  EXPECT_EQ(out.find("first_page_number"), std::string::npos);
  EXPECT_NE(out.find(R"("print_area":null,"title_rows":null,"title_cols":null,"scale":100,)"
                     R"("fit_to":null,)"),
            std::string::npos);
  EXPECT_TRUE(out.ends_with(R"("page_order":"downThenOver"})"));
  auto v = tjson::print_settings_to_json_value(*p);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_object()->size(), 25u);
  // The value form shows the widened float; both read back to the same setup.
  const std::string printed = json::print_value(*v, json::Layout::Compact);
  EXPECT_NE(printed.find(R"("margins":[0.699999988079071,0.699999988079071,0.75,0.75,)"
                         R"(0.30000001192092896,0.30000001192092896])"),
            std::string::npos);
  EXPECT_EQ(tjson::print_settings_from_value(*v), *p);

  p->first_page_number = 1;
  p->hf_scale_with_doc = false;
  EXPECT_TRUE(compact(*p).ends_with(R"("page_order":"downThenOver","first_page_number":1})"));
  auto again = json::read_json<model::PrintSettings>(compact(*p));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *p);
}

TEST(EngineJsonPrint, SixteenValueArrayAndVariantForms) {
  auto p = json::read_json<model::PrintSettings>(
      R"([{"Landscape": null}, "A4", [1, 1, 1, 1, 0, 0], null, [0, 1], null, 0, [1, 0],
          true, false, false, false, "", "", [5, 5], []])");
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->orientation, model::Orientation::Landscape);
  EXPECT_EQ(p->margins, (model::Margins{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(p->scale, 0);
  EXPECT_EQ(p->fit_to, (std::pair<std::uint16_t, std::uint16_t>{1, 0}));
  EXPECT_EQ(p->row_breaks, (std::vector<std::uint32_t>{5, 5}));
  EXPECT_TRUE(p->hf_align_with_margins);
  EXPECT_FALSE(p->first_page_number);
  EXPECT_EQ(tjson::print_settings_field_from_name("first_page_number"), 25);
  EXPECT_EQ(tjson::print_settings_field_from_name("Scale"), -1);
}

constexpr std::string_view kPermissions =
    R"("select_locked": true, "select_unlocked": true, "format_cells": false,
       "format_columns": false, "format_rows": false, "insert_columns": false,
       "insert_rows": false, "delete_columns": false, "delete_rows": false, "sort": true,
       "autofilter": false)";

TEST(EngineJsonProtection, PasswordsAreLeftOutWhenNone) {
  auto p = json::read_json<model::SheetProtection>("{\"password\": null, " +
                                                   std::string(kPermissions) + "}");
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_FALSE(p->password);
  EXPECT_TRUE(compact(*p).starts_with(R"({"select_locked":true,)"));
  p->password_hash = 0xFFFFFFFFFFFFFFFFu;
  EXPECT_TRUE(compact(*p).starts_with(R"({"password_hash":18446744073709551615,)"));
  // Keys in byte order: "autofilter" first, "sort" after "select_unlocked".
  auto v = tjson::sheet_protection_to_json_value(*p);
  ASSERT_TRUE(v);
  const std::string printed = json::print_value(*v, json::Layout::Compact);
  EXPECT_TRUE(printed.starts_with(R"({"autofilter":false,)"));
  EXPECT_NE(printed.find(R"("select_unlocked":true,"sort":true})"), std::string::npos);
  EXPECT_EQ(tjson::sheet_protection_from_value(*v), *p);

  json::Reader r(R"(null)");
  auto none = tjson::json_read_optional_u64(r);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(EngineJsonProtection, PasswordHashFormsAndEditRanges) {
  model::EditRange e{"T", {}, model::PasswordHashLegacy{52173}, std::nullopt};
  EXPECT_EQ(compact(e), R"({"title":"T","ranges":[],"password":{"Legacy":52173}})");
  e.password.reset();
  EXPECT_EQ(compact(e), R"({"title":"T","ranges":[],"password":null})");
  auto iterated = json::read_json<model::PasswordHash>(
      R"({"Iterated": {"spin_count": 100000, "salt": "c2FsdA==", "hash": "aA==",
          "algorithm": "SHA-512"}})");
  ASSERT_TRUE(iterated) << iterated.error().display();
  EXPECT_EQ(std::get<model::PasswordHashIterated>(*iterated).spin_count, 100000u);
  // The value reader refuses what the text reader refuses.
  auto unit = json::from_json_value<model::PasswordHash>(json::Value("Legacy"));
  ASSERT_FALSE(unit);
  EXPECT_EQ(unit.error().display(), "invalid type: unit variant, expected newtype variant");
  auto v = tjson::password_hash_to_json_value(*iterated);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::from_json_value<model::PasswordHash>(*v), *iterated);

  json::Reader r(R"([["A", [], null], ["B", [], {"Legacy": 1}, "sd"], ["C"]])");
  auto list = tjson::json_read_edit_range_list(r);
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().display(),
            "invalid length 1, expected struct EditRange with 4 elements at line 1 column 55");
}

TEST(EngineJsonLines, SizeAndStyleAreNullWhenNone) {
  auto line = json::read_json<model::LineInfo>(R"({"hidden": false, "outline": 1,
                                                  "collapsed": false})");
  ASSERT_TRUE(line) << line.error().display();
  EXPECT_EQ(compact(*line), R"({"size":null,"hidden":false,"outline":1,"collapsed":false,)"
                            R"("style":null,"custom":false})");
  auto zero = json::read_json<model::LineInfo>(R"([0, false, 0, false, 3])");
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->size.has_value());
  EXPECT_EQ(*zero->size, 0.0f);
  EXPECT_EQ(zero->style, 3u);
  zero->size = 20.5f;
  auto v = tjson::line_info_to_json_value(*zero);
  ASSERT_TRUE(v);
  EXPECT_EQ(tjson::line_info_from_value(*v), *zero);
}

}  // namespace
