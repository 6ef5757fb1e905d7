// Stored macros and their steps in JSON: defaults of absent keys, what is written back, the value
// form's key order and the size check. Error texts live in the fixture folders.

#include "tabulorix/json/macros.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

template <class T>
std::string read_and_write_compact(std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return v.error().display();
  auto rec = json::from_json_value<T>(*v);
  if (!rec) return rec.error().display();
  return *json::write_json(*rec, json::Layout::Compact);
}

TEST(EngineJsonMacros, StepsWrittenBack) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {R"({"type": "stop"})", R"({"type":"stop","message":""})"},
      {R"({"type": "stop", "rollback": false, "message": "m"})",
       R"({"type":"stop","message":"m"})"},
      {R"({"type": "stop", "rollback": true})", R"({"type":"stop","message":"","rollback":true})"},
      {R"({"type": 1, "over": "A1:A3"})",
       R"({"type":"repeat","over":"A1:A3","of":"rows","max":10000,"body":[]})"},
      {R"({"type": "repeat", "over": "A1", "of": {"columns": {}}, "max": 4294967295})",
       R"({"type":"repeat","over":"A1","of":"columns","max":4294967295,"body":[]})"},
      {R"({"type": "repeat", "over": "A1", "max": 0})",
       R"({"type":"repeat","over":"A1","of":"rows","max":0,"body":[]})"},
      {R"({"type": "command", "id": "home.bold"})",
       R"({"type":"command","id":"home.bold","params":null})"},
      // Keys of other variants are dropped; params keep their numbers' kinds.
      {R"({"over": "A1", "type": "command", "id": "x", "params": {"b": [1.0, -2, 3], "a": null}})",
       R"({"type":"command","id":"x","params":{"a":null,"b":[1.0,-2,3]}})"},
      {R"({"type": "if", "op": "notEmpty", "cell": "B2", "then": [{"type": 3}]})",
       R"({"type":"if","cell":"B2","op":"notEmpty","value":null,"then":[{"type":"stop",)"
       R"("message":""}],"else":[]})"},
      {R"({"type": "stop", "enabled": true, "breakpoint": false, "note": ""})",
       R"({"type":"stop","message":""})"},
      {R"({"note": " ", "breakpoint": true, "enabled": false, "type": "stop"})",
       R"({"type":"stop","message":"","enabled":false,"breakpoint":true,"note":" "})"},
      // Members are read in byte order of their keys: a bad "enabled" wins over a missing type.
      {R"({"enabled": "x"})", R"(invalid type: string "x", expected a boolean)"},
      {R"({"type": "IF"})",
       "unknown variant `IF`, expected one of `command`, `repeat`, `if`, `stop`"},
      {R"({"type": 4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"type": "repeat", "over": "A1", "max": -1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"type": "repeat", "over": "A1", "max": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"type": "repeat", "over": "A1", "max": 2.5})",
       "invalid type: floating point `2.5`, expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_and_write_compact<model::Step>(c.in), c.out) << c.in;
}

TEST(EngineJsonMacros, EmptyMacroAndInputDefaults) {
  auto m = tjson::macro_from_json_value(json::Value(json::Object{}));
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, model::Macro{});
  EXPECT_EQ(m->v, 1u);
  EXPECT_FALSE(m->shortcut);
  EXPECT_EQ(m->output.on_conflict, model::OnConflict::Ask);
  EXPECT_EQ(*json::write_json(*m, json::Layout::Compact),
            R"({"v":1,"name":"","description":"","inputs":[],"steps":[],)"
            R"("output":{"onConflict":"ask"},"permissions":[]})");

  const model::NamedInput in{};
  EXPECT_EQ(in.name, "Input");
  EXPECT_EQ(in.rows, (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
  EXPECT_EQ(read_and_write_compact<model::NamedInput>("{}"),
            R"({"name":"Input","kind":"range","rows":[1,0],"cols":[1,0],"header":false,)"
            R"("colTypes":[],"nonEmpty":false})");
  EXPECT_EQ(read_and_write_compact<model::Macro>(R"([1, "Tidy"])"),
            R"({"v":1,"name":"Tidy","description":"","inputs":[],"steps":[],)"
            R"("output":{"onConflict":"ask"},"permissions":[]})");
  EXPECT_EQ(read_and_write_compact<model::Macro>(R"({"shortcut": null, "v": 2, "zz": 1})"),
            R"({"v":2,"name":"","description":"","inputs":[],"steps":[],)"
            R"("output":{"onConflict":"ask"},"permissions":[]})");
}

model::Macro rich_macro() {
  model::Macro m;
  m.name = "Tidy";
  m.description = "d";
  m.shortcut = "Ctrl+Shift+M";
  model::NamedInput in;
  in.name = "data";
  in.kind = model::InputKind::Cell;
  in.col_types = {model::ColType::Bool, model::ColType::Any};
  in.default_ref = "Sheet2!A1:B9";
  m.inputs = {in, model::NamedInput{}};
  model::StepKind::Repeat rep;
  rep.over = "data";
  rep.body.push_back(
      model::Step{model::StepKind(model::StepKind::Stop{"x", true}), true, false, ""});
  model::StepKind::If cond;
  cond.cell = "A1";
  cond.op = model::ConditionOp::Contains;
  cond.value = json::Value("ab");
  cond.else_steps.push_back(model::Step{model::StepKind(std::move(rep)), false, true, "n"});
  m.steps.push_back(model::Step{model::StepKind(std::move(cond)), true, false, ""});
  m.output = model::OutputRule{"F2", model::OnConflict::ShiftRight};
  m.permissions = {"file.save"};
  return m;
}

TEST(EngineJsonMacros, ValueFormSortsKeysAndReadsBack) {
  const model::Macro m = rich_macro();
  auto v = tjson::macro_to_json_value(m);
  ASSERT_TRUE(v);
  const std::string printed = json::print_value(*v, json::Layout::Compact);
  EXPECT_TRUE(printed.starts_with(R"({"description":"d","inputs":[{"colTypes":["bool","any"],)"
                                  R"("cols":[1,0],"defaultRef":"Sheet2!A1:B9","header":false,)"
                                  R"("kind":"cell","name":"data","nonEmpty":false,"rows":[1,0]})"))
      << printed;
  EXPECT_NE(printed.find(R"({"body":[{"message":"x","rollback":true,"type":"stop"}],)"
                         R"("breakpoint":true,"enabled":false,"max":10000,"note":"n","of":"rows",)"
                         R"("over":"data","type":"repeat"})"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(printed.ends_with(R"("v":1})"));
  EXPECT_EQ(tjson::macro_from_json_value(*v), m);
  // The text form reads back to the same macro.
  auto text = json::write_json(m);
  ASSERT_TRUE(text);
  EXPECT_TRUE(
      text->starts_with("{\n  \"v\": 1,\n  \"name\": \"Tidy\",\n  \"description\": "
                        "\"d\",\n  \"shortcut\": \"Ctrl+Shift+M\",\n  \"inputs\": ["));
  auto back = json::parse_value(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(tjson::macro_from_json_value(*back), m);
}

// A macro whose compact text holds `chars` characters, padded with the two-byte letter é or
// with ASCII.
model::Macro macro_of_chars(std::size_t chars, bool two_byte) {
  model::Macro m;
  auto v = tjson::macro_to_json_value(m);
  const std::size_t empty = json::print_value(*v, json::Layout::Compact).size();
  const std::size_t pad = chars - empty;
  if (two_byte) {
    m.description.reserve(pad * 2);
    for (std::size_t i = 0; i < pad; ++i) m.description += "\xC3\xA9";
  } else {
    m.description.assign(pad, 'a');
  }
  return m;
}

TEST(EngineJsonMacros, SizeCheckCountsCharactersNotBytes) {
  EXPECT_TRUE(tjson::check_macro_size(macro_of_chars(tjson::kMaxMacroChars, false)));
  EXPECT_TRUE(tjson::check_macro_size(macro_of_chars(tjson::kMaxMacroChars, true)));
  auto over = tjson::check_macro_size(macro_of_chars(tjson::kMaxMacroChars + 1, false));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(),
            "This macro is too large to keep in the workbook (4194304 characters at most).");
  EXPECT_FALSE(tjson::check_macro_size(macro_of_chars(tjson::kMaxMacroChars + 1, true)));
  // About six million bytes, three million characters.
  EXPECT_TRUE(tjson::check_macro_size(macro_of_chars(3'000'000, true)));
}

// A stored value as the macro loader reads it: its own sentences come before the reader's errors.
TEST(EngineJsonMacros, StoredValuesReadOrRefused) {
  // Repeat steps nested `depth` deep, the innermost body holding `inner`.
  const auto nested = [](int depth, std::string inner) {
    for (int i = 0; i < depth; ++i)
      inner = R"({"type": "repeat", "over": "A1", "body": [)" + inner + "]}";
    return R"({"name": "N", "steps": [)" + inner + "]}";
  };
  struct Case {
    std::string in, out;
  };
  const std::string nesting = "Repeat and If steps can nest at most 4 deep.";
  const Case cases[] = {
      {R"({"name": " Tidy ", "steps": [{"type": "stop"}]})", "Tidy"},
      {R"({"v": 2, "steps": 5})",
       "This macro was made by a newer version of Tabulorix (macro format 2); this version reads "
       "format 1."},
      {R"({"name": "N", "steps": {"type": "stop"}})", "`steps` must be a list."},
      {R"({"name": "N", "steps": [{"type": "stop"}, 5]})", "Every step must be an object."},
      {R"({"name": "N", "steps": [{"type": "if", "cell": "A1", "op": "eq", "else": [[]]}]})",
       "Every step must be an object."},
      {R"({"name": "N", "steps": [{"type": "if", "cell": "A1", "op": "eq", "then": null}]})",
       "`steps` must be a list."},
      {nested(4, R"({"type": "stop"})"), "N"},
      {nested(4, R"({"type": "if", "cell": "A1", "op": "eq"})"), "N"},
      {nested(4, R"({"type": "if", "cell": "A1", "op": "eq", "then": []})"), nesting},
      {nested(5, ""), nesting},
      {R"({"name": "N", "steps": [{"type": "if", "cell": "A1"}]})",
       "This isn't a valid macro: missing field `op`"},
      {"[1, \"Arr\"]", "Arr"},
  };
  for (const auto& c : cases) {
    auto v = json::parse_value(c.in);
    ASSERT_TRUE(v) << c.in;
    auto m = tjson::macro_from_stored_value(*v);
    EXPECT_EQ(m ? m->name : m.error(), c.out) << c.in;
  }
}

}  // namespace
