/*
 * Turns the text of a page's call into a BridgeCall, or an error naming what is wrong.
 * parse_object checks size, syntax and outer shape first, so parse_bridge_message deals only with
 * the members of an object.
 */
#include "platform/gtk/bridge_message.hpp"

#include "support/strict_json.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr std::size_t kMaxNameBytes = 256;

Result<Json> parse_object(std::string_view text) {
  // Tested before parsing, so an oversized text costs no parsing work.
  if (text.size() > kMaxMessageBytes) return fail("invalid message: too large");
  // Refusing repeated members rules out a text such as {"name":"a","name":"b"}, whose meaning
  // would depend on the parser.
  auto parsed = support::parse_strict_json(
      text, {.max_depth = kMaxMessageDepth, .refuse_repeated_members = true});
  if (!parsed) return fail("invalid message: " + parsed.error());
  if (!parsed->value.is_object()) return fail("invalid message: not an object");
  return std::move(parsed->value);
}

}  // namespace

Result<BridgeCall> parse_bridge_message(std::string_view text) {
  auto message = parse_object(text);
  if (!message) return fail(message.error());
  auto name = message->find("name");
  if (name == message->end() || !name->is_string()) return fail("invalid message: no command name");
  BridgeCall call{name->get<std::string>(), Json::object()};
  // The limit counts bytes, not characters; a name of exactly 256 bytes passes.
  if (call.name.empty() || call.name.size() > kMaxNameBytes) {
    return fail("invalid message: bad command name");
  }
  // Missing and null arguments both leave the empty object set above, which keeps `args` an object
  // for every caller.
  if (auto args = message->find("args"); args != message->end() && !args->is_null()) {
    if (!args->is_object()) return fail("invalid message: arguments must be an object");
    call.args = std::move(*args);
  }
  return call;
}

}  // namespace tovira::platform::gtk
