/*
 * Checks the rules for a session's lifetime and for the record that stores its refresh token in
 * Windows Credential Manager. The session tests pass the current time in as a number, so no clock
 * is involved. The credential tests build the record in memory and inspect its names, bytes and
 * size limits without touching the system's store. Two tables cover the lifetimes and the limits,
 * with values on both sides of each boundary.
 */
#include <gtest/gtest.h>

#include "auth/auth_session.hpp"
#include "auth/windows_credential.hpp"
#include "case_name.hpp"

namespace tovira::auth {
namespace {

struct ExpiryCase {
  std::optional<std::int64_t> expires_in;
  std::int64_t expected_offset;  // expires_at - now
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const ExpiryCase& c, std::ostream* out) {
  *out << (c.expires_in ? "expires_in " + std::to_string(*c.expires_in)
                        : std::string("no expires_in"));
}

class BuildSession : public testing::TestWithParam<ExpiryCase> {};

TEST_P(BuildSession, ExpiresAMinuteEarly) {
  // The response carries "rt" but the session must end up with "given": the refresh token comes
  // from the separate argument, not from the response.
  TokenResponse tokens{"at", "rt", std::nullopt, GetParam().expires_in};
  auto session = build_session(tokens, {"sub"}, "given", 1'000'000);
  EXPECT_EQ(session.expires_at - 1'000'000, GetParam().expected_offset);
  EXPECT_EQ(session.access_token, "at");
  EXPECT_EQ(session.refresh_token, "given");
}

// A known lifetime loses 60 seconds: 3600 gives 3540. Without one the offset is 840, the same as a
// lifetime of 900 would give. Zero and negative lifetimes are not rejected; they produce a session
// that has already expired.
INSTANTIATE_TEST_SUITE_P(Lifetimes, BuildSession,
                         testing::Values(ExpiryCase{std::nullopt, 840}, ExpiryCase{3600, 3540},
                                         ExpiryCase{0, -60}, ExpiryCase{-100, -160}),
                         [](const auto& info) {
                           auto in = info.param.expires_in;
                           return in ? testing_support::case_name(
                                           info.index, "expires_in " + std::to_string(*in))
                                     : testing_support::case_name(info.index, "no expires_in");
                         });

TEST(BuildSession, SaturatesInsteadOfWrapping) {
  // The exact result would be INT64_MAX + 1000 - 60, past the range, so it stops at the maximum.
  // Taking off the 60 after clamping would give a smaller number and fail here.
  TokenResponse tokens{"at", std::nullopt, std::nullopt, INT64_MAX};
  EXPECT_EQ(build_session(tokens, {"s"}, std::nullopt, 1000).expires_at, INT64_MAX);
  // At the other end, taking 60 from the minimum would wrap round to a large positive expiry,
  // making a dead session look valid.
  tokens.expires_in = INT64_MIN;
  EXPECT_EQ(build_session(tokens, {"s"}, std::nullopt, 0).expires_at, INT64_MIN);
}

TEST(Session, UsableOnlyMoreThanThirtySecondsBeforeExpiry) {
  AuthSession session{"at", std::nullopt, 1000, {"s"}};
  // At 969 there are 31 seconds left; at 970 exactly 30, which is already too few.
  EXPECT_TRUE(is_usable(session, 969));
  EXPECT_FALSE(is_usable(session, 970));
  EXPECT_FALSE(is_usable(session, 2000));
}

TEST(WindowsCredential, BlobIsUtf16LittleEndianWithoutTerminator) {
  auto blob = encode_credential_blob("aé\xF0\x9F\x98\x80").value();
  // "a" and "é" take one unit each and the emoji a surrogate pair, D83D DE00, so four units make 8
  // bytes with the low byte first. The explicit length keeps the zero bytes, at which a plain
  // literal would stop.
  EXPECT_EQ(blob, std::string("a\0\xE9\0\x3D\xD8\x00\xDE", 8));
  EXPECT_EQ(decode_credential_blob(blob), "aé\xF0\x9F\x98\x80");
  EXPECT_EQ(decode_credential_blob(blob.substr(0, 7)), std::nullopt);  // odd size
  EXPECT_EQ(decode_credential_blob(blob.substr(0, 6)), std::nullopt);  // lone surrogate
  EXPECT_EQ(decode_credential_blob(""), "");
}

TEST(WindowsCredential, RecordForTheRefreshToken) {
  auto record = make_credential_record("com.brivon.tovira", "brivon-refresh-token", "tok").value();
  // The target joins the account, a dot and the service, in that order; this is also what the
  // length limits below add up.
  EXPECT_EQ(record.target_name, u"brivon-refresh-token.com.brivon.tovira");
  EXPECT_EQ(record.user_name, u"brivon-refresh-token");
  EXPECT_TRUE(record.target_alias.empty());
  EXPECT_LE(record.comment.size(), kMaxCommentLength);
  EXPECT_EQ(record.blob, std::string("t\0o\0k\0", 6));
}

struct LimitCase {
  std::string service;
  std::string account;
  // The token is built from "x", so each unit is one UTF-16 code unit and two bytes in the blob.
  std::size_t token_units;
  // Empty when the record must be accepted. Otherwise the prefix tells which check refused it.
  std::optional<std::string> error_prefix;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << ("service of " + std::to_string(c.service.size()) + ", account of " +
           std::to_string(c.account.size()) + ", token of " + std::to_string(c.token_units));
}

class CredentialLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(CredentialLimits, AreCheckedBeforeAnyWrite) {
  const auto& c = GetParam();
  auto record = make_credential_record(c.service, c.account, std::string(c.token_units, 'x'));
  if (!c.error_prefix) {
    EXPECT_TRUE(record.has_value()) << record.error();
    return;
  }
  ASSERT_FALSE(record.has_value());
  EXPECT_TRUE(record.error().starts_with(*c.error_prefix)) << record.error();
}

// Names that are too long report the first text, a token that is too long the second.
const std::string kOpen = "Não foi possível abrir o cofre do sistema: ";
const std::string kWrite = "Não foi possível guardar a sessão: ";

// The token may have 1280 units, which is 2560 bytes, and the account 513 characters. In the
// service cases "acct" and the dot take 5 characters, so 32767 - 5 fills the target name to
// exactly 32767 and passes, while one more is refused.
INSTANTIATE_TEST_SUITE_P(
    Limits, CredentialLimits,
    testing::Values(LimitCase{"app", "brivon-refresh-token", 1280, std::nullopt},
                    LimitCase{"app", "brivon-refresh-token", 1281, kWrite},
                    LimitCase{"app", "brivon-refresh-token", 2000, kWrite},
                    LimitCase{"app", std::string(513, 'u'), 1, std::nullopt},
                    LimitCase{"app", std::string(514, 'u'), 1, kOpen},
                    LimitCase{std::string(32768 - 5, 's'), "acct", 1, kOpen},
                    LimitCase{std::string(32767 - 5, 's'), "acct", 1, std::nullopt}),
    [](const auto& info) {
      // The name is built from lengths, because the strings themselves run to tens of thousands of
      // characters.
      const auto& c = info.param;
      return testing_support::case_name(
          info.index, "service " + std::to_string(c.service.size()) + " account " +
                          std::to_string(c.account.size()) + " token " +
                          std::to_string(c.token_units) + (c.error_prefix ? " refused" : " kept"));
    });

}  // namespace
}  // namespace tovira::auth
