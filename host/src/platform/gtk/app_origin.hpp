#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::gtk {

inline constexpr std::string_view kAppScheme = "tovira";
inline constexpr std::string_view kAppHost = "localhost";

// The one origin whose pages may reach the host: the asset table's custom scheme, or the
// dev server in development builds.
class AppOrigin {
 public:
  // An empty dev server URL selects the asset table's origin.
  static Result<AppOrigin> make(std::string_view dev_server_url);

  const std::string& origin() const { return origin_; }  // "tovira://localhost"
  bool serves_table() const { return serves_table_; }
  // Pattern for WebKit's user script allow-list.
  std::string allow_pattern() const { return origin_ + "/*"; }
  // Absolute URI of a page given as "index.html" or "/sticky-note.html?x=1".
  std::string page_uri(std::string_view page) const;
  // True when `uri` belongs to this origin (scheme, host and port compared exactly).
  bool contains(std::string_view uri) const;

 private:
  std::string origin_;
  bool serves_table_ = true;
};

// WebKit keeps a "%" that starts no escape as it is, which GLib's parser refuses: such a "%"
// becomes "%25" here, every other byte stays.
std::string escape_stray_percents(std::string_view uri);

// "scheme://host[:port]" of an absolute URI, lower-cased; empty when it has no host.
std::string origin_of(std::string_view uri);

}  // namespace tovira::platform::gtk
