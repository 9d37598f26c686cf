#include "auth/vault.hpp"

#include "auth/messages.hpp"
#include "auth/windows_credential.hpp"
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

// The credential record's limits hold whichever store runs, so a token that one platform
// could not keep is refused on every platform, before the store is called.
asio::awaitable<Status> Vault::store_refresh_token(std::string token) const {
  if (auto record = make_credential_record(service_, kRefreshTokenAccount, token); !record)
    co_return fail(record.error());
  auto job = [this, t = &token]() -> Status {
    Status stored;
    try {
      stored = store_->store(service_, kRefreshTokenAccount, *t);
    } catch (...) {
      stored = fail("the credential store failed");
    }
    if (!stored) return fail(messages::with_detail(messages::kVaultWriteFailed, stored.error()));
    return {};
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
