/*
 * Carries an update from the manifest check through download and signature verification to
 * installation. A check stores the release it found as pending, a download turns that into a
 * verified file, and an install consumes the file. Each step copies the shared state under the
 * mutex and then works without it, so a check can run while a transfer is under way. Generation
 * numbers tie a file to the check that offered it, and a mismatch ends the operation with the
 * superseded error.
 */
#include "app/updater/updater.hpp"

#include "app/updater/install.hpp"
#include "app/updater/minisign.hpp"
#include "build_config.hpp"
#include "support/release_stamp.hpp"

namespace tovira::updater {
namespace {

constexpr const char* kSuperseded =
    "A newer check for updates replaced this download: download the update again";

}  // namespace

UpdaterConfig build_updater_config() {
  std::error_code ec;
  const auto& version = support::release_stamp().version;
  // The error code overload does not throw; when it reports a failure, "/tmp" is used below.
  auto temp = std::filesystem::temp_directory_path(ec);
  return {.endpoint_template = build::kUpdateEndpoint,
          .current_version = version,
          .public_key = build::kUpdatePublicKey,
          .platform = build_platform_values(),
          .temp_root = ec ? std::filesystem::path("/tmp") : temp,
          .user_agent = "tovira-updater/" + version};
}

Updater::Updater(UpdaterConfig config, InstallHost& host)
    : config_(std::move(config)), host_(host) {}

// Failures return before the shared state is touched, so an earlier offer and its verified file
// survive a failed check. A completed check replaces both, even when it finds nothing newer.
Result<Json> Updater::check(const CheckOptions& options) {
  PlatformValues platform = config_.platform;
  if (options.target) platform.target = *options.target;
  auto url = endpoint_url(config_.endpoint_template, config_.current_version, platform);
  TransferOptions transfer{config_.user_agent, config_.ca_file, config_.max_manifest_bytes,
                           options.timeout,    options.proxy,   config_.stop};
  auto body = fetch_manifest(url, options.headers, transfer);
  if (!body) return fail(body.error());
  std::optional<Pending> found;
  Json result = nullptr;
  if (*body) {
    auto manifest = parse_manifest(**body);
    if (!manifest) return fail(manifest.error());
    auto current = parse_version(config_.current_version);
    if (!current) return fail(current.error());
    // Only a strictly newer version counts; an equal or older one gives null, just as an empty
    // answer does.
    if (compare(manifest->version, *current) > 0) {
      auto names = options.target ? std::vector<std::string>{*options.target}
                                  : fallback_platform_names(platform);
      auto release = choose_release(*manifest, names);
      if (!release) return fail(release.error());
      found = Pending{std::move(*release), options};
      result = describe_update(*manifest, config_.current_version);
    }
  }
  std::scoped_lock lock(mutex_);
  // Numbered under the lock, so the last check to get here owns the offer. If a download began
  // under generation 1 and a new check stores 2, the finished file no longer matches.
  if (found) found->generation = ++generation_;
  pending_ = std::move(found);
  verified_.reset();
  return result;
}

// Works on a copy of the pending release and returns the generation it started from, leaving the
// caller to compare that with the current one. A Verified is built only after the signature
// matches the file's bytes.
Result<Updater::Verified> Updater::fetch_verified(const EventSink& on_event) {
  std::optional<Pending> pending;
  {
    std::scoped_lock lock(mutex_);
    pending = pending_;
  }
  if (!pending) return fail("There is no update to download: check for an update first");
  // Not a byte is fetched for an update this build could only throw away.
  if (auto can = can_install_updates(config_.platform); !can) return fail(can.error());
  const auto& options = pending->options;
  TransferOptions transfer{config_.user_agent, config_.ca_file, config_.max_download_bytes,
                           options.timeout,    options.proxy,   config_.stop};
  auto file = DownloadFile::create(config_.temp_root);
  if (!file) return fail(file.error());
  if (auto downloaded =
          download_release(pending->release.url, options.headers, transfer, on_event, **file);
      !downloaded)
    return fail(downloaded.error());
  auto key = parse_public_key(config_.public_key);
  if (!key) return fail("The signature cannot be checked: " + key.error());
  if (auto verified = verify_minisign(*key, pending->release.signature, (*file)->bytes());
      !verified)
    return fail(verified.error());
  // The file is shared from here on, so a check that resets `verified_` cannot take it away from
  // an install that holds a copy.
  return Verified{std::move(*file), pending->generation};
}

bool Updater::is_current(const Verified& verified) {
  std::scoped_lock lock(mutex_);
  return pending_ && pending_->generation == verified.generation;
}

void Updater::forget(const Verified& verified) {
  std::scoped_lock lock(mutex_);
  // Compares the file, not just presence, so that a newer download stored in the meantime is kept.
  if (verified_ && verified_->file == verified.file) verified_.reset();
}

// The caller must not hold the mutex, because `forget` locks it.
Status Updater::install_verified(Verified verified) {
  InstallOptions options{config_.platform,
                         config_.mode,
                         config_.restart,
                         config_.temp_root,
                         config_.max_download_bytes,
                         [&] {
                           // `forget` must run before the reset, since it finds the stored entry
                           // by this file pointer. Dropping both references lets the file go once
                           // no other operation holds it.
                           forget(verified);
                           verified.file.reset();
                         }};
  auto installed = install_update(verified.file->bytes(), options, host_);
  // An empty pointer means the callback above has already done this.
  if (verified.file) forget(verified);  // after a failure the next attempt downloads again
  return installed;
}

Status Updater::download(const EventSink& on_event) {
  auto verified = fetch_verified(on_event);
  if (!verified) return fail(verified.error());
  std::scoped_lock lock(mutex_);
  // Compared here rather than through `is_current`, which would lock the same mutex again. Holding
  // the lock through the assignment keeps a check from slipping in between the two.
  if (!pending_ || pending_->generation != verified->generation) return fail(kSuperseded);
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
  if (!is_current(*verified)) return fail(kSuperseded);
  return install_verified(std::move(*verified));
}

// The file goes straight to the installer without being stored in `verified_`, so a later
// `install` cannot reuse it.
Status Updater::download_and_install(const EventSink& on_event) {
  auto verified = fetch_verified(on_event);
  if (!verified) return fail(verified.error());
  if (!is_current(*verified)) return fail(kSuperseded);
  return install_verified(std::move(*verified));
}

}  // namespace tovira::updater
