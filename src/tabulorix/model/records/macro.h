#pragma once
// The workbook's own macros: declared inputs, the output rule and the step tree. How steps run and
// which macros are valid belongs to the macro subsystem; these are only the stored records.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

enum class InputKind : std::uint8_t { Cell, Range };
enum class ColType : std::uint8_t { Number, Text, Date, Bool, Any };
enum class OnConflict : std::uint8_t { Ask, Fail, Overwrite, ShiftDown, ShiftRight };
enum class RepeatAxis : std::uint8_t { Rows, Columns };
enum class ConditionOp : std::uint8_t { Eq, Ne, Gt, Ge, Lt, Le, Empty, NotEmpty, Contains };

struct Step;

namespace detail {
struct StepCommand {
  std::string id;            // dotted command id such as "home.bold"
  base::json::Value params;  // kept exactly as read
  bool operator==(const StepCommand&) const = default;
};
struct StepRepeat {
  std::string over;  // reference text of the range iterated
  RepeatAxis of = RepeatAxis::Rows;
  std::uint32_t max = 10000;
  std::vector<Step> body;
  bool operator==(const StepRepeat&) const = default;
};
struct StepIf {
  std::string cell;  // reference text of the one cell tested
  ConditionOp op = ConditionOp::Eq;
  base::json::Value value;
  std::vector<Step> then_steps;
  std::vector<Step> else_steps;
  bool operator==(const StepIf&) const = default;
};
struct StepStop {
  std::string message;
  bool rollback = false;
  bool operator==(const StepStop&) const = default;
};
}  // namespace detail

struct StepKind
    : VariantRecord<
          std::variant<detail::StepCommand, detail::StepRepeat, detail::StepIf, detail::StepStop>> {
  using Command = detail::StepCommand;
  using Repeat = detail::StepRepeat;
  using If = detail::StepIf;
  using Stop = detail::StepStop;
  enum class Kind : std::uint8_t { Command, Repeat, If, Stop };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

struct Step {
  StepKind kind;
  bool enabled = true;
  bool breakpoint = false;
  std::string note;
  bool operator==(const Step&) const = default;
};

struct NamedInput {
  std::string name = "Input";
  InputKind kind = InputKind::Range;
  std::pair<std::uint32_t, std::uint32_t> rows{1, 0};  // [least, most]; most 0: no limit
  std::pair<std::uint32_t, std::uint32_t> cols{1, 0};
  bool header = false;
  std::vector<ColType> col_types;
  bool non_empty = false;
  std::optional<std::string> default_ref;
  bool operator==(const NamedInput&) const = default;
};

struct OutputRule {
  std::optional<std::string> anchor;  // reference text such as "Sheet2!F2"
  OnConflict on_conflict = OnConflict::Ask;
  bool operator==(const OutputRule&) const = default;
};

struct Macro {
  std::uint32_t v = 1;  // stored format version
  std::string name;
  std::string description;
  std::optional<std::string> shortcut;
  std::vector<NamedInput> inputs;
  std::vector<Step> steps;
  OutputRule output;
  std::vector<std::string> permissions;  // command ids allowed although they need permission
  bool operator==(const Macro&) const = default;
};

}  // namespace tabulorix::model
