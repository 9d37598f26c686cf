#pragma once

namespace tovira::app {
// Texts of host/config/*.json with the deployment values of this build filled in.
extern const char* const kConfig_identity;
extern const char* const kConfig_windows;
extern const char* const kConfig_content_policy;
extern const char* const kConfig_updater;
extern const char* const kConfig_permissions;
}  // namespace tovira::app
