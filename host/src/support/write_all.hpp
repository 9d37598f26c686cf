#pragma once

#include <string_view>

#include "support/result.hpp"

namespace tovira::support {

// Writes all of `bytes` to a file descriptor, going on after short writes and signals. The
// error is the system's message.
Status write_all(int fd, std::string_view bytes);

}  // namespace tovira::support
