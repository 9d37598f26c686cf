#include "app/updater/download_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/updater/files.hpp"

namespace tovira::updater {
namespace {

constexpr const char* kFileName = "download";

std::string os_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Result<std::unique_ptr<DownloadFile>> DownloadFile::create(const std::filesystem::path& root) {
  auto folder = make_updater_folder(root);  // mkdtemp: 0700
  if (!folder) return fail(folder.error());
  std::unique_ptr<DownloadFile> file(new DownloadFile(*folder));
  file->fd_ =
      ::open(file->path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file->fd_ < 0) return fail(os_error("Could not create " + file->path().string()));
  return file;
}

DownloadFile::~DownloadFile() {
  if (map_) ::munmap(map_, size_);
  if (fd_ >= 0) ::close(fd_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::filesystem::path DownloadFile::path() const {
  return folder_ / kFileName;
}

Status DownloadFile::append(std::string_view chunk) {
  while (!chunk.empty()) {
    auto n = ::write(fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(os_error("Could not write the update to " + path().string()));
    chunk.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

Status DownloadFile::finish() {
  if (size_ == 0 || map_) return {};
  void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (map == MAP_FAILED) return fail(os_error("Could not read the update from " + path().string()));
  map_ = map;
  return {};
}

std::span<const std::uint8_t> DownloadFile::bytes() const {
  if (!map_) return {};
  return {static_cast<const std::uint8_t*>(map_), static_cast<std::size_t>(size_)};
}

}  // namespace tovira::updater
