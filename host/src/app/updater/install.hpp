#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "app/updater/install_host.hpp"
#include "app/updater/platform_values.hpp"
#include "app/updater/windows_args.hpp"
#include "support/result.hpp"

namespace tovira::updater {

struct InstallOptions {
  PlatformValues platform;
  InstallMode mode = InstallMode::Passive;
  bool restart = true;              // start the program again after installing
  std::filesystem::path temp_root;  // where "-updater-" folders are made
  std::size_t max_unpacked_bytes = 0;
  // Called once the downloaded bytes are no longer needed, before the hand-off: the program
  // may not get another chance to remove the download.
  std::function<void()> release_download;
};

// Whether this build can install an update at all: a Linux build must have been packaged.
Status can_install_updates(const PlatformValues& platform);

// Installs verified update bytes the way this build was packaged. On success the program has
// run its exit clean-up and been asked to exit with code 0; on failure nothing staged is left.
Status install_update(std::span<const std::uint8_t> verified, const InstallOptions& options,
                      InstallHost& host);

}  // namespace tovira::updater
