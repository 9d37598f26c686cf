#pragma once

#include <span>
#include <string_view>

#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::app {

// Where a command runs: inline on the main thread, or as a task on the async run time.
enum class CommandThread { Main, Async };

enum class ArgType { String, Boolean, StringOrNull };

struct ArgSpec {
  std::string_view name;
  ArgType type;
};

// Reads the explicit arguments of `command` from `args`, in order; the first failure gives
// "invalid args `{arg}` for command `{command}`: {reason}". Other members are ignored.
// An absent or null StringOrNull reads as null.
Result<Json> decode_args(std::string_view command, std::span<const ArgSpec> specs,
                         const Json& args);

}  // namespace tovira::app
