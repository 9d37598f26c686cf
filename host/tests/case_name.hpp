#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace tovira::testing_support {

// A parameterised case's name from its position and a text that shows what it tries:
// letters and digits kept, runs of anything else as one '_', at most 40 characters.
inline std::string case_name(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index) + "_";
  for (unsigned char c : text) {
    if (name.size() >= 40) break;
    if (std::isalnum(c))
      name += static_cast<char>(c);
    else if (name.back() != '_')
      name += '_';
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

}  // namespace tovira::testing_support
