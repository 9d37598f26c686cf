/*
 * Reads the issuer and resource settings through an injected environment lookup and cleans them
 * up, with build-time defaults behind them. An unset, unreadable or effectively empty variable
 * leads to the default, so the loaders report no error.
 */
#include "auth/settings.hpp"

#include <array>
#include <cstdlib>

#include "build_config.hpp"
#include "support/utf8.hpp"

namespace tovira::auth {
namespace {

// Unicode White_Space, UTF-8 encoded.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

bool strip_one_prefix(std::string_view& s) {
  // No entry is a prefix of another, so the order of the table does not matter. Removing a whole
  // sequence at a time never splits a UTF-8 character.
  for (auto ws : kWhiteSpace)
    if (s.starts_with(ws)) return s.remove_prefix(ws.size()), true;
  return false;
}

bool strip_one_suffix(std::string_view& s) {
  for (auto ws : kWhiteSpace)
    if (s.ends_with(ws)) return s.remove_suffix(ws.size()), true;
  return false;
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not guarantee.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || !support::is_valid_utf8(value)) return std::nullopt;
  // Copied at once, because later changes to the environment may invalidate the pointer.
  return std::string(value);
}

std::string normalise_setting(const std::optional<std::string>& raw, std::string_view fallback) {
  if (!raw) return std::string(fallback);
  std::string_view value = *raw;
  // White space goes first so that slashes before it become the end of the text: " host// "
  // becomes "host". A value of " / " ends up empty and takes the fallback.
  while (strip_one_prefix(value)) {
  }
  while (strip_one_suffix(value)) {
  }
  while (value.ends_with('/')) value.remove_suffix(1);
  return value.empty() ? std::string(fallback) : std::string(value);
}

std::string load_issuer(const Environment& environment) {
  return normalise_setting(environment(kIssuerVariable), build::kDefaultIssuer);
}

std::string load_resource(const Environment& environment) {
  return normalise_setting(environment(kResourceVariable), build::kDefaultResource);
}

}  // namespace tovira::auth
