/*
 * Fetches the update manifest into memory and the update itself into a DownloadFile, over HTTPS
 * only and within options.max_bytes. Both functions check the URL, create a client through
 * https_client and send a get_request whose stream callbacks judge the status line and each chunk.
 * The callbacks record why they stopped in captured local variables, which are examined before the
 * response's own error. A download also reports its progress to on_event: Started, one Progress
 * per stored chunk, and Finished at the end.
 */
#include "app/updater/transfer.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/updater/download_file.hpp"

namespace tovira::updater {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  // The parameters are unsigned char because tolower is undefined for negative values, which a
  // plain char can hold.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool is_success(long status) {
  return status >= 200 && status < 300;
}

std::string status_text(long status) {
  return std::to_string(status) + " " + std::string(support::reason_phrase(status));
}

std::optional<std::uint64_t> content_length(const std::vector<support::HttpHeader>& headers) {
  for (const auto& [name, value] : headers) {
    // This match is case-sensitive, unlike iequals, so it relies on header names arriving in lower
    // case.
    if (name != "content-length") continue;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be a number. One that is not, or that overflows, is passed over and the
    // search goes on; with none left the length is unknown.
    if (ec == std::errc{} && end == value.data() + value.size()) return n;
  }
  return std::nullopt;
}

Result<support::HttpClient> https_client(const TransferOptions& options) {
  return support::HttpClient::create({.timeout = options.timeout,
                                      .user_agent = options.user_agent,
                                      .https_only = true,
                                      .ca_file = options.ca_file,
                                      .proxy = options.proxy,
                                      .stop = options.stop});
}

std::string too_large(std::string_view what, std::size_t cap) {
  return std::string(what) + " is larger than the " + std::to_string(cap) + " bytes allowed";
}

}  // namespace

support::HttpRequest get_request(std::string url, std::string_view accept, const Headers& headers,
                                 CallerAccept caller_accept) {
  support::HttpRequest request{.url = std::move(url)};
  auto is_accept = [](const support::HttpHeader& h) { return iequals(h.first, "accept"); };
  // The caller's Accept is used only if Wins was asked for and the list really has one. Otherwise
  // the default is sent and any Accept from the caller is dropped, so the two are not sent side by
  // side.
  bool caller_wins = caller_accept == CallerAccept::Wins && std::ranges::any_of(headers, is_accept);
  if (!caller_wins) request.headers.emplace_back("Accept", accept);
  for (const auto& header : headers)
    if (caller_wins || !is_accept(header)) request.headers.push_back(header);
  return request;
}

bool is_https(std::string_view url) {
  return url.size() > 8 && iequals(url.substr(0, 8), "https://");
}

Result<std::optional<std::string>> fetch_manifest(const std::string& url, const Headers& headers,
                                                  const TransferOptions& options) {
  if (!is_https(url))
    return fail("the update endpoint URL " + url + " does not use the `https` protocol");
  auto client = https_client(options);
  if (!client) return fail(client.error());
  std::string body;
  long status = 0;
  bool oversized = false;
  support::HttpStream stream{.on_head =
                                 [&](long s, const auto&) {
                                   status = s;
                                   // 204 is a success without a manifest, so there is no body to
                                   // collect.
                                   return is_success(s) && s != 204;
                                 },
                             .on_chunk =
                                 [&](std::string_view chunk) {
                                   // Tested before appending, so body does not grow beyond the
                                   // limit; a manifest of exactly max_bytes is still accepted.
                                   oversized = body.size() + chunk.size() > options.max_bytes;
                                   if (!oversized) body.append(chunk);
                                   return !oversized;
                                 }};
  auto response = client->send(get_request(url, "application/json", headers), stream);
  // The order matters: a transfer stopped by the callbacks may also show up as a failed response,
  // and these checks name the actual cause.
  if (oversized) return fail(too_large("The update manifest", options.max_bytes));
  // An empty optional tells the caller that the endpoint answered and has no update, which differs
  // from a failure.
  if (status == 204) return std::optional<std::string>{};
  // status is still 0 when no response head arrived; that case falls through to the response's own
  // error.
  if (status != 0 && !is_success(status))
    return fail("Could not fetch a valid release JSON from the remote");
  if (!response) return fail(response.error());
  return std::optional<std::string>{std::move(body)};
}

Status download_release(const std::string& url, const Headers& headers,
                        const TransferOptions& options, const EventSink& on_event,
                        DownloadFile& into) {
  if (!is_https(url))
    return fail("the update download URL " + url + " does not use the `https` protocol");
  auto client = https_client(options);
  if (!client) return fail(client.error());
  // Set by whichever callback stops the transfer and read after send returns.
  std::optional<std::string> failure;
  support::HttpStream stream{
      .on_head =
          [&](long status, const std::vector<support::HttpHeader>& head) {
            if (!is_success(status)) {
              failure = "Download request failed with status: " + status_text(status);
              return false;
            }
            auto length = content_length(head);
            // Refuses an update announced as too large before any of it is stored. A missing
            // length is no error, because the chunks are counted as well.
            if (length && *length > options.max_bytes) {
              failure = too_large("The update", options.max_bytes);
              return false;
            }
            // Sent only once the status and length are accepted, so a refused response produces no
            // events. contentLength is null when the length is unknown.
            on_event(Json{{"event", "Started"},
                          {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
            return true;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            // Counts what really arrives, since the announced length may be missing or wrong.
            if (into.size() + chunk.size() > options.max_bytes) {
              failure = too_large("The update", options.max_bytes);
              return false;
            }
            if (auto written = into.append(chunk); !written) {
              failure = written.error();
              return false;
            }
            // Reports the size of this chunk, not the running total, and only after it has been
            // written.
            on_event(Json{{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
            return true;
          }};
  // The caller's other headers are still sent; only its Accept gives way to the binary type.
  auto response = client->send(
      get_request(url, "application/octet-stream", headers, CallerAccept::Ignored), stream);
  // The callback's reason comes before the response error, so a full limit or a failed write is
  // reported as itself.
  if (failure) return fail(*failure);
  if (!response) return fail(response.error());
  // Finishing the file comes before the last event, so Finished is not sent for a download that
  // could not be completed.
  if (auto mapped = into.finish(); !mapped) return fail(mapped.error());
  on_event(Json{{"event", "Finished"}});
  return {};
}

}  // namespace tovira::updater
