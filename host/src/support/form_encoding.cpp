/*
 * Writes and reads name=value pairs in the web form encoding. Encoding escapes names and values
 * separately before joining them; decoding splits first and unescapes afterwards, so an escaped
 * "&" or "=" stays part of the data.
 */
#include "support/form_encoding.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace tovira::support {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_component(std::string_view text) {
  std::string plus_as_space(text);
  // Pluses are replaced before the escapes are decoded, otherwise "%2B" would end up as a space.
  // UTF-8 repair comes last, once the bytes of a character are together.
  std::ranges::replace(plus_as_space, '+', ' ');
  return utf8_lossy(percent_decode(plus_as_space));
}

}  // namespace

std::string form_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // The unsigned type keeps the kHex index within 0 to 15 for bytes above 127: 0xC3 becomes "%C3".
  for (unsigned char c : value) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string form_encode_pairs(const std::vector<FormPair>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += form_encode(name);
    out += '=';
    out += form_encode(value);
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after it; a cut or malformed one such as "%4" or "%zz" is
    // kept as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<FormPair> form_decode(std::string_view text) {
  std::vector<FormPair> pairs;
  while (!text.empty()) {
    auto amp = text.find('&');
    auto piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    // Empty pieces are skipped, so "a=1&&b" gives ("a", "1") and ("b", "").
    if (piece.empty()) continue;
    // Only the first "=" separates: "a=b=c" has the value "b=c".
    auto eq = piece.find('=');
    auto name = piece.substr(0, eq);
    auto value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
    pairs.emplace_back(decode_component(name), decode_component(value));
  }
  return pairs;
}

}  // namespace tovira::support
