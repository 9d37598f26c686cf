/*
 * Covers the way from an endpoint template to a chosen release: placeholders are filled in,
 * versions are parsed and ordered, a manifest is parsed, and one platform entry is picked from it.
 * Most tests are tables of input and expected text. Parsing and choosing fail at different stages,
 * so malformed JSON types are expected from parse_manifest, while a missing url or signature
 * surfaces only in choose_release.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "app/updater/manifest.hpp"
#include "app/updater/platform_values.hpp"
#include "app/updater/semver.hpp"

namespace tovira::updater {
namespace {

// Both spellings of a placeholder are filled in, the literal braces and the percent-encoded form
// %7B%7B...%7D%7D, even when one template mixes them. A name that is not known stays in the URL as
// written.
TEST(EndpointUrl, ReplacesEncodedPlaceholdersFirstThenLiteralOnes) {
  PlatformValues linux{"linux", "x86_64", "appimage"};
  struct Case {
    std::string tmpl, expected;
  };
  // In the triple-brace case only the inner {{target}} is consumed, so one brace remains on each
  // side and the result is {linux}.
  const std::vector<Case> cases{
      {"https://h/api/public/desktop/{{target}}/updater.json",
       "https://h/api/public/desktop/linux/updater.json"},
      {"https://h/{{target}}/{{arch}}/{{bundle_type}}?v={{current_version}}",
       "https://h/linux/x86_64/appimage?v=0.15.0"},
      {"https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D-{{target}}", "https://h/linux/x86_64-linux"},
      // Braces beside a placeholder stay.
      {"https://h/{{target}}{{{target}}}", "https://h/linux{linux}"},
      {"https://h/{{unknown}}", "https://h/{{unknown}}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(endpoint_url(c.tmpl, "0.15.0", linux), c.expected) << c.tmpl;
  // Called without an argument, windows_platform_values uses the nsis bundle.
  EXPECT_EQ(endpoint_url("https://h/{{target}}-{{bundle_type}}", "1", windows_platform_values()),
            "https://h/windows-nsis");
}

TEST(EndpointUrl, FallbackNamesGoFromBundleToBarePlatform) {
  // The order matters because the first name found in the manifest wins: the entry for the exact
  // bundle has to come before the general one.
  EXPECT_EQ(fallback_platform_names(windows_platform_values("msi")),
            (std::vector<std::string>{"windows-x86_64-msi", "windows-x86_64"}));
  auto build = build_platform_values();
  EXPECT_EQ(build.target, "linux");
  // The machine the tests run on is the one they were built for.
  utsname machine{};
  ASSERT_EQ(uname(&machine), 0);
  // uname reports the running machine, for example x86_64, which must equal the architecture name
  // fixed at build time.
  EXPECT_EQ(build.arch, machine.machine);
}

// Comparing neighbours in both directions is enough, since the order is transitive. The list
// places a pre-release below its release, a numeric part below a word (alpha.1 before alpha.beta),
// and compares numeric parts as numbers, so beta.2 comes before beta.11. The last entry is the
// largest unsigned 64-bit value, which must parse without overflow.
TEST(Semver, OrdersBySemverPrecedence) {
  // Each version is lower than the next.
  const std::vector<std::string> ascending{"0.9.0",          "0.15.0-alpha",
                                           "0.15.0-alpha.1", "0.15.0-alpha.beta",
                                           "0.15.0-beta",    "0.15.0-beta.2",
                                           "0.15.0-beta.11", "0.15.0-rc.1",
                                           "0.15.0",         "0.15.1",
                                           "0.16.0",         "1.0.0",
                                           "10.0.0",         "18446744073709551615.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = parse_version(ascending[i]), b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_TRUE(compare(*a, *b) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare(*b, *a) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata after the plus sign takes no part in precedence, so the two compare as equal.
  EXPECT_TRUE(compare(*parse_version("1.2.3+build.7"), *parse_version("1.2.3")) == 0);
}

// All three numbers are required, with no prefix, surrounding space or leading zero. The zero rule
// also holds for numeric pre-release parts, and empty parts or non-ASCII letters are refused.
TEST(Semver, RefusesTextThatIsNotAVersion) {
  for (auto text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01",
                    "1.2.3-a..b", "1.2.3+", "1.2.x", " 1.2.3", "1.2.3-é"})
    EXPECT_FALSE(parse_version(text)) << "'" << text << "'";
}

TEST(Manifest, ReportsMalformedManifests) {
  struct Case {
    std::string body, error;
  };
  // Duplicate members are refused at the top level and inside a platform entry, so it is never
  // ambiguous which value counts. The last body nests 100000 arrays and must end in an ordinary
  // error at the limit of 128 levels instead of exhausting the stack.
  const std::vector<Case> cases{
      {"not json", "parse error"},
      {"[1,2]", "the update manifest must be a JSON object"},
      {R"({"notes":"x"})", "the manifest member \"version\" is missing"},
      {R"({"version":15})", "the manifest member \"version\" must be a string"},
      {R"({"version":"fifteen"})", "\"fifteen\" is not a semantic version"},
      {R"({"version":"1.0.0","notes":["a"]})", "the manifest member \"notes\" must be a string"},
      {R"({"version":"1.0.0","pub_date":1})", "the manifest member \"pub_date\" must be a string"},
      {R"({"version":"1.0.0","url":true})", "the manifest member \"url\" must be a string"},
      {R"({"version":"1.0.0","platforms":[]})",
       "the manifest member \"platforms\" must be an object"},
      {R"({"version":"1.0.0","version":"2.0.0"})", "duplicate member \"version\""},
      {R"({"version":"1.0.0","platforms":{"a":{"url":"x","url":"y"}}})",
       "duplicate member \"url\""},
      {R"({"version":"1.0.0"} trailing)", "parse error"},
      {R"({"version":"1.0.0","notes":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "JSON nested deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    ASSERT_FALSE(m) << c.body;
    // Looks for the expected text anywhere in the message, so a case can give just the telling
    // part of it.
    EXPECT_NE(m.error().find(c.error), std::string::npos) << c.body << " -> " << m.error();
  }
}

TEST(Manifest, ChoosesTheFirstPresentPlatformOrTheTopLevelEntry) {
  auto windows = windows_platform_values("nsis");
  struct Case {
    std::string body;
    std::string url_or_error;
  };
  // The nsis entry wins in the first case although the bare one is written before it: the fallback
  // order decides, not the order in the manifest. In the second case the linux entry is the number
  // 5 and does no harm, because an entry's shape is checked only when that entry is chosen.
  const std::vector<Case> cases{
      {R"({"version":"1.0.0","platforms":{
          "windows-x86_64":{"url":"https://h/bare","signature":"s"},
          "windows-x86_64-nsis":{"url":"https://h/nsis","signature":"s"}}})",
       "https://h/nsis"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/bare","signature":"s"},
          "linux-x86_64":5}})",
       "https://h/bare"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"},
          "windows-aarch64":{"url":"u","signature":"s"}}})",
       "None of the fallback platforms `windows-x86_64-nsis`, `windows-x86_64` were found in the "
       "response `platforms` object"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"signature":"s"}}})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"u"}}})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":"u"}})",
       "the platform entry \"windows-x86_64\" must be an object"},
      {R"({"version":"1.0.0","url":"https://h/top","signature":"s"})", "https://h/top"},
      {R"({"version":"1.0.0","signature":"s"})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"u"})",
       "the `signature` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    // Parsing has to succeed for every row here, including those without a url or signature, so
    // the error compared below comes from the choice.
    ASSERT_TRUE(m) << c.body << ": " << m.error();
    auto release = choose_release(*m, windows);
    // One comparison serves both outcomes: the url of the chosen release, or the error text if
    // there is none.
    EXPECT_EQ(release ? release->url : release.error(), c.url_or_error) << c.body;
  }
}

TEST(Manifest, DescribesTheUpdateWithTheManifestAsReceived) {
  auto m = parse_manifest(R"({"version":"1.0.0","notes":"Fixes","pub_date":"2025-01-02T03:04:05Z",
                              "url":"https://h/u","signature":"s","extra":{"kept":true}})");
  ASSERT_TRUE(m);
  auto d = describe_update(*m, "0.15.0");
  // Compares serialised text. The member "extra", which the updater has no field for, must survive
  // inside rawJson.
  EXPECT_EQ(d.dump(), Json::parse(R"({"version":"1.0.0","currentVersion":"0.15.0",
      "date":"2025-01-02T03:04:05Z","body":"Fixes","rawJson":{"version":"1.0.0","notes":"Fixes",
      "pub_date":"2025-01-02T03:04:05Z","url":"https://h/u","signature":"s",
      "extra":{"kept":true}}})")
                          .dump());
  // A null "notes" is accepted like an absent one, unlike the array refused above, and both it and
  // the absent date come out as null.
  auto bare = parse_manifest(R"({"version":"1.0.0","notes":null})");
  ASSERT_TRUE(bare);
  auto b = describe_update(*bare, "0.15.0");
  EXPECT_TRUE(b["date"].is_null());
  EXPECT_TRUE(b["body"].is_null());
}

}  // namespace
}  // namespace tovira::updater
