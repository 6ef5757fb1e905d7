#include "tabulorix/engine/commands/table_chart/links.h"

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"

namespace tabulorix::engine {

namespace {

bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool scheme_char(char c) {
  return base::ascii_is_alpha(c) || base::ascii_is_digit(c) || c == '+' || c == '-' || c == '.';
}

LinkTarget refused(std::string message) { return {LinkTarget::Kind::Refused, std::move(message)}; }

void queue_open(EngineState& engine, std::string_view name, const std::string& target) {
  base::json::Object args;
  args.set("url", base::json::Value(target));
  engine.pending_effects.push_back(PendingEffect{PendingEffect::Kind::OpenLink, std::string(name),
                                                 base::json::Value(std::move(args))});
}

base::json::Value answer(std::string_view key, const std::string& target) {
  base::json::Object o;
  o.set(std::string(key), base::json::Value(target));
  return base::json::Value(std::move(o));
}

}  // namespace

LinkTarget check_link_target(std::string_view raw) {
  const std::string_view text = base::trim_white_space(raw);
  for (std::size_t i = 0; i < text.size();)
    if (is_control(base::utf8_next(text, i)))
      return refused("The link contains control characters.");
  if (text.size() > 1 && (text.starts_with("\\\\") || text.starts_with("//")))
    return refused("Links to network locations aren't opened.");
  const LinkTarget internal{LinkTarget::Kind::Internal, std::string(text)};
  if (core::parse_range_a1(text)) return internal;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !base::ascii_is_alpha(text[0]))
    return internal;
  for (std::size_t i = 0; i < colon; ++i)
    if (!scheme_char(text[i])) return internal;
  const std::string scheme = base::ascii_to_lower(text.substr(0, colon));
  if ((scheme == "http" || scheme == "https" || scheme == "mailto") &&
      !base::trim_white_space(text.substr(colon + 1)).empty())
    return {LinkTarget::Kind::External, std::string(text)};
  return refused("Links of type \"" + scheme +
                 ":\" aren't opened. Only http, https and mailto links are allowed.");
}

CommandResult follow_link(EngineState& engine, std::string_view text, bool user_confirmed) {
  LinkTarget target = check_link_target(text);
  switch (target.kind) {
    case LinkTarget::Kind::Refused:
      return std::unexpected(CommandError::message(std::move(target.text)));
    case LinkTarget::Kind::Internal: {
      std::string_view reference = target.text;
      while (!reference.empty() && reference.front() == '#') reference.remove_prefix(1);
      base::json::Object params;
      params.set("reference", base::json::Value(reference));
      return execute_command(engine, "edit.goTo", base::json::Value(std::move(params)));
    }
    case LinkTarget::Kind::External:
      break;
  }
  if (!user_confirmed) {
    queue_open(engine, "confirm", target.text);
    return answer("confirm", target.text);
  }
  queue_open(engine, "open", target.text);
  return answer("opened", target.text);
}

CommandResult request_link(EngineState& engine, std::string_view text) {
  LinkTarget target = check_link_target(text);
  if (target.kind == LinkTarget::Kind::Refused)
    return std::unexpected(CommandError::message(std::move(target.text)));
  queue_open(engine, "confirm", target.text);
  return answer("requested", target.text);
}

}  // namespace tabulorix::engine
