#include "app/updater/updater.hpp"

#include "app/updater/install.hpp"
#include "app/updater/minisign.hpp"
#include "build_config.hpp"

namespace tovira::updater {

UpdaterConfig build_updater_config() {
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  return {.endpoint_template = build::kUpdateEndpoint,
          .current_version = build::kVersion,
          .public_key = build::kUpdatePublicKey,
          .platform = build_platform_values(),
          .temp_root = ec ? std::filesystem::path("/tmp") : temp,
          .user_agent = std::string("tovira-updater/") + build::kVersion};
}

Updater::Updater(UpdaterConfig config, InstallHost& host)
    : config_(std::move(config)), host_(host) {}

Result<Json> Updater::check(const Headers& headers) {
  auto url = endpoint_url(config_.endpoint_template, config_.current_version, config_.platform);
  TransferOptions options{config_.user_agent, config_.ca_file, config_.max_manifest_bytes};
  auto body = fetch_manifest(url, headers, options);
  if (!body) return fail(body.error());
  std::optional<Pending> found;
  Json result = nullptr;
  if (*body) {
    auto manifest = parse_manifest(**body);
    if (!manifest) return fail(manifest.error());
    auto current = parse_version(config_.current_version);
    if (!current) return fail(current.error());
    if (compare(manifest->version, *current) > 0) {
      auto release = choose_release(*manifest, config_.platform);
      if (!release) return fail(release.error());
      found = Pending{std::move(*release), headers};
      result = describe_update(*manifest, config_.current_version);
    }
  }
  std::scoped_lock lock(mutex_);
  pending_ = std::move(found);
  verified_.reset();
  return result;
}

Result<Updater::Verified> Updater::fetch_verified(const EventSink& on_event) {
  std::optional<Pending> pending;
  {
    std::scoped_lock lock(mutex_);
    pending = pending_;
  }
  if (!pending) return fail("There is no update to download: check for an update first");
  TransferOptions options{config_.user_agent, config_.ca_file, config_.max_download_bytes};
  auto bytes = download_release(pending->release.url, pending->headers, options, on_event);
  if (!bytes) return fail(bytes.error());
  auto key = parse_public_key(config_.public_key);
  if (!key) return fail("The signature cannot be checked: " + key.error());
  if (auto verified = verify_minisign(*key, pending->release.signature, *bytes); !verified)
    return fail(verified.error());
  return Verified{pending->release.url, std::move(*bytes)};
}

Status Updater::install_verified(const Verified& verified) {
  InstallOptions options{config_.platform, config_.mode, config_.restart, config_.temp_root,
                         config_.max_download_bytes};
  return install_update(verified.bytes, options, host_);
}

Status Updater::download(const EventSink& on_event) {
  auto verified = fetch_verified(on_event);
  if (!verified) return fail(verified.error());
  std::scoped_lock lock(mutex_);
  verified_ = std::move(*verified);
  return {};
}

Status Updater::install() {
  std::optional<Verified> verified;
  {
    std::scoped_lock lock(mutex_);
    verified = verified_;
  }
  if (!verified) return fail("There is no verified update to install: download it first");
  return install_verified(*verified);
}

Status Updater::download_and_install(const EventSink& on_event) {
  auto verified = fetch_verified(on_event);
  if (!verified) return fail(verified.error());
  return install_verified(*verified);
}

}  // namespace tovira::updater
