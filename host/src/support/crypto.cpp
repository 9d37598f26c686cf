/*
 * Thin wrappers around libsodium for random bytes, hashing and comparison; the public functions
 * first make sure the library is initialised, so callers need no set-up call.
 */
#include "support/crypto.hpp"

#include <sodium.h>

#include <cstdlib>

namespace tovira::support {
namespace {

void ensure_sodium() {
  // sodium_init is idempotent and thread-safe; it fails only without a random source.
  if (sodium_init() < 0) std::abort();
}

}  // namespace

std::string random_bytes(std::size_t count) {
  ensure_sodium();
  std::string out(count, '\0');
  randombytes_buf(out.data(), out.size());
  return out;
}

std::string sha256(std::string_view data) {
  ensure_sodium();
  std::string out(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return out;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  ensure_sodium();
  // The lengths must match before sodium_memcmp runs, because it reads a.size() bytes from both
  // sides.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tovira::support
