#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// The per-user application folder, <roaming application data>\<application identifier>,
// created when missing. The settings and window-state files live there.
Result<std::filesystem::path> app_data_dir(std::string_view app_id);

}  // namespace tovira::platform::win32
