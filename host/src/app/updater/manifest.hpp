#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/updater/platform_values.hpp"
#include "app/updater/semver.hpp"
#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::updater {

// Where one release's installer is and how it is signed.
struct ReleaseEntry {
  std::string url;
  std::string signature;
};

// The update endpoint's answer. Entries are validated only when chosen, so a malformed entry
// for another platform does not stop this one from updating.
struct Manifest {
  std::string version_text;
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<Json> platforms;  // an object when present
  std::optional<std::string> url;
  std::optional<std::string> signature;
  Json raw;
};

// Parses a manifest body. Duplicate members and wrong member types are errors.
Result<Manifest> parse_manifest(std::string_view body);

// The release entry for this platform: the first fallback name present in "platforms", or the
// top-level "url" and "signature" when there is no "platforms".
Result<ReleaseEntry> choose_release(const Manifest& manifest, const PlatformValues& platform);
// The same with the platform names given, most specific first.
Result<ReleaseEntry> choose_release(const Manifest& manifest,
                                    const std::vector<std::string>& names);

// What the page is told about an available update.
Json describe_update(const Manifest& manifest, std::string_view current_version);

}  // namespace tovira::updater
