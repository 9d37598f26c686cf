#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::support {

// Deeper documents are refused: the value stays shallow enough that copying or destroying it
// never exhausts the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonLimits {
  std::size_t max_depth = kMaxJsonDepth;  // arrays and objects open at once, at most
  std::size_t max_bytes = 0;              // 0 = no bound on the text's length
  bool refuse_repeated_members = false;   // a name given twice in any object fails the parse
};

// One JSON document with nothing but white space after it. Besides the value it remembers the
// names given more than once (each object keeps the last value given for a name).
struct StrictJson {
  Json value;
  std::set<std::string, std::less<>> repeated_members;  // of the top-level object
  std::optional<std::string> first_repeated_member;     // in any object, at any depth
};

// Parses outside input in time linear in its length, within `limits`.
Result<StrictJson> parse_strict_json(std::string_view text, JsonLimits limits = {});

// Typed access to the members of a top-level JSON object, for decoding documents of a fixed
// shape: unknown members are ignored, a known member given twice is an error.
class JsonObjectReader {
 public:
  static Result<JsonObjectReader> parse(std::string_view text);

  Result<std::string> required_string(std::string_view name) const;
  // Absent and null both give no value.
  Result<std::optional<std::string>> optional_string(std::string_view name) const;
  // Whole numbers in the signed 64-bit range only: fractions and exponents are refused.
  Result<std::optional<std::int64_t>> optional_int64(std::string_view name) const;
  // Absent gives no value; null is a type error.
  Result<std::optional<std::vector<std::string>>> optional_string_array(
      std::string_view name) const;

 private:
  explicit JsonObjectReader(StrictJson doc) : doc_(std::move(doc)) {}
  Result<const Json*> member(std::string_view name) const;  // nullptr when absent
  StrictJson doc_;
};

}  // namespace tovira::support
