#pragma once

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <optional>
#include <string>

#include "platform/credential_store.hpp"
#include "support/result.hpp"

namespace tovira::auth {

inline constexpr std::string_view kRefreshTokenAccount = "brivon-refresh-token";

// The one secret kept across runs: the refresh token, under (application id, account). Every
// store call runs on the blocking pool; failures never reach the user.
class Vault {
 public:
  Vault(platform::CredentialStore& store, asio::thread_pool& pool, std::string service)
      : store_(&store), pool_(&pool), service_(std::move(service)) {}

  asio::awaitable<std::optional<std::string>> load_refresh_token() const;
  // The result is informative only: callers go on whatever it says.
  asio::awaitable<Status> store_refresh_token(std::string token) const;
  asio::awaitable<void> delete_refresh_token() const;

 private:
  platform::CredentialStore* store_;
  asio::thread_pool* pool_;
  std::string service_;
};

}  // namespace tovira::auth
