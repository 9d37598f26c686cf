#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/updater/installer_kind.hpp"
#include "support/result.hpp"

namespace tovira::updater {

struct Installer {
  InstallerKind kind = InstallerKind::Unknown;
  std::vector<std::uint8_t> bytes;
};

// The installer in a verified download: the bytes themselves, or the one installer a zip
// archive holds. Every archive entry is checked before anything is taken from it: names that
// are absolute or climb out with "..", symbolic links, several installers and more than
// `max_bytes` unpacked are refused.
Result<Installer> unpack_installer(std::span<const std::uint8_t> bytes, std::size_t max_bytes);

}  // namespace tovira::updater
