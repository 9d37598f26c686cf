/*
 * Sniffs the kind of an update from its leading bytes, then maps that kind to a readable phrase
 * and to a file name. detect_installer runs its tests in order and the first match decides; no
 * match gives Unknown. Both mapping functions accept Unknown as well and return a generic text for
 * it, so neither has a failure result.
 */
#include "app/updater/installer_kind.hpp"

#include <algorithm>

namespace tovira::updater {
namespace {

// Checks the length first, so input shorter than the magic is a mismatch and is not read past its
// end.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

}  // namespace

InstallerKind detect_installer(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  // The literal is split because "\x7fELF" would take the E as another hex digit. An AppImage is
  // also an ELF file, marked by "AI\x02" at offset 8, so both are settled here.
  if (starts_with(bytes,
                  "\x7f"
                  "ELF"sv))
    return starts_with(bytes, "AI\x02"sv, 8) ? InstallerKind::AppImage : InstallerKind::Elf;
  if (starts_with(bytes, "!<arch>\ndebian-binary"sv)) return InstallerKind::Deb;
  if (starts_with(bytes, "MZ"sv)) return InstallerKind::WindowsExe;
  if (starts_with(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return InstallerKind::Msi;
  // A zip without entries starts directly with its end record, "PK\x05\x06".
  if (starts_with(bytes, "PK\x03\x04"sv) || starts_with(bytes, "PK\x05\x06"sv))
    return InstallerKind::Zip;
  return InstallerKind::Unknown;
}

std::string_view describe(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::AppImage:
      return "an AppImage";
    case InstallerKind::Elf:
      return "a Linux program";
    case InstallerKind::Deb:
      return "a Debian package";
    case InstallerKind::WindowsExe:
      return "a Windows installer";
    case InstallerKind::Msi:
      return "an MSI package";
    case InstallerKind::Zip:
      return "a zip archive";
    case InstallerKind::Unknown:
      break;
  }
  return "an unrecognised file";
}

std::string_view installer_file_name(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::AppImage:
    case InstallerKind::Elf:
      return "Tovira.AppImage";
    case InstallerKind::Deb:
      return "tovira-desktop.deb";
    case InstallerKind::WindowsExe:
      return "tovira-setup.exe";
    case InstallerKind::Msi:
      return "tovira.msi";
    case InstallerKind::Zip:
      return "tovira-update.zip";
    case InstallerKind::Unknown:
      break;
  }
  return "tovira-update.bin";
}

}  // namespace tovira::updater
