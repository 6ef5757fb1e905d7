#pragma once
// Message templates: "{name}" placeholders filled from (name, value) pairs. Templates are filled
// only here, never handed to a formatting library, so braces in translated texts or user values
// cannot be read as format directives.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/interface/i18n/language.h"

namespace tabulorix::interface {

using Placeholder = std::pair<std::string_view, std::string_view>;  // (name, value), borrowed

// Every "{name}" a pair names takes the first such pair's value; values are never rescanned, and
// a brace that opens no known placeholder is kept as text.
std::string fill_placeholders(std::string_view template_text,
                              const std::vector<Placeholder>& pairs);
std::string tr_fill(Language language, std::string_view key, const std::vector<Placeholder>& pairs);
// A command's message in the interface language, without its "command `id`: " prefix.
std::string tr_message(Language language, std::string_view message);
// The values that fill `template_text` into exactly `text` (names a–z and '_'), or none. The
// names borrow from the template, the values from the text.
std::optional<std::vector<Placeholder>> match_template(std::string_view template_text,
                                                       std::string_view text);
// The part of an error after the first "`: ", or the whole message.
std::string_view strip_command_prefix(std::string_view message);

}  // namespace tabulorix::interface
