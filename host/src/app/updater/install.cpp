/*
 * Installs an unpacked update and then ends the process. install_update checks the platform,
 * unpacks the bytes and chooses one of three routes, each of which refuses a wrong kind of
 * installer before it writes anything. The Windows and Debian routes write the installer to a
 * temporary folder and have the system open it; the AppImage route replaces the running program's
 * own file. On an error the host's exit is not called, and the caller gets the message.
 */
#include "app/updater/install.hpp"

#include <utility>

#include "app/updater/files.hpp"
#include "app/updater/unpack.hpp"
#include "desktop/launch_mode.hpp"

namespace tovira::updater {
namespace {

Status mismatch(InstallerKind kind, std::string_view expected) {
  return fail("The downloaded update is " + std::string(describe(kind)) + ", not " +
              std::string(expected));
}

// The installer written to a new "-updater-" folder, removed again unless the hand-off
// succeeds (then the installer needs it).
class Staged {
 public:
  static Result<Staged> write(const Installer& installer, const InstallOptions& options) {
    auto folder = make_updater_folder(options.temp_root);
    if (!folder) return fail(folder.error());
    // Built before the file is written, so its destructor removes the folder when the write fails.
    Staged staged(*folder, *folder / installer_file_name(installer.kind));
    if (auto written = write_new_file(staged.file_, installer.bytes, 0700); !written)
      return fail(written.error());
    // The installer now has its own file, so the download can go. installer.bytes must not be read
    // after this call, as it may point into the download.
    if (options.release_download) options.release_download();
    return staged;
  }
  // exchange leaves the source's folder_ empty, which its destructor takes as nothing to remove. A
  // plain move does not promise an empty path, and the source could then delete the folder the new
  // object owns.
  Staged(Staged&& other) noexcept
      : folder_(std::exchange(other.folder_, {})), file_(std::move(other.file_)) {}
  Staged& operator=(Staged&&) = delete;
  ~Staged() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& file() const { return file_; }
  // Clearing folder_ gives up the clean-up only; file() stays usable.
  void keep() { folder_.clear(); }

 private:
  Staged(std::filesystem::path folder, std::filesystem::path file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  std::filesystem::path folder_;
  std::filesystem::path file_;
};

// The empty Status reaches the caller only when host.exit returns.
Status finish(InstallHost& host) {
  host.exit(0);
  return {};
}

Status install_windows(const Installer& installer, const InstallOptions& options,
                       InstallHost& host) {
  if (installer.kind != InstallerKind::WindowsExe && installer.kind != InstallerKind::Msi)
    return mismatch(installer.kind, "a Windows installer or an MSI package");
  auto staged = Staged::write(installer, options);
  if (!staged) return fail(staged.error());
  // By default the program to open is the staged file itself; an MSI package replaces the whole
  // command, as it is opened through another program.
  Command command{staged->file().string(), {}};
  if (installer.kind == InstallerKind::Msi) {
    command = msi_installer_command(host.environment("SYSTEMROOT"), staged->file().string(),
                                    options.mode);
  } else {
    // This process's own arguments are passed along with the restart choice, for the installer's
    // command line.
    auto own = desktop::restart_arguments(host.program_arguments());
    command.arguments = exe_installer_arguments(options.mode, options.restart, own);
  }
  host.run_exit_cleanup();
  if (auto opened = host.shell_open(command.program, join_windows_arguments(command.arguments));
      !opened)
    return fail(opened.error());
  // Needed even though the process is about to end: should host.exit return, the destructor would
  // delete the installer while it is in use.
  staged->keep();
  return finish(host);
}

Status install_appimage(const Installer& installer, const InstallOptions& options,
                        InstallHost& host) {
  if (installer.kind != InstallerKind::AppImage && installer.kind != InstallerKind::Elf)
    return mismatch(installer.kind, "an AppImage");
  auto self = host.executable_path();
  // Renaming a new file over the running program works on Linux, where opening that program's file
  // for writing would fail with ETXTBSY. If a step up to the rename fails, the old program is
  // still in place.
  if (auto replaced = replace_file_atomically(self, installer.bytes); !replaced)
    return fail(replaced.error());
  // Called only after the replacement, which was the last use of installer.bytes on this route.
  if (options.release_download) options.release_download();
  // Started before the clean-up (it waits for this process to end): should the start fail,
  // the windows are still there to say so, instead of a process left running with none.
  if (options.restart) {
    auto own = desktop::restart_arguments(host.program_arguments());
    if (auto started = host.start_program(self, own); !started)
      return fail("The update was installed but Tovira could not start again: " + started.error());
  }
  host.run_exit_cleanup();
  return finish(host);
}

Status install_deb(const Installer& installer, const InstallOptions& options, InstallHost& host) {
  if (installer.kind != InstallerKind::Deb) return mismatch(installer.kind, "a Debian package");
  auto staged = Staged::write(installer, options);
  if (!staged) return fail(staged.error());
  // Success means only that the handler accepted the package, not that it has been installed. On
  // failure the staged folder is removed and this process goes on, its exit clean-up not yet run.
  if (auto opened = host.open_with_default_handler(staged->file()); !opened)
    return fail(opened.error());
  staged->keep();
  host.run_exit_cleanup();
  return finish(host);
}

}  // namespace

Status can_install_updates(const PlatformValues& platform) {
  // On Windows the bundle type does not matter. Elsewhere it must be "appimage" or "deb": the
  // target "linux" with the bundle type "rpm" is refused.
  if (platform.target != "windows" && platform.bundle_type != "appimage" &&
      platform.bundle_type != "deb")
    return fail("This build of Tovira cannot install updates: it was not packaged.");
  return {};
}

Status install_update(std::span<const std::uint8_t> verified, const InstallOptions& options,
                      InstallHost& host) {
  const auto& platform = options.platform;
  bool windows = platform.target == "windows";
  // Tested before unpacking, so a build that cannot install does no work on the bytes.
  if (auto can = can_install_updates(platform); !can) return can;
  auto installer = unpack_installer(verified, options.max_unpacked_bytes);
  if (!installer) return fail(installer.error());
  if (windows) return install_windows(*installer, options, host);
  if (platform.bundle_type == "appimage") return install_appimage(*installer, options, host);
  // can_install_updates has left "deb" as the only other bundle type, so no further test is
  // needed. A type added there also needs a route here, or it would end up in this one.
  return install_deb(*installer, options, host);
}

}  // namespace tovira::updater
