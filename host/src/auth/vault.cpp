#include "auth/vault.hpp"

#include "support/runtime.hpp"

namespace tovira::auth {

// A store that throws must not end the caller: it counts as a failure.
asio::awaitable<std::optional<std::string>> Vault::load_refresh_token() const {
  co_return co_await support::run_blocking(*pool_, [this]() -> std::optional<std::string> {
    try {
      return store_->load(service_, kRefreshTokenAccount);
    } catch (...) {
      return std::nullopt;
    }
  });
}

asio::awaitable<Status> Vault::store_refresh_token(std::string token) const {
  co_return co_await support::run_blocking(*pool_, [this, token = std::move(token)]() -> Status {
    try {
      return store_->store(service_, kRefreshTokenAccount, token);
    } catch (...) {
      return fail("the credential store failed");
    }
  });
}

asio::awaitable<void> Vault::delete_refresh_token() const {
  co_await support::run_blocking(*pool_, [this] {
    try {
      store_->remove(service_, kRefreshTokenAccount);
    } catch (...) {
    }
    return true;
  });
}

}  // namespace tovira::auth
