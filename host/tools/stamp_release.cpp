// Reads or rewrites the release stamp of a program file in place: packaging records the
// installer kind (and the release's version) in the exact file it ships.
//   tovira-stamp FILE                         prints "VERSION KIND"
//   tovira-stamp FILE [--version V] [--bundle-type K]   rewrites, then prints
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/release_stamp.hpp"

namespace {
using tovira::fail;
using tovira::Result;
namespace support = tovira::support;

// pread takes an explicit offset, so calls don't depend on a shared file position. A short read
// counts as failure too: a header or table cut off by the end of the file is never used half
// filled.
Result<void> read_at(int fd, void* into, std::size_t size, off_t at) {
  auto n = ::pread(fd, into, size, at);
  if (n != static_cast<ssize_t>(size)) return fail("the file is too short or unreadable");
  return {};
}

// The file offset of the stamp section, found through the section header table.
Result<off_t> stamp_offset(int fd) {
  Elf64_Ehdr eh;
  if (auto r = read_at(fd, &eh, sizeof eh, 0); !r) return fail(r.error());
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return fail("not a 64-bit little-endian ELF file");
  // Sections are read as an array of Elf64_Shdr, so the entry size in the file must match the
  // struct. The index test also rejects a file with no sections, since 0 >= 0, and makes the
  // lookup of the name table below stay in range.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
    return fail("the ELF file has no usable section table");
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (auto r = read_at(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr),
                       static_cast<off_t>(eh.e_shoff));
      !r)
    return fail(r.error());
  const auto& names = sections[eh.e_shstrndx];
  std::string table(names.sh_size, '\0');
  if (auto r = read_at(fd, table.data(), table.size(), static_cast<off_t>(names.sh_offset)); !r)
    return fail(r.error());
  for (const auto& s : sections) {
    // sh_name is a byte offset into the name table. The bound is checked before the pointer is
    // formed, and the terminator from c_str() ends the last name even if the table lacks one.
    if (s.sh_name >= table.size() || table.c_str() + s.sh_name != support::kStampSection) continue;
    if (s.sh_type != SHT_PROGBITS || s.sh_size != support::kStampSize)
      return fail("the stamp section has the wrong type or size");
    return static_cast<off_t>(s.sh_offset);
  }
  return fail("the file has no " + std::string(support::kStampSection) + " section");
}

struct Request {
  const char* file = nullptr;
  std::optional<std::string> version, bundle_type;
};

// Options and the file may come in either order, and a repeated option keeps its last value. For
// "app --version 1.2", i = 2 takes argv[3] as the value and skips it. A trailing "--version"
// without a value, an unknown "--" option or a second file gives nullopt.
std::optional<Request> parse_args(int argc, char** argv) {
  Request r;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--version" || a == "--bundle-type") && i + 1 < argc)
      (a == "--version" ? r.version : r.bundle_type) = argv[++i];
    else if (!r.file && !a.starts_with("--"))
      r.file = argv[i];
    else
      return std::nullopt;
  }
  if (!r.file) return std::nullopt;
  return r;
}

// The old stamp is parsed even for a rewrite, so a field not given in the request keeps its value
// and a file without a valid stamp is refused.
Result<support::ReleaseStamp> run(const Request& request) {
  bool change = request.version || request.bundle_type;
  int fd = ::open(request.file, (change ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot open: ") + std::strerror(errno));
  // Closes the descriptor on each return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto at = stamp_offset(fd);
  if (!at) return fail(at.error());
  support::StampBytes bytes;
  if (auto r = read_at(fd, bytes.data(), bytes.size(), *at); !r) return fail(r.error());
  auto stamp = support::parse_stamp(bytes);
  if (!stamp) return fail(stamp.error());
  if (!change) return stamp;
  if (request.version) stamp->version = *request.version;
  if (request.bundle_type) stamp->bundle_type = *request.bundle_type;
  // Formatting comes before the write, so values it rejects leave the file untouched.
  auto out = support::format_stamp(*stamp);
  if (!out) return fail(out.error());
  // Overwrites at the section's own offset, so the headers stay valid. fsync makes delayed write
  // errors show up before success is reported.
  if (::pwrite(fd, out->data(), out->size(), *at) != static_cast<ssize_t>(out->size()) ||
      ::fsync(fd) != 0)
    return fail(std::string("cannot write the stamp: ") + std::strerror(errno));
  return stamp;
}

}  // namespace

int main(int argc, char** argv) {
  auto request = parse_args(argc, argv);
  // Exit status 2 means bad usage, 1 a failed read or rewrite.
  if (!request) {
    std::fprintf(stderr, "usage: %s FILE [--version V] [--bundle-type KIND]\n", argv[0]);
    return 2;
  }
  auto stamp = run(*request);
  if (!stamp) {
    std::fprintf(stderr, "%s: %s\n", request->file, stamp.error().c_str());
    return 1;
  }
  std::printf("%s %s\n", stamp->version.c_str(), stamp->bundle_type.c_str());
  return 0;
}
