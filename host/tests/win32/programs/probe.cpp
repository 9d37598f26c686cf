// A second process for the tests that need one.
//   probe run  <app id> <folder> [arguments...]
//     Acquires the instance. A later launch ends with 3 after handing over; the first one
//     writes <folder>\ready, waits for one hand-off, writes what it received to
//     <folder>\received (working folder, then each argument, NUL-separated) and ends with 0.
//   probe hold <app id> <folder>
//     Holds the instance mutex without ever listening (a hung first instance), writes
//     <folder>\ready and waits until <folder>\release exists.
//   probe load-token <service> <folder>
//     Loads the refresh token of <service> from the Credential Manager into <folder>\token
//     ("absent" when there is none).

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/credential_manager_store.hpp"
#include "platform/win32/pipe_single_instance.hpp"
#include "platform/win32/process_info.hpp"

namespace fs = std::filesystem;
using namespace tovira::platform::win32;

namespace {

void write_file(const fs::path& path, const std::string& text) {
  fs::path temp = path;
  temp += ".part";
  { std::ofstream(temp, std::ios::binary) << text; }
  fs::rename(temp, path);
}

bool wait_for(const std::atomic<bool>& flag, int seconds) {
  for (int i = 0; i < seconds * 20 && !flag; ++i) Sleep(50);
  return flag;
}

int run(const std::string& app_id, const fs::path& folder) {
  auto args = command_line_arguments().value();
  auto cwd = current_directory().value();
  std::atomic<bool> received = false;
  PipeSingleInstance instance;
  auto first = instance.acquire(app_id, args, cwd,
                                [&](std::vector<std::string> handed, std::string handed_cwd) {
                                  std::string out = handed_cwd;
                                  for (const auto& a : handed) out += std::string(1, '\0') + a;
                                  write_file(folder / "received", out);
                                  received = true;
                                });
  if (!first) return 5;
  if (!*first) return 3;
  write_file(folder / "ready", "");
  return wait_for(received, 20) ? 0 : 4;
}

int hold(const std::string& app_id, const fs::path& folder) {
  auto names = instance_names(app_id).value();
  HANDLE mutex = CreateMutexW(nullptr, TRUE, names.mutex.c_str());
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 5;
  write_file(folder / "ready", "");
  for (int i = 0; i < 400 && !fs::exists(folder / "release"); ++i) Sleep(50);
  CloseHandle(mutex);
  return 0;
}

int load_token(const std::string& service, const fs::path& folder) {
  CredentialManagerStore store;
  auto token = store.load(service, "brivon-refresh-token");
  write_file(folder / "token", token ? "token:" + *token : "absent");
  return 0;
}

}  // namespace

int main() {
  auto args = command_line_arguments().value();
  if (args.size() < 4) return 2;
  fs::path folder = fs::u8path(args[3]);
  if (args[1] == "run") return run(args[2], folder);
  if (args[1] == "hold") return hold(args[2], folder);
  if (args[1] == "load-token") return load_token(args[2], folder);
  return 2;
}
