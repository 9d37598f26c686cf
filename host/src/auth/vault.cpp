#include "auth/vault.hpp"

#include "support/runtime.hpp"

namespace tovira::auth {

// Jobs capture pointers only (g++ 12 copies coroutine parameters of closure type bit by bit).
// A store that throws counts as a failure: it must not end the caller.
asio::awaitable<std::optional<std::string>> Vault::load_refresh_token() const {
  auto job = [this]() -> std::optional<std::string> {
    try {
      return store_->load(service_, kRefreshTokenAccount);
    } catch (...) {
      return std::nullopt;
    }
  };
  co_return co_await support::run_blocking(*pool_, job);
}

asio::awaitable<Status> Vault::store_refresh_token(std::string token) const {
  auto job = [this, t = &token]() -> Status {
    try {
      return store_->store(service_, kRefreshTokenAccount, *t);
    } catch (...) {
      return fail("the credential store failed");
    }
  };
  co_return co_await support::run_blocking(*pool_, job);
}

asio::awaitable<void> Vault::delete_refresh_token() const {
  auto job = [this] {
    try {
      store_->remove(service_, kRefreshTokenAccount);
    } catch (...) {
    }
    return true;
  };
  co_await support::run_blocking(*pool_, job);
}

}  // namespace tovira::auth
