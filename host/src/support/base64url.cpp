/*
 * Converts between raw bytes and unpadded base64url text with libsodium, sizing each buffer
 * beforehand.
 */
#include "support/base64url.hpp"

#include <sodium.h>

namespace tovira::support {

std::string base64url_encode(std::string_view bytes) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length macro counts a terminating zero: 4 bytes need 6 characters, so 7.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the encoder's terminating zero
  return out;
}

Result<std::string> base64url_decode(std::string_view text) {
  // An upper bound, cut to the real length later: 6 characters reserve 6 / 4 * 3 + 3 = 6 bytes and
  // decode to 4.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  // A null end pointer makes libsodium refuse anything it could not consume.
  int rc = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                             text.size(), nullptr, &length, nullptr,
                             sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  if (rc != 0) return fail("invalid base64url text");
  out.resize(length);
  return out;
}

}  // namespace tovira::support
