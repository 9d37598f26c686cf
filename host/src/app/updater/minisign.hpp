#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::updater {

// An Ed25519 minisign public key.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the key line itself (base64 of "Ed", key id and key), the whole public-key file
// text, or the base64 text of that file (the form the build setting carries).
Result<PublicKey> parse_public_key(std::string_view text);

// Checks `signature` (the base64 text of a whole .minisig file) over `data`: the key id must
// match, the Ed25519 signature must verify (over the BLAKE2b-512 digest of the data for "ED",
// over the data itself for the legacy "Ed"), and so must the trusted comment's global signature.
// Every failure message begins "The signature ".
Status verify_minisign(const PublicKey& key, std::string_view signature,
                       std::span<const std::uint8_t> data);

}  // namespace tovira::updater
