// The start of a Tovira AppImage: this program with a squashfs image appended to it. It runs
// the program the image's AppRun names straight from memory, so nothing is mounted (no FUSE)
// and nothing is unpacked to disk. The program learns its file from APPIMAGE.
//   Tovira.AppImage --appimage-offset   prints where the image starts (for unsquashfs -o)
#include <elf.h>
#include <fcntl.h>
#include <sqfs/compressor.h>
#include <sqfs/data_reader.h>
#include <sqfs/dir_reader.h>
#include <sqfs/error.h>
#include <sqfs/inode.h>
#include <sqfs/io.h>
#include <sqfs/super.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// main locates the squashfs data behind its own ELF part, wraps it as a libsquashfs file, and
// load_program decompresses the chosen program into a memory file that fexecve starts in this same
// process. The ImageFile on main's stack and its descriptor serve all image reads, so the readers
// must be gone before main closes that descriptor. Nearly all failures end in die, so code after a
// helper call can use the result without checking it again.
extern char** environ;

namespace {

// Exits with 127, the status shells give for a command that could not be found. std::exit does not
// unwind the stack, so the owners in load_program are not destroyed on this path; the kernel
// reclaims what they hold.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "Tovira AppImage: %s\n", what.c_str());
  std::exit(127);
}

// A short read counts as failure, so true means the whole buffer is filled. pread leaves the
// descriptor's position alone, and a size of 0 succeeds.
bool read_at(int fd, void* into, std::size_t size, std::uint64_t at) {
  return ::pread(fd, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

// The image starts where this ELF file ends: after its last section or its section table.
std::uint64_t elf_end(int fd) {
  Elf64_Ehdr eh;
  // The entry size must equal sizeof(Elf64_Shdr) because the table is read straight into a vector
  // of that struct below.
  if (!read_at(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
    die("this file is not a 64-bit ELF program");
  // For example, a table at 10000 with 30 entries of 64 bytes ends at 11920; a section at 12000
  // with 100 bytes then moves the end to 12100.
  std::uint64_t end = eh.e_shoff + std::uint64_t(eh.e_shnum) * eh.e_shentsize;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!read_at(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), eh.e_shoff))
    die("cannot read the section table");
  // A SHT_NOBITS section such as .bss has a size but takes no room in the file, so counting it
  // could put the end inside the image.
  for (const auto& s : sections)
    if (s.sh_type != SHT_NOBITS) end = std::max<std::uint64_t>(end, s.sh_offset + s.sh_size);
  return end;
}

// The appended image as libsquashfs reads it: this file from `offset` on, read only.
struct ImageFile {
  // Must stay the first member: the callbacks get a pointer to it and cast that back to ImageFile.
  sqfs_file_t base;
  int fd;
  // Position 0 of the image is byte `offset` of the file, and `size` counts the bytes from there
  // to the end of the file.
  std::uint64_t offset, size;
};

int image_read(sqfs_file_t* file, sqfs_u64 at, void* buffer, size_t size) {
  auto* f = reinterpret_cast<ImageFile*>(file);
  // Compares with the space left instead of adding, since at + size could wrap around. In an image
  // of 1000 bytes, 200 bytes at 900 are refused because only 100 remain.
  if (at > f->size || size > f->size - at) return SQFS_ERROR_OUT_OF_BOUNDS;
  return read_at(f->fd, buffer, size, f->offset + at) ? 0 : SQFS_ERROR_IO;
}
int image_write(sqfs_file_t*, sqfs_u64, const void*, size_t) {
  return SQFS_ERROR_UNSUPPORTED;
}
sqfs_u64 image_size(const sqfs_file_t* file) {
  return reinterpret_cast<const ImageFile*>(file)->size;
}
int image_truncate(sqfs_file_t*, sqfs_u64) {
  return SQFS_ERROR_UNSUPPORTED;
}
void image_destroy(sqfs_object_t*) {}  // owned by main

template <class T>
struct SqfsFree {
  void operator()(T* p) const { sqfs_destroy(p); }
};
template <class T>
using Owned = std::unique_ptr<T, SqfsFree<T>>;
// An inode is a plain allocated block without the sqfs_object_t header that sqfs_destroy relies
// on, so it needs its own deleter.
struct FreeInode {
  void operator()(sqfs_inode_generic_t* p) const { sqfs_free(p); }
};
using Inode = std::unique_ptr<sqfs_inode_generic_t, FreeInode>;

// The null start makes the path count from the image's root. The caller owns the inode, which is
// never null.
Inode find(sqfs_dir_reader_t* dirs, const std::string& path) {
  sqfs_inode_generic_t* found = nullptr;
  if (sqfs_dir_reader_find_by_path(dirs, nullptr, path.c_str(), &found) != 0)
    die("the image has no " + path);
  return Inode(found);
}

// The program AppRun names: AppRun itself, or the file its symbolic link points to.
Inode program_inode(sqfs_dir_reader_t* dirs) {
  auto app_run = find(dirs, "AppRun");
  auto type = app_run->base.type;
  if (type == SQFS_INODE_SLINK || type == SQFS_INODE_EXT_SLINK) {
    // The length comes from the inode, so no terminator is needed. Basic and extended links keep
    // it in different union members.
    std::string target(reinterpret_cast<const char*>(app_run->extra),
                       type == SQFS_INODE_SLINK ? app_run->data.slink.target_size
                                                : app_run->data.slink_ext.target_size);
    // AppRun lies in the root, so a relative target can be looked up from there unchanged. The
    // test for two dots is broad and also refuses a name such as a..b.
    if (target.starts_with("/") || target.find("..") != std::string::npos)
      die("AppRun points outside the image");
    // This frees the link's inode, which is why the target was copied first. Only one link is
    // followed: a target that is itself a link fails the file check below.
    app_run = find(dirs, target);
    type = app_run->base.type;
  }
  if (type != SQFS_INODE_FILE && type != SQFS_INODE_EXT_FILE) die("AppRun is not a program");
  return app_run;
}

// Copies the program into a sealed memory file that can be executed.
int load_program(sqfs_file_t* image, const sqfs_super_t& super) {
  sqfs_compressor_config_t config;
  sqfs_compressor_t* raw_cmp = nullptr;
  if (sqfs_compressor_config_init(&config, static_cast<SQFS_COMPRESSOR>(super.compression_id),
                                  super.block_size, SQFS_COMP_FLAG_UNCOMPRESS) != 0 ||
      sqfs_compressor_create(&config, &raw_cmp) != 0)
    die("the image's compression is not supported");
  // Declared before the two readers that get its pointer, so it is destroyed after them.
  Owned<sqfs_compressor_t> cmp(raw_cmp);
  Owned<sqfs_dir_reader_t> dirs(sqfs_dir_reader_create(&super, cmp.get(), image, 0));
  Owned<sqfs_data_reader_t> data(sqfs_data_reader_create(image, super.block_size, cmp.get(), 0));
  // Squashfs can pack the tail of a file into a shared fragment block, which the reader finds
  // through this table.
  if (!dirs || !data || sqfs_data_reader_load_fragment_table(data.get(), &super) != 0)
    die("cannot read the image");
  auto program = program_inode(dirs.get());
  sqfs_u64 size = 0;
  sqfs_inode_get_file_size(program.get(), &size);

  // Without MFD_ALLOW_SEALING the seals added at the end would be refused. Close-on-exec keeps the
  // descriptor out of the started program.
  int memory = ::memfd_create("tovira-desktop", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory < 0) die(std::string("cannot make a memory file: ") + std::strerror(errno));
  std::vector<char> buffer(super.block_size);
  // With blocks of 131072 bytes, a program of 300000 is copied in steps of 131072, 131072 and
  // 37856.
  for (sqfs_u64 at = 0; at < size;) {
    auto n = sqfs_data_reader_read(data.get(), program.get(), at, buffer.data(),
                                   static_cast<sqfs_u32>(buffer.size()));
    // Zero before the full size is an error too; otherwise `at` would stand still and the loop
    // would not end.
    if (n <= 0) die("cannot read the program from the image");
    // write may take only part of the buffer, so the rest is offered again; an interrupted call is
    // repeated without advancing.
    for (ssize_t done = 0; done < n;) {
      auto w = ::write(memory, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) die(std::string("cannot copy the program: ") + std::strerror(errno));
      done += w;
    }
    at += static_cast<sqfs_u64>(n);
  }
  ::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return memory;
}

}  // namespace

int main(int argc, char** argv) {
  int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (self < 0) die(std::string("cannot open this AppImage: ") + std::strerror(errno));
  std::uint64_t offset = elf_end(self);
  // Answered before the image is checked, so it also works on a bare runtime. With further
  // arguments the option goes to the program instead.
  if (argc == 2 && std::strcmp(argv[1], "--appimage-offset") == 0) {
    std::printf("%llu\n", static_cast<unsigned long long>(offset));
    return 0;
  }
  struct stat st;
  // Also guarantees that the subtraction below gives a size above zero.
  if (::fstat(self, &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= offset)
    die("this AppImage carries no image");
  ImageFile file{{{image_destroy, nullptr}, image_read, image_write, image_size, image_truncate},
                 self,
                 offset,
                 static_cast<std::uint64_t>(st.st_size) - offset};
  sqfs_super_t super;
  if (sqfs_super_read(&super, &file.base) != 0) die("the appended image is not squashfs");
  int program = load_program(&file.base, super);

  char path[4096];
  // readlink writes no terminator, so one byte is kept back for it.
  auto n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) die("cannot tell where this AppImage is");
  path[n] = '\0';
  ::setenv("APPIMAGE", path, 1);
  ::setenv("ARGV0", argv[0], 1);
  if (char cwd[4096]; ::getcwd(cwd, sizeof cwd)) ::setenv("OWD", cwd, 1);
  ::close(self);
  ::fexecve(program, argv, environ);
  // Reached only when fexecve fails, as success replaces this process. `environ` is read after the
  // setenv calls, so the program receives the new variables.
  die(std::string("cannot start the program: ") + std::strerror(errno));
}
