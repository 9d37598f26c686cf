#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  Result<Json> check(const Headers& headers = {});
  // Downloads and verifies the remembered release.
  Status download(const EventSink& on_event);
  // Installs the last verified download.
  Status install();
  Status download_and_install(const EventSink& on_event);

 private:
  struct Pending {
    ReleaseEntry release;
    Headers headers;
  };
  struct Verified {
    std::string url;
    std::vector<std::uint8_t> bytes;
  };

  Result<Verified> fetch_verified(const EventSink& on_event);
  Status install_verified(const Verified& verified);

  UpdaterConfig config_;
  InstallHost& host_;
  std::mutex mutex_;  // guards the two members below, held only to copy or assign
  std::optional<Pending> pending_;
  std::optional<Verified> verified_;
};

}  // namespace tovira::updater
