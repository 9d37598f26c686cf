/*
 * Creates the updater's folders and files so that a reported success means the contents have been
 * synced. Both writers go through write_and_sync; replace_file_atomically adds a temporary file
 * and a rename, so a reader of the target sees either the old contents or the new, not a mixture.
 */
#include "app/updater/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "support/unique_fd.hpp"
#include "support/write_all.hpp"

namespace tovira::updater {
namespace {

std::string os_error(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

Status write_and_sync(support::UniqueFd& fd, const std::filesystem::path& path,
                      std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = support::write_all(fd.get(), text); !written)
    return fail("Could not write " + path.string() + ": " + written.error());
  if (::fsync(fd.get()) != 0) return fail(os_error("Could not sync", path));
  // close can report a late write error, so its result counts. release gives up ownership first,
  // or the destructor would close the descriptor a second time.
  if (::close(fd.release()) != 0) return fail(os_error("Could not close", path));
  return {};
}

void sync_folder(const std::filesystem::path& folder) {
  support::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());  // best effort: some file systems refuse it
}

}  // namespace

Result<std::filesystem::path> make_updater_folder(const std::filesystem::path& root) {
  // mkdtemp replaces the six X characters in the string itself, so pattern then holds the real
  // path.
  std::string pattern = (root / "tovira-updater-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return fail(os_error("Could not create a folder in", root));
  return std::filesystem::path(pattern);
}

Status write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      mode_t mode) {
  // O_EXCL makes open fail when the name is already taken, even by a link. The process's umask can
  // still remove bits from mode.
  support::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return fail(os_error("Could not create", path));
  return write_and_sync(fd, path, bytes);
}

Status replace_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
  struct stat st;
  // The target must already exist, because its mode is copied to the new file.
  if (::stat(target.c_str(), &st) != 0) return fail(os_error("Could not read", target));
  auto folder = target.parent_path();
  std::string name = target.filename().string();
  name.insert(0, 1, '.');  // hidden until it is renamed over the target
  name.append(".update-XXXXXX");
  // The temporary file is in the target's own folder because rename cannot cross file systems. For
  // "app" the name begins with ".app.update-".
  std::string temp = (folder / name).string();
  support::UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) return fail(os_error("Could not create a file in", folder));
  // The message is built before unlink runs, so it still describes the first error and not one
  // from unlink.
  auto cleanup = [&](std::string message) {
    ::unlink(temp.c_str());
    return fail(std::move(message));
  };
  // mkstemp creates the file with mode 0600. The mask drops the file type and keeps the permission
  // bits: 0100755 becomes 0755.
  if (::fchmod(fd.get(), st.st_mode & 07777) != 0)
    return cleanup(os_error("Could not set the mode of", temp));
  if (auto written = write_and_sync(fd, temp, bytes); !written) return cleanup(written.error());
  if (::rename(temp.c_str(), target.c_str()) != 0)
    return cleanup(os_error("Could not replace", target));
  sync_folder(folder);
  return {};
}

}  // namespace tovira::updater
