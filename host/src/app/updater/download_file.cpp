/*
 * Keeps a download in a file and gives its bytes as a read-only mapping. The order is create,
 * append for each chunk, finish, then bytes; size_ counts the written bytes and later serves as
 * the mapping's length.
 */
#include "app/updater/download_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/updater/files.hpp"
#include "support/write_all.hpp"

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
  // The object owns the folder from here on, so a failed open below also removes it. make_unique
  // could not reach the private constructor.
  std::unique_ptr<DownloadFile> file(new DownloadFile(*folder));
  file->fd_.reset(
      ::open(file->path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file->fd_) return fail(os_error("Could not create " + file->path().string()));
  return file;
}

DownloadFile::~DownloadFile() {
  // munmap needs the length that was mapped, so size_ must not change after finish.
  if (map_) ::munmap(map_, size_);
  fd_.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::filesystem::path DownloadFile::path() const {
  return folder_ / kFileName;
}

Status DownloadFile::append(std::string_view chunk) {
  if (auto written = support::write_all(fd_.get(), chunk); !written)
    return fail("Could not write the update to " + path().string() + ": " + written.error());
  size_ += chunk.size();
  return {};
}

Status DownloadFile::finish() {
  // mmap refuses a length of zero, so an empty download stays unmapped and bytes() gives an empty
  // span. A repeated call keeps the first mapping.
  if (size_ == 0 || map_) return {};
  void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
  if (map == MAP_FAILED) return fail(os_error("Could not read the update from " + path().string()));
  map_ = map;
  return {};
}

std::span<const std::uint8_t> DownloadFile::bytes() const {
  if (!map_) return {};
  return {static_cast<const std::uint8_t*>(map_), static_cast<std::size_t>(size_)};
}

}  // namespace tovira::updater
