/*
 * Runs a blocking HTTP server for tests: one thread accepts connections and gives each its own
 * worker, which reads a request, records it, asks the handler for a reply and sends that in
 * stages. `mutex_` guards the recorded requests, the stop flag and the adding of workers. Waits
 * between the stages end early when the server is being destroyed, so the destructor does not sit
 * through scripted delays.
 */
#include "auth/scripted_http_server.hpp"

#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <cctype>
#include <sstream>

#include "support/http_client.hpp"

namespace tovira::authtest {
namespace {

using asio::ip::tcp;

std::string lower(std::string s) {
  // The cast to unsigned char is required: `tolower` is undefined for negative values, which plain
  // char can hold for non-ASCII bytes.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<ScriptedRequest> read_request(tcp::socket& socket) {
  asio::error_code ec;
  std::string data;
  // `read_until` may take in more than the head. `head_end` counts up to and including the blank
  // line, and whatever follows it in `data` is the start of the body.
  auto head_end = asio::read_until(socket, asio::dynamic_buffer(data), "\r\n\r\n", ec);
  if (ec) return std::nullopt;
  ScriptedRequest request;
  std::istringstream head(data.substr(0, head_end));
  std::string line;
  std::getline(head, line);
  std::istringstream first(line);
  first >> request.method >> request.target;
  // `getline` removes the "\n" but leaves the "\r", so the blank line that ends the head reads as
  // "\r".
  while (std::getline(head, line) && line != "\r") {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    // A header sent twice keeps its last value.
    request.headers[lower(line.substr(0, colon))] = value;
  }
  request.body = data.substr(head_end);
  std::size_t length = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end())
    length = std::stoul(it->second);
  if (request.body.size() < length) {
    // Reads just the part still missing: with a length of 100 and 30 bytes already here, 70 more.
    std::string rest(length - request.body.size(), '\0');
    asio::read(socket, asio::buffer(rest), ec);
    request.body += rest;
  }
  return request;
}

std::string render_head(const ScriptedReply& reply) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                    std::string(support::reason_phrase(reply.status)) + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  return out + "Content-Length: " + std::to_string(reply.body.size()) +
         "\r\nConnection: close\r\n\r\n";
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(Handler handler)
    : handler_(std::move(handler)),
      acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
  // Port 0 was requested, so the real number is known only after the bind. The thread starts last,
  // when the acceptor and port are ready.
  port_ = acceptor_.local_endpoint().port();
  acceptor_thread_ = std::thread([this] { accept_loop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a worker between checking the flag and going to sleep cannot miss
    // the notification.
    stopping_ = true;
  }
  stopped_.notify_all();
  // A blocking accept does not notice a close from another thread: wake it with a connection.
  asio::error_code ec;
  asio::io_context io;
  tcp::socket waker(io);
  waker.connect({asio::ip::address_v4::loopback(), port_}, ec);
  // Joined before the workers, because the accept loop is what adds to `workers_`; from here on
  // the list can be walked without the lock.
  acceptor_thread_.join();
  acceptor_.close(ec);
  for (auto& w : workers_) w.join();
}

std::string ScriptedHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<ScriptedRequest> ScriptedHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t ScriptedHttpServer::count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  // Matches by prefix, so "/token" also counts "/token?x=1".
  for (const auto& r : requests_) n += r.target.starts_with(path);
  return n;
}

void ScriptedHttpServer::accept_loop() {
  for (;;) {
    asio::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    // One lock covers both the stop check and the new worker, so no worker is added once the flag
    // is set.
    std::lock_guard lock(mutex_);
    if (ec || stopping_) return;
    workers_.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
  }
}

bool ScriptedHttpServer::wait_or_stop(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // `wait_for` returns the predicate: true means stopping, so the negation says that the full
  // delay went by.
  return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

bool ScriptedHttpServer::wait_or_stop(const Signal& signal) {
  // The signal has its own condition variable, which the destructor does not notify, so the wait
  // is cut into 10 ms slices with a look at the stop flag after each.
  while (!signal.wait(std::chrono::milliseconds(10))) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
  }
  return true;
}

void ScriptedHttpServer::serve(tcp::socket socket) {
  auto request = read_request(socket);
  if (!request) return;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler runs, so a request still waiting for its reply is already
    // visible. The lock is released first, so handlers can overlap and may themselves call
    // `requests()`.
    requests_.push_back(*request);
  }
  auto reply = handler_(*request);
  if (reply.after && !wait_or_stop(*reply.after)) return;
  if (reply.delay.count() > 0 && !wait_or_stop(reply.delay)) return;
  asio::error_code ec;
  asio::write(socket, asio::buffer(render_head(reply)), ec);
  // The head, with the full Content-Length, is already out, so the client knows that a body is
  // due. Returning here closes the socket with that body unsent.
  if (reply.body_delay.count() > 0 && !wait_or_stop(reply.body_delay)) return;
  asio::write(socket, asio::buffer(reply.body), ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
}

}  // namespace tovira::authtest
