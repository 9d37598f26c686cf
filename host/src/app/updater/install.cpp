#include "app/updater/install.hpp"

#include "app/updater/files.hpp"
#include "app/updater/unpack.hpp"

namespace tovira::updater {
namespace {

Status mismatch(InstallerKind kind, std::string_view expected) {
  return fail("The downloaded update is " + std::string(describe(kind)) + ", not " +
              std::string(expected));
}

Result<std::filesystem::path> stage(const Installer& installer, const InstallOptions& options) {
  auto folder = make_updater_folder(options.temp_root);
  if (!folder) return fail(folder.error());
  auto path = *folder / installer_file_name(installer.kind);
  if (auto written = write_new_file(path, installer.bytes, 0700); !written)
    return fail(written.error());
  return path;
}

Status finish(InstallHost& host) {
  host.exit(0);
  return {};
}

Status install_windows(const Installer& installer, const InstallOptions& options,
                       InstallHost& host) {
  if (installer.kind != InstallerKind::WindowsExe && installer.kind != InstallerKind::Msi)
    return mismatch(installer.kind, "a Windows installer or an MSI package");
  auto path = stage(installer, options);
  if (!path) return fail(path.error());
  Command command{path->string(), {}};
  if (installer.kind == InstallerKind::Msi) {
    command = msi_installer_command(host.environment("SYSTEMROOT"), path->string(), options.mode);
  } else {
    auto own = host.program_arguments();
    command.arguments = exe_installer_arguments(options.mode, options.restart, own);
  }
  host.run_exit_cleanup();
  if (auto opened = host.shell_open(command.program, join_windows_arguments(command.arguments));
      !opened)
    return fail(opened.error());
  return finish(host);
}

Status install_appimage(const Installer& installer, const InstallOptions& options,
                        InstallHost& host) {
  if (installer.kind != InstallerKind::AppImage && installer.kind != InstallerKind::Elf)
    return mismatch(installer.kind, "an AppImage");
  auto self = host.executable_path();
  if (auto replaced = replace_file_atomically(self, installer.bytes); !replaced)
    return fail(replaced.error());
  host.run_exit_cleanup();
  if (options.restart) {
    if (auto started = host.start_program(self, host.program_arguments()); !started)
      return fail("The update was installed but Tovira could not start again: " + started.error());
  }
  return finish(host);
}

Status install_deb(const Installer& installer, const InstallOptions& options, InstallHost& host) {
  if (installer.kind != InstallerKind::Deb) return mismatch(installer.kind, "a Debian package");
  auto path = stage(installer, options);
  if (!path) return fail(path.error());
  if (auto opened = host.open_with_default_handler(*path); !opened) return fail(opened.error());
  host.run_exit_cleanup();
  return finish(host);
}

}  // namespace

Status install_update(std::span<const std::uint8_t> verified, const InstallOptions& options,
                      InstallHost& host) {
  const auto& platform = options.platform;
  bool windows = platform.target == "windows";
  if (!windows && platform.bundle_type != "appimage" && platform.bundle_type != "deb")
    return fail("This build of Tovira cannot install updates: it was not packaged.");
  auto installer = unpack_installer(verified, options.max_unpacked_bytes);
  if (!installer) return fail(installer.error());
  if (windows) return install_windows(*installer, options, host);
  if (platform.bundle_type == "appimage") return install_appimage(*installer, options, host);
  return install_deb(*installer, options, host);
}

}  // namespace tovira::updater
