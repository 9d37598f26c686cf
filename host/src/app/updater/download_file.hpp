#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace tovira::updater {

// A download kept on disk instead of in memory: one file (0600) in a new private folder (0700)
// whose name contains "-updater-". The folder and everything in it go with the object, so a
// failed or superseded download leaves nothing behind.
class DownloadFile {
 public:
  static Result<std::unique_ptr<DownloadFile>> create(const std::filesystem::path& root);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  Status append(std::string_view chunk);
  // Ends writing and maps the file read-only; bytes() is valid from then on.
  Status finish();
  std::span<const std::uint8_t> bytes() const;
  std::uint64_t size() const { return size_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path path() const;

 private:
  explicit DownloadFile(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
  support::UniqueFd fd_;
  std::uint64_t size_ = 0;
  void* map_ = nullptr;
};

}  // namespace tovira::updater
