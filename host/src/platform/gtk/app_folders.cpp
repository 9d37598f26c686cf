/*
 * Locates the user's data, cache and autostart folders and reads and writes whole files. Writing
 * goes through ensure_dir, a temporary file, a rename and sync_folder, in that order, so that a
 * crash cannot leave a half-written file under the final name. Reading is bounded by a size limit
 * and treats a missing file as a normal result. System errors come back as Status or Result texts.
 */
#include "platform/gtk/app_folders.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/unique_fd.hpp"
#include "support/write_all.hpp"

namespace tovira::platform::gtk {

namespace {

std::string join(const char* base, std::string_view name) {
  // The path is allocated by GLib, so it is copied into a string and then released with g_free.
  gchar* path = g_build_filename(base, std::string(name).c_str(), nullptr);
  std::string joined(path);
  g_free(path);
  return joined;
}

Status sync_folder(const char* folder) {
  support::UniqueFd fd(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(std::strerror(errno));
  int synced = ::fsync(fd.get());
  // Kept at once, because a later call may overwrite errno.
  int error = errno;
  // Some file systems cannot flush a folder; there is nothing more to do on them.
  if (synced != 0 && error != EINVAL) return fail(std::strerror(error));
  return {};
}

}  // namespace

std::string app_data_dir(std::string_view app_id) {
  return join(g_get_user_data_dir(), app_id);
}
std::string app_cache_dir(std::string_view app_id) {
  return join(g_get_user_cache_dir(), app_id);
}
std::string autostart_dir() {
  return join(g_get_user_config_dir(), "autostart");
}

Status ensure_dir(const std::string& dir) {
  // Mode 0700 applies to folders created here; one that already exists counts as success and keeps
  // its permissions.
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
    return fail("cannot create " + dir + ": " + std::strerror(errno));
  }
  return {};
}

Status write_file_atomically(const std::string& path, std::string_view contents) {
  gchar* dir = g_path_get_dirname(path.c_str());
  auto made = ensure_dir(dir);
  g_free(dir);
  if (!made) return made;
  // The temporary file sits in the target's folder because rename() cannot move a file across file
  // systems.
  std::string temp = path + ".tmp-XXXXXX";
  // Fills in the XXXXXX inside `temp` itself, so `temp` names the real file from here on. The
  // result has mode 0600, whatever mode the replaced file had.
  support::UniqueFd fd(g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (!fd) return fail("cannot write " + path + ": " + std::strerror(errno));
  auto written = support::write_all(fd.get(), contents);
  // The data must reach the disk before the rename; otherwise a power cut could leave the new name
  // pointing at incomplete contents.
  if (written && ::fsync(fd.get()) != 0) written = fail(std::strerror(errno));
  fd.reset();
  if (written && std::rename(temp.c_str(), path.c_str()) != 0) written = fail(std::strerror(errno));
  if (!written) {
    // Only the temporary file is removed; whatever was at `path` before is still there.
    g_unlink(temp.c_str());
    return fail("cannot write " + path + ": " + written.error());
  }
  // The rename itself lives in the folder: flush it too.
  gchar* folder = g_path_get_dirname(path.c_str());
  Status synced = sync_folder(folder);
  g_free(folder);
  // An error at this point comes after the rename, so `path` already shows the new contents even
  // though the call reports failure.
  if (!synced) return fail("cannot write " + path + ": " + synced.error());
  return {};
}

Result<std::optional<std::string>> read_file_if_present(const std::string& path,
                                                        std::size_t max_bytes) {
  support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail("cannot read " + path + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    // Checked before appending, so `text` never grows past the limit. With max_bytes 10, a file of
    // 10 bytes is read and one of 11 is refused.
    if (text.size() + static_cast<std::size_t>(n) > max_bytes)
      return fail(path + " is longer than " + std::to_string(max_bytes) + " bytes");
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(text));
}

}  // namespace tovira::platform::gtk
