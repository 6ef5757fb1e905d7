#include "tabulorix/xlsx/read/select.h"

#include <gtest/gtest.h>

#include "tabulorix/formula/parser.h"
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

model::TableColumn column(std::string name) {
  model::TableColumn c;
  c.name = std::move(name);
  return c;
}

model::Table table(std::uint32_t r1, std::uint32_t r2, bool header, bool totals) {
  model::Table t;
  t.range = {{r1, 0}, {r2, 1}};
  t.header_row = header;
  t.totals_row = totals;
  return t;
}

TEST(WriterSelections, TablesToWrite) {
  const std::vector<std::pair<model::Table, bool>> cases = {
      {table(0, 0, true, false), true},  // a header alone
      {table(0, 1, true, true), true},   // header and totals, nothing between
      {table(0, 0, true, true), false},  // totals would take the only row
      {table(0, 0, false, true), false}, {table(0, 2, false, true), true},
      {table(5, 3, false, false), true},  // a backwards range counts one row
      {table(5, 3, false, true), false}};
  std::vector<model::Table> tables;
  for (const auto& c : cases) tables.push_back(c.first);
  const auto kept = tables_to_write(tables);
  std::size_t k = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].second) continue;
    ASSERT_LT(k, kept.size());
    EXPECT_EQ(kept[k].first, &tables[i]) << i;
    EXPECT_EQ(kept[k].second.size(), 2u) << i;
    ++k;
  }
  EXPECT_EQ(k, kept.size());
}

TEST(WriterSelections, TablePartColumnNames) {
  model::Table t;
  t.range = {{0, 2}, {9, 8}};
  for (const char* name : {"Name", "name", "  ", "Name2", "\u00c4rger", "\u00e4RGER"})
    t.columns.push_back(column(name));
  const auto columns = table_part_columns(t);
  const std::vector<std::string> names = {"Name",       "name2",       "Column3", "Name22",
                                          "\u00c4rger", "\u00e4RGER2", "Column7"};
  ASSERT_EQ(columns.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(columns[i].name, names[i]) << i;
    EXPECT_EQ(columns[i].column, i < t.columns.size() ? &t.columns[i] : nullptr) << i;
  }
  // A repeat of a name that already took a number takes the next one.
  model::Table again;
  again.range = {{0, 0}, {0, 2}};
  again.columns = {column("A"), column("a"), column("A")};
  const auto repeated = table_part_columns(again);
  EXPECT_EQ(repeated[1].name, "a2");
  EXPECT_EQ(repeated[2].name, "A3");
  model::Table backwards;
  backwards.range = {{0, 4}, {0, 1}};
  EXPECT_EQ(table_part_columns(backwards), (std::vector<TablePartColumn>{{"Column1", nullptr}}));
}

TEST(WriterSelections, PivotFieldIndices) {
  const std::vector<PivotCacheFieldSlots> first = {
      {"Region", 0u, std::nullopt}, {"Sales", std::nullopt, 4u}, {"\u00c4rger", 1u, std::nullopt}};
  const std::vector<PivotCacheFieldSlots> second = {{"Sales", 2u, std::nullopt},
                                                    {"SALES", std::nullopt, 1u}};
  const std::vector<std::string> names = {"REGION", "sales", "missing", "region", "\u00e4RGER"};
  EXPECT_EQ(pivot_field_indices(names, first, second),
            (std::vector<std::pair<std::size_t, std::string>>{
                {0, "REGION"}, {1, "sales"}, {0, "region"}, {2, "\u00e4RGER"}}));
}

TEST(WriterSelections, FormulaTexts) {
  const auto a = formula::parse_formula("sum(a1:b2)*2");
  const auto b = formula::parse_formula("IF(A1>0,\"x\",Sheet2!$C$3)");
  ASSERT_TRUE(a && b);
  const std::vector<const formula::FormulaExpr*> trees = {&*a, &*b};
  EXPECT_EQ(formula_texts(trees),
            (std::vector<std::string>{"SUM(A1:B2)*2", "IF(A1>0,\"x\",Sheet2!$C$3)"}));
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
