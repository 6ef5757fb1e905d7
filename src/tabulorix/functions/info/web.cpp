// HYPERLINK, ENCODEURL, and the web functions that have no service to reach.
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/info/info_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {
using Args = std::span<const FunctionArg>;
}  // namespace

void fn_hyperlink(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  if (count > 1 && !args[1].omitted()) {
    Value shown = core::value_to_scalar(args[1].value);
    if (shown.is_empty()) shown = Value::number(0);
    return store_result(out, std::move(shown));
  }
  auto link = core::value_to_text(core::value_to_scalar(args[0].value));
  if (!link) return store_result(out, ErrorMarker{link.error()});
  store_result(out, core::text_value_from_string(std::move(*link)));
}

void fn_encodeurl(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto text = core::value_to_text(core::value_to_scalar(args[0].value));
  if (!text) return store_result(out, ErrorMarker{text.error()});
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text->size());
  for (unsigned char c : *text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 15]);
    }
  }
  store_result(out, core::text_value_from_string(std::move(encoded)));
}

void fn_webservice(Value& out, Args, std::size_t, FunctionCallContext&) {
  store_result(out, ErrorMarker{ErrorKind::Value});
}

}  // namespace tabulorix::functions
