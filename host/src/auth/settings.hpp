#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovira::auth {

// The fixed identity of this public client: no secret, PKCE S256 protects the code.
inline constexpr std::string_view kClientId = "brivon-tovira-web";
inline constexpr std::string_view kScopes = "openid profile email offline_access brivon:api";

inline constexpr std::string_view kIssuerVariable = "TOVIRA_DESKTOP_AUTH_ISSUER";
inline constexpr std::string_view kResourceVariable = "TOVIRA_DESKTOP_OIDC_RESOURCE";

// Reads one environment variable: absent when unset or not valid UTF-8.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> process_environment(std::string_view name);

// Trims Unicode white space and trailing slashes; falls back when nothing is left.
std::string normalise_setting(const std::optional<std::string>& raw, std::string_view fallback);

std::string load_issuer(const Environment& environment = process_environment);
std::string load_resource(const Environment& environment = process_environment);

}  // namespace tovira::auth
