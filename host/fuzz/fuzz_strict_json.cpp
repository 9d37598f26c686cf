// libFuzzer target: arbitrary bytes through the strict JSON layer and its typed reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/strict_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovira::support;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (JsonLimits limits :
       {JsonLimits{}, JsonLimits{.max_depth = 3, .refuse_repeated_members = true}}) {
    auto doc = parse_strict_json(text, limits);
    if (!doc) continue;
    tovira::Json copy = doc->value;  // copy and destruction stay within the stack
    (void)copy.dump(-1, ' ', false, tovira::Json::error_handler_t::replace);
  }
  if (auto reader = JsonObjectReader::parse(text)) {
    for (std::string_view name :
         {"a", "issuer", "expires_in", "code_challenge_methods_supported"}) {
      (void)reader->required_string(name);
      (void)reader->optional_string(name);
      (void)reader->optional_int64(name);
      (void)reader->optional_string_array(name);
    }
  }
  return 0;
}
