#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "support/http_client.hpp"
#include "support/result.hpp"

namespace tovira::updater {

using Headers = std::vector<support::HttpHeader>;
using EventSink = std::function<void(const Json&)>;

class DownloadFile;

struct TransferOptions {
  std::string user_agent;
  std::string ca_file;                   // extra trust anchor (tests); empty = system store
  std::size_t max_bytes = 0;             // the body may not be larger
  std::chrono::milliseconds timeout{0};  // whole request; 0 = none
  std::string proxy;                     // empty = none configured
  std::stop_token stop;                  // the program is ending: the transfer stops at once
};

enum class CallerAccept { Wins, Ignored };

// A GET asking for `accept` plus the caller's headers. With CallerAccept::Wins a caller's own
// Accept header replaces `accept`; otherwise the caller's Accept headers are left out.
support::HttpRequest get_request(std::string url, std::string_view accept, const Headers& headers,
                                 CallerAccept caller_accept = CallerAccept::Wins);

bool is_https(std::string_view url);

// The endpoint's manifest body, or nothing when it answers 204.
Result<std::optional<std::string>> fetch_manifest(const std::string& url, const Headers& headers,
                                                  const TransferOptions& options);

// Writes the installer's bytes to `into` (not kept in memory); "Started", "Progress" per chunk
// and "Finished" go to `on_event`.
Status download_release(const std::string& url, const Headers& headers,
                        const TransferOptions& options, const EventSink& on_event,
                        DownloadFile& into);

}  // namespace tovira::updater
