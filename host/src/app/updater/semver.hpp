#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovira::updater {

// A semantic version (semver 2.0). Build metadata is kept out: it has no precedence.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // empty for a release
};

Result<Version> parse_version(std::string_view text);

// Semver precedence: a pre-release sorts below its release; identifiers compare numerically
// when both are numeric, numeric below alphanumeric, and a longer list wins a shared prefix.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace tovira::updater
