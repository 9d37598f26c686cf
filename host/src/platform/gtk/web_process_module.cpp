#include "platform/gtk/web_process_module.hpp"

#include <sodium.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/gtk/app_folders.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr const char* kFileName = "tovira-bridge.so";

// Named after the content: a program of another version never loads this one's module.
std::string folder_name(std::string_view module) {
  std::array<unsigned char, 16> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(module.data()), module.size(), nullptr,
                     0);
  std::array<char, 2 * 16 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string("bridge-") + hex.data();
}

bool others_may_write(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string parent_of(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// WebKit loads the module by its path whenever a web process starts, long after the check:
// every folder above it must be the user's or root's and let nobody else rename what is in it
// (a folder others may write to must be sticky, as /tmp is).
Status nobody_else_can_replace(const std::string& dir) {
  for (std::string at = dir;; at = parent_of(at)) {
    struct stat st {};
    if (stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(at + " is not a folder");
    bool owner_ok = st.st_uid == getuid() || st.st_uid == 0;
    if (!owner_ok || (others_may_write(st) && !(st.st_mode & S_ISVTX))) {
      return fail(at + " is open to other users");
    }
    if (at == "/") return {};
  }
}

// The folders the program makes itself: real folders of the user's that only the user may change.
Status private_folder(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      others_may_write(st))
    return fail(dir + " is open to other users");
  return {};
}

Status can_run_code_from(const std::string& dir) {
  struct statvfs fs {};
  if (statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC)) {
    return fail(dir + " is on a file system that does not let programs run from it");
  }
  return {};
}

// A copy written earlier is used only when it is a plain file of the user's with the same bytes.
bool intact_copy(const std::string& path, std::string_view module) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
      st.st_nlink != 1 || others_may_write(st))
    return false;
  auto present = read_file_if_present(path, module.size() + 1);
  return present && *present && **present == module;
}

}  // namespace

std::string web_process_module_base(std::string_view app_id, std::string_view runtime_dir) {
  std::string runtime(runtime_dir);
  if (!runtime.empty() && runtime.front() == '/' && nobody_else_can_replace(runtime) &&
      can_run_code_from(runtime))
    return runtime + "/" + std::string(app_id);
  return app_cache_dir(app_id);
}

Result<std::string> install_web_process_module(std::string_view module, const std::string& base) {
  std::string dir = base + "/" + folder_name(module);
  std::string path = dir + "/" + kFileName;
  if (auto made = ensure_dir(dir); !made) return fail(made.error());
  for (const auto& check : {nobody_else_can_replace(parent_of(base)), private_folder(base),
                            private_folder(dir), can_run_code_from(dir)}) {
    if (!check) return fail(check.error());
  }
  if (intact_copy(path, module)) return dir;
  if (auto written = write_file_atomically(path, module); !written) {
    return fail("cannot write " + path + ": " + written.error());
  }
  return dir;
}

}  // namespace tovira::platform::gtk
