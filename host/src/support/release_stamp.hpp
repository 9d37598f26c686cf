#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::support {

// The version and installer kind written into the program file: the build writes its own
// version and "unknown"; packaging rewrites both in the file it ships (see tools/stamp_release).
struct ReleaseStamp {
  std::string version;
  std::string bundle_type;  // "deb", "rpm", "appimage", "nsis", "msi" or "unknown"
  bool operator==(const ReleaseStamp&) const = default;
};

// The stamp's bytes live in a section of this name, of exactly kStampSize bytes.
inline constexpr std::string_view kStampSection = ".tovira_stamp";
inline constexpr std::size_t kStampSize = 96;
using StampBytes = std::array<char, kStampSize>;

bool is_bundle_type(std::string_view kind);

// Reads a stamp's bytes; fails on a foreign or damaged block.
Result<ReleaseStamp> parse_stamp(std::span<const char> bytes);
// Lays out a stamp; fails on a version or kind that does not fit or is not one.
Result<StampBytes> format_stamp(const ReleaseStamp& stamp);

// This program's stamp, as the packaging left it in the file. A damaged one reads as the
// build's own version and "unknown".
const ReleaseStamp& release_stamp();

}  // namespace tovira::support
