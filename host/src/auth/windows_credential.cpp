/*
 * Builds the record that stores a secret in the Windows Credential Manager, and turns a stored
 * blob back into text. make_credential_record converts the names to UTF-16 and checks their
 * lengths first, and encodes the secret only once they pass. Nothing here calls the system or
 * keeps state: each function works on its arguments alone.
 */
#include "auth/windows_credential.hpp"

#include "auth/messages.hpp"
#include "support/utf8.hpp"

namespace tovira::auth {
namespace {

Result<std::u16string> wide(std::string_view text) {
  return support::utf8_to_utf16(text);
}

// Sizes count UTF-16 code units, so a character outside the basic plane counts as two. A size
// equal to its limit passes: 513 units of user name are accepted, 514 are not. Only the target
// name must not be empty.
Status check_identity(const CredentialRecord& r) {
  if (r.target_name.empty()) return fail("the target name is empty");
  if (r.target_name.size() > kMaxTargetNameLength) return fail("the target name is too long");
  if (r.user_name.size() > kMaxUserNameLength) return fail("the user name is too long");
  if (r.target_alias.size() > kMaxAliasLength) return fail("the target alias is too long");
  if (r.comment.size() > kMaxCommentLength) return fail("the comment is too long");
  return {};
}

}  // namespace

Result<std::string> encode_credential_blob(std::string_view secret) {
  auto units = wide(secret);
  if (!units) return fail(units.error());
  std::string blob;
  blob.reserve(units->size() * 2);
  // Low byte first whatever the machine's byte order: "é" (U+00E9) becomes the bytes E9 00.
  for (char16_t u : *units) {
    blob += static_cast<char>(u & 0xFF);
    blob += static_cast<char>(u >> 8);
  }
  return blob;
}

std::optional<std::string> decode_credential_blob(std::string_view blob) {
  if (blob.size() % 2 != 0) return std::nullopt;
  std::u16string units;
  units.reserve(blob.size() / 2);
  // The even size checked above keeps i + 1 in range. Without the unsigned char casts, a signed
  // char E9 would widen to FFE9 and overwrite the high byte.
  for (std::size_t i = 0; i < blob.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(blob[i]) |
                                   (static_cast<unsigned char>(blob[i + 1]) << 8));
  auto text = support::utf16_to_utf8(units);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string credential_target_name(std::string_view service, std::string_view account) {
  return std::string(account) + "." + std::string(service);
}

Result<CredentialRecord> make_credential_record(std::string_view service, std::string_view account,
                                                std::string_view secret) {
  auto target = wide(credential_target_name(service, account));
  auto user = wide(account);
  auto comment = wide(kCredentialComment);
  if (!target || !user || !comment)
    return fail(messages::with_detail(messages::kVaultUnaddressable, "invalid UTF-8 text"));
  CredentialRecord record{std::move(*target), std::move(*user), u"", std::move(*comment), {}};
  if (auto ok = check_identity(record); !ok)
    return fail(messages::with_detail(messages::kVaultUnaddressable, ok.error()));
  auto blob = encode_credential_blob(secret);
  if (!blob) return fail(messages::with_detail(messages::kVaultWriteFailed, blob.error()));
  // Measured after encoding, in bytes: 1280 ASCII characters fill the 2560 exactly and one more is
  // refused.
  if (blob->size() > kMaxCredentialBlobBytes)
    return fail(
        messages::with_detail(messages::kVaultWriteFailed, "the secret is larger than 2560 bytes"));
  record.blob = std::move(*blob);
  return record;
}

}  // namespace tovira::auth
