/*
 * Decides whether a window may call an operation: check_permission goes through the grants and has
 * glob_match test their patterns against the window's label.
 */
#include "app/permissions.hpp"

#include <algorithm>
#include <string>

namespace tovira::app {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point: linear in practice, no recursion on long input.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The last star takes in one more character: with "a*c" and "abcc" the c first matches at
      // index 2, then the star grows to "bc".
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Status check_permission(std::span<const Grant> grants, std::string_view operation,
                        std::string_view window_label) {
  // One matching grant is enough; with no grants the call is refused.
  for (const auto& g : grants) {
    if (std::ranges::find(g.operations, operation) == g.operations.end()) continue;
    for (const auto& pattern : g.window_patterns)
      if (glob_match(pattern, window_label)) return {};
  }
  return fail("Command " + std::string(operation) + " not allowed by ACL");
}

}  // namespace tovira::app
