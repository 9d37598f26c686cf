#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovira::support {

using FormPair = std::pair<std::string, std::string>;

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, space becomes "+",
// every other byte is percent-encoded.
std::string form_encode(std::string_view value);

// "name=value" pairs joined by "&", in the order given.
std::string form_encode_pairs(const std::vector<FormPair>& pairs);

// Splits a query or form body into percent-decoded pairs ("+" as space), in order; empty
// pieces are skipped and invalid UTF-8 becomes U+FFFD.
std::vector<FormPair> form_decode(std::string_view text);

// Percent-decoding alone; malformed escapes stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace tovira::support
