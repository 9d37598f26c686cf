/*
 * Pins down what the JSON parser accepts, what it reports about repeated members, and where its
 * limits on depth and length lie. Parsing gives a document whose value keeps the last of several
 * equal names, with the repeats noted beside it, so a caller can tolerate them or have them
 * refused through an option. The object reader builds on such text and checks the type of a member
 * when it is asked for. A short test of URL parsing and query replacement closes the set.
 */
#include <gtest/gtest.h>

#include "case_name.hpp"
#include "support/strict_json.hpp"
#include "support/url.hpp"

namespace tovira::support {
namespace {

TEST(StrictJson, NotesRepeatedTopLevelMembersOnly) {
  auto doc = parse_strict_json(R"({"a":1,"b":{"c":1,"c":2},"a":3})").value();
  // The repeated "c" sits one level down, so it is not in this set, though its last value wins
  // just the same.
  EXPECT_EQ(doc.repeated_members, (std::set<std::string, std::less<>>{"a"}));
  EXPECT_EQ(doc.value["a"], 3);
  EXPECT_EQ(doc.value["b"]["c"], 2);
}

TEST(StrictJson, RefusesTrailingTextAndTruncation) {
  EXPECT_TRUE(parse_strict_json("{} \n\t").has_value());
  // The last case is well formed as JSON but holds the byte FF, which is not valid UTF-8.
  for (std::string_view bad : {"{} x", "{}{}", "{\"a\":", "", "[1,]", "{\"a\":\"\xff\"}"})
    EXPECT_FALSE(parse_strict_json(bad).has_value()) << bad;
}

// Builds arrays and objects in turn from the outside in: nested(3) is [{"k":[0]}]. The closing
// loop counts down, from the innermost level outwards, so that the brackets match.
std::string nested(std::size_t depth, std::string_view inner = "0") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "{\"k\":" : "[";
  text += inner;
  for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "}" : "]";
  return text;
}

TEST(StrictJson, BoundsNesting) {
  auto deepest = parse_strict_json(nested(kMaxJsonDepth));
  ASSERT_TRUE(deepest.has_value()) << deepest.error();
  Json copy = deepest->value;  // copying and destroying stay within the stack
  EXPECT_EQ(copy, deepest->value);
  // The first depth is one level too many; the second would strain the stack of a parser that
  // recursed to the bottom before checking.
  for (std::size_t depth : {kMaxJsonDepth + 1, std::size_t{100000}}) {
    auto refused = parse_strict_json(nested(depth));
    ASSERT_FALSE(refused.has_value()) << depth;
    EXPECT_EQ(refused.error(), "JSON nested deeper than 128 levels");
  }
  EXPECT_FALSE(parse_strict_json("[[[1]]]", {.max_depth = 2}).has_value());
  // The number inside is not a level of its own, so two arrays reach the limit without passing it.
  EXPECT_TRUE(parse_strict_json("[[1]]", {.max_depth = 2}).has_value());
}

TEST(StrictJson, WideObjectsKeepOrderAndLastValue) {
  std::string text = "{";
  for (int i = 0; i < 50000; ++i)
    text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("m7":"again","last":true})";
  auto doc = parse_strict_json(text).value();
  // m0 to m49999 and "last" make 50001: the second "m7" replaces a value and adds no member.
  ASSERT_EQ(doc.value.size(), 50001u);
  // Sorted storage would put "last" before "m0", so the first and last entries show that members
  // keep the order of the text.
  EXPECT_EQ(doc.value.begin().key(), "m0");
  EXPECT_EQ(doc.value["m7"], "again");
  EXPECT_EQ(doc.value.back(), true);
  EXPECT_EQ(doc.repeated_members, (std::set<std::string, std::less<>>{"m7"}));
}

TEST(StrictJson, RepeatedMembersAtAnyDepth) {
  const std::string text = R"({"a":[{"x":1,"x":{"y":2}}],"b":{"c":1,"c":2}})";
  auto doc = parse_strict_json(text).value();
  EXPECT_TRUE(doc.repeated_members.empty());
  // Both "x" and "c" are repeated below the top level; the one met first in the text is reported.
  EXPECT_EQ(doc.first_repeated_member, "x");
  EXPECT_EQ(doc.value["a"][0]["x"]["y"], 2);
  auto refused = parse_strict_json(text, {.refuse_repeated_members = true});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "duplicate member \"x\"");
  // The same name in two sibling objects is not a repeat, since names are compared within one
  // object.
  EXPECT_TRUE(parse_strict_json(R"({"a":{"x":1},"b":{"x":1}})", {.refuse_repeated_members = true})
                  .has_value());
}

TEST(StrictJson, BoundsLength) {
  EXPECT_TRUE(parse_strict_json("[1,2]", {.max_bytes = 5}).has_value());
  auto refused = parse_strict_json("[1, 2]", {.max_bytes = 5});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "JSON text longer than 5 bytes");
}

struct ReaderCase {
  std::string body;
  bool ok;
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const ReaderCase& c, std::ostream* out) {
  *out << (c.body);
}

class OptionalInt64 : public testing::TestWithParam<ReaderCase> {};

TEST_P(OptionalInt64, AcceptsOnlyWholeSigned64BitNumbers) {
  // parse() succeeds even with two "n" members; the refusal comes when that member is read. A
  // missing or null "n" counts as a success.
  auto reader = JsonObjectReader::parse(GetParam().body).value();
  EXPECT_EQ(reader.optional_int64("n").has_value(), GetParam().ok) << GetParam().body;
}

// 9223372036854775807 is the largest signed 64-bit number, and one more is refused. 3600.0 and 1e3
// have whole values but are not written as integers, so they are refused too.
INSTANTIATE_TEST_SUITE_P(
    Numbers, OptionalInt64,
    testing::Values(ReaderCase{R"({"n":3600})", true}, ReaderCase{R"({"n":-5})", true},
                    ReaderCase{R"({"n":null})", true}, ReaderCase{R"({})", true},
                    ReaderCase{R"({"n":9223372036854775807})", true},
                    ReaderCase{R"({"n":9223372036854775808})", false},
                    ReaderCase{R"({"n":3600.0})", false}, ReaderCase{R"({"n":1e3})", false},
                    ReaderCase{R"({"n":"3600"})", false}, ReaderCase{R"({"n":1,"n":2})", false}),
    [](const auto& info) { return testing_support::case_name(info.index, info.param.body); });

TEST(JsonObjectReader, TypedMembers) {
  auto reader =
      JsonObjectReader::parse(R"({"s":"x","z":null,"n":1,"arr":["a"],"bad":[1],"nul":null})")
          .value();
  EXPECT_EQ(reader.required_string("s").value(), "x");
  EXPECT_FALSE(reader.required_string("z").has_value());
  EXPECT_EQ(reader.required_string("missing").error(), "missing field `missing`");
  EXPECT_FALSE(reader.required_string("n").has_value());
  // Null counts as absent for an optional string, while an optional array refuses it, as "nul"
  // shows below.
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
  // The new query takes the place of the old one and the fragment stays behind it.
  EXPECT_EQ(url.str(), "https://id.example/auth?x=1&y=2#frag");
  EXPECT_FALSE(Url::parse("not a url").has_value());
  EXPECT_FALSE(Url::parse("/relative").has_value());
}

}  // namespace
}  // namespace tovira::support
