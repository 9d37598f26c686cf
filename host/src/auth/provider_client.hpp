#pragma once

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth_options.hpp"
#include "support/form_encoding.hpp"
#include "support/http_client.hpp"
#include "support/result.hpp"

namespace tovira::auth {

// Provider documents are small; a larger body is treated as unreadable.
inline constexpr std::size_t kMaxProviderBody = 1 << 20;

// A provider answer whose head arrived. Reading the body may still have failed.
struct ProviderReply {
  long status = 0;
  Result<std::string> body;
  bool success() const { return status >= 200 && status <= 299; }
};

// The HTTP client of one sign-in or refresh: every request asks for JSON and runs on the
// blocking pool. A failure before the response head is the request's error.
class ProviderClient {
 public:
  ProviderClient(support::HttpClient http, asio::thread_pool& pool)
      : http_(std::move(http)), pool_(&pool) {}

  asio::awaitable<Result<ProviderReply>> get(std::string url,
                                             std::optional<std::string> bearer = {}) const;
  asio::awaitable<Result<ProviderReply>> post_form(std::string url,
                                                   std::vector<support::FormPair> form) const;

 private:
  asio::awaitable<Result<ProviderReply>> send(support::HttpRequest request) const;
  support::HttpClient http_;
  asio::thread_pool* pool_;
};

Result<ProviderClient> build_http_client(const AuthOptions& options, asio::thread_pool& pool);

}  // namespace tovira::auth
