/*
 * Exercises public key parsing and signature verification against keys and signatures that the
 * minisign tool makes during the run. One key signs and is the verifying key throughout, while a
 * second exists to produce a signature by a stranger. Signatures travel as base64 text of the
 * whole signature file, so a tampered case decodes the file, swaps one line and encodes it again.
 * The verification test is a table in which an empty error prefix means acceptance.
 */
#include "app/updater/minisign.hpp"

#include <gtest/gtest.h>

#include "updater/test_support.hpp"

namespace tovira::updater {
namespace {
using testing::base64;
using testing::bytes_of;
using testing::MinisignKey;
using testing::unbase64;

// Takes and returns base64, but `line` counts from 0 in the decoded text: 0 is the untrusted
// comment, 1 the signature, 2 the trusted comment. The newline after the line stays. The line must
// exist, because the search for its start does not check for a missing newline.
std::string replace_line(const std::string& b64_file, int line, const std::string& text) {
  auto file = unbase64(b64_file);
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  file.replace(start, file.find('\n', start) - start, text);
  return base64(file);
}

class MinisignTest : public ::testing::Test {
 protected:
  // The pairs are made once and shared by the tests, as each one costs a run of the external tool.
  static void SetUpTestSuite() {
    key_ = new MinisignKey;
    other_key_ = new MinisignKey;
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_key_;
  }
  static inline MinisignKey* key_ = nullptr;
  static inline MinisignKey* other_key_ = nullptr;
};

TEST_F(MinisignTest, AcceptsEveryFormOfThePublicKey) {
  auto line = parse_public_key(key_->public_key_line());
  ASSERT_TRUE(line) << line.error();
  // The tool drops leading zeros of the key id in the comment.
  const auto short_id_comment =
      unbase64(replace_line(base64(key_->public_file_text()), 0,
                            "untrusted comment: minisign public key 30A7AF192BECF96"));
  // The first line is only a comment, so neither its wording nor the base64 wrapping may change
  // the parsed key or key id.
  for (const auto& form :
       {key_->public_file_text(), base64(key_->public_file_text()), short_id_comment}) {
    auto key = parse_public_key(form);
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key->key, line->key);
    EXPECT_EQ(key->key_id, line->key_id);
  }
  // The build setting holds the file as one base64 line. Its length varies: the tool writes
  // the key id in the comment without leading zeros.
  EXPECT_EQ(base64(key_->public_file_text()).find_first_of("\r\n"), std::string::npos);
  EXPECT_FALSE(parse_public_key("RWQ not a key"));
}

TEST_F(MinisignTest, ChecksSignaturesMadeByTheMinisignTool) {
  const std::string data = "installer bytes \x01\x02\x03";
  auto good = key_->sign(data);
  // Cuts out the second line, the signature itself. Its first 40 characters are still valid base64
  // but decode to only 30 bytes, so the short case gets past decoding and fails on length.
  auto sig_line = unbase64(good).substr(unbase64(good).find('\n') + 1);
  sig_line = sig_line.substr(0, sig_line.find('\n'));

  struct Case {
    std::string name;
    std::string signature;
    std::string data;
    std::string error_prefix;  // empty: accepted
  };
  const std::vector<Case> cases{
      {"prehashed ED", good, data, ""},
      {"legacy Ed", key_->sign(data, /*legacy=*/true), data, ""},
      {"empty data", key_->sign(""), "", ""},
      {"other bytes", good, data + "!", "The signature does not match the downloaded update"},
      {"legacy over other bytes", key_->sign(data, true), "x",
       "The signature does not match the downloaded update"},
      {"other key", other_key_->sign(data), data, "The signature was made with key "},
      {"edited trusted comment", replace_line(good, 2, "trusted comment: edited"), data,
       "The signature does not cover its trusted comment"},
      {"truncated", good.substr(0, good.size() / 2), data, "The signature "},
      {"not base64", "%%% not base64 %%%", data, "The signature could not be decoded as base64: "},
      {"not base64 inside", replace_line(good, 1, "@@@@"), data,
       "The signature could not be decoded as base64: "},
      {"short signature line", replace_line(good, 1, sig_line.substr(0, 40)), data,
       "The signature is not a minisign signature"},
      {"empty", "", data, "The signature is not a minisign signature"},
  };
  auto key = parse_public_key(key_->public_file_text());
  ASSERT_TRUE(key);
  for (const auto& c : cases) {
    auto result = verify_minisign(*key, c.signature, bytes_of(c.data));
    // The streamed text is evaluated only when the expectation fails, so error() is not called on
    // an accepted result.
    if (c.error_prefix.empty()) {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_TRUE(result.error().starts_with(c.error_prefix)) << c.name << ": " << result.error();
    }
  }
}

}  // namespace
}  // namespace tovira::updater
