#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovira::updater {

// What the running build reports to the update endpoint and looks up in a manifest.
struct PlatformValues {
  std::string target;       // "linux", "windows"
  std::string arch;         // "x86_64"
  std::string bundle_type;  // "deb", "appimage", "nsis", "msi", "unknown"
};

// The values of this build: Linux, x86_64 and the bundle kind recorded by packaging.
PlatformValues build_platform_values();

// The Windows values for an installer kind ("nsis" or "msi").
PlatformValues windows_platform_values(std::string_view bundle_type = "nsis");

// Replaces the placeholders in an endpoint template: every percent-encoded one first, then
// every literal one, each pass in the order current_version, target, arch, bundle_type.
std::string endpoint_url(std::string_view url_template, std::string_view current_version,
                         const PlatformValues& platform);

// Names looked up in a manifest's "platforms", most specific first.
std::vector<std::string> fallback_platform_names(const PlatformValues& platform);

}  // namespace tovira::updater
