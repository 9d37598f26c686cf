#include "support/release_stamp.hpp"

#include <algorithm>
#include <cstring>

#include "build_config.hpp"

namespace tovira::support {
namespace {

// Layout: magic, version, installer kind, each NUL-padded to its field; the rest is zero.
constexpr std::string_view kMagic = "TOVIRA-RELEASE-STAMP-1";
constexpr std::size_t kVersionAt = 24, kVersionSize = 40;
constexpr std::size_t kKindAt = kVersionAt + kVersionSize, kKindSize = 16;
constexpr std::string_view kKinds[] = {"deb", "rpm", "appimage", "nsis", "msi", "unknown"};

template <class Bytes>
constexpr void put(Bytes& out, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) out[at + i] = text[i];
}

// A plain array, so that it can be read through volatile.
struct StampBlock {
  char bytes[kStampSize];
};

constexpr StampBlock built_stamp() {
  StampBlock out{};
  put(out.bytes, 0, kMagic);
  put(out.bytes, kVersionAt, build::kVersion);
  put(out.bytes, kKindAt, "unknown");
  return out;
}

// A field's text up to its first NUL; a field without one was overrun.
Result<std::string> field(std::span<const char> bytes, std::size_t at, std::size_t size) {
  auto part = bytes.subspan(at, size);
  auto end = std::find(part.begin(), part.end(), '\0');
  if (end == part.end()) return fail("the field at " + std::to_string(at) + " is not terminated");
  return std::string(part.begin(), end);
}

bool is_version_text(std::string_view v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == '+';
  });
}

}  // namespace

// Packaging finds this block by its section name and rewrites it in the file; volatile keeps
// the compiler from folding the build's values into the code that reads it.
[[gnu::used,
  gnu::section(".tovira_stamp")]] constinit const volatile StampBlock tovira_release_stamp =
    built_stamp();

bool is_bundle_type(std::string_view kind) {
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

Result<ReleaseStamp> parse_stamp(std::span<const char> bytes) {
  if (bytes.size() != kStampSize)
    return fail("a release stamp is " + std::to_string(kStampSize) + " bytes");
  auto magic = field(bytes, 0, kVersionAt);
  if (!magic || *magic != kMagic) return fail("not a Tovira release stamp");
  auto version = field(bytes, kVersionAt, kVersionSize);
  if (!version) return fail(version.error());
  if (!is_version_text(*version))
    return fail("the stamp's version \"" + *version + "\" is not a version");
  auto kind = field(bytes, kKindAt, kKindSize);
  if (!kind) return fail(kind.error());
  if (!is_bundle_type(*kind))
    return fail("the stamp's installer kind \"" + *kind + "\" is not known");
  return ReleaseStamp{*version, *kind};
}

Result<StampBytes> format_stamp(const ReleaseStamp& stamp) {
  if (!is_version_text(stamp.version) || stamp.version.size() >= kVersionSize)
    return fail("\"" + stamp.version + "\" is not a version of at most " +
                std::to_string(kVersionSize - 1) + " characters");
  if (!is_bundle_type(stamp.bundle_type))
    return fail("\"" + stamp.bundle_type +
                "\" is not an installer kind (deb, rpm, appimage, nsis, msi, unknown)");
  StampBytes out{};
  put(out, 0, kMagic);
  put(out, kVersionAt, stamp.version);
  put(out, kKindAt, stamp.bundle_type);
  return out;
}

const ReleaseStamp& release_stamp() {
  static const ReleaseStamp stamp = [] {
    StampBytes copy{};
    for (std::size_t i = 0; i < kStampSize; ++i) copy[i] = tovira_release_stamp.bytes[i];
    auto parsed = parse_stamp(copy);
    return parsed ? *parsed : ReleaseStamp{build::kVersion, "unknown"};
  }();
  return stamp;
}

}  // namespace tovira::support
