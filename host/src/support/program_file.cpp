#include "support/program_file.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "support/release_stamp.hpp"

extern char** environ;

namespace tovira::support {

std::filesystem::path program_file(std::string_view bundle_type, const char* appimage,
                                   std::string_view self_link) {
  // APPIMAGE is only this program's own when it was packaged as one; otherwise it may be
  // inherited from another AppImage that started this one.
  if (bundle_type == "appimage" && appimage && appimage[0] == '/') return appimage;
  constexpr std::string_view kDeleted = " (deleted)";
  if (self_link.ends_with(kDeleted)) self_link.remove_suffix(kDeleted.size());
  return std::filesystem::path(self_link);
}

std::filesystem::path program_file() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return program_file(release_stamp().bundle_type, std::getenv("APPIMAGE"),
                      ec ? std::string() : self.string());
}

Status start_after_exit(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments) {
  std::string wait = "while kill -0 " + std::to_string(::getpid()) +
                     " 2>/dev/null; do sleep 0.1; done; exec \"$0\" \"$@\"";
  std::vector<std::string> words{"/bin/sh", "-c", wait, program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Nothing of this process may stay open in the next one (its single-instance socket least).
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail("could not start " + program.string() + ": " + std::strerror(rc));
  return {};
}

}  // namespace tovira::support
