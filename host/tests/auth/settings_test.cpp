#include <gtest/gtest.h>

#include "auth/settings.hpp"

namespace tovira::auth {
namespace {

struct SettingCase {
  std::optional<std::string> raw;
  std::string expected;
};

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
                    SettingCase{"   ", "https://default.test"}));

TEST(LoadSettings, ReadTheirOwnVariablesOverTheBuiltInDefaults) {
  Environment env = [](std::string_view name) -> std::optional<std::string> {
    if (name == kIssuerVariable) return " http://127.0.0.1:9/ ";
    return std::nullopt;
  };
  EXPECT_EQ(load_issuer(env), "http://127.0.0.1:9");
  EXPECT_EQ(load_resource(env), "http://localhost:5000");
}

}  // namespace
}  // namespace tovira::auth
