#pragma once
// Hyperlink targets are text from whoever made the workbook: one check decides whether a target
// is a place in the workbook, a web or mail address the system may open, or refused. Only the
// interface, after the user confirmed, opens an address; macros, scripts, buttons and the control
// channel can only queue a request that the interface then confirms with the user.

#include <string>
#include <string_view>

#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

struct LinkTarget {
  enum class Kind : std::uint8_t { Internal, External, Refused };
  Kind kind = Kind::Refused;
  std::string text;  // the trimmed target, or the refusal message
};

LinkTarget check_link_target(std::string_view text);

// Interface paths only. A reference runs "edit.goTo"; an address is queued for opening when the
// user confirmed it ({"opened"}), else queued for the interface to confirm ({"confirm"}).
CommandResult follow_link(EngineState& engine, std::string_view text, bool user_confirmed);

// Every other path: a checked target becomes a request the interface confirms; nothing opens and
// nothing moves here. Answers {"requested": the trimmed target}.
CommandResult request_link(EngineState& engine, std::string_view text);

}  // namespace tabulorix::engine
