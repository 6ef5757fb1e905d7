#include "vexil/ui/input.h"

namespace vexil::ui {
namespace {

struct KeyText {
  std::string_view name;
  std::string_view symbol;  // empty: the name is the symbol
};

// clang-format off
constexpr KeyText kKeys[kKeyCount] = {
    {"ArrowDown", "⏷"}, {"ArrowLeft", "⏴"}, {"ArrowRight", "⏵"}, {"ArrowUp", "⏶"},
    {"Escape", ""}, {"Tab", ""}, {"Backspace", ""}, {"Enter", ""}, {"Space", ""},
    {"Insert", ""}, {"Delete", ""}, {"Home", ""}, {"End", ""}, {"PageUp", ""}, {"PageDown", ""},
    {"Copy", ""}, {"Cut", ""}, {"Paste", ""},
    {"Colon", ":"}, {"Comma", ","}, {"Backslash", "\\"}, {"Slash", "/"}, {"Pipe", "|"},
    {"Questionmark", "?"}, {"Exclamationmark", "!"}, {"OpenBracket", "["}, {"CloseBracket", "]"},
    {"OpenCurlyBracket", "{"}, {"CloseCurlyBracket", "}"}, {"Backtick", "`"}, {"Minus", "-"},
    {"Period", "."}, {"Plus", "+"}, {"Equals", "="}, {"Semicolon", ";"}, {"Quote", "'"},
    {"Num0", "0"}, {"Num1", "1"}, {"Num2", "2"}, {"Num3", "3"}, {"Num4", "4"},
    {"Num5", "5"}, {"Num6", "6"}, {"Num7", "7"}, {"Num8", "8"}, {"Num9", "9"},
    {"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}, {"G", ""}, {"H", ""},
    {"I", ""}, {"J", ""}, {"K", ""}, {"L", ""}, {"M", ""}, {"N", ""}, {"O", ""}, {"P", ""},
    {"Q", ""}, {"R", ""}, {"S", ""}, {"T", ""}, {"U", ""}, {"V", ""}, {"W", ""}, {"X", ""},
    {"Y", ""}, {"Z", ""},
    {"F1", ""}, {"F2", ""}, {"F3", ""}, {"F4", ""}, {"F5", ""}, {"F6", ""}, {"F7", ""},
    {"F8", ""}, {"F9", ""}, {"F10", ""}, {"F11", ""}, {"F12", ""}, {"F13", ""}, {"F14", ""},
    {"F15", ""}, {"F16", ""}, {"F17", ""}, {"F18", ""}, {"F19", ""}, {"F20", ""}, {"F21", ""},
    {"F22", ""}, {"F23", ""}, {"F24", ""}, {"F25", ""}, {"F26", ""}, {"F27", ""}, {"F28", ""},
    {"F29", ""}, {"F30", ""}, {"F31", ""}, {"F32", ""}, {"F33", ""}, {"F34", ""}, {"F35", ""},
    {"AltLeft", ""}, {"AltRight", ""}, {"ControlLeft", ""}, {"ControlRight", ""},
    {"ShiftLeft", ""}, {"ShiftRight", ""}, {"CommandLeft", ""}, {"CommandRight", ""},
};
// clang-format on

}  // namespace

std::string_view key_name(Key key) {
  auto i = static_cast<std::size_t>(key);
  return i < kKeyCount ? kKeys[i].name : std::string_view();
}

std::string_view key_symbol(Key key) {
  auto i = static_cast<std::size_t>(key);
  if (i >= kKeyCount) return {};
  const KeyText& t = kKeys[i];
  return t.symbol.empty() ? t.name : t.symbol;
}

std::optional<Key> key_from_name(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
  }
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const KeyText& t = kKeys[i];
    // Arrow symbols are display glyphs, not names.
    bool symbol_is_name = !t.symbol.empty() && i > static_cast<std::size_t>(Key::ArrowUp);
    if (t.name == name || (symbol_is_name && t.symbol == name)) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace vexil::ui
