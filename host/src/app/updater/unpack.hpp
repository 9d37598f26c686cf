#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/updater/installer_kind.hpp"
#include "support/result.hpp"

namespace tovira::updater {

// The installer: a view of the download itself, or of the entry taken out of an archive.
struct Installer {
  InstallerKind kind = InstallerKind::Unknown;
  std::vector<std::uint8_t> unpacked;   // the archive entry, when there was an archive
  std::span<const std::uint8_t> bytes;  // valid while the download and this object are
};

// The installer in a verified download: the bytes themselves (not copied), or the one installer a
// zip archive holds. Every archive entry is checked before anything is taken from it: names that
// are absolute or climb out with "..", symbolic links, several installers and more than
// `max_bytes` unpacked are refused.
Result<Installer> unpack_installer(std::span<const std::uint8_t> bytes, std::size_t max_bytes);

}  // namespace tovira::updater
