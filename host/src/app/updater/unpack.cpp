/*
 * Takes a downloaded update and yields the one installer in it, with the content of the bytes, not
 * a file name, deciding what it is. A plain installer is passed through as a view of the caller's
 * bytes. A zip archive is opened in memory through the libzip functions, has the names and kinds
 * of its entries checked in a first pass, and is unpacked entry by entry in a second, under one
 * shared byte budget. Nothing here writes to disk.
 */
#include "app/updater/unpack.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/updater/zip_library.hpp"

namespace tovira::updater {
namespace {

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// Zip is left out as well as Unknown, so an archive nested inside the archive is passed over and
// never opened.
bool is_installer(InstallerKind kind) {
  return kind != InstallerKind::Unknown && kind != InstallerKind::Zip;
}

// Names are relative, use '/' only, and never step above the folder they unpack into.
bool is_safe_name(std::string_view name) {
  // The second-character test refuses drive names such as "C:evil", which have no leading slash
  // yet are not relative on Windows.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || (name.size() > 1 && name[1] == ':'))
    return false;
  while (!name.empty()) {
    auto part = name.substr(0, name.find('/'));
    // Only a whole part equal to ".." is refused: "a/../b" fails at its second part, while
    // "a..b/c" passes.
    if (part == "..") return false;
    // The extra one skips the slash. The last part has none, so the minimum keeps the removal
    // within the text: for "b" it removes 1, not 2.
    name.remove_prefix(std::min(name.size(), part.size() + 1));
  }
  return true;
}

bool is_symlink(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip.file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
  // For entries made on Unix the upper 16 bits hold the file mode. For example, 0xA1FF0000 shifts
  // to 0xA1FF, whose type bits 0xA000 mean a symbolic link.
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The zero passed with the buffer leaves its ownership with the caller and libzip reads from it in
// place, so `bytes` must outlive the returned archive.
Result<ZipArchive> open_archive(const ZipLibrary& zip, std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip.error_init(&error);
  zip_source_t* source = zip.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source)
    return fail(std::string("The update archive cannot be read: ") + zip.error_strerror(&error));
  zip_t* archive = zip.open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    // The message is copied out first because the error text belongs to `error`, which is released
    // below. A failed open also leaves the source with the caller, hence its explicit free.
    std::string message =
        std::string("The update archive cannot be read: ") + zip.error_strerror(&error);
    zip.source_free(source);
    zip.error_fini(&error);
    return fail(message);
  }
  zip.error_fini(&error);
  // A successful open hands the source to the archive, so discarding the archive releases both.
  return ZipArchive(archive, zip.discard);
}

// Checks every entry's name and kind; returns the total unpacked size.
Result<std::uint64_t> check_entries(const ZipLibrary& zip, zip_t* archive) {
  std::uint64_t total = 0;
  auto count = zip.get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip.get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t st;
    if (!raw || zip.stat_index(archive, index, 0, &st) != 0)
      return fail("The update archive has an unreadable entry");
    std::string name(raw);
    if (!is_safe_name(name))
      return fail("The update archive has an entry outside its folder: " + name);
    if (is_symlink(zip, archive, index))
      return fail("The update archive has a symbolic link: " + name);
    // Adds up only the sizes the archive declares, which allows an early refusal before anything
    // is unpacked.
    if (st.valid & ZIP_STAT_SIZE) total += st.size;
  }
  return total;
}

Result<std::vector<std::uint8_t>> read_entry(const ZipLibrary& zip, zip_t* archive,
                                             zip_uint64_t index, std::size_t cap) {
  ZipFile file(zip.fopen_index(archive, index, 0), zip.fclose);
  if (!file)
    return fail(std::string("The update archive cannot be read: ") + zip.strerror(archive));
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    auto n = zip.fread(file.get(), buffer, sizeof buffer);
    if (n < 0)
      return fail(std::string("The update archive cannot be read: ") +
                  zip.file_strerror(file.get()));
    if (n == 0) return out;
    // Tested before the chunk is appended, so `out` never grows past `cap`, whatever size the
    // entry declares.
    if (out.size() + static_cast<std::size_t>(n) > cap)
      return fail("The update archive unpacks to more than " + std::to_string(cap) + " bytes");
    out.insert(out.end(), buffer, buffer + n);
  }
}

Result<Installer> installer_in_archive(std::span<const std::uint8_t> bytes, std::size_t max_bytes) {
  auto lib = zip_library();
  if (!lib) return fail(lib.error());
  const ZipLibrary& zip = **lib;
  auto archive = open_archive(zip, bytes);
  if (!archive) return fail(archive.error());
  auto total = check_entries(zip, archive->get());
  if (!total) return fail(total.error());
  if (*total > max_bytes)
    return fail("The update archive unpacks to more than " + std::to_string(max_bytes) + " bytes");
  std::optional<Installer> found;
  // Shared by all entries: with a limit of 100 bytes, a first entry of 30 leaves 70 for the rest,
  // even if that first entry is not an installer.
  std::size_t budget = max_bytes;
  auto count = zip.get_num_entries(archive->get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    std::string_view name =
        zip.get_name(archive->get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name.ends_with('/')) continue;  // a folder
    auto entry = read_entry(zip, archive->get(), static_cast<zip_uint64_t>(i), budget);
    if (!entry) return fail(entry.error());
    budget -= entry->size();  // declared sizes may lie; the read itself is capped
    auto kind = detect_installer(*entry);
    if (!is_installer(kind)) continue;
    // The loop goes on after a match so that a second installer is noticed instead of the first
    // one winning by its position.
    if (found) return fail("The update archive holds more than one installer");
    found.emplace(Installer{kind, std::move(*entry), {}});
  }
  if (!found) return fail("The update archive holds no installer");
  // The view must point into `unpacked` itself. For the same reason a copy of this object would
  // still view the original's buffer, so it should only be moved.
  found->bytes = found->unpacked;  // moving the vector keeps its buffer
  return std::move(*found);
}

}  // namespace

Result<Installer> unpack_installer(std::span<const std::uint8_t> bytes, std::size_t max_bytes) {
  auto kind = detect_installer(bytes);
  if (kind == InstallerKind::Zip) return installer_in_archive(bytes, max_bytes);
  if (kind == InstallerKind::Unknown)
    return fail("The downloaded update is not an installer, a package or a zip archive");
  // `unpacked` stays empty here and `max_bytes` is not applied, as it limits only what an archive
  // unpacks to.
  return Installer{kind, {}, bytes};
}

}  // namespace tovira::updater
