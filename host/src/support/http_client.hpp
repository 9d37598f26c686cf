#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace tovira::support {

struct CurlLibrary;

using HttpHeader = std::pair<std::string, std::string>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
};

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;  // of the final response, names lower-cased
  std::string body;
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpClientOptions {
  std::chrono::milliseconds timeout{0};  // whole request; 0 = none
  std::string user_agent;
  std::size_t max_body_bytes = 0;  // 0 = unlimited; larger bodies fail the request
  bool https_only = false;         // refuse plain http, redirects included
  std::string ca_file;             // extra trust anchor (tests); empty = system store
  std::string proxy;               // a proxy URL; empty = libcurl's default (environment)
  std::stop_token stop;            // a stop request ends the transfer at once (kCancelled)
};

// The error of a transfer ended by its stop token.
inline constexpr std::string_view kCancelled = "the request was cancelled";

// Streaming receipt of a body: the head first, then every chunk. Returning false aborts.
struct HttpStream {
  std::function<bool(long status, const std::vector<HttpHeader>& headers)> on_head;
  std::function<bool(std::string_view chunk)> on_chunk;
};

// A blocking HTTP client (libcurl, loaded by the first create). Each operation builds its own;
// run it on the blocking pool.
class HttpClient {
 public:
  static Result<HttpClient> create(HttpClientOptions options);

  // Transport failures (name resolution, connection, TLS, time-out, size cap, cancellation)
  // are errors; any HTTP status is a response.
  Result<HttpResponse> send(const HttpRequest& request) const;
  // Like send, but the body goes to `stream` instead of the response.
  Result<HttpResponse> send(const HttpRequest& request, const HttpStream& stream) const;

 private:
  HttpClient(const CurlLibrary& lib, HttpClientOptions options)
      : lib_(&lib), options_(std::move(options)) {}
  const CurlLibrary* lib_;
  HttpClientOptions options_;
};

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view reason_phrase(long status);

}  // namespace tovira::support
