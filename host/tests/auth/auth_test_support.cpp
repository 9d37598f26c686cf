#include "auth/auth_test_support.hpp"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <thread>

#include "support/base64url.hpp"

namespace tovira::authtest {

using asio::ip::tcp;

Status RecordingOpener::open_url(std::string_view url) {
  {
    // The lock ends with this block, before `on_open` runs, so a callback may call urls() or open
    // another URL without deadlocking.
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
  }
  // The URL is already recorded here, so a failed open still shows up in urls(); a set `failure`
  // also keeps `on_open` from running.
  if (failure) return fail(*failure);
  if (on_open) on_open(std::string(url));
  return {};
}

std::vector<std::string> RecordingOpener::urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

std::optional<std::string> MemoryCredentialStore::load(std::string_view service,
                                                       std::string_view account) {
  ++loads;
  return get(service, account);
}

Status MemoryCredentialStore::store(std::string_view service, std::string_view account,
                                    std::string_view secret) {
  ++stores;
  if (fail_writes) return fail("the keyring is locked");
  put(std::string(service), std::string(account), std::string(secret));
  return {};
}

void MemoryCredentialStore::remove(std::string_view service, std::string_view account) {
  ++removes;
  // Raised before the delay and outside the lock: a test woken by it can still read the entry
  // while the removal is pending.
  removing.raise();
  std::this_thread::sleep_for(remove_delay);
  std::lock_guard lock(mutex_);
  entries_.erase({std::string(service), std::string(account)});
}

std::optional<std::string> MemoryCredentialStore::get(std::string_view service,
                                                      std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find({std::string(service), std::string(account)});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void MemoryCredentialStore::put(std::string service, std::string account, std::string secret) {
  std::lock_guard lock(mutex_);
  entries_[{std::move(service), std::move(account)}] = std::move(secret);
}

// `server_` is the last member declared, so the fields its handler reads are built before it and
// destroyed after it. The endpoints need its address, so they are filled in the body.
FakeProvider::FakeProvider() : server_([this](const ScriptedRequest& r) { return answer(r); }) {
  discovery = Json{{"issuer", issuer()},
                   {"authorization_endpoint", issuer() + "/auth"},
                   {"token_endpoint", issuer() + "/token"},
                   {"userinfo_endpoint", issuer() + "/me"},
                   {"code_challenge_methods_supported", {"S256"}}};
  userinfo = {.body = R"({"sub":"user-1","name":"Ana","email":"ana@tovira.test"})"};
}

auth::AuthOptions FakeProvider::options() const {
  auth::AuthOptions options;
  // The issuer is captured by value, so the returned options do not depend on this object's
  // lifetime.
  options.environment = [issuer = issuer()](std::string_view name) -> std::optional<std::string> {
    if (name == "TOVIRA_DESKTOP_AUTH_ISSUER") return issuer;
    if (name == "TOVIRA_DESKTOP_OIDC_RESOURCE") return "https://api.test";
    return std::nullopt;
  };
  options.http_timeout = std::chrono::seconds(5);
  return options;
}

ScriptedReply FakeProvider::answer(const ScriptedRequest& request) {
  // Held while a `token` handler runs too, so such a handler must not wait for another request to
  // this provider.
  std::lock_guard lock(mutex_);
  if (request.target == "/.well-known/openid-configuration")
    return discovery_reply.value_or(ScriptedReply{.body = discovery.dump()});
  if (request.target == "/token") return token(request);
  if (request.target == "/me") return userinfo;
  return {.status = 404, .body = "{}"};
}

std::string token_body(std::string access_token, Json extra) {
  Json body{{"access_token", std::move(access_token)}, {"token_type", "Bearer"}};
  // Written second, so `extra` wins: passing a `token_type` replaces "Bearer".
  for (auto& [k, v] : extra.items()) body[k] = v;
  return body.dump();
}

std::string id_token_for(const Json& claims) {
  return "eyJhbGciOiJub25lIn0." + support::base64url_encode(claims.dump()) + ".c2ln";
}

std::string browse(std::uint16_t port, std::string_view raw_request) {
  asio::io_context io;
  tcp::socket socket(io);
  asio::error_code ec;
  socket.connect({asio::ip::address_v4::loopback(), port}, ec);
  if (ec) return "connect failed: " + ec.message();
  asio::write(socket, asio::buffer(raw_request), ec);
  std::string answer;
  // Returns once the peer closes the connection; that end of file lands in `ec` and is expected.
  asio::read(socket, asio::dynamic_buffer(answer), ec);
  return answer;
}

std::uint16_t free_port() {
  asio::io_context io;
  // Port 0 lets the system choose; the acceptor closes on return, so another process may take the
  // port before the caller does.
  tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

}  // namespace tovira::authtest
