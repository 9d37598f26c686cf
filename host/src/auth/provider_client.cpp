/*
 * Sends provider requests and collects each answer into a status and a size-limited body. The two
 * public methods only shape the request; both pass through one private step that adds the shared
 * header and moves the blocking transfer to the pool. A status outside 2xx is not an error at this
 * level, so callers must check it themselves.
 */
#include "auth/provider_client.hpp"

#include "auth/messages.hpp"
#include "support/runtime.hpp"

namespace tovira::auth {
namespace {

Result<ProviderReply> perform(const support::HttpClient& http,
                              const support::HttpRequest& request) {
  // Tells "no answer at all" apart from "an answer whose body failed"; the first fails the whole
  // request, the second fails only the body.
  bool head_seen = false;
  long status = 0;
  std::string body;
  std::string body_error;
  support::HttpStream stream{
      .on_head =
          [&](long code, const std::vector<support::HttpHeader>&) {
            head_seen = true;
            status = code;
            return true;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            // Checked before appending, so the buffer never exceeds 1048576 bytes. With 1048000
            // bytes held, a chunk of 576 still fits exactly, while one of 600 is refused.
            if (body.size() + chunk.size() > kMaxProviderBody) {
              body_error = "the response body is larger than 1 MiB";
              return false;
            }
            body.append(chunk);
            return true;
          },
  };
  auto sent = http.send(request, stream);
  // A send that reports success without delivering a head still has no status to return, so it
  // becomes an error too.
  if (!head_seen) return fail(sent ? std::string("no response") : sent.error());
  ProviderReply reply{status, std::move(body)};
  // The size error comes first so that it is not hidden by whatever the interrupted send reports.
  if (!body_error.empty())
    reply.body = fail(body_error);
  else if (!sent)
    reply.body = fail(sent.error());
  return reply;
}

}  // namespace

asio::awaitable<Result<ProviderReply>> ProviderClient::send(support::HttpRequest request) const {
  request.headers.emplace_back("accept", "application/json");
  // Jobs capture pointers only: g++ 12 copies coroutine parameters of closure type bit by
  // bit, so owning captures would be freed twice. This frame outlives the job.
  auto job = [http = &http_, r = &request] { return perform(*http, *r); };
  co_return co_await support::run_blocking(*pool_, job);
}

asio::awaitable<Result<ProviderReply>> ProviderClient::get(
    std::string url, std::optional<std::string> bearer) const {
  support::HttpRequest request{.method = "GET", .url = std::move(url)};
  if (bearer) request.headers.emplace_back("authorization", "Bearer " + *bearer);
  co_return co_await send(std::move(request));
}

asio::awaitable<Result<ProviderReply>> ProviderClient::post_form(
    std::string url, std::vector<support::FormPair> form) const {
  support::HttpRequest request{.method = "POST",
                               .url = std::move(url),
                               .headers = {{"content-type", "application/x-www-form-urlencoded"}},
                               .body = support::form_encode_pairs(form)};
  co_return co_await send(std::move(request));
}

// The client keeps a pointer to the pool, so the pool must outlive it.
Result<ProviderClient> build_http_client(const AuthOptions& options, asio::thread_pool& pool) {
  auto http = support::HttpClient::create({.timeout = options.http_timeout, .stop = options.stop});
  if (!http) return fail(messages::with_detail(messages::kClientBuild, http.error()));
  return ProviderClient(std::move(*http), pool);
}

}  // namespace tovira::auth
