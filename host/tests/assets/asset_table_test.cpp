/*
 * Checks how embedded assets are found, typed, decompressed and served, and how the content
 * security policy of a page is put together. Lookup and serving run on the embedded fixture assets
 * with a small fixed policy, while the policy table calls the composing function directly with its
 * own inputs.
 */
#include <gtest/gtest.h>

#include "assets/asset_table.hpp"
#include "assets/content_type.hpp"

namespace tovira {
namespace {

// The configured policy has no script-src on purpose: any script-src seen in a served page was
// added while serving it.
assets::AssetTable fixture_table() {
  return assets::AssetTable(
      assets::embedded_assets(),
      {{"default-src", {"'self'"}}, {"style-src", {"'self'", "'unsafe-inline'"}}});
}

// A request loses its query and fragment, then may match as it stands, with ".html" added, or as a
// directory with "/index.html" added. What matches none of these, even a missing script or a path
// with "..", gets the main page, so resolve() gives an asset for every request listed.
TEST(AssetLookup, FallsBackToPagesInOrder) {
  auto table = fixture_table();
  struct Case {
    const char* request;
    const char* served;
  };
  for (auto c : std::vector<Case>{
           {"/index.html", "/index.html"},
           {"/desktop-search", "/desktop-search.html"},
           {"/sticky-note.html?workspaceId=w&documentId=d&pinned=1", "/sticky-note.html"},
           {"/docs", "/docs/index.html"},
           {"/w/abc/d/xyz", "/index.html"},
           {"/login?returnTo=%2Fw%2Fabc", "/index.html"},
           {"/", "/index.html"},
           {"", "/index.html"},
           {"/robots.txt#frag", "/robots.txt"},
           {"/assets/missing.js", "/index.html"},
           {"/../etc/passwd", "/index.html"}}) {
    auto* asset = table.resolve(c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(AssetLookup, ContentTypesFitTheFile) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (auto c : std::vector<Case>{{"/index.html", "text/html"},
                                  {"/assets/main-AbCd1234.js", "text/javascript"},
                                  {"/assets/main-AbCd1234.css", "text/css"},
                                  {"/favicon.svg", "image/svg+xml"},
                                  {"/manifest.json", "application/json"},
                                  {"/robots.txt", "text/plain"},
                                  {"/assets/inter-latin-Xy_z-123.woff2", "font/woff2"},
                                  {"/unknown.bin", "application/octet-stream"}})
    EXPECT_EQ(assets::content_type_for(c.path), c.type) << c.path;
}

TEST(AssetServing, DecompressesAndServesRobotsVerbatim) {
  auto response = fixture_table().serve("/robots.txt");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(response.body, "User-agent: *\nDisallow: /\n");
  EXPECT_TRUE(response.headers.empty());
}

TEST(AssetServing, PagesCarryPolicyWithScriptHashes) {
  // An application route with no asset of its own, so the policy must also reach pages served
  // through the fallback.
  auto response = fixture_table().serve("/w/abc/d/xyz");
  ASSERT_EQ(response.headers.size(), 1u);
  EXPECT_EQ(response.headers[0].first, "Content-Security-Policy");
  const auto& policy = response.headers[0].second;
  // The inline script of the fixture page and the one script file, after 'self'.
  EXPECT_NE(policy.find("script-src 'self' 'sha256-"), std::string::npos) << policy;
  // Each quoted source has two quote marks. 'self' in default-src, style-src and script-src plus
  // 'unsafe-inline' make four sources and 8 marks; the two script hashes add 4.
  EXPECT_EQ(std::count(policy.begin(), policy.end(), '\''), 8 + 4) << policy;
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'"), std::string::npos);
}

TEST(AssetServing, EveryEntryDecompressesToItsSize) {
  for (const auto& asset : assets::embedded_assets()) {
    auto body = assets::decompress(asset);
    ASSERT_TRUE(body) << asset.path;
    EXPECT_EQ(body->size(), asset.size);
  }
}

// Nonces are given bare and come out wrapped as 'nonce-n1', while hashes are given already quoted
// and are copied as they are.
struct PolicyCase {
  std::vector<assets::PolicyDirective> configured;
  std::vector<std::string> nonces;
  std::vector<std::string> hashes;
  std::string expected;
};

class ScriptSrc : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ScriptSrc, IsComposedPerPage) {
  const auto& c = GetParam();
  EXPECT_EQ(assets::compose_policy(c.configured, c.nonces, c.hashes), c.expected);
}

// Without nonces or hashes the policy stays as configured. Otherwise script-src is created if
// absent, gains 'self' after its own sources if it lacks it, then nonces, then hashes. The last
// case configures style-src before base-uri yet expects base-uri first, so directives come out
// sorted by name.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptSrc,
    ::testing::Values(
        PolicyCase{{{"default-src", {"'self'"}}}, {}, {}, "default-src 'self'"},
        PolicyCase{{{"default-src", {"'self'"}}},
                   {"n1"},
                   {"'sha256-A'"},
                   "default-src 'self'; script-src 'self' 'nonce-n1' 'sha256-A'"},
        PolicyCase{{{"script-src", {"'self'", "https://x"}}},
                   {},
                   {"'sha256-A'", "'sha256-B'"},
                   "script-src 'self' https://x 'sha256-A' 'sha256-B'"},
        PolicyCase{
            {{"script-src", {"https://x"}}}, {"n"}, {}, "script-src https://x 'self' 'nonce-n'"},
        PolicyCase{{{"style-src", {"'self'", "'unsafe-inline'"}}, {"base-uri", {"'none'"}}},
                   {},
                   {"'sha256-A'"},
                   "base-uri 'none'; script-src 'self' 'sha256-A'; style-src 'self' "
                   "'unsafe-inline'"}));

}  // namespace
}  // namespace tovira
