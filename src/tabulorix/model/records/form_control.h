#pragma once
// Form controls and the actions they run.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

enum class ControlKind : std::uint8_t { button, slider, spin };

// What a macro run from a control takes as input: the cells selected when it is pressed, or a
// fixed range text such as "B2:D9".
struct ActionInput {
  std::optional<std::string> fixed;  // none: the selection
  bool operator==(const ActionInput&) const = default;
};

namespace detail {
struct ControlActionMacro {
  std::string name;
  ActionInput input;
  std::optional<std::string> output;  // cell text such as "F2"
  bool operator==(const ControlActionMacro&) const = default;
};
struct ControlActionCommand {
  std::string id;               // command id such as "home.bold"
  std::string params = "null";  // the parameters as compact JSON text, object keys in byte order
  bool operator==(const ControlActionCommand&) const = default;
};
}  // namespace detail

struct ControlAction
    : VariantRecord<std::variant<detail::ControlActionMacro, detail::ControlActionCommand>> {
  using Macro = detail::ControlActionMacro;
  using Command = detail::ControlActionCommand;
  enum class Kind : std::uint8_t { macro, command };
  Kind kind() const noexcept { return static_cast<Kind>(data.index()); }
  using VariantRecord::VariantRecord;
};

struct FormControl {
  std::uint32_t id = 0;
  ControlKind kind = ControlKind::button;
  Anchor anchor;
  std::string name;
  std::string text;                 // caption; blank shows the kind's label and the id
  std::optional<std::string> link;  // linked cell as reference text
  std::uint32_t value = 0;
  std::uint32_t min = 0;
  std::uint32_t max = 100;
  std::uint32_t step = 1;
  std::uint32_t page = 10;
  bool horizontal = true;
  std::optional<ControlAction> action;
  bool print = true;
  bool locked = true;
  bool operator==(const FormControl&) const = default;
};

}  // namespace tabulorix::model
