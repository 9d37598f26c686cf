#include "platform/gtk/app_origin.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace tovira::platform::gtk {

namespace {

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string origin_of(std::string_view uri) {
  std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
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
  made.origin_ = origin_of(dev_server_url);
  made.serves_table_ = false;
  if (made.origin_.empty()) return fail("invalid dev server URL: " + std::string(dev_server_url));
  return made;
}

std::string AppOrigin::page_uri(std::string_view page) const {
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return origin_ + "/" + std::string(page);
}

bool AppOrigin::contains(std::string_view uri) const {
  return !uri.empty() && origin_of(uri) == origin_;
}

}  // namespace tovira::platform::gtk
