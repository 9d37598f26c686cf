#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovira::authtest {

// A flag that one thread raises and others wait for: a test waits for what it needs to have
// happened rather than for a time that a busy machine can outrun.
class Signal {
 public:
  void raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  // Whether it is raised, waiting up to `limit` for it.
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return raised_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool raised_ = false;
};

struct ScriptedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};       // before the head is sent
  std::chrono::milliseconds body_delay{0};  // between the head and the body
  std::shared_ptr<const Signal> after;      // when set, nothing is sent before it is raised
};

// A small HTTP/1.1 server on 127.0.0.1 whose answers the test scripts. Each connection gets
// one answer and is closed.
class ScriptedHttpServer {
 public:
  using Handler = std::function<ScriptedReply(const ScriptedRequest&)>;
  explicit ScriptedHttpServer(Handler handler);
  ~ScriptedHttpServer();

  std::string base_url() const;
  std::uint16_t port() const { return port_; }
  std::vector<ScriptedRequest> requests() const;
  std::size_t count(std::string_view path) const;  // requests whose target starts with path

 private:
  void accept_loop();
  void serve(asio::ip::tcp::socket socket);
  bool wait_or_stop(std::chrono::milliseconds delay);
  bool wait_or_stop(const Signal& signal);

  Handler handler_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<ScriptedRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_thread_;
};

}  // namespace tovira::authtest
