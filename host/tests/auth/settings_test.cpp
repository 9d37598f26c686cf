/*
 * Checks how the issuer and resource addresses are read from the environment and cleaned up. A
 * table feeds raw values to the normaliser with a fixed fallback, then the loaders run against
 * lambdas that act as the environment, so the real process variables are neither read nor changed.
 */
#include <gtest/gtest.h>

#include "auth/settings.hpp"
#include "build_config.hpp"
#include "case_name.hpp"

namespace tovira::auth {
namespace {

struct SettingCase {
  // No value means that the variable is not set, as distinct from set but empty; both end in the
  // fallback.
  std::optional<std::string> raw;
  std::string expected;
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const SettingCase& c, std::ostream* out) {
  *out << (c.raw ? "\"" + *c.raw + "\"" : std::string("no value"));
}

class NormaliseSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(NormaliseSetting, TrimsBlanksAndTrailingSlashesOrFallsBack) {
  EXPECT_EQ(normalise_setting(GetParam().raw, "https://default.test"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NormaliseSetting,
    testing::Values(SettingCase{std::nullopt, "https://default.test"},
                    SettingCase{"https://id.test", "https://id.test"},
                    SettingCase{"  https://id.test/ \n", "https://id.test"},
                    SettingCase{"https://id.test///", "https://id.test"},
                    SettingCase{"\xE2\x80\x83https://id.test/\xC2\xA0", "https://id.test"},
                    SettingCase{"https://id.test/ /", "https://id.test/ "},
                    SettingCase{"https://id.test/realms/x/", "https://id.test/realms/x"},
                    SettingCase{"/", "https://default.test"},
                    SettingCase{" /// ", "https://default.test"},
                    SettingCase{"", "https://default.test"},
                    SettingCase{"   ", "https://default.test"}),
    [](const auto& info) {
      return testing_support::case_name(info.index, info.param.raw.value_or("absent"));
    });

TEST(LoadSettings, ReadTheirOwnVariablesOverTheBuiltInDefaults) {
  // The defaults are deployment values: compare with this build's, not the development ones.
  auto without_slashes = [](std::string value) {
    while (value.ends_with('/')) value.pop_back();
    // The loaders clean the defaults too, so a build configured with a trailing slash has to be
    // compared without it.
    return value;
  };
  Environment none = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(load_issuer(none), without_slashes(build::kDefaultIssuer));
  EXPECT_EQ(load_resource(none), without_slashes(build::kDefaultResource));

  // Setting one variable must leave the other setting at its default. The blanks and slash around
  // the value show that the loader also normalises what it reads.
  Environment issuer_only = [](std::string_view name) -> std::optional<std::string> {
    if (name == kIssuerVariable) return " http://127.0.0.1:9/ ";
    return std::nullopt;
  };
  EXPECT_EQ(load_issuer(issuer_only), "http://127.0.0.1:9");
  EXPECT_EQ(load_resource(issuer_only), without_slashes(build::kDefaultResource));

  // Each name but the issuer's gets the API address, so a loader that read the wrong variable
  // would return the other host.
  Environment both = [](std::string_view name) -> std::optional<std::string> {
    return std::string(name == kIssuerVariable ? "https://id.other.test"
                                               : "https://api.other.test/");
  };
  EXPECT_EQ(load_issuer(both), "https://id.other.test");
  EXPECT_EQ(load_resource(both), "https://api.other.test");
}

}  // namespace
}  // namespace tovira::auth
