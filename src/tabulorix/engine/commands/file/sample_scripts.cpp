// The scripts of the three sample workbooks: the commands a user would run, in order.
#include <fmt/format.h>

#include "base/json/reader.h"
#include "tabulorix/engine/commands/file/samples.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {
namespace {

using Script = std::vector<SampleStep>;

void add(Script& s, std::string id, std::string_view params) {
  auto value = base::json::parse_value(params);
  s.push_back(SampleStep{std::move(id), value ? std::move(*value) : base::json::Value()});
}

// The pie chart shows each region's yearly total: one series the insert command cannot make.
void pie_series(EngineState& engine) {
  Document* doc = active_document_or_null(engine);
  if (!doc) return;
  model::Workbook& wb = doc->workbook.make_mut();
  if (wb.sheets.empty()) return;
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  if (sheet.charts.empty()) return;
  model::Series series;
  series.name = "Sales!$G$4";
  series.categories = "Sales!$B$5:$B$10";
  series.values = "Sales!$G$5:$G$10";
  sheet.charts.back().series = {std::move(series)};
}

Script sales_script() {
  Script s;
  add(s, "range.setValues",
      R"~({"range":"B4","values":[["Region","Q1","Q2","Q3","Q4","Total","Growth","Trend"],)~"
      R"~(["North",48200,51340,56010,61870],["South",39150,37980,42400,45120],)~"
      R"~(["East",55300,58910,57230,63480],["West",61020,64400,70150,76390],)~"
      R"~(["Central",28740,31260,33980,36510],["Online",72410,81630,95220,112840]]})~");
  add(s, "range.setValues", R"~({"range":"B2","values":[["Quarterly Sales Dashboard"]]})~");
  add(s, "home.cellStyle", R"~({"range":"B2","name":"Title"})~");
  add(s, "range.setValues",
      "{\"range\":\"B3\",\"values\":[[\"Fiscal year 2026 \u00B7 all figures in USD\"]]}");
  add(s, "home.cellStyle", R"~({"range":"B3","name":"Explanatory Text"})~");
  for (int r = 5; r <= 10; ++r) {
    add(s, "cell.set", fmt::format(R"~({{"cell":"G{0}","input":"=SUM(C{0}:F{0})"}})~", r));
    add(s, "cell.set", fmt::format(R"~({{"cell":"H{0}","input":"=F{0}/C{0}-1"}})~", r));
    add(s, "insert.sparkline",
        fmt::format(R"~({{"range":"C{0}:F{0}","location":"I{0}","type":"line","markers":true}})~",
                    r));
  }
  add(s, "insert.table", R"~({"range":"B4:I10","style":"TableStyleMedium2","name":"Sales"})~");
  add(s, "table.totalRow", R"~({"table":"Sales","on":true})~");
  for (const char* col : {"Q1", "Q2", "Q3", "Q4", "Total"})
    add(s, "table.totalFunction",
        fmt::format(R"~({{"table":"Sales","column":"{}","function":"sum"}})~", col));
  add(s, "table.totalFunction", R"~({"table":"Sales","column":"Growth","function":"average"})~");
  add(s, "table.totalFunction", R"~({"table":"Sales","column":"Trend","function":"none"})~");
  add(s, "home.numberFormat", R"~({"range":"C5:G11","code":"\"$\"#,##0"})~");
  add(s, "home.numberFormat", R"~({"range":"H5:H11","code":"0.0%"})~");
  add(s, "home.conditionalFormat",
      R"~({"range":"G5:G10","rule":{"type":"dataBar","color":"#5B9BD5"}})~");
  add(s, "home.conditionalFormat",
      R"~({"range":"H5:H10","rule":{"type":"iconSet","set":"3Arrows"}})~");
  add(s, "home.columnWidth", R"~({"cols":"A:A","width":20})~");
  add(s, "home.columnWidth", R"~({"cols":"B:B","width":132})~");
  add(s, "home.columnWidth", R"~({"cols":"C:G","width":84})~");
  add(s, "home.columnWidth", R"~({"cols":"H:I","width":76})~");
  add(s, "selection.set", R"~({"range":"B4:F10"})~");
  add(s, "insert.chart",
      R"~({"type":"column","title":"Revenue by Region","at":"K3","width":460,"height":270})~");
  add(s, "selection.set", R"~({"range":"B4:B10"})~");
  add(s, "insert.chart",
      R"~({"range":"B4:B10","type":"pie","title":"Share of Annual Total","at":"K19",)~"
      R"~("width":460,"height":260})~");
  s.push_back(SampleStep{"", base::json::Value(), pie_series});
  add(s, "range.setValues",
      R"~({"range":"B14","values":[["Best region"],["Average quarter"],["Online share"],)~"
      R"~(["Year-over-year"]]})~");
  add(s, "cell.set",
      R"~({"cell":"C14","input":"=INDEX(Sales[Region],MATCH(MAX(Sales[Total]),Sales[Total],0))"})~");
  add(s, "cell.set", R"~({"cell":"C15","input":"=AVERAGE(C5:F10)"})~");
  add(s, "cell.set", R"~({"cell":"C16","input":"=G10/SUM(G5:G10)"})~");
  add(s, "cell.set", R"~({"cell":"C17","input":"=SUM(F5:F10)/SUM(C5:C10)-1"})~");
  add(s, "home.numberFormat", R"~({"range":"C15","code":"\"$\"#,##0"})~");
  add(s, "home.numberFormat", R"~({"range":"C16:C17","code":"0.0%"})~");
  add(s, "home.bold", R"~({"range":"B14:B17","on":true})~");
  add(s, "home.borders", R"~({"range":"B14:C17","preset":"outside"})~");
  add(s, "home.fillColor", R"~({"range":"B14:C17","color":"#F2F7FC"})~");
  add(s, "review.newNote", R"~({"cell":"H4","text":"Q4 vs Q1 growth for each region."})~");
  add(s, "selection.set", R"~({"cell":"B2"})~");
  return s;
}

Script budget_script() {
  Script s;
  add(s, "range.setValues",
      "{\"range\":\"B2\",\"values\":[[\"Monthly Budget \u2014 October 2026\"]]}");
  add(s, "home.cellStyle", R"~({"range":"B2","name":"Title"})~");
  add(s, "range.setValues",
      R"~({"range":"B4","values":[["Category","Budget","Actual","Difference","% Used"],)~"
      R"~(["Rent",1850,1850],["Groceries",620,684.35],["Utilities",240,212.8],)~"
      R"~(["Transport",180,203.5],["Internet & phone",95,95],["Insurance",210,210],)~"
      R"~(["Dining out",200,265.9],["Entertainment",120,88.25],["Savings",600,600],)~"
      R"~(["Art supplies",150,172.4]]})~");
  for (int r = 5; r <= 14; ++r) {
    add(s, "cell.set", fmt::format(R"~({{"cell":"E{0}","input":"=C{0}-D{0}"}})~", r));
    add(s, "cell.set", fmt::format(R"~({{"cell":"F{0}","input":"=D{0}/C{0}"}})~", r));
  }
  add(s, "range.setValues", R"~({"range":"B15","values":[["Total"]]})~");
  for (const char c : {'C', 'D', 'E'})
    add(s, "cell.set", fmt::format(R"~({{"cell":"{0}15","input":"=SUM({0}5:{0}14)"}})~", c));
  add(s, "cell.set", R"~({"cell":"F15","input":"=D15/C15"})~");
  add(s, "home.cellStyle", R"~({"range":"B4:F4","name":"Heading 3"})~");
  add(s, "home.cellStyle", R"~({"range":"B15:F15","name":"Total"})~");
  add(s, "home.numberFormat", R"~({"range":"C5:E15","format":"Accounting"})~");
  add(s, "home.numberFormat", R"~({"range":"F5:F15","code":"0%"})~");
  add(s, "home.conditionalFormat",
      R"~({"range":"E5:E14","rule":{"type":"cellIs","operator":"less","value":0,)~"
      R"~("preset":"lightRedFillDarkRedText"}})~");
  add(s, "home.conditionalFormat",
      R"~({"range":"F5:F14","rule":{"type":"colorScale","colors":["#63BE7B","#FFEB84","#F8696B"]}})~");
  add(s, "home.columnWidth", R"~({"cols":"B:B","width":130})~");
  add(s, "home.columnWidth", R"~({"cols":"C:E","width":90})~");
  add(s, "selection.set", R"~({"range":"B4:D14"})~");
  add(s, "insert.chart",
      R"~({"type":"bar","title":"Budget vs Actual","at":"H3","width":440,"height":300})~");
  add(s, "view.freezePanes", R"~({"cell":"A5"})~");
  add(s, "selection.set", R"~({"cell":"B2"})~");
  return s;
}

Script grades_script() {
  Script s;
  add(s, "range.setValues",
      "{\"range\":\"A1\",\"values\":[[\"Student\",\"Essay\",\"Midterm\",\"Project\",\"Final\","
      "\"Average\",\"Grade\"],[\"Amara Okafor\",92,88,95,91],[\"Lukas Schmidt\",78,82,74,80],"
      "[\"Sofia Rossi\",85,91,89,94],[\"Hiroshi Tanaka\",67,72,80,70],"
      "[\"Camille Dubois\",98,95,97,99],[\"Mateo Garc\u00EDa\",74,69,71,77],"
      "[\"Priya Sharma\",88,84,90,86],[\"Erik Lindqvist\",59,64,70,62]]}");
  for (int r = 2; r <= 9; ++r) {
    add(s, "cell.set", fmt::format(R"~({{"cell":"F{0}","input":"=AVERAGE(B{0}:E{0})"}})~", r));
    add(s, "cell.set",
        fmt::format(R"~({{"cell":"G{0}","input":"=IFS(F{0}>=90,\"A\",F{0}>=80,\"B\",F{0}>=70,)~"
                    R"~(\"C\",F{0}>=60,\"D\",TRUE,\"F\")"}})~",
                    r));
  }
  add(s, "home.numberFormat", R"~({"range":"F2:F9","code":"0.0"})~");
  add(s, "insert.table", R"~({"range":"A1:G9","style":"TableStyleLight9","name":"Grades"})~");
  add(s, "home.columnWidth", R"~({"cols":"A:A","width":120})~");
  add(s, "home.conditionalFormat",
      R"~({"range":"G2:G9","rule":{"type":"cellIs","operator":"equal","value":"A",)~"
      R"~("preset":"greenFillDarkGreenText"}})~");
  add(s, "home.conditionalFormat",
      R"~({"range":"F2:F9","rule":{"type":"dataBar","color":"#63BE7B"}})~");
  return s;
}

}  // namespace

std::optional<std::vector<SampleStep>> sample_script(std::string_view id) {
  if (id == "sales") return sales_script();
  if (id == "budget") return budget_script();
  if (id == "grades") return grades_script();
  return std::nullopt;
}

}  // namespace tabulorix::engine
