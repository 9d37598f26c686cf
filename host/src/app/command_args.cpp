/*
 * Turns the loosely typed JSON arguments of a call into an object holding the declared keys, or
 * into one error text. decode_args walks the specs in order, asks fits whether the value has the
 * right type, and copies it across. On a mismatch, describe names what came and expected_name what
 * was wanted, and invalid wraps both with the command and argument. Command bodies can then index
 * their arguments without checking them again.
 */
#include "app/command_args.hpp"

#include <string>

namespace tovira::app {
namespace {

// The value is shown through dump, so a string keeps its JSON quotes. Passing 1 as `pinned` to
// set_sticky_note_pinned ends in "invalid type: integer `1`, expected a boolean".
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string_view expected_name(ArgType t) {
  switch (t) {
    case ArgType::String:
      return "a string";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::StringOrNull:
      return "a string or null";
  }
  return "a value";
}

bool fits(ArgType t, const Json& v) {
  switch (t) {
    case ArgType::String:
      return v.is_string();
    case ArgType::Boolean:
      return v.is_boolean();
    case ArgType::StringOrNull:
      return v.is_string() || v.is_null();
  }
  return false;
}

std::string invalid(std::string_view command, std::string_view arg, const std::string& reason) {
  return "invalid args `" + std::string(arg) + "` for command `" + std::string(command) +
         "`: " + reason;
}

}  // namespace

Result<Json> decode_args(std::string_view command, std::span<const ArgSpec> specs,
                         const Json& args) {
  Json out = Json::object();
  for (const auto& spec : specs) {
    const std::string key(spec.name);
    // Arguments that are not an object count as absent rather than as a separate error, so a
    // command without specs accepts whatever was sent.
    const bool present = args.is_object() && args.contains(key);
    if (!present) {
      if (spec.type == ArgType::StringOrNull) {
        // The key is written even when the caller left it out, so a successful result has a key
        // for every spec.
        out[key] = nullptr;
        continue;
      }
      return fail(invalid(command, spec.name,
                          "command " + std::string(command) + " missing required key " + key));
    }
    const Json& value = args.at(key);
    if (!fits(spec.type, value))
      return fail(invalid(command, spec.name,
                          "invalid type: " + describe(value) + ", expected " +
                              std::string(expected_name(spec.type))));
    out[key] = value;
  }
  return out;
}

}  // namespace tovira::app
