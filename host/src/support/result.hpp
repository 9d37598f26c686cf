#pragma once

#include <expected>
#include <string>

namespace tovira {

// Errors travel as values: a message string in the language the caller shows.
template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace tovira
