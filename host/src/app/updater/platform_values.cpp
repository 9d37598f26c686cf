/*
 * Supplies the target, architecture and bundle names of a build and puts them to two uses.
 * endpoint_url fills them into the URL template for the update request, and
 * fallback_platform_names joins them into the keys looked up in the manifest. The architecture is
 * fixed at compile time by kBuiltArch, so both uses agree on it.
 */
#include "app/updater/platform_values.hpp"

#include <array>
#include <utility>

#include "support/release_stamp.hpp"

namespace tovira::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that contains its own placeholder
  // cannot loop forever.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The processor this program was built for, as release manifests name it: an update for
// another one would replace the program with one that cannot run.
constexpr std::string_view kBuiltArch =
#if defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    "i686";
#elif defined(__arm__) || defined(_M_ARM)
    "armv7";
#else
#error "name this processor as release manifests do"
#endif

}  // namespace

PlatformValues build_platform_values() {
  return {"linux", std::string(kBuiltArch), support::release_stamp().bundle_type};
}

PlatformValues windows_platform_values(std::string_view bundle_type) {
  return {"windows", std::string(kBuiltArch), std::string(bundle_type)};
}

std::string endpoint_url(std::string_view url_template, std::string_view current_version,
                         const PlatformValues& platform) {
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", current_version},
      {"target", platform.target},
      {"arch", platform.arch},
      {"bundle_type", platform.bundle_type},
  }};
  std::string url(url_template);
  // "%7B%7Btarget%7D%7D" and "{{target}}" both become "linux" on a Linux build. Text in braces
  // that matches none of the four names stays as it is.
  for (const auto& [name, value] : values)
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : values) replace_all(url, "{{" + std::string(name) + "}}", value);
  return url;
}

std::vector<std::string> fallback_platform_names(const PlatformValues& platform) {
  auto base = platform.target + "-" + platform.arch;
  // For linux, x86_64 and deb this gives "linux-x86_64-deb", then "linux-x86_64".
  return {base + "-" + platform.bundle_type, base};
}

}  // namespace tovira::updater
