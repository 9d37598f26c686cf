#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovira::updater {

enum class InstallerKind { Unknown, AppImage, Elf, Deb, WindowsExe, Msi, Zip };

// Recognises a downloaded update by its leading bytes.
InstallerKind detect_installer(std::span<const std::uint8_t> bytes);

std::string_view describe(InstallerKind kind);

// The file name an installer of this kind is written under.
std::string_view installer_file_name(InstallerKind kind);

}  // namespace tovira::updater
