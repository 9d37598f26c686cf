/*
 * Sends blocking HTTP requests through libcurl, reached by the function pointers in CurlLibrary.
 * Each send configures a fresh easy handle and lets perform drive it. While it runs, libcurl calls
 * on_header and on_body with the Transfer on send's stack, where they collect the headers, report
 * the final head once and store or stream the body. Afterwards send turns the outcome into a
 * Result, looking at cancellation and the size cap before libcurl's own code.
 */
#include "support/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <type_traits>

#include "support/curl_library.hpp"

namespace tovira::support {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// For " ab\r\n", b is 1 and e is 2, so two characters are kept; blank text gives an empty string.
std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// State of one send, passed to the callbacks as their user pointer. It owns only the response;
// what the pointers name must outlive the transfer.
struct Transfer {
  const HttpClientOptions* options = nullptr;
  const HttpStream* stream = nullptr;
  HttpResponse response;
  bool head_sent = false;
  bool aborted_by_cap = false;
  const CurlLibrary* lib = nullptr;
  CURL* curl = nullptr;
};

// Calls on_head at most once, however often it is asked: at the end of the headers, at each body
// chunk and after the transfer. False means the caller refused the response.
bool deliver_head(Transfer& t) {
  if (t.head_sent) return true;
  t.head_sent = true;
  t.lib->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.response.status);
  return !t.stream || !t.stream->on_head ||
         t.stream->on_head(t.response.status, t.response.headers);
}

// Whether the response whose head just ended is the one the caller gets: not an interim 1xx,
// nor a redirect that libcurl is about to follow.
bool is_final_head(const Transfer& t) {
  // Reads the status afresh, since t.response.status is not filled in until deliver_head runs. A
  // 103 is not final, nor is a 302 with a Location, but a 302 without one is.
  long status = 0;
  t.lib->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return false;
  return !(status >= 300 && status < 400 && status != 304 && t.response.header("location"));
}

// libcurl passes one header line per call, without a terminating NUL. Returning anything but the
// line's size makes it abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t->response.headers.clear();  // a new response after a redirect or 100-continue
    return line.size();
  }
  if (line == "\r\n" || line == "\n") {
    // The head is complete: hand it over now, so a body that stalls cannot hide the status.
    if (is_final_head(*t) && !deliver_head(*t)) return 0;
    return line.size();
  }
  // Only the first colon splits, so "X-At: 10:30" becomes "x-at" and "10:30". Repeated headers
  // stay separate entries in order of arrival, and a line without a colon is ignored.
  auto colon = line.find(':');
  if (colon != std::string_view::npos)
    t->response.headers.emplace_back(lower(trim(line.substr(0, colon))),
                                     trim(line.substr(colon + 1)));
  return line.size();
}

// A return value other than n makes libcurl end the transfer with a write error, which is how a
// refusal or the cap stops it.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!deliver_head(*t)) return 0;
  // A streamed chunk is neither stored nor counted against the cap, so response.body stays empty.
  if (t->stream && t->stream->on_chunk) return t->stream->on_chunk({data, n}) ? n : 0;
  auto cap = t->options->max_body_bytes;
  // With a cap of 100 and 90 bytes held, a chunk of 20 is refused whole, while one of 10 just
  // fits. The flag lets send name the reason, as libcurl reports only a write error.
  if (cap && t->response.body.size() + n > cap) {
    t->aborted_by_cap = true;
    return 0;
  }
  t->response.body.append(data, n);
  return n;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using CurlMulti = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

// curl's own type check of setopt is a macro over the linked function; this keeps what matters
// of it for the opened one: numbers go as long (curl_off_t is long here), all else as pointers.
template <class T>
void set(const CurlLibrary& lib, CURL* c, CURLoption option, T value) {
  // easy_setopt is variadic and cannot convert its argument, so a plain 1 would arrive as an int
  // where a long is read. Callers therefore write 1L.
  static_assert(std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> || std::is_pointer_v<T>,
                "libcurl reads options as long, curl_off_t or a pointer");
  lib.easy_setopt(c, option, value);
}

// curl_easy_perform, but a stop request wakes the wait and ends the transfer at once.
CURLcode perform(const CurlLibrary& lib, CURL* easy, const std::stop_token& stop, bool& cancelled) {
  // The multi handle belongs to this call; the easy handle stays the caller's.
  CurlMulti multi(lib.multi_init(), lib.multi_cleanup);
  if (!multi || lib.multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  {
    // Waking is allowed from another thread. The callback's destructor waits for a call in
    // progress, so none can reach the multi handle after this scope.
    std::stop_callback wake(stop, [&lib, m = multi.get()] { lib.multi_wakeup(m); });
    int running = 1;
    CURLMcode mc = CURLM_OK;
    // A stop requested beforehand ends the loop before anything is sent. Once running is 0 the
    // token is not read again, so a finished transfer is not turned into a cancelled one.
    while (running && mc == CURLM_OK && !(cancelled = stop.stop_requested())) {
      mc = lib.multi_perform(multi.get(), &running);
      // Waits at most a second per round. A wake-up sent just before the poll is not lost: it
      // makes the next poll return at once.
      if (running && mc == CURLM_OK) mc = lib.multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    // The transfer's own result arrives only as a message. After a cancellation there may be none
    // and result stays CURLE_OK, so callers must test cancelled first.
    while (CURLMsg* msg = lib.multi_info_read(multi.get(), &left))
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    if (mc != CURLM_OK) result = CURLE_FAILED_INIT;
  }
  // The easy handle must leave the multi handle before that is cleaned up on return.
  lib.multi_remove_handle(multi.get(), easy);
  return result;
}

}  // namespace

// Returns a copy of the first match. Only the name asked for is lowered, because on_header stored
// the others that way.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  auto key = lower(name);
  for (const auto& [k, v] : headers)
    if (k == key) return v;
  return std::nullopt;
}

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
  auto lib = curl_library();
  if (!lib) return fail(lib.error());
  // The probe is freed on return; it makes a library that cannot create handles fail here instead
  // of at the first send.
  CurlHandle probe((*lib)->easy_init(), (*lib)->easy_cleanup);
  if (!probe) return fail("could not initialise the HTTP library");
  return HttpClient(**lib, std::move(options));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  // With both callbacks empty, on_body gathers the body in the response, under the cap.
  return send(request, HttpStream{});
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const HttpStream& stream) const {
  const CurlLibrary& lib = *lib_;
  CurlHandle curl(lib.easy_init(), lib.easy_cleanup);
  if (!curl) return fail("could not initialise the HTTP library");
  Transfer t{&options_, &stream, {}, false, false, &lib, curl.get()};
  // Stays empty when libcurl has no detail to give; the general text for the code is used then.
  char error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  set(lib, c, CURLOPT_URL, request.url.c_str());
  set(lib, c, CURLOPT_ERRORBUFFER, error);
  set(lib, c, CURLOPT_NOSIGNAL, 1L);
  set(lib, c, CURLOPT_FOLLOWLOCATION, 1L);
  set(lib, c, CURLOPT_MAXREDIRS, 10L);
  set(lib, c, CURLOPT_HEADERFUNCTION, on_header);
  set(lib, c, CURLOPT_HEADERDATA, &t);
  set(lib, c, CURLOPT_WRITEFUNCTION, on_body);
  set(lib, c, CURLOPT_WRITEDATA, &t);
  if (options_.timeout.count() > 0)
    set(lib, c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
  if (!options_.user_agent.empty()) set(lib, c, CURLOPT_USERAGENT, options_.user_agent.c_str());
  if (!options_.ca_file.empty()) set(lib, c, CURLOPT_CAINFO, options_.ca_file.c_str());
  // Skipped when empty, because an empty string would tell libcurl to use no proxy, even one set
  // in the environment.
  if (!options_.proxy.empty()) set(lib, c, CURLOPT_PROXY, options_.proxy.c_str());
  // A proxy's answer to CONNECT is not a response of the server's: kept from the header
  // callback, it would end a redirect's head and pass the redirect off as the final answer.
  set(lib, c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  const char* protocols = options_.https_only ? "https" : "http,https";
  set(lib, c, CURLOPT_PROTOCOLS_STR, protocols);
  set(lib, c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);

  // libcurl does not copy the body, so the request must live until perform returns. The explicit
  // size lets it contain NUL bytes.
  if (request.body) {
    set(lib, c, CURLOPT_POSTFIELDS, request.body->data());
    set(lib, c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  // CUSTOMREQUEST replaces only the method word. A PUT with a body is sent by libcurl's POST
  // machinery under another name, and a GET with a body needs the override because the body
  // options select POST.
  if (request.method != "GET" && request.method != "POST")
    set(lib, c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  else if (request.method == "GET" && request.body)
    set(lib, c, CURLOPT_CUSTOMREQUEST, "GET");

  CurlList headers(nullptr, lib.slist_free_all);
  for (const auto& [name, value] : request.headers) {
    auto line = name + ": " + value;
    // Appending copies the line and returns the head of the list, so ownership is given up and
    // taken back in each round.
    headers.reset(lib.slist_append(headers.release(), line.c_str()));
  }
  // An empty "Expect:" removes the header libcurl may add to uploads, which would make it wait for
  // a 100 response before sending the body.
  if (request.body) headers.reset(lib.slist_append(headers.release(), "Expect:"));
  if (headers) set(lib, c, CURLOPT_HTTPHEADER, headers.get());

  bool cancelled = false;
  CURLcode rc = perform(lib, c, options_.stop, cancelled);
  if (cancelled) return fail(std::string(kCancelled));
  if (t.aborted_by_cap) return fail("the response body is larger than allowed");
  if (rc != CURLE_OK) {
    std::string text = error[0] ? error : lib.easy_strerror(rc);
    return fail(text);
  }
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
  // Reports a head that neither callback has delivered; otherwise this is simply true. A refusal
  // during the transfer has already come back as an error code above.
  if (!deliver_head(t)) return fail("the response was refused");
  return std::move(t.response);
}

// The views refer to string literals and never expire. Matching is exact: 299 does not fall back
// to the phrase of 200.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

}  // namespace tovira::support
