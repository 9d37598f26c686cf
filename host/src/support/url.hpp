#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::support {

// The file: URL of an absolute path, every byte but letters, digits, "-._~" and "/" encoded.
std::string file_url(const std::filesystem::path& absolute);

// An absolute URL (libcurl's URL parser, loaded by the first parse). Errors are the parser's
// English descriptions.
class Url {
 public:
  static Result<Url> parse(std::string_view absolute);

  std::string str() const;
  std::string scheme() const;                // lower case
  std::string path() const;                  // as written, not percent-decoded
  std::optional<std::string> query() const;  // without "?"; absent when there is none
  Status set_query(std::string_view query);

 private:
  struct Deleter {
    void operator()(void* handle) const;
  };
  explicit Url(void* handle) : handle_(handle) {}
  std::optional<std::string> part(int which) const;
  std::unique_ptr<void, Deleter> handle_;
};

}  // namespace tovira::support
