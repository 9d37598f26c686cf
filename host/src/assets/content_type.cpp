/*
 * Maps a path to a content type by comparing the end of its last segment with a fixed table.
 */
#include "assets/content_type.hpp"

#include <array>
#include <utility>

namespace tovira::assets {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".txt", "text/plain"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".map", "application/json"},
  }};
  // A path ending in a slash leaves an empty name, which matches no entry and gets the fallback
  // type.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Case-sensitive, and just the final extension counts: app.js.map is application/json, LOGO.PNG
  // falls through.
  for (const auto& [ext, type] : kTypes)
    if (name.ends_with(ext)) return type;
  return "application/octet-stream";
}

}  // namespace tovira::assets
