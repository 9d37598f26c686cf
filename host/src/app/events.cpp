/*
 * Checks event names before anything is sent to a window. is_valid_event_name decodes the name one
 * code point at a time and accepts letters, digits and four punctuation marks. Both emit functions
 * go through check_event_name first, so a bad name returns an error and nothing is delivered.
 */
#include "app/events.hpp"

#include <locale.h>
#include <wctype.h>

#include <string>

namespace tovira::app {
namespace {

// Decodes one UTF-8 sequence; returns false on malformed input.
bool next_code_point(std::string_view s, size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  // The leading bits give the length; 0 marks a byte that cannot start a sequence. For "ç", bytes
  // C3 A7, the length is 2, the mask 0x1F leaves 3, and adding the six bits 0x27 gives 0xE7.
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return false;
  cp = len == 1 ? b : b & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Moves on only after a complete sequence; on failure `i` is left unchanged.
  i += len;
  return true;
}

bool is_letter_or_digit(char32_t cp) {
  if (cp < 0x80) return std::isalnum(static_cast<int>(cp)) != 0;
  // The C.UTF-8 locale classifies every script; a per-call locale keeps the process locale alone.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // If the locale could not be created, letters outside ASCII are refused.
  return utf8 && iswalnum_l(static_cast<wint_t>(cp), utf8);
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  // The loop has no step of its own: next_code_point advances `i`.
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    if (!next_code_point(name, i, cp)) return false;
    if (cp == '-' || cp == '/' || cp == ':' || cp == '_') continue;
    if (!is_letter_or_digit(cp)) return false;
  }
  return true;
}

static Status check_event_name(std::string_view event) {
  if (is_valid_event_name(event)) return {};
  return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
}

Status emit_event(platform::Framework& framework, std::string_view label, std::string_view event,
                  const Json& payload) {
  if (auto checked = check_event_name(event); !checked) return checked;
  return framework.emit(label, event, payload);
}

Status emit_event_to_all(platform::Framework& framework, std::string_view event,
                         const Json& payload) {
  if (auto checked = check_event_name(event); !checked) return checked;
  return framework.emit_all(event, payload);
}

}  // namespace tovira::app
