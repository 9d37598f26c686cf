/*
 * Repeats write(2) until the view is empty, dropping from its front what each call took; empty
 * input makes no call and succeeds.
 */
#include "support/write_all.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovira::support {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail(std::strerror(errno));
    // Going on after zero would repeat the same call, perhaps forever.
    if (written == 0) return fail("nothing was written");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace tovira::support
