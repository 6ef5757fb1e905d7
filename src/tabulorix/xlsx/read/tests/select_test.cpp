#include "tabulorix/xlsx/read/select.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/new_sheet.h"

namespace tabulorix::xlsx {
namespace {

XlsxElement parse(std::string_view text) {
  auto t = xlsx_parse_xml(text);
  EXPECT_TRUE(t);
  return t ? std::move(*t) : XlsxElement{};
}

TEST(AttributeReaders, Cases) {
  const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> u32 = {
      {" +3 ", 3u},         {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
      {"-1", std::nullopt}, {"+", std::nullopt},         {"3.0", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, v] : u32) EXPECT_EQ(parse_u32_text(text), v) << text;
  EXPECT_EQ(parse_i64_text("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_i64_text("9223372036854775808"), std::nullopt);
  const std::vector<std::pair<const char*, std::optional<bool>>> flags = {
      {"1", true},  {" on ", true},        {"t", true},           {"off", false},
      {"f", false}, {"yes", std::nullopt}, {"TRUE", std::nullopt}};
  for (const auto& [text, v] : flags) EXPECT_EQ(parse_flag_text(text), v) << text;
}

TEST(ElementSelections, PivotFieldsAndItems) {
  const XlsxElement page = parse(
      R"(<pageFields><pageField fld="2"/><pageField fld="2"/><pageField/><other fld="3"/></pageFields>)");
  base::FlatSet<std::int64_t> seen;
  const auto pages = select_page_fields(page.children, "pageField", 16385, seen);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], &page.children[0]);
  EXPECT_EQ(pages[1], &page.children[2]);

  const XlsxElement rows = parse(R"(<rowFields><f x="-2"/><f x="1"/><f x="1"/><f/></rowFields>)");
  const XlsxElement cols = parse(R"(<colFields><f x="1"/><f x="-2"/></colFields>)");
  base::FlatSet<std::int64_t> shared;
  EXPECT_EQ(collect_field_numbers(rows.children, 16385, shared),
            (std::vector<std::int64_t>{-2, 1}));
  EXPECT_EQ(collect_field_numbers(cols.children, 16385, shared), (std::vector<std::int64_t>{-2}));

  const XlsxElement items = parse(
      R"(<items><item x="0" h="1"/><item x="1" h="yes"/><item x="2" sd="0"/><item x="9"/><item x="0"/></items>)");
  const auto refs = select_children(items.children, "item");
  const std::vector<std::string> texts = {"a", "b", "c"};
  EXPECT_EQ(visible_item_names(refs, texts), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(collapsed_item_names(refs, texts), (std::vector<std::string>{"c"}));
  EXPECT_EQ(select_children(items.children, "item", 2).size(), 2u);
}

TEST(ElementSelections, TextsAndBags) {
  EXPECT_EQ(sqref_ranges("A1:B2  C3 word D4").size(), 3u);
  EXPECT_EQ(sqref_ranges("A1:B2  C3 word D4")[2], (core::RangeRef{{3, 3}, {3, 3}}));

  const XlsxElement rule = parse(
      R"(<cfRule><formula> =_xlfn.XOR(A1,B1) </formula><formula/><f>x</f><formula>1+</formula></cfRule>)");
  EXPECT_EQ(child_formulas(rule.children, "formula"),
            (std::vector<std::string>{"XOR(A1,B1)", "", "1+"}));

  const XlsxElement f = parse(R"(<f><filter val="x"/><filter/><filter val=""/><g val="y"/></f>)");
  EXPECT_EQ(child_val_texts(f.children, "filter"), (std::vector<std::string>{"x", ""}));

  std::string fonts = "<majorFont>";
  for (int i = 0; i < 70; ++i)
    fonts += "<font script=\"S\" typeface=\"" + std::string(300, 'x') + "\"/>";
  const XlsxElement major = parse(fonts + "</majorFont>");
  const auto scripts = theme_script_fonts(major.children, "font");
  ASSERT_EQ(scripts.size(), 64u);
  EXPECT_EQ(scripts[0].second.size(), 256u);

  const XlsxElement part = parse(R"(<bags>
    <bag type="Checkbox"/>
    <bag type="XFControls"><bagId k="CellControl">0</bagId></bag>
    <bag type="XFComplement"><bagId k="XFControls">+1</bagId></bag>
    <bag type="XFComplement"><bagId k="XFControls">1.0</bagId></bag>
    <bag type="XFComplements"><a k="MappedFeaturePropertyBags">
      <bagId>2</bagId><bagId>3</bagId><bagId>9</bagId><bagId>0</bagId></a></bag></bags>)");
  const auto bags = select_children(part.children, "bag");
  const auto ids = select_children(bags[4]->children.at(0).children, "bagId");
  EXPECT_EQ(checkbox_complements(ids, bags, 100000),
            (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(bag_id_value(bags[2]->children, "XFControls"), 1u);
  EXPECT_EQ(bag_id_value(bags[3]->children, "XFControls"), std::nullopt);
}

TEST(ModelSelections, BreaksAndMerges) {
  const std::vector<core::RangeRef> merges = {{{4, 1}, {0, 0}}, {{2, 2}, {2, 2}}};
  EXPECT_EQ(merge_ranges_to_write(merges), (std::vector<core::RangeRef>{{{0, 0}, {4, 1}}}));
  const std::vector<std::uint32_t> positions = {0, 5};
  const auto rows = break_records(positions, BreakAxis::Rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (BreakRecord{5, std::nullopt, 16383u, true, false}));
  const std::vector<BreakRecord> read = {{1048576u, {}, {}, false, false},
                                         {7u, {}, {}, false, false},
                                         {std::nullopt, {}, {}, false, false}};
  EXPECT_EQ(row_break_ids(read), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(number_texts(3, 6), (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_TRUE(number_texts(6, 6).empty());
}

TEST(NewSheet, DefaultsAndIds) {
  const model::Sheet a = new_sheet("A");
  const model::Sheet b = new_sheet("B");
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_EQ(a.print.paper, "Letter");
  EXPECT_EQ(a.print.orientation, model::Orientation::Portrait);
  EXPECT_EQ(a.print.scale, 100);
  EXPECT_EQ(a.print.margins, model::Margins{});
  EXPECT_FLOAT_EQ(a.print.margins.left, 0.7f);
  EXPECT_FLOAT_EQ(a.print.margins.top, 0.75f);
  EXPECT_FLOAT_EQ(a.print.margins.header, 0.3f);
  EXPECT_EQ(a.default_col_width, 64);
  EXPECT_EQ(a.default_row_height, 20);
  EXPECT_EQ(a.zoom, 100);
}

}  // namespace
}  // namespace tabulorix::xlsx
