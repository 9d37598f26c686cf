#include <gtest/gtest.h>

#include "support/strict_json.hpp"
#include "support/url.hpp"

namespace tovira::support {
namespace {

TEST(StrictJson, NotesRepeatedTopLevelMembersOnly) {
  auto doc = parse_strict_json(R"({"a":1,"b":{"c":1,"c":2},"a":3})").value();
  EXPECT_EQ(doc.repeated_members, (std::set<std::string, std::less<>>{"a"}));
  EXPECT_EQ(doc.value["a"], 3);
  EXPECT_EQ(doc.value["b"]["c"], 2);
}

TEST(StrictJson, RefusesTrailingTextAndTruncation) {
  EXPECT_TRUE(parse_strict_json("{} \n\t").has_value());
  for (std::string_view bad : {"{} x", "{}{}", "{\"a\":", "", "[1,]", "{\"a\":\"\xff\"}"})
    EXPECT_FALSE(parse_strict_json(bad).has_value()) << bad;
}

struct ReaderCase {
  std::string body;
  bool ok;
};

class OptionalInt64 : public testing::TestWithParam<ReaderCase> {};

TEST_P(OptionalInt64, AcceptsOnlyWholeSigned64BitNumbers) {
  auto reader = JsonObjectReader::parse(GetParam().body).value();
  EXPECT_EQ(reader.optional_int64("n").has_value(), GetParam().ok) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, OptionalInt64,
    testing::Values(ReaderCase{R"({"n":3600})", true}, ReaderCase{R"({"n":-5})", true},
                    ReaderCase{R"({"n":null})", true}, ReaderCase{R"({})", true},
                    ReaderCase{R"({"n":9223372036854775807})", true},
                    ReaderCase{R"({"n":9223372036854775808})", false},
                    ReaderCase{R"({"n":3600.0})", false}, ReaderCase{R"({"n":1e3})", false},
                    ReaderCase{R"({"n":"3600"})", false}, ReaderCase{R"({"n":1,"n":2})", false}));

TEST(JsonObjectReader, TypedMembers) {
  auto reader =
      JsonObjectReader::parse(R"({"s":"x","z":null,"n":1,"arr":["a"],"bad":[1],"nul":null})")
          .value();
  EXPECT_EQ(reader.required_string("s").value(), "x");
  EXPECT_FALSE(reader.required_string("z").has_value());
  EXPECT_EQ(reader.required_string("missing").error(), "missing field `missing`");
  EXPECT_FALSE(reader.required_string("n").has_value());
  EXPECT_EQ(reader.optional_string("z").value(), std::nullopt);
  EXPECT_EQ(reader.optional_string_array("arr").value(), std::vector<std::string>{"a"});
  EXPECT_EQ(reader.optional_string_array("missing").value(), std::nullopt);
  EXPECT_FALSE(reader.optional_string_array("bad").has_value());
  EXPECT_FALSE(reader.optional_string_array("nul").has_value());
  EXPECT_FALSE(JsonObjectReader::parse("[]").has_value());
}

TEST(Url, ParsesAndReplacesTheQuery) {
  auto url = Url::parse("https://id.example/auth?x=1#frag").value();
  EXPECT_EQ(url.path(), "/auth");
  EXPECT_EQ(url.query().value(), "x=1");
  ASSERT_TRUE(url.set_query("x=1&y=2").has_value());
  EXPECT_EQ(url.str(), "https://id.example/auth?x=1&y=2#frag");
  EXPECT_FALSE(Url::parse("not a url").has_value());
  EXPECT_FALSE(Url::parse("/relative").has_value());
}

}  // namespace
}  // namespace tovira::support
