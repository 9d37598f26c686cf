#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tovira::assets {

using Header = std::pair<std::string, std::string>;

// What the local origin answers for one request path.
struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<Header> headers;  // extra headers, e.g. the content policy of pages
  std::string body;
};

}  // namespace tovira::assets
