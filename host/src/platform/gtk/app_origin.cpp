/*
 * Reduces URIs to their origin and decides whether a URI belongs to the application.
 * AppOrigin::make fixes the accepted origin once, from the built-in scheme or the dev server URL,
 * and contains() puts each URI through the same origin_of before comparing.
 */
#include "platform/gtk/app_origin.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace tovira::platform::gtk {

namespace {

std::string lower(std::string text) {
  // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
  // char can hold.
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool is_hex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string escape_stray_percents(std::string_view uri) {
  std::string text;
  text.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    text += uri[i];
    // Both following characters must exist and be hex digits. "%41" stays as it is, while "50%"
    // becomes "50%25" and "%4" becomes "%254".
    bool escape = i + 2 < uri.size() && is_hex(uri[i + 1]) && is_hex(uri[i + 2]);
    if (uri[i] == '%' && !escape) text += "25";
  }
  return text;
}

std::string origin_of(std::string_view uri) {
  // Only scheme, host and port matter: nothing is decoded, so an odd escape in the path or the
  // query (a stray "%", "%00", bytes that are not UTF-8) cannot make an app page look foreign.
  std::string text = escape_stray_percents(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return {};
  std::string origin;
  const char* host = g_uri_get_host(parsed);
  if (host && *host) {
    origin = lower(g_uri_get_scheme(parsed)) + "://" + lower(host);
    if (int port = g_uri_get_port(parsed); port > 0) origin += ":" + std::to_string(port);
  }
  g_uri_unref(parsed);
  return origin;
}

Result<AppOrigin> AppOrigin::make(std::string_view dev_server_url) {
  AppOrigin made;
  if (dev_server_url.empty()) {
    made.origin_ = std::string(kAppScheme) + "://" + std::string(kAppHost);
    return made;
  }
  // Any path or query in the dev server URL is dropped here, since only the origin is kept.
  made.origin_ = origin_of(dev_server_url);
  made.serves_table_ = false;
  if (made.origin_.empty()) return fail("invalid dev server URL: " + std::string(dev_server_url));
  return made;
}

std::string AppOrigin::page_uri(std::string_view page) const {
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  // Leading slashes are gone by now, so "/a.html" and "a.html" give the same URI.
  return origin_ + "/" + std::string(page);
}

bool AppOrigin::contains(std::string_view uri) const {
  // A URI that cannot be parsed or has no host yields an empty origin, which cannot match because
  // make() refuses an empty one.
  return !uri.empty() && origin_of(uri) == origin_;
}

}  // namespace tovira::platform::gtk
