#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::auth {

// Limits of a generic Windows credential, in UTF-16 code units unless noted.
inline constexpr std::size_t kMaxCredentialBlobBytes = 2560;
inline constexpr std::size_t kMaxUserNameLength = 513;
inline constexpr std::size_t kMaxAliasLength = 256;
inline constexpr std::size_t kMaxCommentLength = 256;
inline constexpr std::size_t kMaxTargetNameLength = 32767;
inline constexpr std::string_view kCredentialComment = "Tovira credential vault 1";

// The record written to the Credential Manager, strings as UTF-16 ready for the W calls.
struct CredentialRecord {
  std::u16string target_name;
  std::u16string user_name;
  std::u16string target_alias;
  std::u16string comment;
  std::string blob;  // the secret as UTF-16 little-endian, no terminating zero
};

// UTF-16LE without terminator; the size is twice the code units.
Result<std::string> encode_credential_blob(std::string_view secret);
// Absent for an odd size or an unpaired surrogate.
std::optional<std::string> decode_credential_blob(std::string_view blob);

// "{account}.{service}".
std::string credential_target_name(std::string_view service, std::string_view account);

// The record for `secret`, checked against every limit before anything is written.
Result<CredentialRecord> make_credential_record(std::string_view service, std::string_view account,
                                                std::string_view secret);

}  // namespace tovira::auth
