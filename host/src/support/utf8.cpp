/*
 * Converts between UTF-8 and UTF-16, and checks or repairs UTF-8. The three functions that read
 * UTF-8 share one loop: decode_one looks at the front of the text and the loop removes the length
 * it reports, which is at least 1 even on failure, so the loop ends. They differ in what a bad
 * sequence does: it is replaced, gives false or gives an error.
 */
#include "support/utf8.hpp"

#include <cstdint>

namespace tovira::support {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes consumed
  bool valid = false;
};

bool in(unsigned char b, unsigned char lo, unsigned char hi) {
  return b >= lo && b <= hi;
}

// Decodes one sequence at the start of `s`; on failure `length` is the maximal invalid subpart.
Decoded decode_one(std::string_view s) {
  // Reads s[0] untested, so the text must not be empty; the callers' loops see to that.
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  // Range of the second byte only. The branches narrow it to refuse overlong forms (E0, F0),
  // surrogates (ED) and values above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (in(b0, 0xC2, 0xDF)) {
    need = 1, cp = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    need = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (in(b0, 0xF0, 0xF4)) {
    need = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= s.size()) return {0, i, false};
    auto b = static_cast<unsigned char>(s[i]);
    // The offending byte is left for the next round: E2 82 41 fails at i = 2 with length 2, so
    // utf8_lossy gives one U+FFFD and then "A".
    if (!in(b, i == 1 ? lo : 0x80, i == 1 ? hi : 0xBF)) return {0, i, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    auto d = decode_one(bytes);
    if (d.valid)
      out.append(bytes.substr(0, d.length));
    else
      out.append(kReplacement);
    bytes.remove_prefix(d.length);
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    auto d = decode_one(bytes);
    if (!d.valid) return false;
    bytes.remove_prefix(d.length);
  }
  return true;
}

Result<std::u16string> utf8_to_utf16(std::string_view text) {
  std::u16string out;
  while (!text.empty()) {
    auto d = decode_one(text);
    if (!d.valid) return fail("invalid UTF-8 text");
    if (d.code_point < 0x10000) {
      out += static_cast<char16_t>(d.code_point);
    } else {
      // U+1F600 gives v = 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
      // 0xDE00.
      char32_t v = d.code_point - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

Result<std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // A low half met here has no high half before it, since a proper pair is consumed whole by the
    // ++i below.
    if (u >= 0xDC00 && u <= 0xDFFF) return fail("unpaired surrogate in UTF-16 text");
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
        return fail("unpaired surrogate in UTF-16 text");
      u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    append_utf8(out, u);
  }
  return out;
}

}  // namespace tovira::support
