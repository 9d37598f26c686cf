#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/updater/download_file.hpp"
#include "app/updater/install_host.hpp"
#include "app/updater/manifest.hpp"
#include "app/updater/platform_values.hpp"
#include "app/updater/transfer.hpp"
#include "app/updater/windows_args.hpp"
#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::updater {

struct UpdaterConfig {
  std::string endpoint_template;
  std::string current_version;
  std::string public_key;  // minisign public key, any form parse_public_key accepts
  PlatformValues platform;
  InstallMode mode = InstallMode::Passive;
  bool restart = true;
  std::filesystem::path temp_root;
  std::string ca_file;  // extra trust anchor (tests); empty = system store
  std::size_t max_manifest_bytes = 1024 * 1024;
  std::size_t max_download_bytes = 512 * 1024 * 1024;
  std::string user_agent;
  std::stop_token stop;  // set when the program ends: transfers under way stop
};

// What a caller may add to a check; the download of the release found uses the same.
struct CheckOptions {
  Headers headers;
  std::chrono::milliseconds timeout{0};  // each request; 0 = none
  std::string proxy;                     // a proxy URL; empty = none
  // Replaces the operating-system name in the endpoint URL and is then the only platform
  // name looked up in the manifest.
  std::optional<std::string> target;
};

// This build's settings: its endpoint, version, public key, platform values and temp folder.
UpdaterConfig build_updater_config();

// The update service. The operations block on the network and the disk: run them on the
// blocking pool. Events reach `on_event` on the thread running the download.
class Updater {
 public:
  // `host` must outlive the updater.
  Updater(UpdaterConfig config, InstallHost& host);

  // null when there is no newer release; otherwise the update description, and the release
  // is remembered for download and install.
  Result<Json> check(const CheckOptions& options = {});
  // Downloads and verifies the remembered release to a private file.
  Status download(const EventSink& on_event);
  // Installs the verified download of the release the last check offered.
  Status install();
  Status download_and_install(const EventSink& on_event);

 private:
  // Each check starts a new generation: a download belongs to the check that offered it, so
  // one that finishes after a newer check is never installed.
  struct Pending {
    ReleaseEntry release;
    CheckOptions options;
    std::uint64_t generation = 0;
  };
  struct Verified {
    std::shared_ptr<const DownloadFile> file;
    std::uint64_t generation = 0;
  };

  Result<Verified> fetch_verified(const EventSink& on_event);
  bool is_current(const Verified& verified);  // takes the lock
  Status install_verified(Verified verified);
  void forget(const Verified& verified);  // drops it, removing the file once unused

  UpdaterConfig config_;
  InstallHost& host_;
  std::mutex mutex_;  // guards the members below, held only to copy or assign
  std::uint64_t generation_ = 0;
  std::optional<Pending> pending_;
  std::optional<Verified> verified_;
};

}  // namespace tovira::updater
