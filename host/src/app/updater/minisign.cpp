/*
 * Reads minisign public keys and checks minisign signatures with libsodium. parse_public_key tries
 * the accepted key forms in turn. verify_minisign unwraps the outer base64, splits the file into
 * its four lines with parse_signature_file, compares key ids, and then verifies two signatures:
 * one over the data and one over the first signature plus the trusted comment. Both entry points
 * call sodium_ready before other work, and success is returned only after every check has passed.
 */
#include "app/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tovira::updater {
namespace {

// Both layouts start with two algorithm letters and an 8-byte key id, which makes a key 42 bytes
// and a signature 74. The copies at offsets 2 and 10 below follow from this.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
  // sodium_init gives 0 on the first start, 1 when already started and -1 on failure.
  return sodium_init() >= 0;  // idempotent and thread-safe
}

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  // Without this return, blank text would pass npos to substr, which throws.
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Four characters carry three bytes, and the extra 3 leaves room for an incomplete last group. A
  // 56-character key line gets 45 bytes of room and uses 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, libsodium stops at a foreign character and can still return 0, so
  // the decode counts only if the end was reached. No characters are ignored, hence a line break
  // inside the text is an error.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return fail("not valid base64 text");
  out.resize(length);
  return out;
}

// Empty lines in the middle are kept, so line positions stay meaningful, while a final newline
// adds no extra line. CRLF endings are accepted.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return lines;
}

std::optional<PublicKey> key_from_line(std::string_view line) {
  auto raw = base64_decode(trim(line));
  // The length test comes first, so the two letters and the copies below stay within the buffer.
  if (!raw || raw->size() != kKeyBytes || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
  PublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

std::optional<PublicKey> key_from_file_text(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) return std::nullopt;
  return key_from_line(lines[1]);
}

struct SignatureFile {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

Result<SignatureFile> parse_signature_file(std::string_view text) {
  auto bad = [](std::string what) {
    return fail("The signature is not a minisign signature: " + what);
  };
  auto lines = lines_of(text);
  if (lines.size() < 4) return bad("it has fewer than four lines");
  if (!lines[0].starts_with("untrusted comment:")) return bad("the first line is not a comment");
  if (!lines[2].starts_with(kTrustedPrefix)) return bad("the trusted comment is missing");
  auto sig = base64_decode(trim(lines[1]));
  if (!sig)
    return fail("The signature could not be decoded as base64: its signature line is " +
                sig.error());
  if (sig->size() != kSignatureBytes) return bad("the signature line has the wrong length");
  SignatureFile file;
  if ((*sig)[0] != 'E' || ((*sig)[1] != 'D' && (*sig)[1] != 'd'))
    return bad("the signature algorithm is not Ed25519");
  // "ED" means the signature was made over a digest of the data, "Ed" over the data itself;
  // verify_minisign chooses its message by this flag.
  file.prehashed = (*sig)[1] == 'D';
  std::copy_n(sig->begin() + 2, 8, file.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, file.signature.begin());
  // Not trimmed, because the global signature covers the comment's exact bytes; a lost trailing
  // space would make it fail.
  file.trusted_comment = lines[2].substr(kTrustedPrefix.size());
  auto global = base64_decode(trim(lines[3]));
  if (!global)
    return fail("The signature could not be decoded as base64: its global signature is " +
                global.error());
  if (global->size() != 64) return bad("the global signature has the wrong length");
  std::copy_n(global->begin(), 64, file.global_signature.begin());
  return file;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {  // minisign prints ids little-endian
    constexpr char digits[] = "0123456789ABCDEF";
    out += digits[*it >> 4];
    out += digits[*it & 15];
  }
  return out;
}

// libsodium reads 64 bytes from sig whatever the span's size, so callers must pass a full
// signature; both pass 64-byte arrays.
bool ed25519_verify(std::span<const std::uint8_t> sig, std::span<const std::uint8_t> message,
                    const PublicKey& key) {
  return crypto_sign_verify_detached(sig.data(), message.data(), message.size(), key.key.data()) ==
         0;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
  if (!sodium_ready()) return fail("the cryptography library could not be initialised");
  auto t = trim(text);
  // The forms cannot be confused: file text holds spaces and line breaks, which base64_decode
  // refuses, and an encoded file does not decode to exactly 42 bytes starting with "Ed".
  if (auto key = key_from_line(t)) return *key;
  if (auto key = key_from_file_text(t)) return *key;
  if (auto decoded = base64_decode(t)) {
    std::string file(decoded->begin(), decoded->end());
    if (auto key = key_from_file_text(file)) return *key;
  }
  return fail("the update public key is not a minisign Ed25519 public key");
}

Status verify_minisign(const PublicKey& key, std::string_view signature,
                       std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return fail("The signature could not be checked: libsodium failed to start");
  auto decoded = base64_decode(trim(signature));
  if (!decoded) return fail("The signature could not be decoded as base64: " + decoded.error());
  auto file = parse_signature_file(
      std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
  if (!file) return fail(file.error());
  // A matching id proves nothing by itself. Comparing it first lets a signature from another key
  // be reported as such and not as damaged data.
  if (file->key_id != key.key_id)
    return fail("The signature was made with key " + hex(file->key_id) +
                ", not with the update key " + hex(key.key_id));
  // Declared outside the branch because message may become a view of it and is still read by the
  // verification below.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  auto message = data;
  if (file->prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  if (!ed25519_verify(file->signature, message, key))
    return fail("The signature does not match the downloaded update");
  // Rebuilds the bytes the global signature was made over: the 64 raw signature bytes followed
  // directly by the comment text, without its prefix.
  std::vector<std::uint8_t> global(file->signature.begin(), file->signature.end());
  global.insert(global.end(), file->trusted_comment.begin(), file->trusted_comment.end());
  if (!ed25519_verify(file->global_signature, global, key))
    return fail("The signature does not cover its trusted comment: the comment was altered");
  return {};
}

}  // namespace tovira::updater
