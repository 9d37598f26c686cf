/*
 * Holds the text and byte helpers to exact results: base64url, random bytes and SHA-256, equality
 * in constant time, form encoding, file URLs and UTF-8. Many inputs sit at the edge of a format,
 * where a lenient decoder would still give an answer. Byte strings that hold a NUL get an explicit
 * length, since a plain literal would end at the NUL.
 */
#include <gtest/gtest.h>

#include "support/base64url.hpp"
#include "support/crypto.hpp"
#include "support/form_encoding.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace tovira::support {
namespace {

TEST(Base64Url, RoundTripsWithoutPadding) {
  for (std::string bytes : {std::string(""), std::string("f"), std::string("fo"),
                            std::string("foo"), std::string("\xff\xfe\x00\x01", 4)}) {
    auto text = base64url_encode(bytes);
    EXPECT_EQ(text.find('='), std::string::npos);
    EXPECT_EQ(base64url_decode(text).value(), bytes);
  }
  // 0xFB 0xFF splits into the six-bit groups 62, 63 and 60, so this covers both characters that
  // differ from plain base64.
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
}

TEST(Base64Url, RefusesWhatIsNotStrictUnpaddedBase64Url) {
  // "Zh" has a possible length but leaves non-zero bits after its one byte ("Zg" is the form for
  // "f"), and a lone "Z" carries only six bits.
  for (std::string_view bad : {"Zm8=", "Zm9v+", "Zm9v/", "Zm9v!", "Zg==", "Zh", "Z", "Zm9 v"})
    EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
}

TEST(Crypto, RandomBytesAndSha256) {
  EXPECT_EQ(random_bytes(32).size(), 32u);
  EXPECT_NE(random_bytes(32), random_bytes(32));
  EXPECT_EQ(base64url_encode(sha256("abc")), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
}

TEST(Crypto, EqualInConstantTimeComparesEveryByteAndTheLength) {
  EXPECT_TRUE(equal_in_constant_time("", ""));
  EXPECT_TRUE(equal_in_constant_time("state", "state"));
  EXPECT_TRUE(equal_in_constant_time(std::string("a\0b", 3), std::string("a\0b", 3)));
  EXPECT_FALSE(equal_in_constant_time(std::string("a\0b", 3), std::string("a\0c", 3)));
  EXPECT_FALSE(equal_in_constant_time("state", "statE"));
  EXPECT_FALSE(equal_in_constant_time("Xtate", "state"));
  EXPECT_FALSE(equal_in_constant_time("state", "stat"));
  EXPECT_FALSE(equal_in_constant_time("", "s"));
}

TEST(FormEncoding, KeepsOnlyLettersDigitsAndStarDashDotUnderscore) {
  EXPECT_EQ(form_encode("aZ09*-._ ~!/:?&=+%é"), "aZ09*-._+%7E%21%2F%3A%3F%26%3D%2B%25%C3%A9");
  EXPECT_EQ(form_encode_pairs({{"a b", "c&d"}, {"e", ""}}), "a+b=c%26d&e=");
}

TEST(FormEncoding, DecodesPairsInOrder) {
  // The empty pair between && is dropped, a name without = gets an empty value, broken escapes
  // stay as text, and the byte FF becomes U+FFFD.
  auto pairs = form_decode("code=a&&state=x%2By+z&flag&code=b&bad=%zz%4&u=%C3%A1%FF");
  std::vector<FormPair> expected = {{"code", "a"}, {"state", "x+y z"}, {"flag", ""},
                                    {"code", "b"}, {"bad", "%zz%4"},   {"u", "á\xEF\xBF\xBD"}};
  EXPECT_EQ(pairs, expected);
}

TEST(FileUrl, EncodesWhatWouldEndOrBendTheUrl) {
  EXPECT_EQ(file_url("/tmp/tovira-updater-a1B2~/tovira-desktop.deb"),
            "file:///tmp/tovira-updater-a1B2~/tovira-desktop.deb");
  EXPECT_EQ(file_url("/home/ana/my tmp/#1?x%/ção"),
            "file:///home/ana/my%20tmp/%231%3Fx%25/%C3%A7%C3%A3o");
}

TEST(Utf8, ReplacesMaximalInvalidSubparts) {
  EXPECT_EQ(utf8_lossy("a\xC3\xA1"), "a\xC3\xA1");
  EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // ED allows no A0 after it, as that would encode a surrogate, so each of the three bytes is
  // replaced separately. The cut-off E2 82 above is one replacement.
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));
}

TEST(Utf8, ConvertsToUtf16AndRefusesUnpairedSurrogates) {
  auto units = utf8_to_utf16("a\xF0\x9F\x98\x80").value();
  // U+1F600 less 0x10000 is 0xF600: its top ten bits give D83D and its low ten bits DE00.
  EXPECT_EQ(units, (std::u16string{u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16_to_utf8(units).value(), "a\xF0\x9F\x98\x80");
  EXPECT_FALSE(utf16_to_utf8(std::u16string{0xD83D}).has_value());
  EXPECT_FALSE(utf16_to_utf8(std::u16string{0xDE00, u'a'}).has_value());
}

}  // namespace
}  // namespace tovira::support
