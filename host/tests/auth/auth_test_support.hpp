#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "auth/auth_options.hpp"
#include "auth/scripted_http_server.hpp"
#include "platform/credential_store.hpp"
#include "platform/json.hpp"
#include "platform/services.hpp"
#include "support/runtime.hpp"

namespace tovira::authtest {

// Runs one coroutine on the run time and waits for its result.
template <class T>
T run_sync(support::Runtime& runtime, asio::awaitable<T> task) {
  return asio::co_spawn(runtime.executor(), std::move(task), asio::use_future).get();
}

// Hands every URL to `on_open` (when set) and records it; can be told to fail.
class RecordingOpener : public platform::Opener {
 public:
  Status initialize() override { return {}; }
  Status open_url(std::string_view url) override;
  std::vector<std::string> urls() const;
  std::function<void(std::string)> on_open;
  std::optional<std::string> failure;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> urls_;
};

// An in-memory credential store that counts calls; writes can be made to fail.
class MemoryCredentialStore : public platform::CredentialStore {
 public:
  std::optional<std::string> load(std::string_view service, std::string_view account) override;
  Status store(std::string_view service, std::string_view account,
               std::string_view secret) override;
  void remove(std::string_view service, std::string_view account) override;

  std::optional<std::string> get(std::string_view service, std::string_view account) const;
  void put(std::string service, std::string account, std::string secret);
  bool fail_writes = false;
  std::chrono::milliseconds remove_delay{0};  // a keyring slow to delete
  Signal removing;                            // raised when a remove begins
  std::atomic<int> loads{0}, stores{0}, removes{0};

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
};

// A scripted identity provider: discovery, token and userinfo endpoints on one local server.
class FakeProvider {
 public:
  using TokenHandler = std::function<ScriptedReply(const ScriptedRequest&)>;
  FakeProvider();

  std::string issuer() const { return server_.base_url(); }
  auth::AuthOptions options() const;  // issuer and resource pointed here, short limits
  Json discovery;                     // served as is; endpoints already point at this server
  TokenHandler token = [](const ScriptedRequest&) { return ScriptedReply{}; };
  ScriptedReply userinfo;
  std::optional<ScriptedReply> discovery_reply;  // overrides `discovery` when set
  std::size_t count(std::string_view path) const { return server_.count(path); }
  std::vector<ScriptedRequest> requests() const { return server_.requests(); }

 private:
  ScriptedReply answer(const ScriptedRequest& request);
  mutable std::mutex mutex_;
  ScriptedHttpServer server_;
};

// A token endpoint body with the fields given (access_token always present).
std::string token_body(std::string access_token, Json extra = Json::object());

// An id_token whose payload is the given claims (header and signature are filler).
std::string id_token_for(const Json& claims);

// Sends raw bytes to 127.0.0.1:port and reads the whole answer.
std::string browse(std::uint16_t port, std::string_view raw_request);

// A port that was free a moment ago.
std::uint16_t free_port();

}  // namespace tovira::authtest
