/*
 * Converts a launch message to compact JSON and back, and builds the socket name the instances
 * share. Decoding checks size, syntax and shape in turn and gives either a complete message or an
 * error.
 */
#include "platform/gtk/launch_message.hpp"

#include "platform/json.hpp"
#include "support/strict_json.hpp"

namespace tovira::platform::gtk {

std::string encode_launch_message(const LaunchMessage& message) {
  // Invalid UTF-8 in an argument or path is replaced; the default handler would throw.
  return Json{{"args", message.args}, {"cwd", message.cwd}}.dump(-1, ' ', false,
                                                                 Json::error_handler_t::replace);
}

Result<LaunchMessage> decode_launch_message(std::string_view text) {
  if (text.size() > kMaxLaunchMessageBytes) return fail("launch message too large");
  auto doc = support::parse_strict_json(text);
  if (!doc || !doc->value.is_object()) return fail("launch message is not a JSON object");
  const Json& parsed = doc->value;
  auto args = parsed.find("args");
  auto cwd = parsed.find("cwd");
  if (args == parsed.end() || !args->is_array() || cwd == parsed.end() || !cwd->is_string()) {
    return fail("launch message has the wrong shape");
  }
  LaunchMessage message{{}, cwd->get<std::string>()};
  for (const auto& arg : *args) {
    if (!arg.is_string()) return fail("launch message has the wrong shape");
    message.args.push_back(arg.get<std::string>());
  }
  return message;
}

std::string instance_socket_name(unsigned uid, std::string_view app_id) {
  // The cut keeps the name within a Unix socket address: 16 characters of prefix, up to 10 digits,
  // a dash and 80 bytes make 107, which with the leading zero byte of an abstract name fills the
  // 108 bytes of sun_path on Linux.
  return "tovira-instance-" + std::to_string(uid) + "-" + std::string(app_id.substr(0, 80));
}

}  // namespace tovira::platform::gtk
