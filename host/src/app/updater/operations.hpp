#pragma once

#include <array>
#include <string_view>

namespace tovira::updater {

// The service operations the page may call, and the only window granted them.
inline constexpr std::string_view kCheckOperation = "plugin:updater|check";
inline constexpr std::string_view kDownloadOperation = "plugin:updater|download";
inline constexpr std::string_view kInstallOperation = "plugin:updater|install";
inline constexpr std::string_view kDownloadAndInstallOperation =
    "plugin:updater|download_and_install";
inline constexpr std::array<std::string_view, 4> kOperations{
    kCheckOperation, kDownloadOperation, kInstallOperation, kDownloadAndInstallOperation};
inline constexpr std::string_view kGrantedWindow = "main";

}  // namespace tovira::updater
