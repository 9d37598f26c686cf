#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "support/http_client.hpp"
#include "support/result.hpp"

namespace tovira::updater {

using Headers = std::vector<support::HttpHeader>;
using EventSink = std::function<void(const Json&)>;

struct TransferOptions {
  std::string user_agent;
  std::string ca_file;        // extra trust anchor (tests); empty = system store
  std::size_t max_bytes = 0;  // the body may not be larger
};

// A GET with `accept` unless the caller's headers carry their own Accept, then theirs.
support::HttpRequest get_request(std::string url, std::string_view accept, const Headers& headers);

bool is_https(std::string_view url);

// The endpoint's manifest body, or nothing when it answers 204.
Result<std::optional<std::string>> fetch_manifest(const std::string& url, const Headers& headers,
                                                  const TransferOptions& options);

// The installer's bytes; "Started", "Progress" per chunk and "Finished" go to `on_event`.
Result<std::vector<std::uint8_t>> download_release(const std::string& url, const Headers& headers,
                                                   const TransferOptions& options,
                                                   const EventSink& on_event);

}  // namespace tovira::updater
