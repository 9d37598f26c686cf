#include "platform/gtk/web_process_module.hpp"

#include <glib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "platform/gtk/app_folders.hpp"

namespace tovira::platform::gtk {

namespace {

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

// WebKit runs what it finds there: only a folder that nobody else may write to will do.
bool closed_to_others(const std::string& dir) {
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string web_process_module_base(std::string_view app_id) {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && closed_to_others(runtime)) {
    return std::string(runtime) + "/" + std::string(app_id);
  }
  return app_cache_dir(app_id);
}

Result<std::string> install_web_process_module(std::string_view module, const std::string& base) {
  std::string dir = base + "/" + folder_name(module);
  std::string path = dir + "/tovira-bridge.so";
  if (auto made = ensure_dir(dir); !made) return fail(made.error());
  for (const auto& folder : {base, dir}) {
    if (!closed_to_others(folder)) return fail(folder + " is open to other users");
  }
  auto present = read_file_if_present(path, module.size() + 1);
  if (present && *present && **present == module) return dir;
  if (auto written = write_file_atomically(path, module); !written) {
    return fail("cannot write " + path + ": " + written.error());
  }
  return dir;
}

}  // namespace tovira::platform::gtk
