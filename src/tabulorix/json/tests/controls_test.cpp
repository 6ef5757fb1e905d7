// Drawing objects, form controls and control actions in JSON: defaults, writer omissions, the
// value forms and the value readers. Error texts live in the fixture folders.

#include "tabulorix/json/controls.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.h"
#include "tabulorix/json/drawings.h"

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

template <class T>
std::string compact(const T& v) {
  return *json::write_json(v, json::Layout::Compact);
}

std::string printed(const json::ValueResult& v) {
  return v ? json::print_value(*v, json::Layout::Compact) : v.error().display();
}

TEST(EngineJsonControls, EmptyObjectAndArrayAreTheDefaultButton) {
  for (std::string_view text : {"{}", "[]", " [ ] "}) {
    auto c = json::read_json<model::FormControl>(text);
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(*c, model::FormControl{}) << text;
  }
  const model::FormControl c{};
  EXPECT_EQ(c.kind, model::ControlKind::button);
  EXPECT_EQ(c.max, 100u);
  EXPECT_EQ(c.page, 10u);
  EXPECT_EQ(compact(c),
            R"({"id":0,"kind":"button","anchor":{"cell":{"row":0,"col":0},"dx":0.0,"dy":0.0,)"
            R"("width":0.0,"height":0.0,"mode":"MoveAndSize"},"name":"","text":"","link":null,)"
            R"("value":0,"min":0,"max":100,"step":1,"page":10,"horizontal":true,"action":null,)"
            R"("print":true,"locked":true})");
  auto slider = json::read_json<model::FormControl>(R"({"kind": "slider", "min": 5})");
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->max, 100u);
  EXPECT_EQ(json::from_json_value<model::FormControl>(*tjson::form_control_to_json_value(c)), c);
}

TEST(EngineJsonControls, ActionTagMayStandAnywhere) {
  auto first = json::read_json<model::ControlAction>(R"({"type": "macro", "name": "M"})");
  auto last = json::read_json<model::ControlAction>(R"({"name": "M", "type": "macro"})");
  auto array = json::read_json<model::ControlAction>(R"(["macro", "M"])");
  ASSERT_TRUE(first && last && array);
  EXPECT_EQ(*first, *last);
  EXPECT_EQ(*first, *array);
  const auto* m = first->get_if<model::ControlAction::Macro>();
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->input.fixed);
  EXPECT_FALSE(m->output);
  EXPECT_EQ(compact(*first), R"({"type":"macro","name":"M","input":"selection"})");
  EXPECT_EQ(printed(tjson::control_action_to_json_value(*first)),
            R"({"input":"selection","name":"M","type":"macro"})");
}

TEST(EngineJsonControls, CommandParamsAreKeptAsSortedJson) {
  auto a = json::read_json<model::ControlAction>(
      R"({"params": {"b": 1, "a": [2, {"d": 0, "c": null}]}, "id": "home.bold", "type": "command"})");
  ASSERT_TRUE(a) << a.error().display();
  EXPECT_EQ(compact(*a),
            R"({"type":"command","id":"home.bold","params":{"a":[2,{"c":null,"d":0}],"b":1}})");
  EXPECT_EQ(printed(tjson::control_action_to_json_value(*a)),
            R"({"id":"home.bold","params":{"a":[2,{"c":null,"d":0}],"b":1},"type":"command"})");
  auto bare = json::read_json<model::ControlAction>(R"(["command", "x.y"])");
  ASSERT_TRUE(bare);
  EXPECT_EQ(compact(*bare), R"({"type":"command","id":"x.y","params":null})");

  // The value readers: objects, arrays, and anything else refused by the store loader's text.
  auto v = json::parse_value(R"({"type": "macro", "name": "M", "input": {"fixed": "B2:D9"}})");
  auto fixed = json::from_json_value<model::ControlAction>(*v);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->get_if<model::ControlAction::Macro>()->input.fixed, "B2:D9");
  auto text = json::from_json_value<model::ControlAction>(json::Value("macro"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().display(),
            "invalid type: string \"macro\", expected internally tagged enum ControlAction");
  auto short_array =
      tjson::control_action_from_json_array(*json::parse_value(R"(["macro"])")->as_array());
  ASSERT_FALSE(short_array);
  EXPECT_EQ(short_array.error().display(),
            "invalid length 0, expected struct variant ControlAction::Macro with 3 elements");
}

TEST(EngineJsonDrawings, DefaultsAndValueForms) {
  auto shape = json::read_json<model::Shape>(
      R"({"id": 1, "kind": "Rectangle", "text": "", "line": "Auto", "fill": "Auto",
          "anchor": [{"row": 4, "col": 2}, -1, 0, 10, 10]})");
  ASSERT_TRUE(shape) << shape.error().display();
  EXPECT_EQ(shape->format, model::ShapeFormat{});
  EXPECT_EQ(shape->rotation, 0.0f);
  EXPECT_EQ(shape->anchor.dx, -1.0f);
  EXPECT_EQ(shape->anchor.mode, model::AnchorMode::MoveAndSize);
  auto v = tjson::shape_to_json_value(*shape);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::from_json_value<model::Shape>(*v), *shape);

  auto image = json::read_json<model::Image>(
      R"([7, [{"row": 0, "col": 0}, 0, 0, 1, 1], "AAEC", "image/png", "x"])");
  ASSERT_TRUE(image);
  ASSERT_TRUE(image->data);
  EXPECT_EQ(*image->data, (std::vector<std::uint8_t>{0, 1, 2}));
  auto iv = tjson::image_to_json_value(*image);
  ASSERT_TRUE(iv);
  EXPECT_EQ(printed(iv).find(R"("data":"AAEC")") != std::string::npos, true);
  EXPECT_EQ(json::from_json_value<model::Image>(*iv), *image);

  EXPECT_EQ(printed(tjson::object_ref_to_json_value(model::ObjectKind::Control, 12)),
            R"({"id":12,"kind":"control"})");
  EXPECT_EQ(tjson::shape_kind_from_name("WordArt"), model::ShapeKind::WordArt);
  EXPECT_EQ(tjson::shape_kind_from_name("wordart"), std::nullopt);
}

}  // namespace
