#include "platform/gtk/bridge_message.hpp"

#include <algorithm>

namespace tovira::platform::gtk {

namespace {

constexpr std::size_t kMaxNameBytes = 256;

Result<Json> parse_object(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return fail("invalid message: too large");
  if (json_nesting_depth(text) > kMaxMessageDepth)
    return fail("invalid message: nested too deeply");
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return fail("invalid message: not JSON");
  if (!parsed.is_object()) return fail("invalid message: not an object");
  return parsed;
}

}  // namespace

int json_nesting_depth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

Result<BridgeCall> parse_bridge_message(std::string_view text) {
  auto message = parse_object(text);
  if (!message) return fail(message.error());
  auto name = message->find("name");
  if (name == message->end() || !name->is_string()) return fail("invalid message: no command name");
  BridgeCall call{name->get<std::string>(), Json::object()};
  if (call.name.empty() || call.name.size() > kMaxNameBytes) {
    return fail("invalid message: bad command name");
  }
  if (auto args = message->find("args"); args != message->end() && !args->is_null()) {
    if (!args->is_object()) return fail("invalid message: arguments must be an object");
    call.args = std::move(*args);
  }
  return call;
}

}  // namespace tovira::platform::gtk
