#include "auth/auth_commands.hpp"

#include "auth/refresh.hpp"
#include "auth/sign_in.hpp"

namespace tovira::auth {
namespace {

Json session_view(const AuthSession& session) {
  return Json{{"user", user_json(session.user)}};
}

// Refreshes with `token` while the caller holds the lock, and applies the outcome to the
// state and the vault: the new access token, null when the token was dead, or the message.
asio::awaitable<Result<Json>> refresh_locked(AuthContext& context, AuthState::Access& access,
                                             std::string token) {
  auto vault = context.vault();
  auto refreshed =
      co_await refresh_session(context.options, context.runtime.blocking_pool(), std::move(token));
  if (refreshed) {
    if (refreshed->refresh_token) co_await vault.store_refresh_token(*refreshed->refresh_token);
    access.session() = std::move(*refreshed);
    co_return Json(access.session()->access_token);
  }
  if (refreshed.error().retryable) co_return fail(refreshed.error().message);
  access.session().reset();
  co_await vault.delete_refresh_token();
  co_return Json(nullptr);
}

}  // namespace

asio::awaitable<Status> ensure_session(AuthContext& context) {
  auto access = co_await context.state.lock();
  if (access.session()) co_return Status{};
  auto vault = context.vault();
  auto stored = co_await vault.load_refresh_token();
  if (!stored) co_return Status{};
  auto refreshed =
      co_await refresh_session(context.options, context.runtime.blocking_pool(), *stored);
  if (refreshed) {
    if (refreshed->refresh_token) co_await vault.store_refresh_token(*refreshed->refresh_token);
    access.session() = std::move(*refreshed);
    co_return Status{};
  }
  if (refreshed.error().retryable) co_return fail(refreshed.error().message);
  co_await vault.delete_refresh_token();
  co_return Status{};
}

asio::awaitable<Result<Json>> desktop_auth_session(AuthContext& context) {
  if (auto restored = co_await ensure_session(context); !restored) co_return fail(restored.error());
  auto access = co_await context.state.lock();
  co_return access.session() ? session_view(*access.session()) : Json(nullptr);
}

asio::awaitable<Result<Json>> desktop_auth_access_token(AuthContext& context) {
  if (auto restored = co_await ensure_session(context); !restored) co_return fail(restored.error());
  auto access = co_await context.state.lock();
  auto& session = access.session();
  if (!session) co_return Json(nullptr);
  if (is_usable(*session, context.options.unix_now())) co_return Json(session->access_token);
  if (!session->refresh_token) co_return Json(nullptr);
  co_return co_await refresh_locked(context, access, *session->refresh_token);
}

asio::awaitable<Result<Json>> desktop_auth_refresh(AuthContext& context) {
  auto access = co_await context.state.lock();
  std::optional<std::string> token;
  if (access.session())
    token = access.session()->refresh_token;
  else
    token = co_await context.vault().load_refresh_token();
  if (!token) co_return Json(nullptr);
  co_return co_await refresh_locked(context, access, std::move(*token));
}

asio::awaitable<Result<Json>> desktop_auth_logout(AuthContext& context) {
  auto access = co_await context.state.lock();
  access.session().reset();
  // Under the lock: a command waiting for it would otherwise still find the stored token and
  // sign the user back in with it.
  co_await context.vault().delete_refresh_token();
  co_return Json(nullptr);
}

asio::awaitable<Result<Json>> desktop_auth_login(AuthContext& context) {
  auto session = co_await sign_in(context);
  if (!session) co_return fail(session.error());
  auto view = session_view(*session);
  // The stored token and the session change together: a refresh of the earlier session that
  // holds the lock meanwhile would otherwise overwrite or delete the new token.
  auto access = co_await context.state.lock();
  if (session->refresh_token) co_await context.vault().store_refresh_token(*session->refresh_token);
  access.session() = std::move(*session);
  co_return view;
}

}  // namespace tovira::auth
