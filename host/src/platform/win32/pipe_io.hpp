#pragma once

#include <windows.h>

#include <string>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// Reads or writes exactly `size` bytes on a handle opened for overlapped I/O, giving up after
// `timeout_ms` or once `stop` (may be null) is signalled.
Status read_exactly(HANDLE handle, void* buffer, DWORD size, DWORD timeout_ms, HANDLE stop);
Status write_exactly(HANDLE handle, const void* buffer, DWORD size, DWORD timeout_ms, HANDLE stop);

// A frame: the payload's size as four little-endian bytes, then the payload.
std::string frame(const std::string& payload);
Result<std::string> read_frame(HANDLE handle, DWORD max_size, DWORD timeout_ms, HANDLE stop);

}  // namespace tovira::platform::win32
