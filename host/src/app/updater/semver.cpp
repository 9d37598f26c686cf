/*
 * Parses semantic versions strictly and orders them by precedence. parse_version cuts the text at
 * '+', then at '-', and checks each piece, so a Version it returns holds only valid identifiers.
 * compare and compare_identifier rely on that, above all on numbers having no leading zeros.
 */
#include "app/updater/semver.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>

namespace tovira::updater {
namespace {

bool is_digits(std::string_view s) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Refuses leading zeros ("01", but not "0") and values that overflow 64 bits.
std::optional<std::uint64_t> numeric(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so "1..2" yields three and the empty one is refused by the caller's check.
// The parts are views into the input.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool an = is_digits(a), bn = is_digits(b);
  // Compares numbers without converting them: with no leading zeros the longer one is larger, so
  // "9" sorts below "10", and equal lengths compare as text.
  if (an && bn) return a.size() != b.size() ? a.size() <=> b.size() : a.compare(b) <=> 0;
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  auto invalid = [&] {
    std::string message(1, '"');
    message.append(text).append("\" is not a semantic version");
    return fail(std::move(message));
  };
  // Build metadata goes first because it may contain '-': in "1.0.0+a-b" there is no pre-release.
  std::string_view rest = text.substr(0, text.find('+'));
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto id : split(text.substr(plus + 1), '.'))
      if (!is_identifier(id)) return invalid();
  }
  std::string_view pre;
  // Only the first dash separates, so "1.0.0-rc-1" has the pre-release "rc-1".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    // An empty list means a release later on, so "1.0.0-" must be refused here.
    if (pre.empty()) return invalid();
  }
  auto core = split(rest, '.');
  if (core.size() != 3) return invalid();
  Version v;
  auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
  if (!major || !minor || !patch) return invalid();
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      // The leading-zero rule applies to all-digit identifiers only: "01" is refused, "01a" is
      // accepted.
      if (!is_identifier(id) || (is_digits(id) && !numeric(id))) return invalid();
      v.pre_release.emplace_back(id);
    }
  }
  return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0)
    return c;
  // false sorts before true, so 1.0.0-rc.1 against 1.0.0 gives less; two releases come out equal.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  auto n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tovira::updater
