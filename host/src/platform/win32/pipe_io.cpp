/*
 * Moves exact byte counts and length-prefixed messages over overlapped handles. The public
 * functions go through one loop, which repeats single transfers until the requested size is
 * reached, the time is up, `stop` is signalled or the connection fails. Bytes moved before a
 * failure are not reported, so after an error the position in the stream is unknown.
 */
#include "platform/win32/pipe_io.hpp"

#include "platform/win32/unique_handle.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {
namespace {

// One overlapped transfer; a transfer that does not finish in time is cancelled and waited for,
// so the buffer is never written after this returns.
Result<DWORD> transfer(HANDLE handle, bool reading, void* buffer, DWORD size, DWORD timeout_ms,
                       HANDLE stop) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return fail("Could not create an event: " + last_error_text());
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  BOOL started = reading ? ReadFile(handle, buffer, size, nullptr, &overlapped)
                         : WriteFile(handle, buffer, size, nullptr, &overlapped);
  if (!started && GetLastError() != ERROR_IO_PENDING) return fail(last_error_text());
  // The event comes first because the lowest signalled index wins: a transfer that has finished
  // still counts when `stop` is signalled too.
  HANDLE waits[] = {event.get(), stop};
  DWORD waited = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeout_ms);
  if (waited != WAIT_OBJECT_0) CancelIoEx(handle, &overlapped);
  DWORD done = 0;
  // Waiting here also covers a cancelled transfer: the system uses `overlapped` and its event,
  // both locals, until the operation has ended.
  BOOL finished = GetOverlappedResult(handle, &overlapped, &done, TRUE);
  if (waited != WAIT_OBJECT_0) return fail(waited == WAIT_TIMEOUT ? "timed out" : "stopped");
  if (!finished) return fail(last_error_text());
  if (done == 0) return fail("the other side closed the connection");
  return done;
}

Status exactly(HANDLE handle, bool reading, void* buffer, DWORD size, DWORD timeout_ms,
               HANDLE stop) {
  auto* bytes = static_cast<char*>(buffer);
  // One deadline covers all partial transfers. Unsigned arithmetic survives the tick counter's
  // wrap: from 0xFFFFFF00, 2000 ms give the deadline 0x6D0, and at tick 0x100 that leaves 0x5D0,
  // or 1488 ms. The signed test below tells a passed deadline from time left, so timeouts must
  // stay under 2^31 ms.
  DWORD deadline = GetTickCount() + timeout_ms;
  for (DWORD at = 0; at < size;) {
    DWORD left = deadline - GetTickCount();
    if (static_cast<LONG>(left) <= 0) return fail("timed out");
    auto moved = transfer(handle, reading, bytes + at, size - at, left, stop);
    if (!moved) return fail(moved.error());
    at += *moved;
  }
  return {};
}

}  // namespace

Status read_exactly(HANDLE handle, void* buffer, DWORD size, DWORD timeout_ms, HANDLE stop) {
  return exactly(handle, true, buffer, size, timeout_ms, stop);
}

Status write_exactly(HANDLE handle, const void* buffer, DWORD size, DWORD timeout_ms, HANDLE stop) {
  return exactly(handle, false, const_cast<void*>(buffer), size, timeout_ms, stop);
}

std::string frame(const std::string& payload) {
  // A payload of 300 bytes (0x12C) gets the header 2C 01 00 00. The size must fit in 32 bits.
  auto n = static_cast<std::uint32_t>(payload.size());
  std::string out{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                  static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  return out + payload;
}

Result<std::string> read_frame(HANDLE handle, DWORD max_size, DWORD timeout_ms, HANDLE stop) {
  unsigned char header[4];
  // Header and payload each get the full `timeout_ms`, so one frame can take up to twice that.
  if (auto s = read_exactly(handle, header, 4, timeout_ms, stop); !s) return fail(s.error());
  DWORD size = header[0] | (header[1] << 8) | (header[2] << 16) | (DWORD(header[3]) << 24);
  // Checked before the allocation, as the size comes from the other side. An empty payload is
  // valid and needs no second read.
  if (size > max_size) return fail("the message is too large");
  std::string payload(size, '\0');
  if (size > 0)
    if (auto s = read_exactly(handle, payload.data(), size, timeout_ms, stop); !s)
      return fail(s.error());
  return payload;
}

}  // namespace tovira::platform::win32
