#pragma once

#include <cstddef>

namespace tovira::app {
// Texts of host/config/*.json with the deployment values of this build filled in.
extern const char* const kConfig_identity;
extern const char* const kConfig_windows;
extern const char* const kConfig_content_policy;
extern const char* const kConfig_updater;
extern const char* const kConfig_permissions;
// The PNG bytes of the default window icon; kDefaultWindowIconSize is 0 when there is none.
extern const unsigned char kDefaultWindowIcon[];
extern const std::size_t kDefaultWindowIconSize;
}  // namespace tovira::app
