#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::support {

// One JSON document with nothing but white space after it. Besides the value it remembers the
// names given more than once in the top-level object (the value keeps the last of them).
struct StrictJson {
  Json value;
  std::set<std::string, std::less<>> repeated_members;
};

Result<StrictJson> parse_strict_json(std::string_view text);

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
